// drvhost sheet on the sample printer (without its driver package's preset) on the preset
// and stamp pages: three presets kept in the per-printer INI are reordered, deleted and
// joined by a loaded settings file on the maintenance page (a delete asked first, kept on
// Cancel); a preset clicked in the first page's list stays selected with its settings; the
// preset list's menu and double click; a new character stamp stays
// listed when the sheet opens again; bad item and menu arguments are refused; presets by
// their names after the maintenance page closes and in the printer's device-mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "plat/system.h"
#include "win/files.h"
#include "win/kernel.h"

namespace drvhost_preset_pages_test {
namespace {

using kovatest::HostRun;
using kovatest::kSamples;

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

class DrvhostPresetPagesTest : public kovatest::SampleCopyTest {
 protected:
  // The printer starts without the driver package's preset, so that the presets of these
  // scenarios are the only ones.
  void PrepareSamples() override { DropDefaultPackage(); }
  std::filesystem::path Kova() const { return dir_ / "root" / "drives" / "c" / "_kova"; }
  std::filesystem::path Ini() const { return Kova() / "Dorvale.ini"; }
  // The value of a key of the printer's section, or "<none>".
  std::string Key(const std::string& key) {
    const std::string text = ReadAll(Ini());
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("(^|\n)" + key + "=([^\r\n]*)"))) return "<none>";
    return m[2];
  }
  // Presets Alpha, Beta and Gamma: Alpha saved through the sheet, the others copies of its
  // file listed in the INI; and Office.kst, a copy without a stored name.
  void SeedPresets() {
    HostRun save = Host({"sheet", root_, "Kova Sample Printer", "document", "--page", "1002", "--click", "2038",
                         "--type", "2452=Alpha", "--ok", "--cancel"});
    ASSERT_EQ(save.exitCode, 0) << save.out << save.err;
    ASSERT_EQ(Key("PresetList0"), "C:\\_kova\\user0000.kst");
    const std::string file = ReadAll(Kova() / "user0000.kst");
    WriteAll(Kova() / "user0001.kst", file);
    WriteAll(Kova() / "user0002.kst", file);
    WriteAll(Kova() / "Office.kst", std::regex_replace(file, std::regex("wdmPresetName=Alpha"), "wdmPresetName="));
    std::string ini = ReadAll(Ini());
    const std::string nl = ini.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    const std::string added = "PresetList1=C:\\_kova\\user0001.kst" + nl + "PresetList1Name=Beta" + nl +
                              "PresetList1Comment=" + nl + "PresetList2=C:\\_kova\\user0002.kst" + nl +
                              "PresetList2Name=Gamma" + nl + "PresetList2Comment=" + nl;
    ini = std::regex_replace(ini, std::regex("PresetList0Comment=[^\r\n]*(\r?\n)"), "PresetList0Comment=$1" + added);
    ini = std::regex_replace(ini, std::regex("(^|\n)Count=[0-9]+"), "$1Count=3");
    WriteAll(Ini(), ini);
    ASSERT_EQ(Key("Count"), "3");
  }
};

// The maintenance page from the preset page: Beta moves behind Gamma, is deleted, and
// Office.kst is loaded under its file's name.
TEST_F(DrvhostPresetPagesTest, MaintenancePageReordersDeletesAndLoads) {
  SeedPresets();
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "document", "--page", "1001", "--click", "2002",
                      "--click-item", "2139=120", "--click", "2144", "--answer", "ok", "--click", "2140", "--file",
                      "C:\\_kova\\Office.kst", "--click", "2142", "--click", "8", "--ok"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(Key("Count"), "3") << run.out;
  EXPECT_EQ(Key("PresetList0Name"), "Alpha");
  EXPECT_EQ(Key("PresetList1Name"), "Gamma");
  EXPECT_EQ(Key("PresetList1"), "C:\\_kova\\user0002.kst");
  EXPECT_EQ(Key("PresetList2Name"), "Office");
  EXPECT_EQ(Key("PresetList2"), "C:\\_kova\\Office.kst");
  // The deleted preset's file stays; the loaded one keeps its empty stored name.
  EXPECT_TRUE(std::filesystem::exists(Kova() / "user0001.kst"));
  EXPECT_TRUE(std::regex_search(ReadAll(Kova() / "Office.kst"), std::regex("(^|\n)wdmPresetName=\r?\n")));
  EXPECT_EQ(run.out.find("Two presets have the same name"), std::string::npos) << run.out;
  // DELETE asked once before it removed the preset.
  const std::size_t asked = run.out.find("\"Delete this preset?\" (type 0x21, answer 1)");
  EXPECT_NE(asked, std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Delete this preset?", asked + 2), std::string::npos) << run.out;
}

// The maintenance page closed with a preset chosen in its list: what follows is the page
// under it, its list naming the presets (Alpha still chosen), and no list anywhere shows a
// preset by its key.
TEST_F(DrvhostPresetPagesTest, ClosedMaintenancePageLeavesThePresetsByName) {
  SeedPresets();
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "document", "--page", "1001", "--click", "2002",
                      "--click-item", "2139=120", "--click", "8", "--cancel"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::size_t closed = run.out.find("\ndialog 1007 \"Preset Maintenance\" closed\n");
  ASSERT_NE(closed, std::string::npos) << run.out;
  const std::string after = run.out.substr(closed);
  EXPECT_EQ(after.find("\"Preset Maintenance\" (after"), std::string::npos) << after;
  EXPECT_NE(after.find("closed\npage 1001 (after --click)\n   2001 ListBox    \"Alpha\" of 3 "), std::string::npos)
      << after;
  EXPECT_EQ(run.out.find("\"PresetList"), std::string::npos) << run.out;
}

// The printer's device-mode names its preset as the list does, and --set offers and takes
// the presets the list holds, by their names: no key and no preset beyond the list.
TEST_F(DrvhostPresetPagesTest, TheDeviceModeNamesThePresetsTheListHolds) {
  SeedPresets();
  const std::string out = (dir_ / "preset.dm").string();
  struct Case {
    std::vector<std::string> set;
    int exitCode;
    const char* said;  // in the shown device-mode, or in the refusal
  };
  const Case cases[] = {
      {{}, 0, "\n  kdmPresetNo                      0 KDMPRESETNO_0 \"Alpha\"\n"},
      {{"--set", "kdmPresetNo=gamma", "--out", out}, 0, "\n  kdmPresetNo                      2 KDMPRESETNO_2 \"Gamma\"\n"},
      {{"--set", "kdmPresetNo=5", "--out", out}, 0, "\n  kdmPresetNo                      5 KDMPRESETNO_5 (no such preset)\n"},
      {{"--set", "kdmPresetNo=Mine", "--out", out}, 2,
       "\"Mine\" is no value of kdmPresetNo (KDMPRESETNO_0, KDMPRESETNO_1, KDMPRESETNO_2, \"Alpha\", \"Beta\", "
       "\"Gamma\", or a number)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set.empty() ? "shown" : c.set[1]);
    std::vector<std::string> args{"devmode", root_, "Kova Sample Printer"};
    args.insert(args.end(), c.set.begin(), c.set.end());
    HostRun run = Host(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    EXPECT_NE((c.exitCode ? run.err : run.out).find(c.said), std::string::npos) << run.out << run.err;
    EXPECT_EQ((run.out + run.err).find("PresetList"), std::string::npos) << run.out << run.err;
    std::filesystem::remove(out);
  }
}

// DELETE answered Cancel keeps the preset and the order of the list.
TEST_F(DrvhostPresetPagesTest, MaintenanceDeleteCancelledKeepsThePreset) {
  SeedPresets();
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "document", "--page", "1001", "--click", "2002",
                      "--click-item", "2139=120", "--answer", "cancel", "--click", "2140", "--click", "8", "--ok"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("\"Delete this preset?\" (type 0x21, answer 2)"), std::string::npos) << run.out;
  EXPECT_EQ(Key("Count"), "3") << run.out;
  EXPECT_EQ(Key("PresetList0Name"), "Alpha");
  EXPECT_EQ(Key("PresetList1Name"), "Beta");
  EXPECT_EQ(Key("PresetList1"), "C:\\_kova\\user0001.kst");
  EXPECT_EQ(Key("PresetList2Name"), "Gamma");
}

// A click on a preset of the first page's list selects it and applies its settings: Beta
// sorts no copies while the document (like Alpha) does; both stay when the sheet closes.
TEST_F(DrvhostPresetPagesTest, ClickedPresetStaysSelectedWithItsSettings) {
  SeedPresets();
  const std::filesystem::path beta = Kova() / "user0001.kst";
  const std::string file = ReadAll(beta);
  ASSERT_TRUE(std::regex_search(file, std::regex("(^|\n)kdmFuncSelectSort=1\r?\n")));
  WriteAll(beta, std::regex_replace(file, std::regex("(^|\n)kdmFuncSelectSort=1"), "$1kdmFuncSelectSort=0"));
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "document", "--page", "1001", "--click-item",
                      "2001=120", "--ok", "--store"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::string after = run.out.substr(std::min(run.out.find("(after --click-item)"), run.out.size()));
  EXPECT_NE(after.find("2001 ListBox    \"Beta\" of 3"), std::string::npos) << run.out;
  EXPECT_NE(after.find("2408 Edit       \"Beta\""), std::string::npos) << run.out;
  HostRun stored = Host({"devmode", root_, "Kova Sample Printer"});
  ASSERT_EQ(stored.exitCode, 0) << stored.out << stored.err;
  EXPECT_TRUE(std::regex_search(stored.out, std::regex("kdmPresetNo +1 KDMPRESETNO_1"))) << stored.out;
  EXPECT_TRUE(std::regex_search(stored.out, std::regex("kdmFuncSelectSort +0 KDMFUNCSELECTSORT_OFF"))) << stored.out;
}

// A right click on the preset list shows its menu with both items offered; the pick opens
// the maintenance page. A double click on an item opens the change page.
TEST_F(DrvhostPresetPagesTest, PresetListMenuAndDoubleClick) {
  SeedPresets();
  HostRun menu = Host({"sheet", root_, "Kova Sample Printer", "document", "--page", "1001", "--menu", "20003",
                       "--rclick-item", "2001=120", "--click", "8", "--cancel"});
  ASSERT_EQ(menu.exitCode, 0) << menu.out << menu.err;
  EXPECT_NE(menu.out.find("menu at"), std::string::npos) << menu.out;
  EXPECT_NE(menu.out.find("20003 \"&Maintenance...\" 20002 \"&Change settings...\" -> 20003"), std::string::npos)
      << menu.out;
  // The maintenance page opened inside the right click (after its menu) and was closed there.
  const std::size_t click = menu.out.find("--rclick-item 2001=120\nmenu at ");
  const std::size_t opened = menu.out.find("\ndialog 1007 \"Preset Maintenance\" opened\n", click);
  const std::size_t close = menu.out.find("\n--click 8\n", opened);
  EXPECT_NE(menu.out.find("\ndialog 1007 \"Preset Maintenance\" closed\n", close), std::string::npos) << menu.out;
  HostRun twice = Host({"sheet", root_, "Kova Sample Printer", "document", "--page", "1001", "--dblclick-item",
                        "2001=121", "--cancel", "--cancel"});
  ASSERT_EQ(twice.exitCode, 0) << twice.out << twice.err;
  // The change page (a sheet of its own) opened inside the double click and was cancelled.
  const std::size_t doubled = twice.out.find("--dblclick-item 2001=121\ndialog \"Kova Sample Printer\" opened\n");
  EXPECT_NE(twice.out.find("\n--cancel \ndialog \"Kova Sample Printer\" closed\n", doubled), std::string::npos)
      << twice.out;
}

// A new character stamp made on page 1003 is stored and listed when the sheet opens again.
TEST_F(DrvhostPresetPagesTest, NewCharacterStampStaysListed) {
  HostRun make = Host({"sheet", root_, "Kova Sample Printer", "document", "--page", "1003", "--click", "2091",
                       "--type", "2310=Mine", "--type", "2312=Hello", "--ok", "--ok"});
  ASSERT_EQ(make.exitCode, 0) << make.out << make.err;
  // After the sample's own stamp.
  EXPECT_EQ(Key("StampCount"), "2");
  HostRun again = Host({"sheet", root_, "Kova Sample Printer", "document", "--page", "1003", "--click", "2088",
                        "--select", "2089=Mine", "--cancel"});
  ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
  EXPECT_NE(again.out.find("2089 ComboBox   \"Mine\" of 2"), std::string::npos) << again.out;
}

TEST_F(DrvhostPresetPagesTest, BadItemAndMenuArgumentsAreRefused) {
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--dblclick-item", "2001"}, {"--rclick-item", "x=1"}, {"--menu", "none"}, {"--menu"}}) {
    std::vector<std::string> args{"sheet", root_, "Kova Sample Printer", "document"};
    args.insert(args.end(), bad.begin(), bad.end());
    HostRun run = Host(args);
    EXPECT_EQ(run.exitCode, 2) << bad.front() << "\n" << run.out << run.err;
  }
}

// Settings files to load: copies of Alpha's file under the given names, each with the name
// of its file as its preset name and without one of its keys (a save would write it back).
void WriteImports(const std::filesystem::path& from, const std::filesystem::path& folder,
                  const std::vector<std::string>& names) {
  const std::string file = ReadAll(from / "user0000.kst");
  std::filesystem::create_directories(folder);
  for (const std::string& name : names) {
    const std::string named = std::regex_replace(file, std::regex("wdmPresetName=Alpha"),
                                                 "wdmPresetName=" + name.substr(0, name.find('.')));
    WriteAll(folder / name, std::regex_replace(named, std::regex("(^|\n)kdmFuncSelectSort=[^\r\n]*\r?\n"), "$1"));
  }
}

// LOAD with two names chosen at once only tries each file: both join the list, and neither
// file is written, also when the sheet is then cancelled.
TEST_F(DrvhostPresetPagesTest, LoadingSeveralFilesLeavesThemAsTheyWere) {
  SeedPresets();
  // The open dialog starts in the user's documents.
  const std::filesystem::path documents = dir_ / "root" / "drives" / "c" / "Users" / "KovaUser" / "Documents";
  WriteImports(Kova(), documents, {"ImportA.kst", "ImportB.kst"});
  const std::string a = ReadAll(documents / "ImportA.kst"), b = ReadAll(documents / "ImportB.kst");
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "document", "--page", "1001", "--click", "2002",
                      "--files", "ImportA.kst,ImportB.kst", "--click", "2142", "--click", "8", "--cancel"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(Key("Count"), "5") << run.out;
  EXPECT_EQ(Key("PresetList3"), "C:\\Users\\KovaUser\\Documents\\ImportA.kst");
  EXPECT_EQ(Key("PresetList4"), "C:\\Users\\KovaUser\\Documents\\ImportB.kst");
  EXPECT_EQ(ReadAll(documents / "ImportA.kst"), a);
  EXPECT_EQ(ReadAll(documents / "ImportB.kst"), b);
}

// The per-printer INI without the preset list's count, its first three entries and the
// folder the open dialog remembers.
std::string WithoutFirstPresets(const std::string& ini) {
  return std::regex_replace(
      ini, std::regex("(^|\n)(Count|OpenFilePath|PresetList[0-2](Name|Comment)?)=[^\r\n]*\r?(?=\n)"), "");
}

// A "Count" below 0 reads as an empty list for LOAD as for every other reader: three loads
// become presets 0, 1 and 2, none is written under a negative number, and nothing else of
// the INI changes.
TEST_F(DrvhostPresetPagesTest, LoadingIntoAListWithANegativeCountStartsAtTheFirstPreset) {
  SeedPresets();
  WriteImports(Kova(), Kova(), {"One.kst", "Two.kst", "Three.kst"});
  WriteAll(Ini(), std::regex_replace(ReadAll(Ini()), std::regex("(^|\n)Count=3"), "$1Count=-2"));
  const std::string before = ReadAll(Ini());
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "document", "--page", "1001", "--click", "2002",
                      "--file", "C:\\_kova\\One.kst", "--click", "2142", "--file", "C:\\_kova\\Two.kst",
                      "--click", "2142", "--file", "C:\\_kova\\Three.kst", "--click", "2142", "--click", "8", "--ok"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(Key("Count"), "3") << run.out;
  EXPECT_EQ(Key("PresetList0"), "C:\\_kova\\One.kst");
  EXPECT_EQ(Key("PresetList1"), "C:\\_kova\\Two.kst");
  EXPECT_EQ(Key("PresetList2"), "C:\\_kova\\Three.kst");
  EXPECT_EQ(Key("PresetList-1"), "<none>");
  EXPECT_EQ(Key("PresetList-2"), "<none>");
  EXPECT_TRUE(WithoutFirstPresets(ReadAll(Ini())) == WithoutFirstPresets(before));
}

// A preset whose file was removed since it was saved: choosing it says that the file cannot be
// loaded and that it may not exist, not only that its header is wrong.
TEST_F(DrvhostPresetPagesTest, APresetWhoseFileIsGoneSaysTheFileMayNotExist) {
  SeedPresets();
  if (HasFatalFailure()) return;
  std::filesystem::remove(Kova() / "user0000.kst");
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "document", "--page", "1001", "--select", "2001=Beta",
                      "--select", "2001=Alpha", "--ok"});
  EXPECT_NE(run.out.find("box \"Kova Sample Printer\": \"The settings file C:\\_kova\\user0000.kst cannot be "
                         "loaded: "),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("or the file does not exist.\""), std::string::npos) << run.out;
}

// A preset whose file another program holds is chosen in the first page's list and the
// sheet closed with OK: the box names the file and what to do, once, and the device-mode the
// sheet hands back holds the settings of the preset it names.
TEST_F(DrvhostPresetPagesTest, AHeldPresetIsNeverHandedBackWithAnotherPresetsSettings) {
  SeedPresets();
  if (HasFatalFailure()) return;
  // Beta sorts no copies; Alpha, the first preset, and the document do.
  const std::filesystem::path beta = Kova() / "user0001.kst";
  const std::string file = ReadAll(beta);
  ASSERT_TRUE(std::regex_search(file, std::regex("(^|\n)kdmFuncSelectSort=1\r?\n")));
  WriteAll(beta, std::regex_replace(file, std::regex("(^|\n)kdmFuncSelectSort=1"), "$1kdmFuncSelectSort=0"));
  ASSERT_TRUE(plat::SetSystemRoot(root_));
  HANDLE held = CreateFileW(u"C:\\_kova\\user0001.kst", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const std::string returned = (dir_ / "returned.dm").string();
  HostRun run = Host({"sheet", root_, "Kova Sample Printer", "document", "--page", "1001", "--click-item", "2001=120",
                      "--ok", "--out", returned});
  CloseHandle(held);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  std::vector<std::string> boxes;
  for (std::size_t at = run.out.find("box \""); at != std::string::npos; at = run.out.find("box \"", at + 1))
    boxes.push_back(run.out.substr(at, run.out.find('\n', at) - at));
  ASSERT_EQ(boxes.size(), 1u) << run.out;
  EXPECT_NE(boxes[0].find("C:\\_kova\\user0001.kst"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("being used by another process"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("then choose the preset again"), std::string::npos) << boxes[0];
  HostRun shown = Host({"devmode", returned});
  ASSERT_EQ(shown.exitCode, 0) << shown.out << shown.err;
  std::smatch preset, sort;
  ASSERT_TRUE(std::regex_search(shown.out, preset, std::regex("kdmPresetNo +([0-9]+)"))) << shown.out;
  ASSERT_TRUE(std::regex_search(shown.out, sort, std::regex("kdmFuncSelectSort +([0-9]+)"))) << shown.out;
  // The choice did not take: the list still shows Alpha, and the device-mode names Alpha
  // with Alpha's settings (never Beta's number over other settings).
  const std::string after = run.out.substr(std::min(run.out.find("(after --click-item)"), run.out.size()));
  EXPECT_NE(after.find("2001 ListBox    \"Alpha\" of 3"), std::string::npos) << run.out;
  EXPECT_EQ(preset[1], "0") << shown.out;
  EXPECT_EQ(sort[1], "1") << shown.out;
}

}  // namespace
}  // namespace drvhost_preset_pages_test
