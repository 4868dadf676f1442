// drvhost sheet with the dialogs a page opens: each is reported as it opens and closes, in
// the order things happen, and the buttons of the sheet itself can be clicked.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace drvhost_sheet_dialogs_test {

namespace fs = std::filesystem;
using kovatest::HostRun;
using kovatest::kSamples;
using kovatest::Slurp;

constexpr const char* kPrinter = "Kova Sample Printer";

class DrvhostSheetDialogsTest : public kovatest::SampleHostTest {
 protected:
  // The lines of `out` that start with one of the prefixes, in order.
  static std::vector<std::string> Lines(const std::string& out, const std::vector<std::string>& prefixes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < out.size()) {
      std::size_t end = out.find('\n', start);
      if (end == std::string::npos) end = out.size();
      const std::string line = out.substr(start, end - start);
      for (const std::string& p : prefixes)
        if (line.rfind(p, 0) == 0) {
          lines.push_back(line);
          break;
        }
      start = end + 1;
    }
    return lines;
  }
};

// A click that opens a dialog is printed before the dialog's opening, the actions done in
// the dialog after it, and its closing where it closed; a later action is on the sheet again.
TEST_F(DrvhostSheetDialogsTest, ADialogIsReportedAsItOpensAndCloses) {
  HostRun run = Host({"sheet", root_, kPrinter, "document", "--click", "2033", "--cancel", "--page", "1001", "--cancel"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::vector<std::string> lines = Lines(run.out, {"--", "dialog ", "page "});
  ASSERT_GE(lines.size(), 7u) << run.out;
  EXPECT_EQ(lines[0].rfind("page 1001 (opened)", 0), 0u) << run.out;
  EXPECT_EQ(lines[1], "--click 2033") << run.out;
  EXPECT_EQ(lines[2].rfind("dialog ", 0), 0u);
  EXPECT_NE(lines[2].find(" opened"), std::string::npos) << lines[2];
  const std::string dialog = lines[2].substr(0, lines[2].size() - std::string(" opened").size());
  EXPECT_NE(dialog, "dialog \"\"") << "a dialog is named by its template id and title";
  std::size_t at = 3;
  ASSERT_LT(at, lines.size());
  EXPECT_EQ(lines[at], dialog + " (opened)") << run.out;  // the dialog as shown, its controls not in `lines`
  ++at;
  ASSERT_LT(at + 1, lines.size()) << run.out;
  EXPECT_EQ(lines[at], "--cancel ") << run.out;
  EXPECT_EQ(lines[at + 1], dialog + " closed") << run.out;
  EXPECT_EQ(run.out.find("page 0 "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("--page 1001\npage 1001 (after --page)"), std::string::npos) << run.out;
}

// The buttons of the sheet itself are not on its page: a click reaches them too, as the
// sheet's OK (1) here, or the OK the preset-save mode relabels (11111, 22222).
TEST_F(DrvhostSheetDialogsTest, TheSheetsOwnButtonsCanBeClicked) {
  const std::string out = (dir_ / "out.dm").string();
  HostRun run = Host({"sheet", root_, kPrinter, "document", "--select", "2017=A3", "--click", "1", "--out", out});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("could not be done"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("sheet: OK, result 1"), std::string::npos) << run.out;
  EXPECT_NE(Host({"devmode", out}).out.find("paper        8 A3"), std::string::npos);
}

// An answer no box, menu or file dialog came to take is said to be unused; one that was
// taken is not.
TEST_F(DrvhostSheetDialogsTest, AnswersNothingTookAreSaidToBeUnused) {
  const struct {
    std::vector<std::string> actions;
    const char* unused;  // the note, or null when the answer was taken
  } cases[] = {
      {{"--answer", "yes", "--cancel"}, "--answer yes  (not used: no message box came after it)"},
      {{"--file", "abc", "--cancel"}, "--file abc  (not used: no file dialog came after it)"},
      {{"--file-cancel", "--cancel"}, "--file-cancel  (not used: no file dialog came after it)"},
      {{"--menu", "5", "--cancel"}, "--menu 5  (not used: no pop-up menu came after it)"},
      // The settings-save page's file dialog comes after the choice and takes it.
      {{"--page", "1001", "--file", "abc", "--click", "3016", "--ok"}, nullptr},
      // A file dialog shown before the choice was given does not take it.
      {{"--page", "1001", "--file-cancel", "--click", "3016", "--file", "abc", "--ok"},
       "--file abc  (not used: no file dialog came after it)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"sheet", root_, kPrinter, "document"};
    args.insert(args.end(), c.actions.begin(), c.actions.end());
    SCOPED_TRACE(args[4] + " " + args[5]);
    HostRun run = Host(args);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    if (c.unused)
      EXPECT_NE(run.out.find(std::string("\n") + c.unused + "\n"), std::string::npos) << run.out;
    else
      EXPECT_EQ(run.out.find("(not used"), std::string::npos) << run.out;
  }
}

// The document sheet's options on the device sheet: a device-mode to start from is refused
// before the sheet opens, a file for the one returned is said to be unused.
TEST_F(DrvhostSheetDialogsTest, TheDeviceSheetHasNoUseForTheDocumentsOptions) {
  const std::string dm = (dir_ / "dm.dm").string();
  ASSERT_EQ(Host({"devmode", root_, kPrinter, "--set", "copies=1", "--out", dm}).exitCode, 0);
  HostRun start = Host({"sheet", root_, kPrinter, "device", "--devmode", dm, "--ok"});
  EXPECT_EQ(start.exitCode, 2) << start.out;
  EXPECT_NE(start.err.find("--devmode gives the document sheet its device-mode; the device sheet takes none"),
            std::string::npos)
      << start.err;
  EXPECT_EQ(start.out, "");
  const std::string out = (dir_ / "out.dm").string();
  HostRun returned = Host({"sheet", root_, kPrinter, "device", "--ok", "--out", out});
  EXPECT_EQ(returned.exitCode, 0) << returned.err;
  EXPECT_NE(returned.out.find("--out " + out + "  (not used: the device sheet returns no device-mode)\n"),
            std::string::npos)
      << returned.out;
  EXPECT_FALSE(fs::exists(out));
}

// The pixels of a PNG file as 0xRRGGBB rows; width 0 when it cannot be read.
struct Pixels {
  unsigned width = 0, height = 0;
  std::vector<unsigned> rgb;
  unsigned At(unsigned x, unsigned y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};
Pixels ReadPng(const fs::path& path) {
  Pixels out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.string().c_str())) return out;
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return out;
  out.width = image.width;
  out.height = image.height;
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
    out.rgb.push_back((unsigned{bytes[i]} << 16) | (unsigned{bytes[i + 1]} << 8) | bytes[i + 2]);
  return out;
}

// Preset Maintenance's list of icon rows (one shows at a time), a preset picked below the
// first rows: the picture shows the picked row, highlighted, as Windows' list box scrolls a
// picked row into view; each pick shows its own row.
TEST_F(DrvhostSheetDialogsTest, TheMaintenanceListShowsThePickedRowHighlighted) {
  for (const char* name : {"MineA", "MineB", "MineC"}) {
    const HostRun save = Host({"sheet", root_, kPrinter, "document", "--page", "1002", "--click", "2038", "--type",
                               std::string("2452=") + name, "--ok", "--ok"});
    ASSERT_EQ(save.exitCode, 0) << save.out << save.err;
  }
  const std::string pattern = (dir_ / "m%d.png").string();
  // Pictures: 0 the sheet, 1 its page, 2 the dialog, 3 MineB picked, 4 MineC picked.
  const HostRun run = Host({"sheet", root_, kPrinter, "document", "--page", "1002", "--click", "2037",
                            "--click-item", "2139=MineB", "--click-item", "2139=MineC", "--png", pattern, "--click",
                            "8", "--cancel"});
  ASSERT_NE(run.out.find("2139 ListBox    \"MineC\" of 4"), std::string::npos) << run.out;
  constexpr unsigned kHighlight = 0x0078D7;  // the selected row's face
  // The highlighted pixels of a picture, as (x, y) in one list.
  const auto highlighted = [&](const Pixels& p) {
    std::vector<unsigned> at;
    for (unsigned y = 0; y < p.height; ++y)
      for (unsigned x = 0; x < p.width; ++x)
        if (p.At(x, y) == kHighlight) at.push_back(y * p.width + x);
    return at;
  };
  const Pixels b = ReadPng(dir_ / "m3.png"), c = ReadPng(dir_ / "m4.png");
  ASSERT_GT(b.width, 100u);
  ASSERT_GT(c.width, 100u);
  const std::vector<unsigned> rowB = highlighted(b), rowC = highlighted(c);
  // A row of icon height across the list: thousands of pixels.
  EXPECT_GT(rowB.size(), 3000u);
  EXPECT_GT(rowC.size(), 3000u);
  // Each shows its own name on the row (the label's pixels cut into it differently).
  EXPECT_NE(rowB, rowC);
}

// The picture taken after a click that opens a dialog shows the dialog over the sheet as a
// person sees it: its caption bar with its title, and its own controls where it stands.
TEST_F(DrvhostSheetDialogsTest, APictureShowsTheOpenDialogOverTheSheet) {
  const std::string pattern = (dir_ / "p%d.png").string();
  HostRun run = Host({"sheet", root_, kPrinter, "document", "--click", "2033", "--png", pattern, "--cancel"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const Pixels sheet = ReadPng(dir_ / "p0.png"), shown = ReadPng(dir_ / "p1.png");
  ASSERT_GT(sheet.width, 100u);
  ASSERT_GT(shown.width, 100u);
  // The caption bar (the active caption's colour) crosses the top of the dialog; its title is
  // drawn in the caption text's colour (black) on it. The sheet alone shows no bar.
  constexpr unsigned kCaption = 0x99B4D1;
  auto barRow = [](const Pixels& p) {
    for (unsigned y = 0; y < p.height; ++y) {
      unsigned run = 0;
      for (unsigned x = 0; x < p.width; ++x)
        if ((run = p.At(x, y) == kCaption ? run + 1 : 0) > 300) return static_cast<int>(y);
    }
    return -1;
  };
  EXPECT_EQ(barRow(sheet), -1);
  const int bar = barRow(shown);
  ASSERT_GE(bar, 0);
  int title = 0;
  for (unsigned y = static_cast<unsigned>(bar); y < static_cast<unsigned>(bar) + 14 && y < shown.height; ++y)
    for (unsigned x = 0; x < 80; ++x) title += shown.At(x, y) == 0x000000;
  EXPECT_GT(title, 20);
  // The sheet stands where its picture alone shows it: the dialog over its top, and its last
  // rows (the sheet's buttons, below the dialog) as they were, not moved.
  ASSERT_EQ(shown.width, sheet.width);
  ASSERT_EQ(shown.height, sheet.height);
  int differ = 0;
  for (unsigned y = 0; y < 150; ++y)
    for (unsigned x = 0; x < 400; ++x) differ += sheet.At(x, y) != shown.At(x, y);
  EXPECT_GT(differ, 2000);
  int moved = 0;
  for (unsigned y = sheet.height - 40; y < sheet.height; ++y)
    for (unsigned x = 0; x < sheet.width; ++x) moved += sheet.At(x, y) != shown.At(x, y);
  EXPECT_EQ(moved, 0);
}

}  // namespace drvhost_sheet_dialogs_test
