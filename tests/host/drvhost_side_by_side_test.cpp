// Commands that store side by side on one root, and what a store leaves behind. Two preset
// saves at once each keep their preset: the first is held (the platform's test switch
// KOVA_TEST_HOLD_AT_STEP, "ini read NAME") at its look for a free preset file until the
// second has come as far as it can, so that the two meet exactly where they used to lose a
// preset.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ini_text.h"
#include "plat/system.h"
#include "started_command.h"
#include "win/files.h"
#include "win/kernel.h"

namespace fs = std::filesystem;

namespace drvhost_side_by_side_test {
namespace {

using kovatest::HostRun;
using kovatest::Eventually;
using kovatest::Slurp;
using kovatest::Started;

constexpr char kPrinter[] = "P";

// Whether the command says that it waits for the driver's settings lock.
bool SaysItWaitsForTheDriverLock(const Started& command) {
  return command.err().find("holds the driver's settings lock of ") != std::string::npos;
}

class DrvhostSideBySideTest : public kovatest::HeldCommandTest {
 protected:
  fs::path Drive() const { return fs::path(root_) / "drives" / "c"; }
  // The per-printer INI files' text, all of them.
  std::string ListText() const {
    std::string all;
    for (const auto& entry : fs::directory_iterator(Drive() / "_kova"))
      if (entry.path().extension() == ".ini") all += Slurp(entry.path());
    return all;
  }
  // The value of "KEY=" in the list, empty when missing.
  std::string ListValue(const std::string& key) const { return kovatest::IniValue(ListText(), key); }
  // The host path of a C: path.
  fs::path OnDrive(const std::string& windowsPath) const {
    std::string relative = windowsPath.substr(3);
    for (char& c : relative)
      if (c == '\\') c = '/';
    return Drive() / relative;
  }
};

// Two sheets save a new preset at once (MineA and MineB, both with no preset selected): the
// first is held at its look for a free file while the second comes as far as it can (to its
// end, or to its wait for the first). Both answer without a box, and the list names each
// preset once, each under a file of its own that is there.
TEST_F(DrvhostSideBySideTest, TwoPresetSavesAtOnceKeepBothPresets) {
  const std::string start = (dir_ / "start.dm").string(), none = (dir_ / "none.dm").string();
  ASSERT_EQ(Host({"sheet", root_, kPrinter, "document", "--out", start}).exitCode, 0);
  ASSERT_EQ(Host({"devmode", start, "--set", "kdmPresetNo=-1", "--out", none}).exitCode, 0);
  auto save = [&](const std::string& name) {
    return std::vector<std::string>{"sheet", root_, kPrinter, "document", "--devmode", none, "--page", "1002",
                                    "--click", "2038", "--type", "2452=" + name, "--ok"};
  };
  const std::string before = ListValue("Count");
  Started first(save("MineA"), dir_, "first", HoldAt("ini read user0000.kst"));
  ASSERT_TRUE(Held(first)) << first.said();
  Started second(save("MineB"), dir_, "second");
  EXPECT_TRUE(Eventually([&] { return !second.Running() || SaysItWaitsForTheDriverLock(second); }));
  LetGo();
  EXPECT_EQ(first.Wait(), 0) << first.said();
  EXPECT_EQ(second.Wait(), 0) << second.said();
  for (const Started* sheet : {&first, &second})
    EXPECT_EQ(sheet->out().find("box "), std::string::npos) << sheet->out();
  EXPECT_EQ(ListValue("Count"), std::to_string(std::stoi(before) + 2)) << ListText();
  std::set<std::string> files;
  for (const std::string name : {"MineA", "MineB"}) {
    int listed = 0;
    for (int n = 0; n < 16; ++n) {
      if (ListValue("PresetList" + std::to_string(n) + "Name") != name) continue;
      ++listed;
      const std::string file = ListValue("PresetList" + std::to_string(n));
      files.insert(file);
      EXPECT_TRUE(fs::is_regular_file(OnDrive(file))) << name << " names " << file << " which is not there";
    }
    EXPECT_EQ(listed, 1) << name << "\n" << ListText();
  }
  EXPECT_EQ(files.size(), 2u) << ListText();
}

// The value of "KEY=" in a file's text, empty when missing.
std::string KeyIn(const std::string& text, const std::string& key) {
  const std::string lines = "\n" + text;
  const std::size_t at = lines.find("\n" + key + "=");
  if (at == std::string::npos) return "";
  const std::size_t from = at + key.size() + 2;
  return lines.substr(from, lines.find_first_of("\r\n", from) - from);
}

// Two "Save Settings..." to one new name: the first is held once its file dialog answered
// (the name was free then, so nothing asked) while the second saves the name whole. The
// first then asks, as the dialog asks about a file that is there, and saves over it only
// with the person's OK; either way the file holds one save's settings, its list names that
// save's package, and the name has one package folder.
TEST_F(DrvhostSideBySideTest, TwoSettingsSavesToOneNewNameAskBeforeTheSecondReplaces) {
  struct Case {
    const char* answer;  // to the held save's question
    const char* paper;   // dmPaperSize the file ends with: 9 the held save's A4, 8 the other's A3
  };
  const Case cases[] = {{"cancel", "8"}, {"ok", "9"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("the held save answered ") + c.answer);
    std::error_code ec;
    for (const char* name : {"two.kst", "two.lst"}) fs::remove(Drive() / name, ec);
    fs::remove_all(Drive() / "_kova" / "kova", ec);
    Started held({"sheet", root_, kPrinter, "document", "--page", "1001", "--answer", c.answer, "--file",
                  "C:\\two.kst", "--click", "3016", "--ok"},
                 dir_, "held", HoldAt("file dialog answered"));
    ASSERT_TRUE(Held(held)) << held.said();
    ASSERT_FALSE(fs::exists(Drive() / "two.kst"));
    HostRun other = Host({"sheet", root_, kPrinter, "document", "--page", "1001", "--select", "2017=A3", "--file",
                          "C:\\two.kst", "--click", "3016", "--ok"});
    ASSERT_EQ(other.exitCode, 0) << other.out << other.err;
    LetGo();
    EXPECT_EQ(held.Wait(), 0) << held.said();
    EXPECT_NE(held.out().find("box \"P\": \"The file already exists. Replace it?\""), std::string::npos)
        << held.out();
    EXPECT_EQ(held.out().find("(not used"), std::string::npos) << held.out();
    const std::string user = Slurp(Drive() / "two.kst");
    EXPECT_EQ(KeyIn(user, "dmPaperSize"), c.paper) << user;
    const std::string listed = KeyIn(Slurp(Drive() / "two.lst"), "DefaultKst");
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(KeyIn(Slurp(OnDrive(listed)), "dmPaperSize"), c.paper) << listed;
    std::string folders;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(Drive() / "_kova" / "kova")) {
      folders += entry.path().filename().string() + " ";
      ++count;
    }
    EXPECT_EQ(count, 1) << folders;
  }
}

// "Save Settings..." to a file that is there, with the dialog's "Replace it?" answered Cancel:
// the dialog stays open, and the host cancels it before the sheet's OK, so that OK closes the
// sheet and never presses the dialog's OK again. The file and its list stay as they were,
// alone and beside two other saves to the same name: one that stores while the cancelled save
// is held before its OK, one held once its own dialog answered while the cancelled save goes
// on (then let go, it replaces the file as its person agreed). The command ends "sheet: OK",
// exit 0, with no question answered by default.
TEST_F(DrvhostSideBySideTest, ACancelledReplaceLeavesTheFileAsItWas) {
  auto save = [&](const char* paper, const char* answer) {
    return std::vector<std::string>{"sheet", root_, kPrinter, "document", "--page", "1001", "--select",
                                    std::string("2017=") + paper, "--answer", answer, "--file", "C:\\two.kst",
                                    "--click", "3016", "--ok"};
  };
  ASSERT_EQ(Host(save("A5", "ok")).exitCode, 0);
  const fs::path second = dir_ / "held-second";
  for (const bool beside : {false, true}) {
    SCOPED_TRACE(beside ? "beside two other saves" : "alone");
    std::unique_ptr<Started> cancelled, later;
    std::string out, err;
    int code = -1;
    std::string kst, lst;
    if (!beside) {
      kst = Slurp(Drive() / "two.kst"), lst = Slurp(Drive() / "two.lst");
      const HostRun run = Host(save("A3", "cancel"));
      out = run.out, err = run.err, code = run.exitCode;
    } else {
      cancelled = std::make_unique<Started>(save("A3", "cancel"), dir_, "cancelled", HoldAt("sheet action 4"));
      ASSERT_TRUE(Held(*cancelled)) << cancelled->said();
      ASSERT_EQ(Host(save("Letter", "ok")).exitCode, 0);
      kst = Slurp(Drive() / "two.kst"), lst = Slurp(Drive() / "two.lst");
      ASSERT_EQ(KeyIn(kst, "dmPaperSize"), "1");
      later = std::make_unique<Started>(save("A4", "ok"), dir_, "later",
                                        std::vector<std::string>{"KOVA_TEST_HOLD_AT_STEP=file dialog answered",
                                                                 "KOVA_TEST_HOLD_FILE=" + second.string()});
      ASSERT_TRUE(Eventually([&] { return fs::exists(second) || !later->Running(); }) && fs::exists(second))
          << later->said();
      LetGo();
      code = cancelled->Wait();
      out = cancelled->out(), err = cancelled->err();
    }
    const std::string tail = out.substr(out.size() > 800 ? out.size() - 800 : 0) + err;  // its answers and last line
    EXPECT_EQ(code, 0) << tail;
    const std::string nowKst = Slurp(Drive() / "two.kst");
    EXPECT_TRUE(nowKst == kst) << "two.kst was replaced: dmPaperSize=" << KeyIn(nowKst, "dmPaperSize");
    EXPECT_TRUE(Slurp(Drive() / "two.lst") == lst) << "two.lst was replaced";
    EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1), "sheet: OK, result 1\n") << tail;
    EXPECT_EQ(err, "");
    EXPECT_NE(out.find("(type 0x31, answer 2)\n"), std::string::npos) << tail;
    EXPECT_EQ(out.find("not answered"), std::string::npos) << tail;
    if (beside) {
      fs::remove(second);
      EXPECT_EQ(later->Wait(), 0) << later->said();
      EXPECT_EQ(KeyIn(Slurp(Drive() / "two.kst"), "dmPaperSize"), "9");
    }
  }
}

// A device sheet stores custom sizes with one OK of their page and is held before a second
// OK, while another sheet saves its settings to a file of its own beside it and the test then
// holds the printer's INI open with no sharing: the held sheet's second OK fails on that file.
// Its failure names the file with its error, and what it says it stored is the INI its first
// OK wrote, never the other sheet's file, list or package.
TEST_F(DrvhostSideBySideTest, AFailedSheetNamesOnlyWhatItStoredAndTheFileItFailedOn) {
  Started failing({"sheet", root_, kPrinter, "device", "--page", "1011", "--click", "3461", "--type", "2365=Envelope",
                   "--ok", "--click", "3461", "--type", "2365=Postcard", "--ok", "--ok"},
                  dir_, "failing", HoldAt("sheet action 7"));
  ASSERT_TRUE(Held(failing)) << failing.said();
  HostRun other = Host({"sheet", root_, kPrinter, "document", "--page", "1001", "--file", "C:\\other.kst", "--click",
                        "3016", "--ok"});
  ASSERT_EQ(other.exitCode, 0) << other.out << other.err;
  ASSERT_TRUE(fs::exists(Drive() / "other.kst"));
  ASSERT_TRUE(plat::SetSystemRoot(root_));
  HANDLE held = CreateFileW(u"C:\\_kova\\Dorvale.ini", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  LetGo();
  const int code = failing.Wait();
  CloseHandle(held);
  EXPECT_EQ(code, 1) << failing.said();
  const std::string err = failing.err();
  EXPECT_NE(err.find("drvhost: the sheet failed on C:\\_kova\\Dorvale.ini (error 32: "), std::string::npos) << err;
  EXPECT_NE(err.find("; what it stored before it failed stays: C:\\_kova\\Dorvale.ini\n"), std::string::npos) << err;
  for (const char* others : {"C:\\other.", "C:\\_kova\\kova\\"}) EXPECT_EQ(err.find(others), std::string::npos) << err;
}

// The inodes of the files and folders below the folders ("<device>-<inode>" in hex, as the
// sharing records are named).
std::set<std::string> InodesBelow(const std::vector<fs::path>& folders) {
  std::set<std::string> inodes;
  for (const fs::path& folder : folders) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      struct stat st {};
      if (::lstat(it->path().c_str(), &st) != 0) continue;
      std::ostringstream name;
      name << std::hex << st.st_dev << "-" << st.st_ino;
      inodes.insert(name.str());
    }
  }
  return inodes;
}

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    names.push_back(it->path().filename().string());
  return names;
}

// What the platform keeps per file goes with the file: 20 saves of the settings to one file
// (each staging its copies and a package folder, renamed or removed after) and 5 replaces of
// the printer leave as many INI writer locks as one save and one replace do, and no sharing
// record of a file that is gone (each names the inode of a file of the root, or of the
// sample folder and the build that the root's driver files are linked to).
TEST_F(DrvhostSideBySideTest, LockFilesAndSharingRecordsFollowTheFiles) {
  const std::vector<std::string> save{"sheet", root_, kPrinter, "document", "--page", "1001",
                                      "--file", "abc", "--click", "3016", "--ok"};
  const std::vector<std::string> replace{"install", "--replace", root_, kPrinter, kovatest::kSamples};
  const fs::path locks = fs::path(root_) / "store" / "profile";
  const fs::path sharing = fs::path(root_) / "store" / "sharing";
  std::size_t once = 0;
  for (int i = 0; i < 20; ++i) {
    HostRun run = Host(save);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    if (i < 5) {
      run = Host(replace);
      ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    }
    if (i == 0) once = NamesIn(locks).size();
  }
  ASSERT_TRUE(fs::exists(Drive() / "Users" / "KovaUser" / "Documents" / "abc.kst"));
  EXPECT_EQ(NamesIn(locks).size(), once);
  const fs::path build = fs::path(kovatest::kHost).parent_path().parent_path().parent_path();
  const std::set<std::string> inodes = InodesBelow({root_, kovatest::kSamples, build});
  std::vector<std::string> stale;
  for (const std::string& record : NamesIn(sharing))
    if (!inodes.count(record)) stale.push_back(record);
  EXPECT_TRUE(stale.empty()) << stale.size() << " of " << NamesIn(sharing).size()
                             << " sharing records name no file, such as " << stale.front();
}

// The names a settings save stages ("~kv...") anywhere in the root, below the root.
std::vector<std::string> StagedNamesIn(const fs::path& root) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->path().filename().string().rfind("~kv", 0) == 0)
      found.push_back(it->path().lexically_relative(root).string());
  return found;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string all;
  for (const std::string& name : names) all += name + "\n";
  return all;
}

// A "Save Settings..." killed at one of its staging steps (held by the platform's test
// switch, "staged N", right after it made its N-th staging file or folder) leaves what it
// staged; the next command that takes the root, whatever its kind, removes all of it.
TEST_F(DrvhostSideBySideTest, WhatAKilledSaveStagedGoesWithTheNextCommand) {
  struct Next {
    const char* name;
    std::vector<std::string> args;  // "ROOT" stands for the root
    int step;                       // of the save killed before it
  };
  const std::string job = kovatest::kSamples + "/job-two-pages.txt";
  const Next nexts[] = {
      {"printers", {"printers", "ROOT"}, 1},
      {"caps", {"caps", "ROOT", kPrinter}, 2},
      {"print", {"print", "ROOT", kPrinter, job}, 3},
      {"sheet --store", {"sheet", "ROOT", kPrinter, "document", "--select", "2017=A3", "--ok", "--store"}, 4},
      {"sheet --cancel", {"sheet", "ROOT", kPrinter, "document", "--cancel"}, 5},
      {"upgrade", {"upgrade", "ROOT", kPrinter}, 3},
      {"install --replace", {"install", "--replace", "ROOT", kPrinter, kovatest::kSamples}, 4},
  };
  const std::vector<std::string> save{"sheet", root_, kPrinter, "document", "--page", "1001",
                                      "--file", "abc", "--click", "3016", "--ok"};
  ASSERT_EQ(Host(save).exitCode, 0);  // the list file and the settings folders are there
  for (const Next& next : nexts) {
    SCOPED_TRACE(std::string(next.name) + " after a save killed at its staging step " + std::to_string(next.step));
    {
      Started killed(save, dir_, "killed", HoldAt("staged " + std::to_string(next.step)));
      ASSERT_TRUE(Held(killed)) << killed.said();
      ::kill(killed.pid(), SIGKILL);
      EXPECT_EQ(killed.Wait(), 128 + SIGKILL);
      LetGo();
    }
    ASSERT_FALSE(StagedNamesIn(root_).empty()) << "the killed save left nothing staged";
    std::vector<std::string> args = next.args;
    for (std::string& a : args)
      if (a == "ROOT") a = root_;
    HostRun run = Host(args);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(Joined(StagedNamesIn(root_)), "");
  }
}

// What a save that lives has staged stays while other commands take the root beside it
// (commands that only read share the root with it, and need not wait for the driver mutex
// the save holds), and the save then ends as it would have alone.
TEST_F(DrvhostSideBySideTest, ALiveSavesStagingStaysBesideAnotherCommand) {
  const std::vector<std::string> save{"sheet", root_, kPrinter, "document", "--page", "1001",
                                      "--file", "abc", "--click", "3016", "--ok"};
  Started live(save, dir_, "live", HoldAt("staged 3"));
  ASSERT_TRUE(Held(live)) << live.said();
  const std::vector<std::string> staged = StagedNamesIn(root_);
  ASSERT_FALSE(staged.empty());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"printers", root_}, std::vector<std::string>{"devmode", root_, kPrinter}}) {
    HostRun run = Host(args);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(StagedNamesIn(root_), staged) << args[0];
  }
  LetGo();
  EXPECT_EQ(live.Wait(), 0) << live.said();
  EXPECT_NE(live.said().find("sheet: OK"), std::string::npos) << live.said();
  EXPECT_TRUE(fs::is_regular_file(Drive() / "Users" / "KovaUser" / "Documents" / "abc.kst"));
  EXPECT_EQ(Joined(StagedNamesIn(root_)), "");
}

}  // namespace
}  // namespace drvhost_side_by_side_test
