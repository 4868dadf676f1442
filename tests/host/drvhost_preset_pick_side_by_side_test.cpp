// A preset picked outside Preset Maintenance (the document page's preset combo box, the
// preset page's icon list), and the preset page applying its preset again at each command,
// while another sheet moves or deletes an entry, or another program saves a preset's file: the
// first sheet is held (through the test switch KOVA_TEST_HOLD_AT_STEP) after its lists were
// filled and before the pick, or after the preset page took its preset once. A pick applies
// the entry its row showed, wherever the list holds it now, or, when it is gone, changes
// nothing and asks to look again; the preset page never takes the values it kept of a preset
// for another entry, or for a file saved since. Judged by the device-mode the sheet hands
// back: the preset it names and a setting each preset holds.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ini_text.h"
#include "no_preset_sheet.h"
#include "started_command.h"

namespace fs = std::filesystem;

namespace drvhost_preset_pick_side_by_side_test {
namespace {

using kovatest::HostRun;
using kovatest::IniValue;
using kovatest::Slurp;
using kovatest::Started;

constexpr char kPrinter[] = "P";
const std::string kLookAgain = "The preset list was changed meanwhile";

class DrvhostPresetPickSideBySideTest : public kovatest::NoPresetSheetTest {
 protected:
  static fs::path Kova(const std::string& root) { return fs::path(root) / "drives/c/_kova"; }
  static fs::path OnDrive(const std::string& root, std::string windowsPath) {
    for (char& c : windowsPath)
      if (c == '\\') c = '/';
    return fs::path(root) / "drives/c" / windowsPath.substr(3);
  }
  // The settings file of the entry named `name`.
  static fs::path FileOf(const std::string& root, const std::string& name) {
    const std::string list = Slurp(Kova(root) / "Dorvale.ini");
    for (int n = 0; n < 16; ++n)
      if (IniValue(list, "PresetList" + std::to_string(n) + "Name") == name)
        return OnDrive(root, IniValue(list, "PresetList" + std::to_string(n)));
    return {};
  }
  // `key`=`value` in the settings file, the rest of it byte for byte.
  static void SetKey(const fs::path& file, const std::string& key, const std::string& value) {
    const std::string text = Slurp(file);
    const std::regex line("(^|\n)" + key + "=[^\r\n]*");
    ASSERT_TRUE(std::regex_search(text, line)) << file;
    const std::string changed = std::regex_replace(text, line, "$1" + key + "=" + value);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << changed;
  }

  // Three presets saved after the first: MineA, MineB and MineC, of which only MineA sorts
  // (kdmFuncSelectSort, a setting each preset holds); unsorted_ a device-mode of no preset that
  // does not sort, mineA_ one that is MineA's.
  void Seed() {
    for (const char* name : {"MineA", "MineB", "MineC"}) {
      const HostRun run = Host({"sheet", root_, kPrinter, "document", "--devmode", none_, "--page", "1002", "--click",
                                "2038", "--type", std::string("2452=") + name, "--ok"});
      ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    }
    for (const char* name : {"MineA", "MineB", "MineC"}) {
      SetKey(FileOf(root_, name), "kdmFuncSelectSort", name == std::string("MineA") ? "1" : "0");
      if (HasFatalFailure()) return;
    }
    unsorted_ = (dir_ / "unsorted.dm").string();
    mineA_ = (dir_ / "mineA.dm").string();
    for (const auto& [out, preset, sort] : {std::tuple(unsorted_, "-1", "0"), std::tuple(mineA_, "1", "1")}) {
      const HostRun made = Host({"devmode", none_, "--set", std::string("kdmPresetNo=") + preset, "--set",
                                 std::string("kdmFuncSelectSort=") + sort, "--out", out});
      ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    }
  }
  // The preset a device-mode names (-1 for none) and its kdmFuncSelectSort, as "preset/sort".
  std::string PresetAndSort(const std::string& devmode) {
    const HostRun shown = Host({"devmode", devmode});
    std::smatch preset, sort;
    if (shown.exitCode != 0 || !std::regex_search(shown.out, preset, std::regex("kdmPresetNo +(-?[0-9]+)")) ||
        !std::regex_search(shown.out, sort, std::regex("kdmFuncSelectSort +([0-9]+)")))
      return "(unread) " + shown.out + shown.err;
    return preset[1].str() + "/" + sort[1].str();
  }

  std::string unsorted_, mineA_;
};

TEST_F(DrvhostPresetPickSideBySideTest, APickAppliesTheEntryItsRowShowedAndKeptValuesServeOnlyTheirEntry) {
  Seed();
  if (HasFatalFailure()) return;
  const std::vector<std::string> moveB{"--page",      "1002", "--click", "2037", "--click-item", "2139=MineB",
                                       "--click", "2143", "--click", "8",    "--ok"};
  const std::vector<std::string> deleteA{"--page",   "1002", "--click", "2037", "--click-item", "2139=MineA",
                                         "--answer", "ok",   "--click", "2140", "--click",      "8",
                                         "--ok"};
  // The preset page takes its preset (MineA) again at each command: once before the hold,
  // once after.
  const std::vector<std::string> presetStep{"--page", "1001", "--select", "2009=Thick paper", "--select",
                                            "2009=Plain paper"};
  struct Case {
    const char* name;
    bool fromMineA;                  // the held sheet starts on MineA's device-mode, else unsorted
    std::vector<std::string> held;   // the held sheet's actions before its OK
    const char* hold;                // the step it is held at
    std::vector<std::string> other;  // another sheet's actions; none: MineA's file is saved anew
    bool lookAgain;
    const char* after;  // the preset the returned device-mode names and its sort
    int exitCode = 0;
  };
  const Case cases[] = {
      // The combo box's row "MineA" (its second) is MineA wherever it is now (third), or,
      // when MineA is gone, nothing is picked and the page asks to look again.
      {"combo box: MineA beside a move of MineB", false, {"--page", "1002", "--select", "2036=MineA"},
       "sheet action 2", moveB, false, "2/1"},
      {"combo box: MineA beside a delete of MineA", false, {"--page", "1002", "--select", "2036=MineA"},
       "sheet action 2", deleteA, true, "-1/0"},
      // The row picked is at the place the document names (MineA's when it was filled), but
      // that place holds MineB now: MineA is taken again where it is now.
      {"combo box: MineA, the document's preset, beside a move of MineB", true,
       {"--page", "1002", "--select", "2036=MineA"}, "sheet action 2", moveB, false, "2/1"},
      // Preset Maintenance opened and closed on the document's preset: it is MineA wherever
      // the list holds it now, never the entry now at the place the document named.
      {"maintenance: opened and closed on MineA, the document's preset, beside a move of MineB", true,
       {"--page", "1002", "--click", "2037", "--click", "8"}, "sheet action 2", moveB, false, "2/1"},
      // The icon list's second row (value 120) was filled as MineA.
      {"icon list: MineA beside a move of MineB", false, {"--page", "1001", "--click-item", "2001=120"},
       "sheet action 2", moveB, false, "2/1"},
      // The row clicked is gone from the list shown afresh: the click is told as not done.
      {"icon list: MineA beside a delete of MineA", false, {"--page", "1001", "--click-item", "2001=120"},
       "sheet action 2", deleteA, true, "-1/0", 1},
      // The second entry is MineB now, whose settings differ from the document's, and so does
      // MineA's file saved anew without sorting: the document keeps its settings and names no
      // preset, never one whose settings it does not hold.
      {"preset page: its preset again beside a move of MineB", true, presetStep, "sheet action 3", moveB, false,
       "-1/1"},
      {"preset page: its preset again after its file was saved anew", true, presetStep, "sheet action 3", {}, false,
       "-1/1"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string root = (dir_ / ("case" + std::to_string(index++))).string();
    fs::copy(root_, root, fs::copy_options::recursive);
    // The presets' files as saved a while ago (the copy wrote them now), as kept values are
    // of a settled file.
    for (const auto& e : fs::directory_iterator(Kova(root)))
      if (e.path().extension() == ".kst") fs::last_write_time(e.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
    const std::string returned = (dir_ / "returned.dm").string();
    std::vector<std::string> held{"sheet", root, kPrinter, "document", "--devmode", c.fromMineA ? mineA_ : unsorted_};
    held.insert(held.end(), c.held.begin(), c.held.end());
    for (const std::string& a : {std::string("--ok"), std::string("--out"), returned}) held.push_back(a);
    Started sheet(held, dir_, "held", HoldAt(c.hold));
    ASSERT_TRUE(Held(sheet)) << sheet.said();
    if (c.other.empty()) {
      SetKey(FileOf(root, "MineA"), "kdmFuncSelectSort", "0");
    } else {
      std::vector<std::string> other{"sheet", root, kPrinter, "document"};
      other.insert(other.end(), c.other.begin(), c.other.end());
      const HostRun run = Host(other);
      EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    }
    LetGo();
    EXPECT_EQ(sheet.Wait(), c.exitCode) << sheet.said();
    EXPECT_EQ(sheet.out().find(kLookAgain) != std::string::npos, c.lookAgain) << sheet.out();
    EXPECT_EQ(PresetAndSort(returned), c.after) << sheet.out();
    fs::remove_all(root);
  }
}

}  // namespace
}  // namespace drvhost_preset_pick_side_by_side_test
