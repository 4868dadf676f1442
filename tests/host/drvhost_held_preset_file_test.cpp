// A preset whose file another program holds without sharing: a new preset's save, a save over
// that preset and its delete. A save that cannot go on names the held file and its preset and
// says that another program uses it and that nothing was saved; drvhost says that the save's
// OK was not done (or, where the save dialog stays open, that its OK was refused, with the
// box's words), fails, and its last line says what was stored (nothing, or the job's items
// that the sheet's own OK after it keeps); every file of the settings folder is as it was. The preset cannot be
// picked for its delete: that box names the file and the cause, and the list stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ini_text.h"
#include "no_preset_sheet.h"
#include "plat/system.h"
#include "small_file_system.h"
#include "win/files.h"
#include "win/kernel.h"

namespace fs = std::filesystem;

namespace drvhost_held_preset_file_test {
namespace {

using kovatest::HostRun;

constexpr char kPrinter[] = "P";

class DrvhostHeldPresetFileTest : public kovatest::NoPresetSheetTest {
 protected:
  // A preset save from settings that select none (page 1002's save button, the name typed in
  // the save dialog); `more` (such as an answer) before the dialog's OK.
  std::vector<std::string> Save(const std::string& name, const std::vector<std::string>& more = {}) const {
    std::vector<std::string> args{"sheet", root_,  kPrinter, "document", "--devmode", none_,          "--page",
                                  "1002",  "--click", "2038", "--type",  "2452=" + name};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back("--ok");
    return args;
  }
  std::string Kova() const { return root_ + "/drives/c/_kova"; }
  // The boxes a run showed, one a line.
  static std::vector<std::string> Boxes(const std::string& out) {
    std::vector<std::string> boxes;
    for (std::size_t at = out.find("box \""); at != std::string::npos; at = out.find("box \"", at + 1))
      boxes.push_back(out.substr(at, out.find('\n', at) - at));
    return boxes;
  }
};

TEST_F(DrvhostHeldPresetFileTest, ASaveThatMeetsAHeldPresetFileNamesItAndStoresNothing) {
  ASSERT_EQ(Host(Save("MineX")).exitCode, 0);
  ASSERT_EQ(kovatest::IniValue(kovatest::Slurp(Kova() + "/Dorvale.ini"), "PresetList1"), "C:\\_kova\\user0000.kst");
  const auto before = kovatest::FolderFiles(Kova());
  ASSERT_TRUE(plat::SetSystemRoot(root_));
  HANDLE held = CreateFileW(u"C:\\_kova\\user0000.kst", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const std::string file = "C:\\_kova\\user0000.kst\\x0d\\x0a\\x0d\\x0a";
  const std::string inUse = "The process cannot access the file because it is being used by another process.";
  const std::string nothingSaved = "This is the file of the preset \\\"MineX\\\", and another program uses it: nothing was "
                                   "saved. Close that program, then save the preset again.";
  std::vector<std::string> thenOk = Save("MineY");
  thenOk.push_back("--ok");
  const struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* end;   // the start of the sheet's line
    const char* kept;  // what the last line says was stored
    bool refused;      // the save dialog stayed open: its OK was refused
  } cases[] = {
      // The look for a free file for the new preset meets MineX's file, once the save
      // dialog closed.
      {"a new preset's save", Save("MineY"), "sheet: Cancel, result 0", "nothing was stored", false},
      // The sheet's OK keeps the job's items, and only them.
      {"a new preset's save, then the sheet's OK", thenOk, "sheet: OK, result 1",
       "what the sheet stored stays: C:\\Windows\\Jobcora32.ini", false},
      // The look whether MineX's file may be written over, in the save dialog, which stays
      // open: said as the refused OK it is.
      {"a save over the held preset", Save("MineX", {"--answer", "yes"}),
       "sheet: refused, result 0  (the driver refused the OK of dialog 1032 \"Save Preset\": ", "nothing was stored",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HostRun run = Host(c.args);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const std::vector<std::string> boxes = Boxes(run.out);
    ASSERT_EQ(boxes.size(), 1u) << run.out;
    const std::string words = "\"" + file + inUse + "\\x0d\\x0a\\x0d\\x0a" + nothingSaved + "\"";
    EXPECT_NE(boxes[0].find(words), std::string::npos) << boxes[0];
    EXPECT_NE(run.out.find("\n" + std::string(c.end)), std::string::npos) << run.out;
    if (!c.refused)
      EXPECT_NE(run.out.find("\n--ok on dialog 1032 \"Save Preset\"  (not done; the driver said why: " + words +
                             ")\n"),
                std::string::npos)
          << run.out;
    else
      EXPECT_NE(run.out.find(words + "; the sheet left open was cancelled)\n"), std::string::npos) << run.out;
    EXPECT_TRUE(run.err.ends_with("drvhost: not every action could be done; " + std::string(c.kept) + "\n"))
        << run.err;
    EXPECT_TRUE(kovatest::FolderFiles(Kova()) == before);
  }
  // A pick of the held preset in Preset Maintenance takes nothing: its box names the file and
  // the cause, the delete that was to follow is not done, and the list stays.
  const HostRun run = Host({"sheet", root_, kPrinter, "document", "--page", "1002", "--click", "2037", "--click-item",
                            "2139=MineX", "--answer", "ok", "--click", "2140", "--click", "8", "--ok"});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  const std::vector<std::string> boxes = Boxes(run.out);
  ASSERT_EQ(boxes.size(), 1u) << run.out;
  EXPECT_NE(boxes[0].find("\"" + file + inUse), std::string::npos) << boxes[0];
  EXPECT_TRUE(run.err.ends_with("drvhost: not every action could be done; nothing was stored\n")) << run.err;
  EXPECT_TRUE(kovatest::FolderFiles(Kova()) == before);
  CloseHandle(held);
}

}  // namespace
}  // namespace drvhost_held_preset_file_test
