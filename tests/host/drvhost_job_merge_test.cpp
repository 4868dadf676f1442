// The job merge of the sample printer: the print type and the file it merges go together.
// Whichever road leaves the print type with the printer (a document sheet's OK, stored or
// not, or the settings API), the printer keeps the merge file with it, the settings API hands
// both back, and a later job from the printer's own settings names the file it merges.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "stream_lines.h"

namespace drvhost_job_merge_test {
namespace {

using kovatest::HostRun;
using kovatest::kSamples;

constexpr const char* kPrinter = "Kova Sample Printer";

class DrvhostJobMergeTest : public kovatest::HostTest {
 protected:
  std::string Script(const std::string& text) {
    const std::filesystem::path file = dir_ / "script.txt";
    std::ofstream(file) << text;
    return file.string();
  }
};

TEST_F(DrvhostJobMergeTest, ThePrintTypeAndItsMergeFileTravelTogether) {
  struct Row {
    const char* what;
    bool api;  // the settings API's set of the print method, else the document sheet
    bool store;
  } const rows[] = {
      {"the document sheet's OK, not stored", false, false},
      {"the document sheet's OK, stored", false, true},
      {"the settings API", true, false},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string root = InstallSampleRoot("root" + std::to_string(++n));
    if (row.api) {
      HostRun set = Host({"api", root, kPrinter,
                          Script("enable\ninit 1 16\nset 10 3 4=5 8=0x20 65=\"form1\"\ndisable\n")});
      ASSERT_EQ(set.exitCode, 0) << set.out << set.err;
      ASSERT_NE(set.out.find("set 10 3 4=5 8=0x20 65=\"form1\": 0;"), std::string::npos) << set.out;
    } else {
      std::vector<std::string> sheet{"sheet", root, kPrinter, "document", "--click", "2033", "--select",
                                     "2244=Job merge", "--type", "2243=form1", "--ok", "--ok"};
      if (row.store) sheet.push_back("--store");
      HostRun ok = Host(sheet);
      ASSERT_EQ(ok.exitCode, 0) << ok.out << ok.err;
      ASSERT_NE(ok.out.find("sheet: OK, result 1"), std::string::npos) << ok.out;
    }
    // The settings API, from a handle of its own, hands back the print type with its file.
    HostRun got = Host({"api", root, kPrinter, Script("enable\ninit 1 16\nstatus 10 3\ndisable\n")});
    ASSERT_EQ(got.exitCode, 0) << got.out << got.err;
    EXPECT_NE(got.out.find("@4=5 "), std::string::npos) << got.out;
    EXPECT_NE(got.out.find("@65=\"form1\""), std::string::npos) << got.out;
    // A job from the printer's own settings merges into the file.
    HostRun print = Host({"print", root, kPrinter, kSamples + "/job-two-pages.txt"});
    ASSERT_EQ(print.exitCode, 0) << print.out << print.err;
    HostRun dump = Host({"dump", root, "C:\\KovaPort\\KovaSample.prn"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_NE(dump.out.find("@PJL SET HOLD=MERGE"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("@PJL SET MERGEFILE = \"form1\" "), std::string::npos) << dump.out;
    std::filesystem::remove_all(root);
  }
}

// The words of the box that refuses a job merge without a file, and the box.
const std::string kNeedsFileWords =
    "\"A job merge needs the name of the file it merges into: type the job-merge file name on the Print Type page, "
    "or choose another print type.\"";
const std::string kNeedsFile = "box \"Kova Sample Printer\": " + kNeedsFileWords;

class DrvhostJobMergeRootTest : public DrvhostJobMergeTest {
 protected:
  void SetUp() override {
    DrvhostJobMergeTest::SetUp();
    if (HasFatalFailure()) return;
    root_ = InstallSampleRoot("root");
  }
  std::filesystem::path Ini() const { return std::filesystem::path(root_) / "drives" / "c" / "_kova" / "Dorvale.ini"; }
  // The print type and merge file keys of the printer's settings INI, as its lines say them.
  std::string StoredPrintType() {
    std::string said;
    std::istringstream lines(kovatest::Slurp(Ini()));
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("PrnMethod=", 0) == 0 || line.rfind("kdmMergeFileName=", 0) == 0) said += line + "\n";
    }
    return said;
  }
  // What an earlier version left: the print type a job merge, and no key for its file.
  void MakeOldJobMerge() {
    std::string text = kovatest::Slurp(Ini());
    const std::size_t file = text.find("\nkdmMergeFileName=");
    if (file != std::string::npos) text.erase(file + 1, text.find('\n', file + 1) - file);
    const std::size_t method = text.find("\nPrnMethod=");
    ASSERT_NE(method, std::string::npos) << text;
    text.replace(method + 1, text.find_first_of("\r\n", method + 1) - method - 1, "PrnMethod=5");
    std::ofstream(Ini(), std::ios::binary | std::ios::trunc) << text;
    ASSERT_EQ(StoredPrintType(), "PrnMethod=5\n");
  }
  // The print type and merge file the settings API answers, from a handle of its own.
  std::string ApiPrintType() {
    HostRun got = Host({"api", root_, kPrinter, Script("enable\ninit 1 16\nstatus 10 3\ndisable\n")});
    EXPECT_EQ(got.exitCode, 0) << got.out << got.err;
    return got.out;
  }
  // The lines of a job of the printer's own settings that say its hold and merge file.
  std::string JobHold() {
    HostRun print = Host({"print", root_, kPrinter, kSamples + "/job-two-pages.txt"});
    EXPECT_EQ(print.exitCode, 0) << print.out << print.err;
    HostRun dump = Host({"dump", root_, "C:\\KovaPort\\KovaSample.prn"});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    std::string said;
    for (const std::string& line : kovatest::SaidLines(dump.out))
      if (line.rfind("@PJL SET HOLD", 0) == 0 || line.rfind("@PJL SET MERGEFILE", 0) == 0) said += line + "\n";
    return said;
  }
  std::string root_;
};

// Job merge chosen with no file, by a print-type list of the sheet or by the print type page
// with the name left empty: the sheet's OK is refused with a box that says what to type, so
// nothing is kept; the printer's later jobs and the settings API still say the print type it
// had. drvhost says the OK was refused, in the box's words, never that the sheet was
// cancelled, and fails: the OK asked for was not done.
TEST_F(DrvhostJobMergeRootTest, AJobMergeWithoutAFileIsRefusedOnEverySheetRoad) {
  const struct {
    const char* what;
    std::vector<std::string> steps;
    const char* refusedOk;  // what the refused OK was pressed on; none for an Apply
    bool store;
    int exitCode;  // a refused OK or Apply is an action drvhost could not do
  } roads[] = {
      {"the preset page's list, stored", {"--select", "2032=Job merge", "--ok", "--store"}, "the sheet", true, 1},
      {"the preset page's list", {"--select", "2032=Job merge", "--ok"}, "the sheet", false, 1},
      {"the basic page's list, applied", {"--page", "1002", "--select", "2041=Job merge", "--apply"}, nullptr, false,
       1},
      {"the print type page, the name left empty, stored",
       {"--click", "2033", "--select", "2244=Job merge", "--ok", "--ok", "--store"}, "dialog 1019 \"Print Type\"", true,
       1},
  };
  const std::string before = StoredPrintType();
  ASSERT_EQ(before, "kdmMergeFileName=\nPrnMethod=0\n");
  for (const auto& road : roads) {
    SCOPED_TRACE(road.what);
    std::vector<std::string> sheet{"sheet", root_, kPrinter, "document"};
    sheet.insert(sheet.end(), road.steps.begin(), road.steps.end());
    HostRun run = Host(sheet);
    EXPECT_EQ(run.exitCode, road.exitCode) << run.out << run.err;
    EXPECT_NE(run.out.find(kNeedsFile), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("sheet: OK"), std::string::npos) << run.out;
    if (road.refusedOk) {
      const std::string on = std::string("the driver refused the OK of ") + road.refusedOk;
      EXPECT_NE(run.out.find("sheet: refused, result 0  (" + on + ": " + kNeedsFileWords +
                             "; the sheet left open was cancelled)\n"),
                std::string::npos)
          << run.out;
      EXPECT_EQ(run.out.find("sheet: Cancel"), std::string::npos) << run.out;
      EXPECT_EQ(run.out.find("device-mode not stored: the driver refused the sheet's OK\n") != std::string::npos,
                road.store)
          << run.out;
      // A store asked for says it on its line; otherwise the last line says what was stored.
      EXPECT_TRUE(run.err.ends_with(road.store ? "drvhost: " + on + " (" + kNeedsFileWords + "); nothing was stored\n"
                                               : std::string("drvhost: not every action could be done; nothing was "
                                                             "stored\n")))
          << run.err;
    }
    EXPECT_EQ(StoredPrintType(), before);
    EXPECT_EQ(JobHold(), "@PJL SET HOLD=OFF\n");
    EXPECT_EQ(ApiPrintType().find("@4=5 "), std::string::npos);
  }
  // A print type applied, then Job merge chosen and the OK refused: what was applied stands
  // and is what the sheet hands back and the store keeps, yet the OK asked for was refused.
  HostRun applied = Host({"sheet", root_, kPrinter, "document", "--page", "1002", "--select", "2041=Proof print",
                          "--apply", "--select", "2041=Job merge", "--ok", "--store"});
  EXPECT_EQ(applied.exitCode, 1) << applied.out << applied.err;
  EXPECT_NE(applied.out.find("sheet: refused, result 1  (the driver refused the OK of the sheet: " + kNeedsFileWords +
                             "; the sheet left open was cancelled, and what was applied before stands)\n"),
            std::string::npos)
      << applied.out;
  EXPECT_NE(applied.out.find("device-mode stored as the printer's default"), std::string::npos) << applied.out;
  EXPECT_NE(applied.err.find("drvhost: the driver refused the OK of the sheet (" + kNeedsFileWords +
                             "); the device-mode stored is the one applied before it\n"),
            std::string::npos)
      << applied.err;
  EXPECT_EQ(StoredPrintType(), "kdmMergeFileName=\nPrnMethod=1\n");
  // The name typed on the print type page after the box, the same sheet's OK keeps both.
  HostRun named = Host({"sheet", root_, kPrinter, "document", "--select", "2032=Job merge", "--ok", "--click", "2033",
                        "--type", "2243=form1", "--ok", "--ok", "--store"});
  EXPECT_NE(named.out.find(kNeedsFile), std::string::npos) << named.out;
  EXPECT_NE(named.out.find("sheet: OK, result 1"), std::string::npos) << named.out;
  EXPECT_EQ(StoredPrintType(), "kdmMergeFileName=form1\nPrnMethod=5\n");
  EXPECT_EQ(JobHold(), "@PJL SET HOLD=MERGE\n@PJL SET MERGEFILE = \"form1\" \n");
}

// A merge name is its visible characters, by the print type page as by the settings API, on
// the machine's code page: a name with blanks before or after it (spaces, the no-break space)
// is stored, handed back and printed without them; a control character inside it (a tab,
// ESC, CR) is dropped on both roads alike, so that the name stored is the name printed; and a
// name of blanks alone (spaces, a tab, two no-break spaces on code page 1252, two ideographic
// spaces on code page 932) names no file, so it is refused as an empty name is (the page's
// box, the API's -1) and the printer keeps the name it had.
TEST_F(DrvhostJobMergeRootTest, AMergeNameIsItsVisibleCharactersOnBothRoads) {
  const struct {
    int codePage;
    const char* typed;  // as the page gets it (UTF-8 here)
    const char* bytes;  // as the settings API gets it, in the code page
    const char* kept;   // the name the printer has afterwards
    bool refused;
  } names[] = {
      {1252, " form1", " form1", "form1", false},
      {1252, "   ", "   ", "form1", true},
      {1252, "form2  ", "form2  ", "form2", false},
      {1252, "\t", "\t", "form2", true},
      {1252, "\u00A0\u00A0", "\xA0\xA0", "form2", true},
      {1252, "\u00A0form3\u00A0", "\xA0" "form3\xA0", "form3", false},
      {1252, "tab\tbed", "tab\tbed", "tabbed", false},
      {1252, "esc\x1b" "ape", "esc\x1b" "ape", "escape", false},
      {1252, "car\rried", "car\rried", "carried", false},
      {932, "form1", "form1", "form1", false},
      {932, "\u3000\u3000", "\x81\x40\x81\x40", "form1", true},
      {932, "\u3000form4\u3000", "\x81\x40" "form4\x81\x40", "form4", false},
      {932, "tab\tbed", "tab\tbed", "tabbed", false},
  };
  int roots = 0;
  for (const int codePage : {1252, 932}) {
    for (const bool api : {false, true}) {
      root_ = InstallSampleRoot("root" + std::to_string(++roots));
      std::filesystem::create_directories(std::filesystem::path(root_) / "store/machine");
      if (codePage != 1252)
        std::ofstream(std::filesystem::path(root_) / "store/machine/settings.ini", std::ios::app)
            << "AnsiCodePage=" << codePage << "\nOemCodePage=" << codePage << "\n";
      for (const auto& name : names) {
        if (name.codePage != codePage) continue;
        const std::string typed = api ? name.bytes : name.typed;
        SCOPED_TRACE(testing::Message() << (api ? "the settings API, " : "the print type page, ") << "\"" << typed
                                        << "\", code page " << codePage);
        if (api) {
          const std::string set = "set 10 3 4=5 8=0x20 65=\"" + typed + "\"";
          HostRun run = Host({"api", root_, kPrinter, Script("enable\ninit 1 16\n" + set + "\ndisable\n")});
          EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
          EXPECT_NE(run.out.find(set + (name.refused ? ": -1; last error 7;" : ": 0; last error 0;")),
                    std::string::npos)
              << run.out;
        } else {
          // The edit emptied, then the name pasted (typing a tab would move on, not type it);
          // a name with a CR is put in whole, as a one-line edit pastes only the first line.
          std::vector<std::string> args{"sheet", root_, kPrinter, "document", "--click", "2033", "--select",
                                        "2244=Job merge", "--type", "2243="};
          if (typed.find('\r') == std::string::npos) {
            args.insert(args.end(), {"--paste", "2243=" + typed});
          } else {
            args.back() += typed;
          }
          args.insert(args.end(), {"--ok", "--ok"});
          HostRun run = Host(args);
          // A name refused leaves the print type page open: its OK was not done.
          EXPECT_EQ(run.exitCode, name.refused ? 1 : 0) << run.out << run.err;
          EXPECT_EQ(run.out.find(kNeedsFile) != std::string::npos, name.refused) << run.out;
          EXPECT_EQ(run.out.find("sheet: OK, result 1") != std::string::npos, !name.refused) << run.out;
        }
        EXPECT_EQ(StoredPrintType(), "kdmMergeFileName=" + std::string(name.kept) + "\nPrnMethod=5\n");
        const std::string got = ApiPrintType();
        EXPECT_NE(got.find("@4=5 "), std::string::npos) << got;
        EXPECT_NE(got.find("@65=\"" + std::string(name.kept) + "\""), std::string::npos) << got;
        EXPECT_EQ(JobHold(), "@PJL SET HOLD=MERGE\n@PJL SET MERGEFILE = \"" + std::string(name.kept) + "\" \n");
      }
      std::filesystem::remove_all(root_);
    }
  }
}

// A printer whose settings an earlier version left as a job merge without the file's key: as
// it is, after the driver's upgrade, and after the document sheet's OK stored, its jobs print
// the model's default print type, never a merge of no file, and the settings API answers that
// print type; the sheet's OK stores it.
TEST_F(DrvhostJobMergeRootTest, AnEarlierVersionsJobMergeWithoutAFileReadsAsTheDefault) {
  const struct {
    const char* what;
    std::vector<std::string> command;  // run after the old state is made, when any
    const char* stored;                // the keys afterwards
  } rows[] = {
      {"as it is", {}, "PrnMethod=5\n"},
      {"upgraded", {"upgrade", root_, kPrinter}, "PrnMethod=5\n"},
      {"the document sheet's OK, stored", {"sheet", root_, kPrinter, "document", "--ok", "--store"},
       "PrnMethod=0\nkdmMergeFileName=\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    MakeOldJobMerge();
    if (HasFatalFailure()) return;
    if (!row.command.empty()) {
      HostRun run = Host(row.command);
      EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    }
    EXPECT_EQ(JobHold(), "@PJL SET HOLD=OFF\n");
    const std::string api = ApiPrintType();
    EXPECT_NE(api.find("status 10 3: 484 "), std::string::npos) << api;
    EXPECT_EQ(api.find("@4=5 "), std::string::npos) << api;
    EXPECT_EQ(StoredPrintType(), row.stored);
  }
}

// The merge file is the printer's own, as the print type is: a device-mode copy with another
// name is refused (nothing written) with the print type page's choice that keeps it with the
// printer; that choice, run as the sentence gives it, reaches the job, and a job whose own
// device-mode names the earlier file merges into the printer's.
TEST_F(DrvhostJobMergeRootTest, ADevmodesOwnMergeNameIsRefusedWithThePrintTypePagesChoice) {
  const std::string handed = (dir_ / "handed.dm").string();
  HostRun first = Host({"sheet", root_, kPrinter, "document", "--click", "2033", "--select", "2244=Job merge", "--type",
                        "2243=form1", "--ok", "--ok", "--store", "--out", handed});
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  ASSERT_NE(Host({"devmode", handed}).out.find("kdmMergeFileName                 \"form1\""), std::string::npos);

  const std::string out = (dir_ / "other.dm").string();
  HostRun set = Host({"devmode", root_, kPrinter, "--set", "kdmMergeFileName=other", "--out", out});
  EXPECT_EQ(set.exitCode, 2) << set.out << set.err;
  EXPECT_NE(set.err.find("kdmMergeFileName is the printer's own setting: a job takes it from the printer's settings "
                         "file (key \"kdmMergeFileName\"), never from a device-mode"),
            std::string::npos)
      << set.err;
  const std::string choice = "drvhost sheet " + root_ + " \"" + kPrinter +
                             "\" document --click 2033 --select \"2244=Job merge\" --type \"2243=other\" --ok --ok";
  EXPECT_NE(set.err.find(choice + "\n"), std::string::npos) << set.err;
  EXPECT_FALSE(std::filesystem::exists(out));

  // The choice the sentence names, then a job of the device-mode handed back before it.
  HostRun sheet = Host({"sheet", root_, kPrinter, "document", "--click", "2033", "--select", "2244=Job merge",
                        "--type", "2243=other", "--ok", "--ok"});
  ASSERT_EQ(sheet.exitCode, 0) << sheet.out << sheet.err;
  EXPECT_EQ(JobHold(), "@PJL SET HOLD=MERGE\n@PJL SET MERGEFILE = \"other\" \n");
  const std::string job = (dir_ / "handed.job").string();
  std::ofstream(job) << "devmode " << handed << "\n" << kovatest::Slurp(kSamples + "/job-two-pages.txt");
  HostRun print = Host({"print", root_, kPrinter, job});
  ASSERT_EQ(print.exitCode, 0) << print.out << print.err;
  HostRun dump = Host({"dump", root_, "C:\\KovaPort\\KovaSample.prn"});
  EXPECT_NE(dump.out.find("@PJL SET MERGEFILE = \"other\" "), std::string::npos) << dump.out;
  EXPECT_EQ(dump.out.find("form1"), std::string::npos) << dump.out;
}

}  // namespace
}  // namespace drvhost_job_merge_test
