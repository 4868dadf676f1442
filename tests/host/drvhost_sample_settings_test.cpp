// Every setting the sample printer's sheets offer reaches the job: a setting chosen on the
// sheet and stored as the printer's default, or named on the print command, and the same
// setting in the device-mode the sheet hands back to an application, changes the decoded
// stream from a fresh printer's job in the way the setting says; the binding edge,
// the device-mode and the PJL agree in both orientations; and what the printer reports it can
// do agrees with what its sheets offer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "stream_lines.h"

namespace drvhost_sample_settings_test {
namespace {

using kovatest::HostRun;

const char* const kPrinter = "Kova Sample Printer";

// A setting of the sheets and what it makes the job say: the lines the job then says that a
// fresh printer's job does not, and the lines of the fresh job it no longer says.
struct SettingCase {
  const char* what;
  std::vector<std::string> sheet = {};     // steps on the document sheet, then OK
  std::vector<std::string> settings = {};  // named on print, or on the device-mode the sheet opens on
  std::set<std::string> added = {};
  std::set<std::string> gone = {};
  std::vector<std::string> stored = {};  // lines of the device-mode in words, both roads
  std::vector<std::string> asked = {};   // named on the device-mode instead of `settings`
  std::vector<std::string> device = {};  // steps on the device sheet, then OK, before the rest
  bool keeps = false;  // the sheet's OK leaves it with the printer, whichever road: a printer of its own
};

const std::vector<SettingCase>& SettingCases() {
  static const std::vector<SettingCase> cases = {
      {"scale", {"--type", "2020=50"}, {}, {"@PJL SET SCALE = 50 "}, {"@PJL SET SCALE = 100 "}},
      {"scale named", {}, {"scale=50"}, {"@PJL SET SCALE = 50 "}, {"@PJL SET SCALE = 100 "}},
      {"vertical and horizontal scale",
       {"--type", "2415=50", "--type", "2417=75"},
       {},
       {"@PJL SET PAPERSCALEH = 50 ", "@PJL SET PAPERSCALEW = 75 "},
       {"@PJL SET PAPERSCALEH = 100 ", "@PJL SET PAPERSCALEW = 100 "}},
      {"print size", {"--select", "2023=A5"}, {}, {"@PJL SET PRINTSIZE=A5"}, {"@PJL SET PRINTSIZE=A4"}},
      // The document's page is the paper: its size is the page the engine draws on.
      {"paper",
       {},
       {"paper=A3"},
       {"@PJL SET PAPER=A3", "page start: 6816 x 9721 pixels at 600 x 600 dpi"},
       {"@PJL SET PAPER=A4", "page start: 4761 x 6816 pixels at 600 x 600 dpi"}},
      {"pages per sheet",
       {"--page", "1003", "--select", "2083=4 pages per sheet"},
       {},
       {"@PJL SET NUP=4IN1"},
       {"@PJL SET NUP=OFF"},
       {"kdmFuncSelectNup                 1 KDMFUNCSELECTNUP_ON", "kdmNUPType                       33 "}},
      // The layout follows the pages per sheet: two pages side by side on a portrait sheet.
      {"two pages per sheet",
       {"--page", "1003", "--select", "2083=2 pages per sheet"},
       {},
       {"@PJL SET NUP=2IN1"},
       {"@PJL SET NUP=OFF"},
       {"kdmFuncSelectNup                 1 KDMFUNCSELECTNUP_ON", "kdmNUPType                       1 KDMNUPTYPE_1"}},
      {"fine", {"--page", "1006", "--click", "2127"}, {}, {"@PJL SET PRINTQUALITY=FINE"},
       {"@PJL SET PRINTQUALITY=STANDARD"}},
      {"draft", {"--page", "1006", "--click", "2128"}, {}, {"@PJL SET PRINTQUALITY=DRAFT"},
       {"@PJL SET PRINTQUALITY=STANDARD"}},
      // A new text stamp starts from the page's defaults: 48 points, half density.
      {"text stamp",
       {"--page", "1003", "--click", "2091", "--type", "2310=Mark", "--type", "2312=DRAFT", "--ok", "--click", "2088"},
       {},
       {"@PJL SET WATERMARK=ON", "@PJL SET WMKCHAR = \"DRAFT\" ", "@PJL SET WMKSIZE = 48 ",
        "@PJL SET WMKDENSITY = 50 ", "@PJL SET WMKANGLE = 0 ", "@PJL SET WMKPAGE = ALL "},
       {"@PJL SET WATERMARK=OFF"}},
      {"print area", {"--page", "1010", "--select", "2152=Extended print area"}, {},
       {"@PJL SET PRINTAREA=EXTENDED"}, {"@PJL SET PRINTAREA=STANDARD"}},
      {"emulation", {"--page", "1010", "--select", "3418=Line printer emulation"}, {},
       {"@PJL SET EMULATION=LINEPRINTER"}, {"@PJL SET EMULATION=OFF"}},
      {"copy protection", {"--page", "1003", "--click", "2928"}, {}, {"@PJL SET COPYGUARD=ON"},
       {"@PJL SET COPYGUARD=OFF"}},
      // The quality words of print choose among the printer's resolutions (300, 600 and 1200
      // dpi); an application names the resolution in dots per inch (a device-mode's draft or
      // high quality words become the printer's default resolution).
      {"quality draft", {}, {"quality=draft"}, {"@PJL SET RESOLUTION=300",
       "page start: 2380 x 3408 pixels at 300 x 300 dpi"},
       {"@PJL SET RESOLUTION=600", "page start: 4761 x 6816 pixels at 600 x 600 dpi"}, {}, {"quality=300"}},
      {"quality high", {}, {"quality=high"}, {"@PJL SET RESOLUTION=1200",
       "page start: 9522 x 13632 pixels at 1200 x 1200 dpi"},
       {"@PJL SET RESOLUTION=600", "page start: 4761 x 6816 pixels at 600 x 600 dpi"}, {}, {"quality=1200"}},
      {"collate off", {"--page", "1004", "--click", "2103"}, {}, {"@PJL SET COLLATE=OFF"},
       {"@PJL SET COLLATE=ON"}},
      // The custom paper asks for its size at once; the custom-size page's Paper source and
      // Feed orientation go with it (the tray the custom paper is loaded in and the way it is
      // fed), as the page opens (manual feed, portrait) or as chosen.
      {.what = "custom paper as its page opens",
       .sheet = {"--select", "2017=Custom paper", "--ok"},
       .added = {"@PJL SET PAPER=CUSTOM", "@PJL SET CUSTOMWIDTH = 9920 ", "@PJL SET CUSTOMLENGTH = 14030 ",
                 "@PJL SET CUSTOMTRAY=MANUAL", "@PJL SET CUSTOMFEED=PORTRAIT",
                 "page start: 4960 x 7015 pixels at 600 x 600 dpi"},
       .gone = {"@PJL SET PAPER=A4", "page start: 4761 x 6816 pixels at 600 x 600 dpi"},
       .stored = {"kdmPaperFreeSizeTray             4 KDMPAPERFREESIZETRAY_4",
                  "kdmPaperFreeSizeOrient           1 KDMPAPERFREESIZEORIENT_1"}},
      {.what = "custom paper from tray 1 fed landscape",
       .sheet = {"--select", "2017=Custom paper", "--select", "2697=Tray 1", "--click", "2702", "--ok"},
       .added = {"@PJL SET PAPER=CUSTOM", "@PJL SET CUSTOMWIDTH = 9920 ", "@PJL SET CUSTOMLENGTH = 14030 ",
                 "@PJL SET CUSTOMTRAY=TRAY1", "@PJL SET CUSTOMFEED=LANDSCAPE",
                 "page start: 4960 x 7015 pixels at 600 x 600 dpi"},
       .gone = {"@PJL SET PAPER=A4", "page start: 4761 x 6816 pixels at 600 x 600 dpi"},
       .stored = {"kdmPaperFreeSizeTray             257 KDMPAPERFREESIZETRAY_257",
                  "kdmPaperFreeSizeOrient           2 KDMPAPERFREESIZEORIENT_2"}},
      // The same page opened for the custom print size edits the print size's own tray and
      // feed orientation.
      {.what = "custom print size from tray 1 fed landscape",
       .sheet = {"--select", "2023=Custom paper", "--select", "2697=Tray 1", "--click", "2702", "--ok"},
       .added = {"@PJL SET PRINTSIZE=CUSTOM", "@PJL SET PRINTSIZEWIDTH = 9921 ", "@PJL SET PRINTSIZELENGTH = 14031 ",
                 "@PJL SET PRINTSIZETRAY=TRAY1", "@PJL SET PRINTSIZEFEED=LANDSCAPE"},
       .gone = {"@PJL SET PRINTSIZE=A4"},
       .stored = {"kdmPrintFreeSizeTray             257 KDMPRINTFREESIZETRAY_257",
                  "kdmPrintFreeSizeOrient           2 KDMPRINTFREESIZEORIENT_2"}},
      {"chapter pages", {"--page", "1004", "--click", "3364", "--click", "2726", "--ok"}, {},
       {"@PJL SET CHAPTER=ON"}, {}, {"kdmFuncSelectChapter             1 KDMFUNCSELECTCHAPTER_ON"}},
      // Chapter pages typed on the chapter page, each with the tray the chapter page had when
      // they were added. The list is the printer's (a device-mode does not hold it), so the
      // job of either road takes it from there.
      {.what = "chapter pages with their trays",
       .sheet = {"--page", "1004", "--click", "3364", "--click", "3824", "--select", "2771=Tray 2", "--type",
                 "2776=5,3", "--click", "2792", "--select", "2771=Manual feed", "--type", "2776=7", "--click", "2792",
                 "--ok", "--click", "2726", "--ok"},
       .added = {"@PJL SET CHAPTER=ON", "@PJL SET CHAPTERPRINTTRAY1 = TRAY2 ", "@PJL SET CHAPTERPRINTDUPLEX1 = OFF ",
                 "@PJL SET CHAPTERPRINTTRAY2 = MANUAL ", "@PJL SET CHAPTERPRINTDUPLEX2 = OFF ",
                 "@PJL SET CHAPTERPAGENUMBER1 = 3 ", "@PJL SET CHAPTERPAGE1 = BLANK ",
                 "@PJL SET CHAPTERPAGETRAY1 = CHAPTERPRINTTRAY1 ", "@PJL SET CHAPTERPAGENUMBER2 = 5 ",
                 "@PJL SET CHAPTERPAGE2 = BLANK ", "@PJL SET CHAPTERPAGETRAY2 = CHAPTERPRINTTRAY1 ",
                 "@PJL SET CHAPTERPAGENUMBER3 = 7 ", "@PJL SET CHAPTERPAGE3 = BLANK ",
                 "@PJL SET CHAPTERPAGETRAY3 = CHAPTERPRINTTRAY2 "},
       .stored = {"kdmFuncSelectChapter             1 KDMFUNCSELECTCHAPTER_ON"},
       .keeps = true},
      // A chapter of each kind the chapter page offers: a blank sheet from the chapter's tray,
      // a page break and a range of pages printed on the tray's paper.
      {.what = "chapters of each kind",
       .sheet = {"--page", "1004", "--click", "3364", "--click", "3824", "--select", "2771=Tray 2", "--type", "2776=3",
                 "--click", "2792", "--select", "3805=Page break", "--type", "2776=5", "--click", "2792", "--select",
                 "3805=Page range", "--type", "2776=7-9", "--click", "2792", "--ok", "--click", "2726", "--ok"},
       .added = {"@PJL SET CHAPTER=ON", "@PJL SET CHAPTERPRINTTRAY1 = TRAY2 ", "@PJL SET CHAPTERPRINTDUPLEX1 = OFF ",
                 "@PJL SET CHAPTERPAGENUMBER1 = 3 ", "@PJL SET CHAPTERPAGE1 = BLANK ",
                 "@PJL SET CHAPTERPAGETRAY1 = CHAPTERPRINTTRAY1 ", "@PJL SET CHAPTERPAGENUMBER2 = 5 ",
                 "@PJL SET CHAPTERPAGE2 = BREAK ", "@PJL SET CHAPTERPAGESTART3 = 7 ", "@PJL SET CHAPTERPAGEEND3 = 9 ",
                 "@PJL SET CHAPTERPAGETRAY3 = CHAPTERPRINTTRAY1 "},
       .stored = {"kdmFuncSelectChapter             1 KDMFUNCSELECTCHAPTER_ON"},
       .keeps = true},
      // A printer without its duplex unit prints on one side, one without its hard disk
      // does not collate, whatever the job asks.
      {.what = "duplex unit removed",
       .settings = {"duplex=long"},
       .added = {},
       .gone = {},
       .device = {"--click-item", "2164=Duplex unit"}},
      {.what = "hard disk removed",
       .settings = {"collate=on"},
       .added = {"@PJL SET COLLATE=OFF"},
       .gone = {"@PJL SET COLLATE=ON"},
       .device = {"--click-item", "2164=Hard disk"}},
      // The print-type page's texts: the sheet's OK leaves them with the printer's job-control
      // library, whose items the job reads at its start. The user ID goes with every job, the
      // owner, the document name and the password with a job the printer holds.
      {.what = "owner of a stored job",
       .sheet = {"--click", "2033", "--select", "2244=Stored print", "--type", "2423=Alice", "--ok"},
       .added = {"@PJL SET HOLD=STORE", "@PJL SET USERNAME = \"Alice\" "},
       .gone = {"@PJL SET HOLD=OFF"},
       .keeps = true},
      {.what = "document name of a stored job",
       .sheet = {"--click", "2033", "--select", "2244=Stored print", "--type", "2532=Report", "--ok"},
       .added = {"@PJL SET HOLD=STORE", "@PJL SET HOLDJOBNAME = \"Report\" "},
       .gone = {"@PJL SET HOLD=OFF"},
       .keeps = true},
      {.what = "password of a proof print",
       .sheet = {"--click", "2033", "--select", "2244=Proof print", "--type", "2245=1234", "--ok", "--type",
                 "2527=1234", "--ok"},
       .added = {"@PJL SET HOLD=PROOF", "@PJL SET HOLDKEY = \"1234\" "},
       .gone = {"@PJL SET HOLD=OFF"},
       .keeps = true},
      {.what = "user id of the print type page",
       .sheet = {"--click", "2033", "--type", "2241=U123", "--ok"},
       .added = {"@PJL SET USERID = \"U123\" "},
       .keeps = true},
      {.what = "user id of the initial settings page",
       .sheet = {"--page", "1010", "--type", "2241=ID77"},
       .added = {"@PJL SET USERID = \"ID77\" "},
       .keeps = true},
      // The job-merge file goes with the device-mode: the job names it to the printer.
      {.what = "job merge file",
       .sheet = {"--click", "2033", "--select", "2244=Job merge", "--type", "2243=form1", "--ok"},
       .added = {"@PJL SET HOLD=MERGE", "@PJL SET MERGEFILE = \"form1\" "},
       .gone = {"@PJL SET HOLD=OFF"},
       .stored = {"kdmMergeFileName"}},
  };
  return cases;
}

class SampleSettingsTest : public kovatest::HostTest {
 protected:
  // The sample job printed on the root's printer, with the settings named, decoded.
  std::string PrintAndDump(const std::string& root, const std::vector<std::string>& settings = {}) {
    std::vector<std::string> args{"print", root, kPrinter, kovatest::kSamples + "/job-two-pages.txt"};
    args.insert(args.end(), settings.begin(), settings.end());
    HostRun print = Host(args);
    EXPECT_EQ(print.exitCode, 0) << print.out << print.err;
    HostRun dump = Host({"dump", root, "C:\\KovaPort\\KovaSample.prn"});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    return dump.out;
  }
  // The document sheet driven with the steps, then OK, its device-mode stored as the printer's.
  void StoreThroughSheet(const std::string& root, const std::vector<std::string>& steps) {
    std::vector<std::string> args{"sheet", root, kPrinter, "document"};
    args.insert(args.end(), steps.begin(), steps.end());
    args.insert(args.end(), {"--ok", "--store"});
    HostRun sheet = Host(args);
    ASSERT_EQ(sheet.exitCode, 0) << sheet.out << sheet.err;
    ASSERT_NE(sheet.out.find("sheet: OK, result 1"), std::string::npos) << sheet.out;
  }
  // The application's road: the document sheet opened on the printer's device-mode with the
  // settings named (when any), driven with the steps, then OK; the file of the device-mode
  // it hands back.
  std::string HandedBack(const std::string& root, const std::string& files, const std::vector<std::string>& steps,
                         const std::vector<std::string>& settings) {
    const std::string handed = files + ".dm";
    std::vector<std::string> args{"sheet", root, kPrinter, "document"};
    if (!settings.empty()) {
      const std::string asked = files + ".asked.dm";
      std::vector<std::string> set{"devmode", root, kPrinter};
      for (const std::string& s : settings) set.insert(set.end(), {"--set", s});
      set.insert(set.end(), {"--out", asked});
      HostRun devmode = Host(set);
      EXPECT_EQ(devmode.exitCode, 0) << devmode.out << devmode.err;
      args.insert(args.end(), {"--devmode", asked});
    }
    args.insert(args.end(), steps.begin(), steps.end());
    args.insert(args.end(), {"--ok", "--out", handed});
    HostRun sheet = Host(args);
    EXPECT_EQ(sheet.exitCode, 0) << sheet.out << sheet.err;
    EXPECT_NE(sheet.out.find("sheet: OK, result 1"), std::string::npos) << sheet.out;
    return handed;
  }
  // The sample job printed with the device-mode of the file as the job's own, decoded.
  std::string PrintWithDevmode(const std::string& root, const std::string& files, const std::string& devmode) {
    const std::string job = files + ".job";
    std::ofstream(job) << "devmode " << devmode << "\n" << kovatest::Slurp(kovatest::kSamples + "/job-two-pages.txt");
    HostRun print = Host({"print", root, kPrinter, job});
    EXPECT_EQ(print.exitCode, 0) << print.out << print.err;
    HostRun dump = Host({"dump", root, "C:\\KovaPort\\KovaSample.prn"});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    return dump.out;
  }
  // A setting of the table by one road: stored as the printer's default (the sheet's OK
  // stored, or named on print), or the device-mode the sheet hands back (OK, the sheet opened
  // on a device-mode with the named settings) printed as the job's own, on a root of its own,
  // against the job of a fresh printer.
  void SettingByRoad(const SettingCase& c, bool stored) {
    SCOPED_TRACE(c.what);
    // What the sample job says on a fresh printer, the same on every root: taken once.
    static std::set<std::string> fresh;
    if (fresh.empty()) {
      const std::string freshRoot = InstallSampleRoot("fresh");
      fresh = kovatest::SaidLines(PrintAndDump(freshRoot));
      std::filesystem::remove_all(freshRoot);
    }
    ASSERT_FALSE(fresh.empty());
    const std::string root = InstallSampleRoot("root");
    const std::string files = (dir_ / "road").string();
    if (!c.device.empty()) {
      std::vector<std::string> args{"sheet", root, kPrinter, "device"};
      args.insert(args.end(), c.device.begin(), c.device.end());
      args.push_back("--ok");
      HostRun device = Host(args);
      ASSERT_EQ(device.exitCode, 0) << device.out << device.err;
    }
    std::string dump;
    std::string words;
    if (stored) {
      if (!c.sheet.empty()) StoreThroughSheet(root, c.sheet);
      if (HasFatalFailure()) return;
      if (!c.stored.empty()) words = Host({"devmode", root, kPrinter}).out;
      dump = PrintAndDump(root, c.settings);
    } else {
      const std::string handed = HandedBack(root, files, c.sheet, c.asked.empty() ? c.settings : c.asked);
      if (HasFailure()) return;
      if (!c.stored.empty()) words = Host({"devmode", handed}).out;
      dump = PrintWithDevmode(root, files, handed);
    }
    for (const std::string& line : c.stored) EXPECT_NE(words.find(line), std::string::npos) << words;
    const std::set<std::string> said = kovatest::SaidLines(dump);
    EXPECT_EQ(kovatest::LinesMinus(said, fresh), c.added) << dump;
    EXPECT_EQ(kovatest::LinesMinus(fresh, said), c.gone) << dump;
  }
};

// Each setting of the table, a case of its own.
class SampleSettingTest : public SampleSettingsTest, public ::testing::WithParamInterface<std::size_t> {};

// The setting stored as the printer's default changes the job as it says.
TEST_P(SampleSettingTest, StoredChangesTheJobAsItSays) { SettingByRoad(SettingCases()[GetParam()], true); }

// The setting in the device-mode the sheet hands back to an application changes that
// application's job as it says.
TEST_P(SampleSettingTest, InTheApplicationsDevmodeChangesTheJobAsItSays) {
  SettingByRoad(SettingCases()[GetParam()], false);
}

INSTANTIATE_TEST_SUITE_P(EachSetting, SampleSettingTest, ::testing::Range<std::size_t>(0, SettingCases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           // The setting's words as a name: "custom paper" -> "CustomPaper".
                           std::string name;
                           bool up = true;
                           for (const char ch : std::string(SettingCases()[info.param].what)) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) {
                               up = true;
                               continue;
                             }
                             name += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
                             up = false;
                           }
                           return name;
                         });

// Two-sided printing: the edge the device-mode holds, the word for it and the binding the
// printer is told agree in both orientations, for the edge named on print and for the edge
// chosen on the layout page's binding list after ticking "Print on both sides".
TEST_F(SampleSettingsTest, TheBindingEdgeAgreesInBothOrientations) {
  const std::string root = InstallSampleRoot("root");
  struct Named {
    const char* orientation;
    const char* duplex;
    const char* binding;
  };
  const Named named[] = {{"portrait", "long", "@PJL SET BINDING=LONGEDGE"},
                         {"portrait", "short", "@PJL SET BINDING=SHORTEDGE"},
                         {"landscape", "long", "@PJL SET BINDING=LONGEDGE"},
                         {"landscape", "short", "@PJL SET BINDING=SHORTEDGE"}};
  for (const Named& c : named) {
    SCOPED_TRACE(std::string(c.orientation) + " " + c.duplex);
    const std::set<std::string> said =
        kovatest::SaidLines(PrintAndDump(root, {std::string("orientation=") + c.orientation, std::string("duplex=") + c.duplex}));
    EXPECT_EQ(said.count("@PJL SET DUPLEX=ON"), 1u);
    EXPECT_EQ(said.count(c.binding), 1u);
    EXPECT_EQ(said.count("@PJL SET BINDING=LONGEDGE") + said.count("@PJL SET BINDING=SHORTEDGE"), 1u);
  }

  // A device-mode asking for the long edge comes back from the sheet (OK) still asking for it.
  const std::string longEdge = (dir_ / "long.dm").string(), back = (dir_ / "back.dm").string();
  ASSERT_EQ(Host({"devmode", root, kPrinter, "--set", "duplex=long", "--out", longEdge}).exitCode, 0);
  HostRun sheet = Host({"sheet", root, kPrinter, "document", "--devmode", longEdge, "--ok", "--out", back});
  ASSERT_EQ(sheet.exitCode, 0) << sheet.out << sheet.err;
  HostRun returned = Host({"devmode", back});
  EXPECT_NE(returned.out.find("  duplex       2 long\n"), std::string::npos) << returned.out;

  // Through the sheet: the orientation, "Print on both sides", and the binding list's edge
  // (by its value id: the list shows pictures), stored; the device-mode then says the edge in
  // its public duplex and in the word of the binding setting, and the job says it to the printer.
  struct Chosen {
    const char* orientation;  // the radio button
    const char* edge;         // the binding list's value id, or none for the default
    const char* duplex;       // the device-mode's public duplex in words
    const char* word;
    const char* binding;
  };
  const Chosen chosen[] = {
      {"2026", nullptr, "2 long", "\"Long edge\"", "@PJL SET BINDING=LONGEDGE"},
      {"2026", "6329", "3 short", "\"Short edge\"", "@PJL SET BINDING=SHORTEDGE"},
      {"2027", nullptr, "3 short", "\"Short edge\"", "@PJL SET BINDING=SHORTEDGE"},
      {"2027", "6343", "2 long", "\"Long edge\"", "@PJL SET BINDING=LONGEDGE"},
  };
  for (const Chosen& c : chosen) {
    SCOPED_TRACE(std::string(c.orientation) + " " + (c.edge ? c.edge : "default"));
    const std::string sheetRoot = InstallSampleRoot("sheet");
    std::vector<std::string> steps{"--click", c.orientation, "--page", "1004", "--click", "2105"};
    if (c.edge) steps.insert(steps.end(), {"--page", "1003", "--select", std::string("2085=") + c.edge});
    StoreThroughSheet(sheetRoot, steps);
    if (HasFatalFailure()) return;
    HostRun devmode = Host({"devmode", sheetRoot, kPrinter});
    ASSERT_EQ(devmode.exitCode, 0) << devmode.err;
    EXPECT_NE(devmode.out.find(std::string("  duplex       ") + c.duplex + "\n"), std::string::npos) << devmode.out;
    const std::size_t at = devmode.out.find("  kdmDuplexType ");
    ASSERT_NE(at, std::string::npos) << devmode.out;
    const std::string line = devmode.out.substr(at, devmode.out.find('\n', at) - at);
    EXPECT_NE(line.find(c.word), std::string::npos) << line;
    const std::set<std::string> said = kovatest::SaidLines(PrintAndDump(sheetRoot));
    EXPECT_EQ(said.count(c.binding), 1u);
    EXPECT_EQ(said.count("@PJL SET BINDING=LONGEDGE") + said.count("@PJL SET BINDING=SHORTEDGE"), 1u);
    std::filesystem::remove_all(sheetRoot);
  }
}

// The binding list offers the two edges of the page's orientation and no other:
// a landscape edge cannot be chosen on a portrait page, nor the other way round.
TEST_F(SampleSettingsTest, TheBindingListOffersTheEdgesOfThePagesOrientation) {
  const std::string root = InstallSampleRoot("root");
  const struct {
    const char* orientation;  // the radio button
    const char* own;          // an edge of this orientation (its value id)
    const char* other;        // an edge of the other
    const char* ownWords;     // the list's name for its own edge
    const char* keptWords;    // the edge the list keeps when the other is refused
  } cases[] = {{"2026", "6329", "6343", "Short edge", "Long edge"}, {"2027", "6343", "6329", "Long edge", "Short edge"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    for (const char* edge : {c.own, c.other}) {
      HostRun sheet = Host({"sheet", root, kPrinter, "document", "--click", c.orientation, "--page", "1004", "--click",
                            "2105", "--page", "1003", "--click-item", std::string("2085=") + edge, "--cancel"});
      EXPECT_EQ(sheet.exitCode, edge == c.own ? 0 : 1) << sheet.out << sheet.err;
      const std::string shown = std::string("2085 ListBox    \"") + (edge == c.own ? c.ownWords : c.keptWords) + "\" of 2 ";
      EXPECT_NE(sheet.out.find(shown), std::string::npos) << sheet.out;
    }
  }
}

// What the printer reports against what its sheets offer: the sample prints in grey only, so
// it is no colour device and its colour list offers grey alone (a job asking for colour is
// printed in grey); the bins it reports are the paper sources the sheet lists, by the same
// names. Stapling is reported from the driver's own table of printer options, which has no
// staple entry: 0 although the sample's stapler staples.
TEST_F(SampleSettingsTest, TheCapabilitiesAgreeWithTheSheets) {
  const std::string root = InstallSampleRoot("root");
  HostRun caps = Host({"caps", root, kPrinter, "DC_COLORDEVICE", "DC_STAPLE", "DC_BINS", "DC_BINNAMES"});
  ASSERT_EQ(caps.exitCode, 0) << caps.err;
  EXPECT_NE(caps.out.find("DC_COLORDEVICE: 0\n"), std::string::npos) << caps.out;
  EXPECT_NE(caps.out.find("DC_STAPLE: 0\n"), std::string::npos) << caps.out;
  EXPECT_NE(caps.out.find("DC_BINS: 4 entries\n  7\n  4\n  257\n  258\n"), std::string::npos) << caps.out;
  const std::vector<std::string> bins{"Automatic selection", "Manual feed", "Tray 1", "Tray 2"};
  std::string names = "DC_BINNAMES: 4 entries\n";
  for (const std::string& b : bins) names += "  \"" + b + "\"\n";
  EXPECT_NE(caps.out.find(names), std::string::npos) << caps.out;

  std::vector<std::string> args{"sheet", root, kPrinter, "document"};
  for (const std::string& b : bins) args.insert(args.end(), {"--select", "2007=" + b});
  args.push_back("--cancel");
  HostRun sheet = Host(args);
  ASSERT_EQ(sheet.exitCode, 0) << sheet.out << sheet.err;
  EXPECT_NE(sheet.out.find("2007 ComboBox   \"Tray 2\" of 4 "), std::string::npos) << sheet.out;
  EXPECT_NE(sheet.out.find("2013 ComboBox   \"Grayscale\" of 1 "), std::string::npos) << sheet.out;

  const std::set<std::string> said = kovatest::SaidLines(PrintAndDump(root, {"colour=colour"}));
  EXPECT_EQ(said.count("@PJL SET RENDERMODE=GRAYSCALE"), 1u);
  EXPECT_EQ(said.count("@PJL SET RENDERMODE=COLOR"), 0u);
}

// Collate unticked and OK'd comes back unticked: the device-mode handed back says no
// collation, and the sheet opened on it shows Collate unticked.
TEST_F(SampleSettingsTest, CollateUntickedComesBackUnticked) {
  const std::string root = InstallSampleRoot("root");
  const std::string handed = (dir_ / "handed.dm").string();
  HostRun sheet = Host({"sheet", root, kPrinter, "document", "--page", "1004", "--click", "2103", "--ok", "--out", handed});
  ASSERT_EQ(sheet.exitCode, 0) << sheet.out << sheet.err;
  HostRun words = Host({"devmode", handed});
  EXPECT_NE(words.out.find("  collate      0 off\n"), std::string::npos) << words.out;
  HostRun again = Host({"sheet", root, kPrinter, "document", "--devmode", handed, "--page", "1004", "--cancel"});
  ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
  EXPECT_NE(again.out.find("   2103 Button     \"Collate\"                                enabled visible"),
            std::string::npos)
      << again.out;
}

// The chapter page offers the tray new chapters start from, among the trays the chapter
// lines name, and its buttons say what they do: add the typed pages, delete the chosen
// chapter, delete them all.
TEST_F(SampleSettingsTest, TheChapterPageOffersTheTrayAndNamesItsButtons) {
  const std::string root = InstallSampleRoot("root");
  HostRun sheet = Host({"sheet", root, kPrinter, "document", "--page", "1004", "--click", "3364", "--click", "3824",
                        "--select", "2771=Manual feed", "--cancel", "--cancel", "--cancel"});
  ASSERT_EQ(sheet.exitCode, 0) << sheet.out << sheet.err;
  for (const char* line : {"   2771 ComboBox   \"Tray 1\" of 3 ", "   2771 ComboBox   \"Manual feed\" of 3 ",
                           "   2792 Button     \"Add Chapter\" ", "   2802 Button     \"Delete Chapter\" ",
                           "   2803 Button     \"Delete All\" "})
    EXPECT_NE(sheet.out.find(line), std::string::npos) << line << "\n" << sheet.out;
}

// The chapter page offers the kinds of chapter its list names, and the list names each
// chapter as the job tells the printer: a blank sheet (BLANK) from the chapter's tray, a page
// break (BREAK), a range of pages on the tray's paper (its first and last page).
TEST_F(SampleSettingsTest, TheChapterListNamesEachChapterAsTheJobDoes) {
  const std::string root = InstallSampleRoot("root");
  const struct {
    const char* kind;   // the chapter page's kind list (3805)
    const char* pages;  // typed into 2776
    const char* row;    // the chapter list's row (2800)
    std::vector<std::string> lines;
  } kinds[] = {
      {"Blank sheet", "3", "\"1 3 Blank sheet Tray 2 As set\"",
       {"@PJL SET CHAPTERPAGENUMBER1 = 3 ", "@PJL SET CHAPTERPAGE1 = BLANK "}},
      {"Page break", "5", "\"2 5 Page break\"", {"@PJL SET CHAPTERPAGENUMBER2 = 5 ", "@PJL SET CHAPTERPAGE2 = BREAK "}},
      {"Page range", "7-9", "\"3 7-9 Page range Tray 2 As set\"",
       {"@PJL SET CHAPTERPAGESTART3 = 7 ", "@PJL SET CHAPTERPAGEEND3 = 9 ",
        "@PJL SET CHAPTERPAGETRAY3 = CHAPTERPRINTTRAY1 "}},
  };
  std::vector<std::string> steps{"--page", "1004", "--click", "3364", "--click", "3824", "--select", "2771=Tray 2"};
  for (const auto& k : kinds)
    steps.insert(steps.end(), {"--select", std::string("3805=") + k.kind, "--type", std::string("2776=") + k.pages,
                               "--click", "2792"});
  steps.insert(steps.end(), {"--ok", "--click", "2726", "--ok"});
  std::vector<std::string> args{"sheet", root, kPrinter, "document"};
  args.insert(args.end(), steps.begin(), steps.end());
  args.insert(args.end(), {"--ok", "--store"});
  HostRun sheet = Host(args);
  ASSERT_EQ(sheet.exitCode, 0) << sheet.out << sheet.err;
  EXPECT_NE(sheet.out.find("   3805 ComboBox   \"Blank sheet\" of 3 "), std::string::npos) << sheet.out;
  const std::set<std::string> said = kovatest::SaidLines(PrintAndDump(root));
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    EXPECT_NE(sheet.out.find(std::string("   3805 ComboBox   \"") + k.kind + "\" of 3 "), std::string::npos)
        << sheet.out;
    EXPECT_NE(sheet.out.find(std::string("   2800 ListBox    ") + k.row), std::string::npos) << sheet.out;
    for (const std::string& line : k.lines) EXPECT_EQ(said.count(line), 1u) << line;
  }
  EXPECT_EQ(said.count("@PJL SET CHAPTERPAGE1 = COPY "), 0u);
}

// A blank sheet that the settings give a print side (the page has no control for it) is a
// copy of its page: the job inserts a COPY there, and the chapter list names it a copy with
// the side the job prints its tray's chapters on, as the job's line for the tray says it: on
// a one-sided job every side is one-sided, on a two-sided job print side 1 is two-sided and
// 2 one-sided; as set it stays a blank sheet, and the job's BLANK.
TEST_F(SampleSettingsTest, TheChapterListNamesACopyWhereTheJobInsertsOne) {
  const std::string root = InstallSampleRoot("root");
  std::vector<std::string> args{"sheet", root, kPrinter, "document", "--page", "1004", "--click", "3364",
                                "--click", "3824"};
  for (const auto& [tray, page] : {std::pair<const char*, const char*>{"Tray 2", "3"}, {"Tray 2", "4"},
                                   {"Manual feed", "5"}})
    args.insert(args.end(), {"--select", std::string("2771=") + tray, "--select", "3805=Blank sheet", "--type",
                             std::string("2776=") + page, "--click", "2792"});
  args.insert(args.end(), {"--ok", "--click", "2726", "--ok", "--ok", "--store"});
  HostRun typed = Host(args);
  ASSERT_EQ(typed.exitCode, 0) << typed.out << typed.err;
  // The print sides as the settings API stores them: 1 for the second chapter (Tray 2), 2 for
  // the third (the manual feed).
  const std::filesystem::path ini = std::filesystem::path(root) / "drives" / "c" / "_kova" / "Dorvale.ini";
  std::string text;
  {
    std::ifstream in(ini, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  for (const auto& [key, side] : {std::pair<std::string, std::string>{"wdmChapterPrint2=", "1"}, {"wdmChapterPrint3=", "2"}}) {
    const std::size_t at = text.find(key + "0");
    ASSERT_NE(at, std::string::npos) << key << "\n" << text;
    text.replace(at + key.size(), 1, side);
  }
  std::ofstream(ini, std::ios::binary | std::ios::trunc) << text;
  const struct {
    const char* job;
    std::vector<std::string> before;  // the sheet's steps before the chapter list
    std::vector<std::string> after;   // and after it: the sheet kept as the printer's settings
    const char* duplex;               // the job's line
    struct Chapter {
      const char* row;  // the chapter list's row (2800)
      std::vector<std::string> lines;
    } chapters[3];
  } jobs[] = {
      {"one-sided",
       {},
       {"--cancel"},
       "@PJL SET DUPLEX=OFF",
       {{"1 3 Blank sheet Tray 2 As set", {"@PJL SET CHAPTERPAGE1 = BLANK "}},
        {"2 4 Copy Tray 2 One-sided",
         {"@PJL SET CHAPTERPAGE2 = COPY ", "@PJL SET CHAPTERPAGETRAY2 = CHAPTERPRINTTRAY1 ",
          "@PJL SET CHAPTERPRINTTRAY1 = TRAY2 ", "@PJL SET CHAPTERPRINTDUPLEX1 = OFF "}},
        {"3 5 Copy Manual feed One-sided",
         {"@PJL SET CHAPTERPAGE3 = COPY ", "@PJL SET CHAPTERPAGETRAY3 = CHAPTERPRINTTRAY2 ",
          "@PJL SET CHAPTERPRINTTRAY2 = MANUAL ", "@PJL SET CHAPTERPRINTDUPLEX2 = OFF "}}}},
      // Both sides ticked on the finishing page.
      {"two-sided",
       {"--click", "2105"},
       {"--ok", "--store"},
       "@PJL SET DUPLEX=ON",
       {{"1 3 Blank sheet Tray 2 As set", {"@PJL SET CHAPTERPAGE1 = BLANK "}},
        {"2 4 Copy Tray 2 Two-sided",
         {"@PJL SET CHAPTERPAGE2 = COPY ", "@PJL SET CHAPTERPAGETRAY2 = CHAPTERPRINTTRAY1 ",
          "@PJL SET CHAPTERPRINTTRAY1 = TRAY2 ", "@PJL SET CHAPTERPRINTDUPLEX1 = ON "}},
        {"3 5 Copy Manual feed One-sided",
         {"@PJL SET CHAPTERPAGE3 = COPY ", "@PJL SET CHAPTERPAGETRAY3 = CHAPTERPRINTTRAY2 ",
          "@PJL SET CHAPTERPRINTTRAY2 = MANUAL ", "@PJL SET CHAPTERPRINTDUPLEX2 = OFF "}}}},
  };
  for (const auto& job : jobs) {
    SCOPED_TRACE(job.job);
    // Each row chosen in the list as a person reads it, then the sheet kept or not, and a job
    // of the printer's settings.
    std::vector<std::string> sheet{"sheet", root, kPrinter, "document", "--page", "1004"};
    sheet.insert(sheet.end(), job.before.begin(), job.before.end());
    sheet.insert(sheet.end(), {"--click", "3364", "--click", "3824"});
    for (const auto& c : job.chapters) sheet.insert(sheet.end(), {"--click-item", std::string("2800=") + c.row});
    sheet.insert(sheet.end(), {"--cancel", "--cancel"});
    sheet.insert(sheet.end(), job.after.begin(), job.after.end());
    HostRun shown = Host(sheet);
    ASSERT_EQ(shown.exitCode, 0) << shown.out << shown.err;
    const std::set<std::string> said = kovatest::SaidLines(PrintAndDump(root));
    EXPECT_EQ(said.count(job.duplex), 1u);
    for (const auto& c : job.chapters) {
      SCOPED_TRACE(c.row);
      EXPECT_NE(shown.out.find(std::string("   2800 ListBox    \"") + c.row + "\""), std::string::npos) << shown.out;
      for (const std::string& line : c.lines) EXPECT_EQ(said.count(line), 1u) << line;
    }
  }
}

// The initial-settings page offers no box that would reach nothing: the sample has no
// "Print A4 pages on Letter paper" of its own.
TEST_F(SampleSettingsTest, TheInitialSettingsPageOffersNoA4OnLetterBox) {
  const std::string root = InstallSampleRoot("root");
  HostRun sheet = Host({"sheet", root, kPrinter, "document", "--page", "1010", "--cancel"});
  ASSERT_EQ(sheet.exitCode, 0) << sheet.out << sheet.err;
  EXPECT_NE(sheet.out.find("   2152 ComboBox"), std::string::npos) << sheet.out;
  EXPECT_EQ(sheet.out.find("   2877 "), std::string::npos) << sheet.out;
}

// An installed option removed on the device sheet: the printer no longer reports what it
// gave, and the finishing page no longer offers it, nor keeps it ticked when it was stored
// ticked before.
TEST_F(SampleSettingsTest, ARemovedOptionIsNeitherReportedNorOffered) {
  const struct {
    const char* option;   // the item of the installed-options list
    const char* control;  // its setting on the finishing page
    const char* caps;     // what the printer reports of it
  } cases[] = {{"Duplex unit", "2105", "DC_DUPLEX"}, {"Hard disk", "2103", "DC_COLLATE"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    const std::string root = InstallSampleRoot("root");
    // Both sides ticked (collate is ticked already) and stored, then the option removed.
    StoreThroughSheet(root, {"--page", "1004", "--click", "2105"});
    if (HasFatalFailure()) return;
    HostRun before = Host({"caps", root, kPrinter, c.caps});
    EXPECT_NE(before.out.find(std::string(c.caps) + ": 1\n"), std::string::npos) << before.out;
    HostRun device = Host({"sheet", root, kPrinter, "device", "--click-item", std::string("2164=") + c.option, "--ok"});
    ASSERT_EQ(device.exitCode, 0) << device.out << device.err;
    HostRun after = Host({"caps", root, kPrinter, c.caps});
    EXPECT_NE(after.out.find(std::string(c.caps) + ": 0\n"), std::string::npos) << after.out;
    HostRun sheet = Host({"sheet", root, kPrinter, "document", "--page", "1004", "--cancel"});
    ASSERT_EQ(sheet.exitCode, 0) << sheet.out << sheet.err;
    const std::size_t at = sheet.out.rfind(std::string("   ") + c.control + " Button");
    ASSERT_NE(at, std::string::npos) << sheet.out;
    const std::string line = sheet.out.substr(at, sheet.out.find('\n', at) - at);
    EXPECT_EQ(line.find("checked"), std::string::npos) << line;
    EXPECT_NE(line.find("greyed"), std::string::npos) << line;
    std::filesystem::remove_all(root);
  }
}

// What a person meets: no device page bears the spooler's own tab title "Advanced"; the Help
// button of every page of both sheets names a topic the installed help file has, under the
// page's title; a new text stamp starts at a size and density that print.
TEST_F(SampleSettingsTest, PagesHelpAndStampDefaultsAreWhatAPersonExpects) {
  const std::string root = InstallSampleRoot("root");
  const std::string help =
      kovatest::Slurp(std::filesystem::path(root) / "drives/c/Windows/system32/spool/DRIVERS/x64/3/KOVAUS.HLP");
  ASSERT_FALSE(help.empty());
  const struct {
    const char* sheet;
    std::vector<std::pair<int, const char*>> pages;  // id, tab title
  } sheets[] = {{"document",
                 {{1001, "Preset"}, {1002, "Basic"}, {1003, "Layout"}, {1004, "Finishing"}, {1005, "Other"},
                  {1006, "Print Quality"}, {1010, "Initial Settings"}, {4023, "Utility"}}},
                {"device", {{1011, "Options"}, {1008, "User Code"}, {4019, "Authentication"}}}};
  for (const auto& s : sheets) {
    std::vector<std::string> args{"sheet", root, kPrinter, s.sheet, "--page", "9999"};
    for (const auto& [id, title] : s.pages) args.insert(args.end(), {"--page", std::to_string(id), "--click", "9"});
    args.push_back("--cancel");
    HostRun run = Host(args);
    EXPECT_EQ(run.out.find("\"Advanced\""), std::string::npos) << run.out;
    for (const auto& [id, title] : s.pages) {
      SCOPED_TRACE(title);
      EXPECT_NE(run.out.find(std::to_string(id) + " \"" + title + "\""), std::string::npos) << run.out;
      const std::string asked = "KOVAUS.HLP\" on " + std::to_string(id) + " topic ";
      const std::size_t at = run.out.find(asked);
      ASSERT_NE(at, std::string::npos) << run.out;
      const std::string topic = run.out.substr(at + asked.size(), run.out.find('\n', at) - at - asked.size());
      EXPECT_NE(help.find("[" + topic + "]\n" + title + "\n"), std::string::npos) << topic;
    }
  }

  HostRun stamp = Host({"sheet", root, kPrinter, "document", "--page", "1003", "--click", "2091", "--cancel", "--cancel"});
  ASSERT_EQ(stamp.exitCode, 0) << stamp.out << stamp.err;
  EXPECT_NE(stamp.out.find("2322 Edit       \"48\""), std::string::npos) << stamp.out;
  EXPECT_NE(stamp.out.find("2325 Edit       \"50\""), std::string::npos) << stamp.out;
}

}  // namespace
}  // namespace drvhost_sample_settings_test
