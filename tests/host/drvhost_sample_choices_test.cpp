// Choices a person makes on the sample printer's document sheet reach the job by both roads an
// application prints: with the device-mode the sheet hands back (`sheet ... --ok --out DM`, then
// a job whose `devmode` is DM) and with the printer's stored default (`sheet ... --ok --store`,
// then a job without one). The decoded streams are compared with a fresh printer's job.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "stream_lines.h"

namespace drvhost_sample_choices_test {
namespace {

using kovatest::HostRun;

const char* const kPrinter = "Kova Sample Printer";
const char* const kStream = "C:\\KovaPort\\KovaSample.prn";

class SampleChoicesTest : public kovatest::HostTest {
 protected:
  // The sample job, with the device-mode file when one is named, printed and decoded.
  std::string PrintAndDump(const std::string& root, const std::string& devmode = {}) {
    const std::filesystem::path job = dir_ / "job.txt";
    {
      std::ofstream out(job, std::ios::binary | std::ios::trunc);
      if (!devmode.empty()) out << "devmode " << devmode << "\n";
      out << kovatest::Slurp(kovatest::kSamples + "/job-two-pages.txt");
    }
    HostRun print = Host({"print", root, kPrinter, job.string()});
    EXPECT_EQ(print.exitCode, 0) << print.out << print.err;
    HostRun dump = Host({"dump", root, kStream});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    return dump.out;
  }
  // The document sheet driven with the steps and OK'd, with the closing arguments.
  HostRun Sheet(const std::string& root, const std::vector<std::string>& steps, const std::vector<std::string>& close) {
    std::vector<std::string> args{"sheet", root, kPrinter, "document"};
    args.insert(args.end(), steps.begin(), steps.end());
    args.push_back("--ok");
    args.insert(args.end(), close.begin(), close.end());
    return Host(args);
  }
};

// Each choice, by the application's device-mode and by the stored default: the lines the job
// then says that a fresh printer's job does not, and the fresh job's lines it no longer says.
TEST_F(SampleChoicesTest, EachChoiceReachesTheJobByBothRoads) {
  struct Row {
    const char* what;
    std::vector<std::string> steps;
    std::set<std::string> added;
    std::set<std::string> gone;
  };
  const Row rows[] = {
      // The picture lists are chosen by the words of their values.
      {"staple position by name",
       {"--page", "1004", "--click", "2099", "--select", "2100=Top right"},
       {"@PJL SET STAPLE=ON", "@PJL SET STAPLEPOS=TOPRIGHT"},
       {"@PJL SET STAPLE=OFF"}},
      {"binding by name",
       {"--page", "1004", "--click", "2105", "--page", "1003", "--click-item", "2085=Short edge"},
       {"@PJL SET DUPLEX=ON", "@PJL SET BINDING=SHORTEDGE"},
       {"@PJL SET DUPLEX=OFF"}},
      // The custom paper as the print size asks for its size, which the pages then send (in
      // 1200-dpi units: 150 x 200 mm) with its tray and feed orientation as the page opens
      // (manual feed, portrait); the paper's own custom size is left as it was.
      {"custom print size",
       {"--select", "2023=Custom paper", "--type", "2682=200", "--type", "2689=150", "--ok"},
       {"@PJL SET PRINTSIZE=CUSTOM", "@PJL SET PRINTSIZEWIDTH = 7086 ", "@PJL SET PRINTSIZELENGTH = 9448 ",
        "@PJL SET PRINTSIZETRAY=MANUAL", "@PJL SET PRINTSIZEFEED=PORTRAIT"},
       {"@PJL SET PRINTSIZE=A4"}},
      // A picture stamp sends its file and scale, and nothing of a text stamp.
      {"picture stamp",
       {"--page", "1003", "--click", "2092", "--type", "2339=Pic", "--type", "2341=C:\\pic.bmp", "--type", "2344=50",
        "--ok", "--click", "2088"},
       {"@PJL SET WATERMARK=ON", "@PJL SET WMKIMAGE = \"C:\\pic.bmp\" ", "@PJL SET WMKSCALE = 50 ",
        "@PJL SET WMKPAGE = ALL "},
       {"@PJL SET WATERMARK=OFF"}},
      {"picture stamp at its own size",
       {"--page", "1003", "--click", "2092", "--type", "2339=Pic", "--type", "2341=C:\\pic.bmp", "--ok", "--click",
        "2088"},
       {"@PJL SET WATERMARK=ON", "@PJL SET WMKIMAGE = \"C:\\pic.bmp\" ", "@PJL SET WMKSCALE = 100 ",
        "@PJL SET WMKPAGE = ALL "},
       {"@PJL SET WATERMARK=OFF"}},
  };
  const std::set<std::string> fresh = kovatest::SaidLines(PrintAndDump(InstallSampleRoot("fresh")));
  ASSERT_FALSE(fresh.empty());
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string root = InstallSampleRoot("root" + std::to_string(++n));
    // The picture the picture stamps name.
    std::filesystem::copy_file(kovatest::kSamples + "/lock.bmp", std::filesystem::path(root) / "drives/c/pic.bmp");
    const std::string devmode = (dir_ / "returned.dm").string();
    HostRun handed = Sheet(root, row.steps, {"--out", devmode});
    ASSERT_EQ(handed.exitCode, 0) << handed.out << handed.err;
    HostRun stored = Sheet(root, row.steps, {"--store"});
    ASSERT_EQ(stored.exitCode, 0) << stored.out << stored.err;
    const struct {
      const char* road;
      std::string devmode;
    } roads[] = {{"the application's device-mode", devmode}, {"the stored default", ""}};
    for (const auto& r : roads) {
      SCOPED_TRACE(r.road);
      const std::string dump = PrintAndDump(root, r.devmode);
      const std::set<std::string> said = kovatest::SaidLines(dump);
      EXPECT_EQ(kovatest::LinesMinus(said, fresh), row.added) << dump;
      EXPECT_EQ(kovatest::LinesMinus(fresh, said), row.gone) << dump;
    }
    std::filesystem::remove_all(root);
  }
}

// A new picture stamp starts at its own size; a picture stamp or an overlay given a file it
// cannot take says what it takes, once, and stays open.
TEST_F(SampleChoicesTest, PictureStampsAndOverlaysSayWhatTheyTake) {
  const std::string root = InstallSampleRoot("root");
  std::filesystem::copy_file(kovatest::kSamples + "/lock.bmp", std::filesystem::path(root) / "drives/c/pic.bmp");
  HostRun fresh = Host({"sheet", root, kPrinter, "document", "--page", "1003", "--click", "2092", "--cancel", "--cancel"});
  ASSERT_EQ(fresh.exitCode, 0) << fresh.out << fresh.err;
  EXPECT_NE(fresh.out.find("2344 Edit       \"100\""), std::string::npos) << fresh.out;
  const struct {
    const char* what;
    std::vector<std::string> steps;
    const char* said;
  } cases[] = {
      {"an overlay given a bitmap",
       {"--click", "2407", "--type", "2584=Form", "--type", "2586=C:\\pic.bmp"},
       "\"The overlay takes an overlay file (.kpo) that exists. Type the full name of one.\""},
      {"a picture stamp given no file",
       {"--click", "2092", "--type", "2339=Pic", "--type", "2341=C:\\none.bmp"},
       "\"The picture stamp takes a Windows bitmap file (.bmp) that exists. Type the full name of one.\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args{"sheet", root, kPrinter, "document", "--page", "1003"};
    args.insert(args.end(), c.steps.begin(), c.steps.end());
    args.insert(args.end(), {"--answer", "ok", "--ok", "--cancel", "--cancel"});
    HostRun sheet = Host(args);
    ASSERT_EQ(sheet.exitCode, 0) << sheet.out << sheet.err;
    const std::size_t at = sheet.out.find(c.said);
    EXPECT_NE(at, std::string::npos) << sheet.out;
    EXPECT_EQ(sheet.out.find(c.said, at + 1), std::string::npos) << sheet.out;
    EXPECT_EQ(sheet.out.find("The file cannot be used here."), std::string::npos) << sheet.out;
    // The dialog stayed open after the refused OK: the Cancel after it closed it.
    EXPECT_NE(sheet.out.find("--ok \n--cancel \ndialog 10"), std::string::npos) << sheet.out;
  }
}

// The picture lists name their items by their values' words, and a name that is none of
// them is refused with the names it could be.
TEST_F(SampleChoicesTest, PictureListsNameTheirItems) {
  const std::string root = InstallSampleRoot("root");
  HostRun sheet = Host({"sheet", root, kPrinter, "document", "--page", "1004", "--click", "2099", "--select",
                        "2100=Top middle", "--cancel"});
  EXPECT_EQ(sheet.exitCode, 1) << sheet.out << sheet.err;
  EXPECT_NE(sheet.out.find("no item of control 2100 is \"Top middle\"; its items: \"Top left\", \"Top right\", "
                           "\"Two on the left\")"),
            std::string::npos)
      << sheet.out;
}

// A glyph of a device font placed so near the last 32-bit coordinate that its box would pass
// it is left out of the stream; the glyph before it is sent as ever.
TEST_F(SampleChoicesTest, AGlyphBoxThatLeavesTheCoordinatesIsLeftOut) {
  const std::string root = InstallSampleRoot("root");
  std::string advances;
  for (int i = 0; i < 31; ++i) advances += "67108864,";
  advances += "67108800";  // the last glyph starts 63 pixels before the last coordinate
  const std::filesystem::path job = dir_ / "glyphs.txt";
  std::ofstream(job, std::ios::binary) << "document glyph boxes\npage\ntext 0 800 明朝 100 0x000000 dx=" << advances
                                       << " " << std::string(33, 'A') << "\n";
  HostRun print = Host({"print", root, kPrinter, job.string()});
  ASSERT_EQ(print.exitCode, 0) << print.out << print.err;
  HostRun dump = Host({"dump", root, kStream});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  EXPECT_NE(dump.out.find("character box U+0041 at (2080374784, 710), box (2080374784, 710)-(2080374884, 810)"),
            std::string::npos)
      << dump.out;
  EXPECT_EQ(dump.out.find("at (2147483584, 710)"), std::string::npos) << dump.out;
  EXPECT_EQ(dump.out.find("-2147483"), std::string::npos) << dump.out;
}

// The settings summary of the preset maintenance dialog shows a few of its lines at a time:
// its scroll bar and the keys bring the rest into view, in the lines it paints and in the
// picture of the dialog.
TEST_F(SampleChoicesTest, TheSettingsSummaryScrolls) {
  const std::string root = InstallSampleRoot("root");
  const std::string pictures = (dir_ / "summary%d.png").string();
  std::vector<std::string> args{"sheet", root, kPrinter, "document", "--png", pictures, "--click", "2002"};
  for (int i = 0; i < 7; ++i) args.insert(args.end(), {"--key", "2148=down"});
  args.insert(args.end(), {"--scroll", "2148=page-down", "--scroll", "2148=page-down", "--scroll", "2148=thumb:99",
                           "--scroll", "2148=line-up", "--click", "8", "--cancel"});
  HostRun sheet = Host(args);
  ASSERT_EQ(sheet.exitCode, 0) << sheet.out << sheet.err;
  // The lines the summary painted after each step, in order.
  std::vector<std::string> shown;
  std::istringstream lines(sheet.out);
  std::string line;
  bool summary = false;
  while (std::getline(lines, line)) {
    if (line.find(" 2148 Edit ") != std::string::npos) summary = line.find(" visible") != std::string::npos;
    else if (summary && line.rfind("        drawn: ", 0) == 0) shown.push_back(line.substr(15));
    else summary = false;
  }
  // Opened, seven downs, two pages down, the end, a line up.
  ASSERT_EQ(shown.size(), 12u) << sheet.out;
  EXPECT_EQ(shown[0].rfind("\"Paper size: A4\" \"Paper source: ", 0), 0u) << shown[0];
  EXPECT_EQ(shown[0].find("Copies"), std::string::npos) << shown[0];
  // Five downs take the caret to the last line shown; the sixth moves the text a line.
  EXPECT_EQ(shown[5], shown[0]);
  EXPECT_EQ(shown[6].rfind("\"Paper source: Automatic \"", 0), 0u) << shown[6];
  // The end shows the last lines; a line up shows the one before them.
  EXPECT_NE(shown[10].find("\"Collate: On\" \"Copies: 1\""), std::string::npos) << shown[10];
  EXPECT_NE(shown[10].find("language of the driver"), std::string::npos) << shown[10];
  EXPECT_EQ(shown[11].rfind("\"Two-sided: Off\" \"Collate: On\"", 0), 0u) << shown[11];
  // Every line of the summary came into view.
  std::string all;
  for (const std::string& s : shown) all += s;
  for (const char* text : {"Print type: Normal print", "Copy guard: Off", "Finishing", "Two-sided: Off", "Output"})
    EXPECT_NE(all.find(std::string("\"") + text + "\""), std::string::npos) << text;
  // The picture after the dialog opened and the one at the end differ in what the summary shows.
  const std::string opened = kovatest::Slurp((dir_ / "summary1.png").string());
  const std::string end = kovatest::Slurp((dir_ / "summary11.png").string());
  ASSERT_FALSE(opened.empty());
  ASSERT_FALSE(end.empty());
  EXPECT_NE(opened, end);
}

}  // namespace
}  // namespace drvhost_sample_choices_test
