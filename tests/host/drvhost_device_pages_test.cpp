// drvhost sheet: the sub-pages of the sample printer's installable-options page driven end
// to end: the setting locks reaching the saved presets, a custom size typed on its page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace drvhost_device_pages_test {
namespace {

using kovatest::HostRun;
using kovatest::kSamples;

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

unsigned U16At(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

class DrvhostDevicePagesTest : public kovatest::SampleCopyTest {
 protected:
  // The text of every saved preset file of the printer.
  std::string PresetFiles() {
    std::string all;
    const std::filesystem::path folder = dir_ / "root" / "drives" / "c" / "_kova";
    if (!std::filesystem::exists(folder)) return all;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().extension() == ".kst") all += ReadAll(entry.path());
    return all;
  }
  // Sets the printer's packed lock byte (printer data "kdmLock000InfoBit") as an
  // administrator's tool leaves it: the host's spooler store holds a line per value, and
  // one more for each later write of it (the last one counts); every one is set.
  void SetLockByte(const char* hex) {
    const std::filesystem::path folder = dir_ / "root" / "store" / "spooler" / "printers";
    ASSERT_TRUE(std::filesystem::exists(folder));
    int changed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::string text = ReadAll(entry.path());
      const std::string key = "PrinterDriverData|kdmLock000InfoBit|3|";
      std::size_t at = text.find(key);
      if (at == std::string::npos) continue;
      for (; at != std::string::npos; at = text.find(key, at + key.size())) {
        const std::size_t end = text.find('\n', at);
        text.replace(at + key.size(), end - at - key.size(), hex);
      }
      std::ofstream(entry.path(), std::ios::binary) << text;
      ++changed;
    }
    ASSERT_EQ(changed, 1);
  }
};

// A preset saved on transparency. The administrator locks the media type and confirms the
// lock page (its question answered OK) and the device sheet: the preset now holds the
// printer's media type, with its own kept beside it under the lock key. Lifting the lock and
// confirming again puts the preset's own media type back and removes the lock key.
TEST_F(DrvhostDevicePagesTest, AMediaLockReachesThePresetFiles) {
  HostRun saved = Host({"sheet", root_, "Kova Sample Printer", "document", "--select", "2009=Transparency", "--page",
                        "1002", "--click", "2038", "--type", "2452=Mine", "--ok", "--cancel"});
  ASSERT_EQ(saved.exitCode, 0) << saved.out << saved.err;
  std::string presets = PresetFiles();
  ASSERT_NE(presets.find("\nkdmMediaType=2"), std::string::npos) << presets;

  SetLockByte("04");
  HostRun locked = Host({"sheet", root_, "Kova Sample Printer", "device", "--click", "3452", "--wait", "1", "--ok",
                         "--ok"});
  ASSERT_EQ(locked.exitCode, 0) << locked.out << locked.err;
  EXPECT_NE(locked.out.find("3146 Edit       \"Plain paper\""), std::string::npos) << locked.out;
  EXPECT_NE(locked.out.find("\"The locked settings apply to every user of this printer. Lock them?\" (type 0x31, "
                            "answer 1)"),
            std::string::npos)
      << locked.out;
  EXPECT_NE(locked.out.find("sheet: OK, result 1"), std::string::npos) << locked.out;
  presets = PresetFiles();
  EXPECT_NE(presets.find("\nkdmMediaType=1"), std::string::npos) << presets;
  EXPECT_NE(presets.find("\nkdmMediaTypeLock=2"), std::string::npos) << presets;

  SetLockByte("00");
  HostRun unlocked = Host({"sheet", root_, "Kova Sample Printer", "device", "--click", "3452", "--ok", "--ok"});
  ASSERT_EQ(unlocked.exitCode, 0) << unlocked.out << unlocked.err;
  presets = PresetFiles();
  EXPECT_NE(presets.find("\nkdmMediaType=2"), std::string::npos) << presets;
  EXPECT_EQ(presets.find("kdmMediaTypeLock"), std::string::npos) << presets;
}

// Cancel on the lock page's question keeps the page open: nothing is locked into the presets.
TEST_F(DrvhostDevicePagesTest, CancelOnTheLockQuestionKeepsThePageOpen) {
  HostRun saved = Host({"sheet", root_, "Kova Sample Printer", "document", "--select", "2009=Transparency", "--page",
                        "1002", "--click", "2038", "--type", "2452=Mine", "--ok", "--cancel"});
  ASSERT_EQ(saved.exitCode, 0) << saved.out << saved.err;
  SetLockByte("04");
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "device", "--click", "3452", "--answer", "cancel", "--ok",
                      "--wait", "1", "--cancel", "--ok"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Lock them?\" (type 0x31, answer 2)\n"), std::string::npos) << run.out;
  // After the refused question the lock page is still the page shown.
  const std::size_t waited = run.out.find("--wait 1");
  ASSERT_NE(waited, std::string::npos) << run.out;
  EXPECT_NE(run.out.find("3146 Edit", waited), std::string::npos) << run.out;
  const std::string presets = PresetFiles();
  EXPECT_NE(presets.find("\nkdmMediaType=2"), std::string::npos) << presets;
  EXPECT_EQ(presets.find("kdmMediaTypeLock"), std::string::npos) << presets;
}

// The installable-options list reads in words. A click on a line switches its option:
// the second paper feed unit and the 384 MB memory, stored in printer data with the sheet's
// OK (feed units 2, memory type 254 with memory 608); every tray the feed units bring is
// marked fitted.
TEST_F(DrvhostDevicePagesTest, OptionLinesSwitchTheInstalledOptions) {
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "device", "--click-item", "2164=Paper feed unit (2 trays)",
                      "--click-item", "2164=Memory 384 MB", "--ok"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("could not be done"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("2164 ListBox    \"Paper feed unit (1 tray)\" of 12"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("sheet: OK, result 1"), std::string::npos) << run.out;
  const std::string data = Host({"printers", root_}).out;
  for (const char* stored : {"\\1Step  REG_BINARY  01 00 00 00", "\\1StepNum  REG_BINARY  02 00 00 00",
                             "\\RAM  REG_BINARY  60 02 00 00", "\\RAMType  REG_BINARY  fe",
                             "\\Tray2Field  REG_BINARY  01 00 00 00"})
    EXPECT_NE(data.find(stored), std::string::npos) << stored << "\n" << data;
}

// Choosing the user-defined paper on the first page opens the custom-size page (the model
// binds its edits to the paper's custom size first); it opens with the length and the width
// both shown in the document's unit, the first edit, which has the focus, too (the sample
// model's custom size starts as A4 portrait). The length and width typed there, in
// millimetres or in inches as the document's unit says, reach the device-mode the sheet
// returns: the public paper size, length and width (0.1 mm), the feed orientation chosen with
// its radio buttons and, in inches, the inch copies.
TEST_F(DrvhostDevicePagesTest, TheCustomSizeTypedOnItsPageReachesTheDeviceMode) {
  struct Case {
    const char* unit;  // kdmDspUnit of the document
    const char* length;
    const char* width;
    bool landscape;                    // the feed orientation's Landscape clicked last
    unsigned paperLength, paperWidth;  // 0.1 mm
    const char* words;                 // a line of the device-mode in words
    const char* openLength;            // the edits as the page opens
    const char* openWidth;
  } const cases[] = {
      {"0", "250", "150.5", false, 2500, 1505, "kdmPaperFreeSizeOrient           1 KDMPAPERFREESIZEORIENT_1", "297.0",
       "210.0"},
      {"0", "250", "160", true, 2500, 1600, "kdmPaperFreeSizeOrient           2 KDMPAPERFREESIZEORIENT_2", "297.0",
       "210.0"},
      {"1", "10", "5.5", false, 2540, 1397, "kdmPaperINCHLength               1000", "11.70", "8.27"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    const std::string in = (dir_ / "start.dm").string(), out = (dir_ / "custom.dm").string();
    ASSERT_EQ(Host({"devmode", root_, "Kova Sample Printer", "--set", std::string("kdmDspUnit=") + c.unit, "--out", in})
                  .exitCode,
              0);
    std::vector<std::string> args{"sheet", root_, "Kova Sample Printer", "document", "--devmode", in, "--select",
                                  "2017=Custom paper", "--type", std::string("2682=") + c.length, "--type",
                                  std::string("2689=") + c.width};
    if (c.landscape) args.insert(args.end(), {"--click", "2702"});
    args.insert(args.end(), {"--ok", "--ok", "--out", out});
    HostRun run = Host(args);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("3767 Static     \"Length:\""), std::string::npos) << run.out;
    const std::size_t opened = run.out.find("dialog 1041 \"Custom Size\" (opened)");
    ASSERT_NE(opened, std::string::npos) << run.out;
    const std::string open = run.out.substr(opened, run.out.find("\n--", opened) - opened);
    EXPECT_NE(open.find(std::string("2682 Edit       \"") + c.openLength + "\""), std::string::npos) << open;
    EXPECT_NE(open.find(std::string("2689 Edit       \"") + c.openWidth + "\""), std::string::npos) << open;
    EXPECT_NE(run.out.find("2697 ComboBox   \"Manual feed\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("sheet: OK, result 1"), std::string::npos) << run.out;
    const std::string dm = ReadAll(out);
    ASSERT_GE(dm.size(), 220u + 1016u);
    EXPECT_EQ(U16At(dm, 78), 256u);  // dmPaperSize: user-defined
    EXPECT_EQ(U16At(dm, 80), c.paperLength);
    EXPECT_EQ(U16At(dm, 82), c.paperWidth);
    HostRun words = Host({"devmode", out});
    ASSERT_EQ(words.exitCode, 0) << words.err;
    EXPECT_NE(words.out.find("kdmPaperFreeSizeTray             4 KDMPAPERFREESIZETRAY_4"), std::string::npos)
        << words.out;
    EXPECT_NE(words.out.find(c.words), std::string::npos) << words.out;
  }

  // Chosen again and cancelled after another length was typed, the page leaves the size (the
  // last case's, in inches).
  const std::string out = (dir_ / "custom.dm").string(), back = (dir_ / "cancelled.dm").string();
  HostRun again = Host({"sheet", root_, "Kova Sample Printer", "document", "--devmode", out, "--page", "1001",
                        "--select", "2017=A4", "--select", "2017=Custom paper", "--type", "2682=11", "--cancel",
                        "--ok", "--out", back});
  ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
  EXPECT_NE(again.out.find("2682 Edit       \"11.00\""), std::string::npos) << again.out;
  const std::string kept = ReadAll(back);
  ASSERT_GE(kept.size(), 84u);
  EXPECT_EQ(U16At(kept, 78), 256u);
  EXPECT_EQ(U16At(kept, 80), 2540u);
}

// The options page's "Custom Paper Sizes..." opens the free-size page: each of the ten sizes
// takes a name, a length and a width, kept while another size is chosen and written to the
// printer's INI by the page's OK; a size edited and then cancelled keeps what was stored.
TEST_F(DrvhostDevicePagesTest, NamedCustomSizesAreKeptByOkAndLeftByCancel) {
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "device", "--page", "1011", "--click", "3461", "--type",
                      "2365=Envelope", "--type", "2220=220", "--type", "2224=110", "--click-item", "2364=110",
                      "--type", "2365=Postcard", "--type", "2220=148", "--type", "2224=100", "--click-item",
                      "2364=109", "--ok", "--ok"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("could not be done"), std::string::npos) << run.out;
  const std::size_t back = run.out.find("--click-item 2364=109");
  ASSERT_NE(back, std::string::npos) << run.out;
  for (const char* shown : {"2364 ListBox    \"Envelope(110.0 x 220.0mm)\" of 10", "2365 Edit       \"Envelope\"",
                            "2220 Edit       \"220.0\"", "2224 Edit       \"110.0\""})
    EXPECT_NE(run.out.find(shown, back), std::string::npos) << shown << "\n" << run.out.substr(back);
  const std::filesystem::path ini = dir_ / "root" / "drives" / "c" / "_kova" / "Dorvale.ini";
  const std::string stored = ReadAll(ini);
  for (const char* line : {"[FreeSize0us]", "wdmFreeSizeName=Envelope", "wdmFreeSizeWidth=5196",
                           "wdmFreeSizeLength=10392", "[FreeSize1us]", "wdmFreeSizeName=Postcard",
                           "wdmFreeSizeWidth=4724", "wdmFreeSizeLength=6992"})
    EXPECT_NE(stored.find(line), std::string::npos) << line << "\n" << stored;

  HostRun cancelled = Host({"sheet", root_, "Kova Sample Printer", "device", "--page", "1011", "--click", "3461",
                            "--type", "2224=120", "--cancel", "--ok"});
  ASSERT_EQ(cancelled.exitCode, 0) << cancelled.out << cancelled.err;
  EXPECT_EQ(ReadAll(ini), stored);
}

}  // namespace
}  // namespace drvhost_device_pages_test
