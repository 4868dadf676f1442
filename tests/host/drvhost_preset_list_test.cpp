// Two sheets that change one printer's preset list at once end as one after the other would.
// One is held (the test switch KOVA_TEST_HOLD_AT_STEP) where it has read the list and not yet
// changed it, and the other comes as far as it can (to its end, or to its wait for the
// driver's settings lock, which it says it waits for) before the first is let go:
//   "sheet action N"         a sheet before its N-th action (answers not counted)
//   "ini read user0000.kst"  a new preset's look for a free file, after its look for its name
//   "ini read user0002.kst"  the same with two files taken, right after its read of the count
//   "ini write Dorvale.ini"  a delete's first change of the list, right after its read of the
//                            count
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ini_text.h"
#include "no_preset_sheet.h"
#include "started_command.h"

namespace fs = std::filesystem;

namespace drvhost_preset_list_test {
namespace {

using kovatest::Eventually;
using kovatest::HostRun;
using kovatest::Started;

constexpr char kPrinter[] = "P";
const std::string kAsked = "\"A preset with this name exists. Save the settings into it?\"";

class DrvhostPresetListTest : public kovatest::NoPresetSheetTest {
 protected:
  // A preset save (page 1002's save button, the name typed in the save dialog) on `root` from
  // settings that select no preset; `more` (such as an answer) before the dialog's OK.
  std::vector<std::string> Save(const std::string& root, const std::string& name,
                                const std::vector<std::string>& more = {}) const {
    std::vector<std::string> args{"sheet",   root,   kPrinter, "document", "--devmode", none_, "--page",
                                  "1002",    "--click", "2038", "--type", "2452=" + name};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back("--ok");
    return args;
  }
  // The delete of the preset `name` in Preset Maintenance on `root` (its question answered OK),
  // the page closed and the sheet's OK.
  static std::vector<std::string> Delete(const std::string& root, const std::string& name) {
    return {"sheet", root, kPrinter, "document", "--page", "1002", "--click", "2037",
            "--click-item", "2139=" + name, "--answer", "ok", "--click", "2140", "--click", "8", "--ok"};
  }
  static fs::path ListFile(const std::string& root) { return fs::path(root) / "drives/c/_kova/Dorvale.ini"; }
  // The value of "KEY=" in the list, empty when missing.
  static std::string ListValue(const std::string& root, const std::string& key) {
    return kovatest::IniValue(kovatest::Slurp(ListFile(root)), key);
  }
  // The names the list holds, in order, each with "(gone)" when its file is not there.
  static std::vector<std::string> Listed(const std::string& root) {
    std::vector<std::string> names;
    const int count = std::stoi("0" + ListValue(root, "Count"));
    for (int n = 0; n < count && n < 16; ++n) {
      const std::string key = "PresetList" + std::to_string(n);
      std::string file = ListValue(root, key);
      for (char& c : file)
        if (c == '\\') c = '/';
      const bool there = file.size() > 3 && fs::is_regular_file(fs::path(root) / "drives/c" / file.substr(3));
      names.push_back(ListValue(root, key + "Name") + (there ? "" : " (gone)"));
    }
    return names;
  }
  // Whether the command says that it waits for the driver's settings lock.
  static bool SaysItWaits(const Started& command) {
    return command.err().find("holds the driver's settings lock of ") != std::string::npos;
  }

};

// Two saves of one new name at once, each past its save dialog's look for the name before
// the other has listed it: the second is held before its dialog's OK (its fourth action,
// "sheet action 4", through a hold file of its own) while the first comes to its look for a free
// file, after its look for the name, with the driver's settings lock held; the second, let
// go, looks in its dialog, finds no preset of the name and waits for the lock. The second
// then finds the name taken and asks as it would one after the other ("A preset with this
// name exists. Save the settings into it?"), and, answered Yes, saves into that preset: the
// list holds the name once.
TEST_F(DrvhostPresetListTest, TwoSavesOfOneNameAtOnceAskTheSecond) {
  const std::vector<std::string> before = Listed(root_);
  const fs::path secondHold = dir_ / "second-held";
  Started second(Save(root_, "MineA", {"--answer", "yes"}), dir_, "second",
                 {"KOVA_TEST_HOLD_AT_STEP=sheet action 4", "KOVA_TEST_HOLD_FILE=" + secondHold.string()});
  ASSERT_TRUE(Eventually([&] { return fs::exists(secondHold) || !second.Running(); }) && fs::exists(secondHold))
      << second.said();
  Started first(Save(root_, "MineA"), dir_, "first", HoldAt("ini read user0000.kst"));
  ASSERT_TRUE(Held(first)) << first.said();
  fs::remove(secondHold);
  EXPECT_TRUE(Eventually([&] { return !second.Running() || SaysItWaits(second); })) << second.said();
  EXPECT_TRUE(SaysItWaits(second)) << second.said();
  LetGo();
  EXPECT_EQ(first.Wait(), 0) << first.said();
  EXPECT_EQ(second.Wait(), 0) << second.said();
  EXPECT_EQ(first.out().find("box "), std::string::npos) << first.out();
  EXPECT_NE(second.out().find(kAsked), std::string::npos) << second.out();
  std::vector<std::string> after = before;
  after.push_back("MineA");
  EXPECT_EQ(Listed(root_), after) << kovatest::Slurp(ListFile(root_));
}

// A delete of one preset beside a save of another, each held where it has read the list's
// count and not yet changed the list while the other comes (the delete, which then comes
// second, is first held before its click of Delete, its fourth action, "sheet action 4",
// through a hold file of its own, so that it has chosen the preset before the save takes the
// lock): the other waits for it, and
// both end as one after the other would. The save answers without a box, the deleted preset
// is gone, and the list names the new one under a file that is there.
TEST_F(DrvhostPresetListTest, ADeleteBesideASaveEndsAsOneAfterTheOther) {
  struct Case {
    const char* name;
    bool deleteHeld;         // else the save is held
    const char* step;        // where the one held is held
    const char* otherFirst;  // where the other, started first, waits until then; null: none
  };
  const Case cases[] = {
      {"the delete held at its read of the count", true, "ini write Dorvale.ini", nullptr},
      {"the save held at its read of the count", false, "ini read user0002.kst", "sheet action 4"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string root = (dir_ / ("list" + std::to_string(index++))).string();
    ASSERT_EQ(Host({"install", root, kPrinter, kovatest::kSamples}).exitCode, 0);
    for (const char* name : {"MineA", "MineB"}) {
      const HostRun run = Host(Save(root, name));
      ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    }
    std::vector<std::string> expected = Listed(root);
    ASSERT_EQ(expected.size(), 3u);
    ASSERT_EQ(expected[1], "MineA");
    const std::vector<std::string> save = Save(root, "MineC"), remove = Delete(root, "MineA");
    const std::vector<std::string>& heldArgs = c.deleteHeld ? remove : save;
    const std::vector<std::string>& otherArgs = c.deleteHeld ? save : remove;
    const fs::path otherHold = dir_ / "other-held";
    std::unique_ptr<Started> other;
    if (c.otherFirst) {
      other = std::make_unique<Started>(otherArgs, dir_, "other",
                                        std::vector<std::string>{"KOVA_TEST_HOLD_AT_STEP=" + std::string(c.otherFirst),
                                                                 "KOVA_TEST_HOLD_FILE=" + otherHold.string()});
      ASSERT_TRUE(Eventually([&] { return fs::exists(otherHold) || !other->Running(); }) && fs::exists(otherHold))
          << other->said();
    }
    Started held(heldArgs, dir_, "held", HoldAt(c.step));
    ASSERT_TRUE(Held(held)) << held.said();
    if (other) fs::remove(otherHold);
    else other = std::make_unique<Started>(otherArgs, dir_, "other");
    EXPECT_TRUE(Eventually([&] { return !other->Running() || SaysItWaits(*other); })) << other->said();
    EXPECT_TRUE(SaysItWaits(*other)) << other->said();
    LetGo();
    EXPECT_EQ(held.Wait(), 0) << held.said();
    EXPECT_EQ(other->Wait(), 0) << other->said();
    const Started& saver = c.deleteHeld ? *other : held;
    EXPECT_EQ(saver.out().find("box "), std::string::npos) << saver.out();
    expected.erase(expected.begin() + 1);
    expected.push_back("MineC");
    EXPECT_EQ(Listed(root), expected) << kovatest::Slurp(ListFile(root));
  }
}

}  // namespace
}  // namespace drvhost_preset_list_test
