// Preset Maintenance's rename, move and delete act on the entry the person clicked, as the
// list showed it, while another sheet changes the list: the first sheet is held (through the
// test switch KOVA_TEST_HOLD_AT_STEP) either after its list was filled and before the click of
// the entry ("sheet action 3"), or right after the click ("sheet action 4"), while the other
// deletes, moves or saves a preset to its end. The first then finds its entry again wherever
// the list holds it now, or, when the entry (or the neighbour a move exchanges it with) is no
// longer as shown, changes nothing and asks to look again, after which the name edit shows
// the name of the entry selected; an entry picked and left selected becomes the page's preset
// on Close. The list and every preset's file end as one command after the other would leave
// them; a row shown past the list's end now (an entry above it deleted) still offers its move
// and delete. A rename to a name another preset has stores nothing, and a rename stores the name
// alone: the preset's file keeps its settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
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

  // The presets seeded into the fixture's root: MineA on A3 (paper 8), MineB on A4 (9), MineC
  // on A6 (70); the first entry, as the list holds it, into first_.
  void Seed() {
    for (const auto& [name, paper] : std::vector<std::pair<std::string, std::string>>{
             {"MineA", "A3"}, {"MineB", "A4"}, {"MineC", "A6"}}) {
      const HostRun run = Host(Save(root_, name, paper));
      ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    }
    const std::vector<std::string> entries = Entries(root_);
    ASSERT_EQ(entries.size(), 4u);
    first_ = entries[0];
    ASSERT_EQ(entries, (std::vector<std::string>{first_, kA, kB, kC}));
  }
  // What the page showed last on `control` ("ID CLASS") after the action `step` (the last one
  // so printed), before the next action: a list's selection ("(none)" for none), an edit's text.
  static std::string ShownAfter(const std::string& out, const std::string& step, const std::string& control) {
    const std::size_t at = out.rfind("\n" + step + "\n");
    if (at == std::string::npos) return "(no step)";
    const std::size_t next = out.find("\n--", at + 1);
    const std::size_t found = out.rfind("\n   " + control + " ", next);
    if (found == std::string::npos || found < at) return "(not shown)";
    const std::size_t open = out.find_first_not_of(' ', found + 5 + control.size());
    if (out.compare(open, 6, "(none)") == 0) return "(none)";
    const std::size_t close = out.find('"', open + 1);
    return out.substr(open + 1, close - open - 1);
  }
  // Every file of the folder that holds the list and the presets' files, by name, with its
  // bytes.
  static std::map<std::string, std::string> ListFiles(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(Kova(root)))
      if (e.is_regular_file()) files[e.path().filename().string()] = Slurp(e.path());
    return files;
  }

  // The list's lines of the text of Dorvale.ini (its count and entries), for a failure's message.
  static std::string ListLines(const std::string& text) {
    std::string lines;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = std::min(text.find('\n', at), text.size());
      const std::string line = text.substr(at, end - at);
      if (line.rfind("Count=", 0) == 0 || line.rfind("PresetList", 0) == 0) lines += line + "\n";
      at = end + 1;
    }
    return lines;
  }
  // The last `n` lines of a command's output.
  static std::string LastLines(const std::string& text, int n) {
    std::size_t at = text.size();
    for (int i = 0; i <= n && at != std::string::npos && at > 0; ++i) at = text.rfind('\n', at - 1);
    return at == std::string::npos ? text : text.substr(at + 1);
  }

  static constexpr char kA[] = "MineA/8/MineA", kB[] = "MineB/9/MineB", kC[] = "MineC/70/MineC";
  std::string first_;
};

TEST_F(DrvhostPresetMaintenanceSideBySideTest, AChangeActsOnTheEntryShownOrAsksToLookAgain) {
  Seed();
  if (HasFatalFailure()) return;
  const std::string a = kA, b = kB, c = kC, d = "MineD/9/MineD";
  const std::vector<std::string> rename{"--type", "2145=Renamed"};
  const std::vector<std::string> moveBack{"--click", "2143"};
  const std::vector<std::string> remove{"--answer", "ok", "--click", "2140"};
  const std::vector<std::string> none;
  struct Case {
    const char* name;
    const char* entry;  // the entry the held sheet clicked
    const std::vector<std::string>* op;
    std::vector<std::string> other;  // after "ROOT": what the other sheet does, to its end
    bool refused;                    // the held sheet's change is refused: it asks to look again
    std::vector<std::string> after;  // the entries after both, the first one left out
    const char* picked = nullptr;    // the preset the held sheet's page takes on Close, when told
  };
  const std::vector<std::string> deleteA{"--click-item", "2139=MineA", "--answer", "ok", "--click", "2140"};
  const std::vector<std::string> moveBBack{"--click-item", "2139=MineB", "--click", "2143"};
  const std::vector<std::string> moveCBack{"--click-item", "2139=MineC", "--click", "2143"};
  // A rename stores the new name into the entry's list keys and file, and the file keeps its
  // settings (MineA's A3, MineB's A4, or the A5 another sheet saved into MineA meanwhile).
  // Not a change in Preset Maintenance: a save of MineA on A5, its question answered Yes.
  const std::vector<std::string> saveOverA{"(save MineA on A5)"};
  const Case cases[] = {
      {"rename MineA beside a delete of MineA", "MineA", &rename, deleteA, true, {b, c}},
      {"rename MineA beside a move of MineB", "MineA", &rename, moveBBack, false, {b, "Renamed/8/Renamed", c}},
      {"rename MineA beside a save over MineA", "MineA", &rename, saveOverA, false, {"Renamed/11/Renamed", b, c}},
      {"rename MineB beside a save", "MineB", &rename, {}, false, {a, "Renamed/9/Renamed", c, d}},
      {"move MineB back beside a delete of MineA", "MineB", &moveBack, deleteA, true, {b, c}},
      {"move MineB back beside a move of MineC", "MineB", &moveBack, moveCBack, true, {a, c, b}},
      {"move MineC back beside a save", "MineC", &moveBack, {}, false, {a, c, b, d}},
      {"delete MineA beside a delete of MineA", "MineA", &remove, deleteA, true, {b, c}},
      {"delete MineA beside a move of MineB", "MineA", &remove, moveBBack, false, {b, c}},
      {"delete MineB beside a delete of MineA", "MineB", &remove, deleteA, false, {c}},
      // The last row shown, past the list's end now: its buttons follow its entry.
      {"delete MineC beside a delete of MineA", "MineC", &remove, deleteA, false, {b}},
      {"move MineC back beside a delete of MineA", "MineC", &moveBack, deleteA, false, {c, b}},
      {"delete MineB beside a save", "MineB", &remove, {}, false, {a, c, d}},
      // The entry picked and left selected becomes the page's preset on Close.
      {"pick MineA beside a move of MineB", "MineA", &none, moveBBack, false, {b, a, c}, "MineA"},
  };
  // Held after the list was filled (before the click of the entry), and after the click.
  const char* const holds[] = {"sheet action 3", "sheet action 4"};
  int index = 0;
  for (const char* hold : holds) {
    for (const Case& c0 : cases) {
      SCOPED_TRACE(std::string(c0.name) + ", held at " + hold);
      const std::string root = (dir_ / ("case" + std::to_string(index++))).string();
      fs::copy(root_, root, fs::copy_options::recursive);
      std::vector<std::string> other;
      if (c0.other.empty()) {
        other = Save(root, "MineD", "A4");
      } else if (c0.other == saveOverA) {
        other = Save(root, "MineA", "A5");
        other.insert(other.end() - 1, {"--answer", "yes"});
      } else {
        other = {"sheet", root, kPrinter, "document", "--page", "1002", "--click", "2037"};
        other.insert(other.end(), c0.other.begin(), c0.other.end());
        for (const char* arg : {"--click", "8", "--ok"}) other.push_back(arg);
      }
      Started held(Maintain(root, c0.entry, *c0.op), dir_, "held", HoldAt(hold));
      ASSERT_TRUE(Held(held)) << held.said();
      const HostRun run = Host(other);
      EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
      LetGo();
      EXPECT_EQ(held.Wait(), 0) << held.said();
      EXPECT_EQ(held.out().find(kLookAgain) != std::string::npos, c0.refused) << held.out();
      std::vector<std::string> expected{first_};
      expected.insert(expected.end(), c0.after.begin(), c0.after.end());
      EXPECT_EQ(Entries(root), expected) << ListLines(Slurp(Kova(root) / "Dorvale.ini")) << "other (exit "
                                         << run.exitCode << "):\n" << LastLines(run.out + run.err, 6)
                                         << "held:\n" << LastLines(held.said(), 12);
      if (c0.picked) {
        EXPECT_EQ(ShownAfter(held.out(), "--click 8", "2388 Edit"), c0.picked) << held.out();
      }
      if (c0.refused) {
        // After the box the name edit shows the name of the entry the list selects, or the
        // list selects none.
        const std::string step = c0.op->end()[-2] + " " + c0.op->back();
        const std::string selected = ShownAfter(held.out(), step, "2139 ListBox");
        if (selected != "(none)") {
          EXPECT_EQ(ShownAfter(held.out(), step, "2145 Edit"), selected) << held.out();
        }
      }
      fs::remove_all(root);
    }
  }
}

// A rename changes the preset's name in the list and in its file, and nothing else: the file
// keeps every setting it held (MineC's A6, not the sheet's paper), whether the sheet is on its
// default paper or on another, and whether the rename is left by the page's Close, by a click
// of another row, or by a Close after which the sheet is cancelled.
TEST_F(DrvhostPresetMaintenanceSideBySideTest, ARenameStoresTheNameAndLeavesTheSettingsAsTheyWere) {
  Seed();
  if (HasFatalFailure()) return;
  const std::string fileKey = IniValue(Slurp(Kova(root_) / "Dorvale.ini"), "PresetList3");
  const std::string before = Slurp(OnDrive(root_, fileKey));
  ASSERT_NE(before.find("wdmPresetName=MineC"), std::string::npos) << before;
  // The file as the rename leaves it: the same bytes with the new name.
  std::string renamed = before;
  renamed.replace(renamed.find("wdmPresetName=MineC"), 19, "wdmPresetName=Renamed");
  const struct Paper {
    const char* name;
    std::vector<std::string> choice;  // on page 1002, before Preset Maintenance opens
  } papers[] = {{"the sheet on its default paper", {}}, {"the sheet on A5", {"--select", "2017=A5"}}};
  const struct Road {
    const char* name;
    std::vector<std::string> after;  // after the new name was typed
  } roads[] = {
      {"Close", {"--click", "8", "--ok"}},
      {"another row clicked", {"--click-item", "2139=MineA", "--click", "8", "--ok"}},
      {"the sheet cancelled", {"--click", "8", "--cancel"}},
  };
  int index = 0;
  for (const Paper& paper : papers) {
    for (const Road& road : roads) {
      SCOPED_TRACE(std::string(paper.name) + ", " + road.name);
      const std::string root = (dir_ / ("rename" + std::to_string(index++))).string();
      fs::copy(root_, root, fs::copy_options::recursive);
      std::vector<std::string> args{"sheet", root, kPrinter, "document", "--page", "1002"};
      args.insert(args.end(), paper.choice.begin(), paper.choice.end());
      for (const char* a : {"--click", "2037", "--click-item", "2139=MineC", "--type", "2145=Renamed"})
        args.push_back(a);
      args.insert(args.end(), road.after.begin(), road.after.end());
      const HostRun run = Host(args);
      EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
      EXPECT_EQ(Entries(root), (std::vector<std::string>{first_, kA, kB, "Renamed/70/Renamed"}));
      const std::string after = Slurp(OnDrive(root, fileKey));
      EXPECT_TRUE(after == renamed) << "paper " << IniValue(after, "dmPaperSize") << ", name "
                                    << IniValue(after, "wdmPresetName");
      fs::remove_all(root);
    }
  }
}

TEST_F(DrvhostPresetMaintenanceSideBySideTest, ARenameToANameAnotherPresetHasStoresNothingAndSaysWhy) {
  Seed();
  if (HasFatalFailure()) return;
  const std::map<std::string, std::string> before = ListFiles(root_);
  const HostRun run = Host(Maintain(root_, "MineB", {"--answer", "ok", "--type", "2145=MineA"}));
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::string duplicate = "Two presets have the same name.";
  const std::size_t box = run.out.find(duplicate);
  EXPECT_NE(box, std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(duplicate, box + 1), std::string::npos) << run.out;
  // Said at the rename: the edit shows the name the entry keeps.
  EXPECT_EQ(ShownAfter(run.out, "--type 2145=MineA", "2139 ListBox"), "MineB") << run.out;
  EXPECT_EQ(ShownAfter(run.out, "--type 2145=MineA", "2145 Edit"), "MineB") << run.out;
  EXPECT_TRUE(ListFiles(root_) == before) << Slurp(Kova(root_) / "Dorvale.ini");
}

}  // namespace
}  // namespace drvhost_preset_maintenance_side_by_side_test
