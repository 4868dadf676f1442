// Preset Maintenance's rename, move and delete act on the entry the person clicked, as the
// list showed it, while another sheet changes the list: the first sheet is held right after
// its click of the entry (before its next action, "sheet action 4", through the test switch
// KOVA_TEST_HOLD_AT_STEP) while the other deletes, moves or saves a preset to its end. The
// first then finds its entry again wherever the list holds it now, or, when the entry (or the
// neighbour a move exchanges it with) is no longer as shown, changes nothing and asks to look
// again. The list and every preset's file end as one command after the other would leave them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ini_text.h"
#include "no_preset_sheet.h"
#include "started_command.h"

namespace fs = std::filesystem;

namespace drvhost_preset_maintenance_side_by_side_test {
namespace {

using kovatest::HostRun;
using kovatest::Slurp;
using kovatest::Started;

constexpr char kPrinter[] = "P";
const std::string kLookAgain = "The preset list was changed meanwhile";

using kovatest::IniValue;

class DrvhostPresetMaintenanceSideBySideTest : public kovatest::NoPresetSheetTest {
 protected:
  // A new preset saved from settings that select none, its paper chosen first.
  std::vector<std::string> Save(const std::string& root, const std::string& name, const std::string& paper) const {
    return {"sheet", root, kPrinter, "document", "--devmode", none_, "--page", "1002", "--select", "2017=" + paper,
            "--click", "2038", "--type", "2452=" + name, "--ok"};
  }
  // Preset Maintenance opened from page 1002, the entry clicked (the sheet's third action),
  // then `op`, the page closed and the sheet's OK.
  static std::vector<std::string> Maintain(const std::string& root, const std::string& entry,
                                           const std::vector<std::string>& op) {
    std::vector<std::string> args{"sheet",        root, kPrinter, "document", "--page", "1002", "--click", "2037",
                                  "--click-item", "2139=" + entry};
    args.insert(args.end(), op.begin(), op.end());
    for (const char* a : {"--click", "8", "--ok"}) args.push_back(a);
    return args;
  }
  static fs::path Kova(const std::string& root) { return fs::path(root) / "drives/c/_kova"; }
  // The host path of a C: path.
  static fs::path OnDrive(const std::string& root, std::string windowsPath) {
    for (char& c : windowsPath)
      if (c == '\\') c = '/';
    return fs::path(root) / "drives/c" / windowsPath.substr(3);
  }
  // The list's entries in order: each name with the paper of the file it names and the name
  // that file holds ("Name/paper/stored name"), or "(gone)" for a file that is not there.
  static std::vector<std::string> Entries(const std::string& root) {
    const std::string list = Slurp(Kova(root) / "Dorvale.ini");
    std::vector<std::string> entries;
    const int count = std::stoi("0" + IniValue(list, "Count"));
    for (int n = 0; n < count && n < 16; ++n) {
      const std::string key = "PresetList" + std::to_string(n);
      const fs::path file = OnDrive(root, IniValue(list, key));
      std::string entry = IniValue(list, key + "Name");
      if (!fs::is_regular_file(file)) {
        entries.push_back(entry + " (gone)");
        continue;
      }
      const std::string settings = Slurp(file);
      entries.push_back(entry + "/" + IniValue(settings, "dmPaperSize") + "/" + IniValue(settings, "wdmPresetName"));
    }
    return entries;
  }

};

TEST_F(DrvhostPresetMaintenanceSideBySideTest, AChangeActsOnTheEntryShownOrAsksToLookAgain) {
  // The presets: MineA on A3 (paper 8), MineB on A4 (9), MineC on A6 (70).
  const std::string seeded = (dir_ / "seeded").string();
  ASSERT_EQ(Host({"install", seeded, kPrinter, kovatest::kSamples}).exitCode, 0);
  for (const auto& [name, paper] : std::vector<std::pair<std::string, std::string>>{
           {"MineA", "A3"}, {"MineB", "A4"}, {"MineC", "A6"}}) {
    const HostRun run = Host(Save(seeded, name, paper));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  }
  const std::vector<std::string> seededEntries = Entries(seeded);
  ASSERT_EQ(seededEntries.size(), 4u);
  const std::string first = seededEntries[0];
  const std::string a = "MineA/8/MineA", b = "MineB/9/MineB", c = "MineC/70/MineC", d = "MineD/9/MineD";
  ASSERT_EQ(seededEntries, (std::vector<std::string>{first, a, b, c}));

  const std::vector<std::string> rename{"--type", "2145=Renamed"};
  const std::vector<std::string> moveBack{"--click", "2143"};
  const std::vector<std::string> remove{"--answer", "ok", "--click", "2140"};
  struct Case {
    const char* name;
    const char* entry;  // the entry the held sheet clicked
    const std::vector<std::string>* op;
    std::vector<std::string> other;  // after "ROOT": what the other sheet does, to its end
    bool refused;                    // the held sheet's change is refused: it asks to look again
    std::vector<std::string> after;  // the entries after both, the first one left out
  };
  const std::vector<std::string> deleteA{"--click-item", "2139=MineA", "--answer", "ok", "--click", "2140"};
  const std::vector<std::string> moveBBack{"--click-item", "2139=MineB", "--click", "2143"};
  const std::vector<std::string> moveCBack{"--click-item", "2139=MineC", "--click", "2143"};
  // A rename stores the sheet's settings (A4 here) into the entry's file under the new name,
  // as it does alone.
  const std::string renamed = "Renamed/9/Renamed";
  const Case cases[] = {
      {"rename MineA beside a delete of MineA", "MineA", &rename, deleteA, true, {b, c}},
      {"rename MineA beside a move of MineB", "MineA", &rename, moveBBack, false, {b, renamed, c}},
      {"rename MineB beside a save", "MineB", &rename, {}, false, {a, renamed, c, d}},
      {"move MineB back beside a delete of MineA", "MineB", &moveBack, deleteA, true, {b, c}},
      {"move MineB back beside a move of MineC", "MineB", &moveBack, moveCBack, true, {a, c, b}},
      {"move MineC back beside a save", "MineC", &moveBack, {}, false, {a, c, b, d}},
      {"delete MineA beside a delete of MineA", "MineA", &remove, deleteA, true, {b, c}},
      {"delete MineA beside a move of MineB", "MineA", &remove, moveBBack, false, {b, c}},
      {"delete MineB beside a save", "MineB", &remove, {}, false, {a, c, d}},
  };
  int index = 0;
  for (const Case& c0 : cases) {
    SCOPED_TRACE(c0.name);
    const std::string root = (dir_ / ("case" + std::to_string(index++))).string();
    fs::copy(seeded, root, fs::copy_options::recursive);
    std::vector<std::string> other;
    if (c0.other.empty()) {
      other = Save(root, "MineD", "A4");
    } else {
      other = {"sheet", root, kPrinter, "document", "--page", "1002", "--click", "2037"};
      other.insert(other.end(), c0.other.begin(), c0.other.end());
      for (const char* arg : {"--click", "8", "--ok"}) other.push_back(arg);
    }
    Started held(Maintain(root, c0.entry, *c0.op), dir_, "held", HoldAt("sheet action 4"));
    ASSERT_TRUE(Held(held)) << held.said();
    const HostRun run = Host(other);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    LetGo();
    EXPECT_EQ(held.Wait(), 0) << held.said();
    EXPECT_EQ(held.out().find(kLookAgain) != std::string::npos, c0.refused) << held.out();
    std::vector<std::string> expected{first};
    expected.insert(expected.end(), c0.after.begin(), c0.after.end());
    EXPECT_EQ(Entries(root), expected) << Slurp(Kova(root) / "Dorvale.ini");
  }
}

}  // namespace
}  // namespace drvhost_preset_maintenance_side_by_side_test
