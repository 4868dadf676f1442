// The sample printer's document sheet keeps what a person chose around its presets: a
// maintenance button closed without another preset leaves the page's choices in the
// returned device-mode; the first page's tray, media, output tray and colour choices keep
// the preset selected; "Restore Defaults" gives the first preset's paper and copies; a
// preset is never saved without a name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_fixture.h"

namespace drvhost_sample_presets_test {
namespace {

using kovatest::HostRun;

class DrvhostSamplePresetsTest : public kovatest::SampleHostTest {
 protected:
  // The sheet driven by the actions, then OK; what it printed and the returned device-mode
  // in words.
  struct Result {
    std::string sheet, devmode;
  };
  Result Run(const std::vector<std::string>& actions) {
    const std::string out = (dir_ / "out.dm").string();
    std::vector<std::string> args{"sheet", root_, "Kova Sample Printer", "document"};
    args.insert(args.end(), actions.begin(), actions.end());
    args.insert(args.end(), {"--ok", "--out", out});
    Result r;
    HostRun run = Host(args);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("sheet: OK, result 1"), std::string::npos) << run.out;
    r.sheet = run.out;
    HostRun shown = Host({"devmode", out});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    r.devmode = shown.out;
    return r;
  }
  // The listing of the sheet from the last time an action printed the page.
  static std::string LastPage(const std::string& out, const std::string& page) {
    const std::size_t at = out.rfind("\npage " + page + " (");
    return at == std::string::npos ? std::string() : out.substr(at, out.find("\n--", at + 1) - at);
  }
};

constexpr const char* kNoPreset = "kdmPresetNo                      -1 ";
constexpr const char* kStandard = "kdmPresetNo                      0 KDMPRESETNO_0";

// Each preset page's maintenance button is labelled as what it opens (the preset
// maintenance), and closing that page without choosing another preset leaves the page's
// choices as they were: in the device-mode and on the page.
TEST_F(DrvhostSamplePresetsTest, AMaintenanceButtonKeepsThePagesChoices) {
  const struct {
    const char* name;
    std::vector<std::string> actions;
    std::vector<std::string> devmode;  // lines of the returned device-mode
    std::string page;                  // the page shown last
    std::vector<std::string> shown;    // and what it shows
  } cases[] = {
      {"finishing",
       {"--page", "1004", "--click", "2099", "--click", "2105", "--click", "2096", "--click", "8"},
       {"kdmFuncSelectStaple              1 ", "kdmFuncSelectDuplex              1 ", kNoPreset},
       "1004",
       {"2096 Button     \"Edit Presets...\"", "2099 Button     \"Staple\" checked",
        "2105 Button     \"Print on both sides\" checked", "2095 ComboBox   (none)"}},
      {"cover and marks",
       {"--page", "1004", "--click", "3364", "--click", "2726", "--click", "2714", "--click", "8", "--ok"},
       {"kdmFuncSelectChapter             1 ", kNoPreset},
       "1004",
       {"3364 Button     \"Cover and Marks...\""}},
      // A paper size other than the preset's drops the preset; the maintenance page closed
      // again keeps both.
      {"paper",
       {"--select", "2017=A3", "--click", "2002", "--click", "8"},
       {"  paper        8 A3", kNoPreset},
       "1001",
       {"2017 ComboBox   \"A3\"", "2001 ListBox    (none)", "2408 Edit       \"\""}},
      // A tray keeps the preset, and the maintenance page closed again keeps the tray.
      {"tray",
       {"--select", "2007=Tray 1", "--click", "2002", "--click", "8"},
       {"  source       257", kStandard},
       "1001",
       {"2007 ComboBox   \"Tray 1\"", "2001 ListBox    \"Standard\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Run(c.actions);
    for (const std::string& line : c.devmode) EXPECT_NE(r.devmode.find(line), std::string::npos) << line << r.devmode;
    const std::string page = LastPage(r.sheet, c.page);
    for (const std::string& line : c.shown) EXPECT_NE(page.find(line), std::string::npos) << line << page;
  }
  // The cover-and-marks dialog's own maintenance button.
  const Result r = Run({"--page", "1004", "--click", "3364", "--cancel"});
  EXPECT_NE(r.sheet.find("2714 Button     \"Edit Presets...\""), std::string::npos) << r.sheet;
  EXPECT_NE(r.sheet.find("3824 Button     \"Chapters...\""), std::string::npos) << r.sheet;
}

// With the first preset selected on the first page, a tray, media, output tray or colour
// chosen there keeps the preset, and the choice stays.
TEST_F(DrvhostSamplePresetsTest, TheFirstPagesTrayMediaOutputAndColourKeepThePreset) {
  const struct {
    const char* select;
    const char* devmode;
  } cases[] = {
      {"2007=Tray 1", "  source       257"},
      {"2009=Thick paper", "kdmMediaType                     258 "},
      {"2011=Finisher", "kdmOutputTrayID                  1 "},
      // The sample prints in grey only: its one colour choice, chosen again.
      {"2013=Grayscale", "  colour       1 monochrome"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.select);
    const Result r = Run({"--select", c.select});
    EXPECT_NE(r.devmode.find(kStandard), std::string::npos) << r.devmode;
    EXPECT_NE(r.devmode.find(c.devmode), std::string::npos) << r.devmode;
    const std::string page = LastPage(r.sheet, "1001");
    EXPECT_NE(page.find("2001 ListBox    \"Standard\""), std::string::npos) << page;
    EXPECT_NE(page.find("2408 Edit       \"Standard\""), std::string::npos) << page;
  }
}

// "Restore Defaults" after another paper size and copies: the first preset with its paper
// and one copy, on the page and in the device-mode.
TEST_F(DrvhostSamplePresetsTest, RestoreDefaultsGivesTheFirstPresetsPaperAndCopies) {
  const Result r = Run({"--select", "2017=A3", "--type", "2029=5", "--click", "2034"});
  EXPECT_NE(r.devmode.find("  paper        9 A4"), std::string::npos) << r.devmode;
  EXPECT_NE(r.devmode.find("  copies       1\n"), std::string::npos) << r.devmode;
  EXPECT_NE(r.devmode.find(kStandard), std::string::npos) << r.devmode;
  const std::string page = LastPage(r.sheet, "1001");
  for (const char* line : {"2001 ListBox    \"Standard\"", "2017 ComboBox   \"A4\"", "2029 Edit       \"1\""})
    EXPECT_NE(page.find(line), std::string::npos) << line << page;
}

// On a printer as installed, "Restore Defaults" after other choices gives back the very
// device-mode the sheet returns untouched: the locale and the quality derived from the
// resolution stay what the sheet set them to.
TEST_F(DrvhostSamplePresetsTest, RestoreDefaultsGivesTheDeviceModeOfAnUntouchedSheet) {
  const auto settings = [](const std::string& devmode) { return devmode.substr(devmode.find('\n')); };
  const Result untouched = Run({});
  const Result restored = Run({"--select", "2017=A3", "--type", "2029=5", "--page", "1006", "--click", "2128",
                               "--page", "1001", "--click", "2034"});
  EXPECT_EQ(settings(restored.devmode), settings(untouched.devmode));
}

// A preset name left empty is refused with a message and the save dialog stays open; a
// name typed then saves the preset.
TEST_F(DrvhostSamplePresetsTest, APresetIsNotSavedWithoutAName) {
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "document", "--page", "1002", "--click", "2038",
                      "--type", "2452=", "--ok", "--type", "2452=Office", "--ok", "--ok"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("box \"Kova Sample Printer\": \"Type a name for the preset.\""), std::string::npos)
      << run.out;
  // The second name was typed into the dialog still open.
  const std::size_t second = run.out.find("\n--type 2452=Office\n");
  ASSERT_NE(second, std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("\ndialog 1032 \"Save Preset\" (after --type)\n", second), second + 19) << run.out;
  const std::string ini = kovatest::Slurp(dir_ / "root" / "drives" / "c" / "_kova" / "Dorvale.ini");
  EXPECT_NE(ini.find("PresetList1Name=Office"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("PresetList2"), std::string::npos) << ini;
}

}  // namespace
}  // namespace drvhost_sample_presets_test
