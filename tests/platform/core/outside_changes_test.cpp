// Changes the platform did not make: another process edits, replaces, removes, renames or
// copies a root's file with plain system calls (as a person's editor or a shell does) between
// two calls of this process, and the second call answers from the disk as it now is, though
// the first call's answer was remembered. A change cut short (a folder creation or a write
// that runs out of room half way) is seen by another process as well.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "file_looks.h"
#include "plat/system.h"
#include "process_probes.h"
#include "small_file_system.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/loader.h"
#include "win/profile.h"
#include "win/resources.h"

namespace outside_changes_test {

namespace {

using kovatest::Attributes;
using kovatest::Error;
using kovatest::InChild;
using kovatest::Open;
using kovatest::Search;
using kovatest::Size;

const char16_t* const kIni = u"C:\\cfg\\by_hand.ini";
const char16_t* const kFile = u"C:\\d\\f.txt";
const char16_t* const kModule = u"C:\\drv\\Hand.dll";

std::string IniValue() { return "k=" + std::to_string(GetPrivateProfileIntW(u"s", u"k", 0, kIni)); }

std::string Load(const char16_t* module) {
  HMODULE h = LoadLibraryW(module);
  if (!h) return Error(GetLastError());
  WCHAR text[16] = {};
  const int n = LoadStringW(h, 1, text, 16);
  FreeLibrary(h);
  return "loaded " + kovatest::U8(std::u16string(text, n > 0 ? n : 0));
}

// The host path of a Windows path of drive C: written in its exact case. Not the test root's
// HostPath: that one tells the platform that files are about to change by hand.
std::string Host(std::u16string_view winPath) {
  std::string host = plat::DriveFolder('c');
  for (char16_t c : winPath.substr(2)) host.push_back(c == u'\\' ? '/' : static_cast<char>(c));
  return host;
}

// Plain system calls, as a program that knows nothing of the platform makes them.
bool PutBytes(const std::string& host, const std::string& bytes) {
  const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return ::close(fd) == 0 && ok;
}

// What an editor that saves through a new file does: write it beside, rename it over.
bool ReplaceBytes(const std::string& host, const std::string& bytes) {
  const std::string staged = host + ".new";
  return PutBytes(staged, bytes) && ::rename(staged.c_str(), host.c_str()) == 0;
}

// A second name of a root's file in a folder outside the root's drives, which no watch of a
// folder of the drives covers (as an installer's hard links are).
std::string Elsewhere(const char* name) { return plat::SystemRoot() + "/elsewhere/" + name; }

bool LinkElsewhere(std::u16string_view winPath, const char* name) {
  std::filesystem::create_directories(plat::SystemRoot() + "/elsewhere");
  return ::link(Host(winPath).c_str(), Elsewhere(name).c_str()) == 0;
}

// Writes over a file in place, keeping its size: the bytes at the start.
bool WriteInPlace(const std::string& host, const std::string& bytes) {
  const int fd = ::open(host.c_str(), O_WRONLY);
  if (fd < 0) return false;
  const bool ok = ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
  return ::close(fd) == 0 && ok;
}

struct Case {
  const char* name;
  std::function<std::string()> look;
  std::function<bool()> change;  // run in another process
  std::string after;
  std::function<bool()> prepare = nullptr;  // before the first look
};

class OutsideChanges : public ::testing::Test {
 protected:
  kovatest::TempRoot root_;
};

TEST_F(OutsideChanges, TheNextCallSeesWhatAnotherProgramChanged) {
  const Case cases[] = {
      {"INI value written over in place", IniValue,
       [] { return PutBytes(Host(kIni), "[s]\r\nk=7\r\n"); }, "k=7"},
      {"INI value saved through a new file renamed over it", IniValue,
       [] { return ReplaceBytes(Host(kIni), "[s]\r\nk=8\r\n"); }, "k=8"},
      {"INI file removed", IniValue, [] { return ::unlink(Host(kIni).c_str()) == 0; },
       "k=0"},
      {"INI file made where none was", [] { return std::to_string(GetPrivateProfileIntW(u"s", u"k", 0, u"C:\\cfg\\new.ini")); },
       [] { return PutBytes(Host(u"C:\\cfg\\new.ini"), "[s]\r\nk=9\r\n"); }, "9"},
      {"file removed", [] { return Attributes(kFile); },
       [] { return ::unlink(Host(kFile).c_str()) == 0; }, Error(ERROR_FILE_NOT_FOUND)},
      {"file replaced by a folder", [] { return Attributes(kFile); },
       [] {
         const std::string host = Host(kFile);
         return ::unlink(host.c_str()) == 0 && ::mkdir(host.c_str(), 0755) == 0;
       },
       "folder"},
      {"file grown", [] { return Size(kFile); },
       [] { return PutBytes(Host(kFile), "abcdef"); }, "size 6"},
      {"file made, then opened", [] { return Open(u"C:\\d\\g.txt"); },
       [] { return PutBytes(Host(u"C:\\d\\g.txt"), "x"); }, "opened"},
      {"file made, then searched for", [] { return Search(u"C:\\d\\*.ksr"); },
       [] { return PutBytes(Host(u"C:\\d\\a.ksr"), "x"); }, "a.ksr"},
      {"folder on the way renamed", [] { return Attributes(kFile); },
       [] {
         return ::rename(Host(u"C:\\d").c_str(), Host(u"C:\\e").c_str()) == 0;
       },
       Error(ERROR_PATH_NOT_FOUND)},
      {"folder on the way made", [] { return Attributes(u"C:\\d\\new\\x.txt"); },
       [] { return ::mkdir(Host(u"C:\\d\\new").c_str(), 0755) == 0; },
       Error(ERROR_FILE_NOT_FOUND)},
      {"module copied in", [] { return Load(kModule); },
       [] {
         return PutBytes(Host(u"C:\\drv\\Hand.rc"), "STRINGTABLE BEGIN 1 \"by hand\" END\n");
       },
       "loaded by hand"},
      {"module removed", [] { return Load(u"C:\\drv\\Kept.dll"); },
       [] { return ::unlink(Host(u"C:\\drv\\Kept.rc").c_str()) == 0; },
       Error(ERROR_MOD_NOT_FOUND)},
      {"INI value written in place through its second name in another folder", IniValue,
       [] { return WriteInPlace(Elsewhere("by_hand.ini"), "[s]\r\nk=34\r\n"); }, "k=34",
       [] { return LinkElsewhere(kIni, "by_hand.ini"); }},
      {"file grown through its second name in another folder", [] { return Size(kFile); },
       [] { return PutBytes(Elsewhere("f.txt"), "abcdefgh"); }, "size 8",
       [] { return LinkElsewhere(kFile, "f.txt"); }},
      {"INI file given a second name in another folder after it was read, then written there", IniValue,
       [] { return LinkElsewhere(kIni, "late.ini") && WriteInPlace(Elsewhere("late.ini"), "[s]\r\nk=56\r\n"); },
       "k=56"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same files, made through the platform's steering.
    std::error_code ec;
    for (const char16_t* folder : {u"C:\\cfg", u"C:\\d", u"C:\\e", u"C:\\drv"})
      std::filesystem::remove_all(root_.HostPath(folder), ec);
    root_.WriteFile(kIni, "[s]\r\nk=12\r\n");
    root_.WriteFile(kFile, "abc");
    root_.WriteFile(u"C:\\drv\\Kept.rc", "STRINGTABLE BEGIN 1 \"kept\" END\n");
    std::filesystem::remove_all(plat::SystemRoot() + "/elsewhere", ec);
    if (c.prepare) {
      ASSERT_TRUE(c.prepare());
    }
    const std::string before = c.look();
    ASSERT_NE(before, c.after);
    EXPECT_EQ(c.look(), before);  // now remembered
    ASSERT_EQ(InChild(c.change), 0);
    EXPECT_EQ(c.look(), c.after);
    EXPECT_EQ(c.look(), c.after);
  }
}

// The first calls are answered from memory, so that the case above tests what memory answers.
TEST_F(OutsideChanges, UnchangedFilesAreAnsweredFromMemory) {
  root_.WriteFile(kIni, "[s]\r\nk=12\r\n");
  root_.WriteFile(kFile, "abc");
  ASSERT_EQ(IniValue(), "k=12");
  ASSERT_EQ(Size(kFile), "size 3");
  const std::size_t reads = plat::ProfileReadsFromMemory();
  const std::size_t looks = plat::FileLooksFromMemory();
  EXPECT_EQ(IniValue(), "k=12");
  EXPECT_EQ(Size(kFile), "size 3");
  EXPECT_EQ(plat::ProfileReadsFromMemory() - reads, 1u);
  EXPECT_GE(plat::FileLooksFromMemory() - looks, 1u);
}

// A folder reached through a link: the link pointed elsewhere by another program, then the
// file where it now points changed; each look answers what the link now leads to.
TEST_F(OutsideChanges, AFolderReachedThroughALinkIsLookedAtWhereTheLinkNowLeads) {
  root_.WriteFile(u"C:\\a\\f.txt", "abc");
  root_.WriteFile(u"C:\\b\\f.txt", "abcdef");
  ASSERT_EQ(::symlink(Host(u"C:\\a").c_str(), Host(u"C:\\l").c_str()), 0);
  const char16_t* const through = u"C:\\l\\f.txt";
  EXPECT_EQ(Size(through), "size 3");
  EXPECT_EQ(Size(through), "size 3");
  ASSERT_EQ(InChild([] {
              const std::string link = Host(u"C:\\l");
              return ::unlink(link.c_str()) == 0 && ::symlink(Host(u"C:\\b").c_str(), link.c_str()) == 0;
            }),
            0);
  EXPECT_EQ(Size(through), "size 6");
  EXPECT_EQ(Size(through), "size 6");
  ASSERT_EQ(InChild([] { return PutBytes(Host(u"C:\\b\\f.txt"), "abcdefghi"); }), 0);
  EXPECT_EQ(Size(through), "size 9");
}

// The process learns of changes through a watch a thread set up: the change is seen by the
// next call of any thread, also when the thread that set the watch up has ended, or waits
// while another thread calls. Each case runs in a child whose watch starts afresh.
TEST_F(OutsideChanges, ChangesAreSeenWhicheverThreadSetTheWatchUp) {
  struct ThreadCase {
    const char* name;
    bool firstLookInAThreadThatEnds;  // else the first look in the child's main thread, the
                                      // next one in a thread while the main thread waits
  };
  const ThreadCase cases[] = {{"the watching thread ended", true}, {"another thread looks", false}};
  for (const ThreadCase& c : cases) {
    SCOPED_TRACE(c.name);
    root_.WriteFile(kIni, "[s]\r\nk=12\r\n");
    const int status = InChild([&] {
      bool ok = true;
      if (c.firstLookInAThreadThatEnds) {
        std::thread([&] { ok = IniValue() == "k=12" && IniValue() == "k=12"; }).join();
        ok = ok && PutBytes(Host(kIni), "[s]\r\nk=7\r\n") && IniValue() == "k=7";
      } else {
        ok = IniValue() == "k=12" && IniValue() == "k=12";
        std::thread([&] { ok = ok && PutBytes(Host(kIni), "[s]\r\nk=7\r\n") && IniValue() == "k=7"; }).join();
      }
      return ok && PutBytes(Host(kIni), "[s]\r\nk=8\r\n") && IniValue() == "k=8";
    });
    EXPECT_EQ(status, 0);
  }
}

// A change cut short by a full disk, made by another process of the root: what it did write
// is seen. Runs on a small file system of its own (skipped where the machine allows none).
class ChangesCutShort : public ::testing::Test {
 protected:
  kovatest::TempRoot root_;
};

TEST_F(ChangesCutShort, AFolderCreationThatRanOutOfRoomIsSeen) {
  // The profile folder is a small file system with room for one more name: the roaming
  // folder's creation makes AppData and fails.
  const std::u16string profile = plat::UserProfileDirectory();
  std::error_code ec;
  std::filesystem::create_directories(root_.HostPath(profile), ec);
  ASSERT_TRUE(std::filesystem::is_directory(root_.HostPath(profile)));
  const std::u16string appData = profile + u"\\AppData";
  kovatest::SmallFileSystem disk;
  disk.freeNames = 1;
  const kovatest::SmallFileSystemRun run = kovatest::RunOnSmallFileSystem(root_.HostPath(profile), disk, [&] {
    std::string answer = Attributes(appData.c_str());
    answer += "|" + Attributes(appData.c_str());
    const int made = InChild([] {
      PWSTR path = nullptr;
      const bool failed = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path) == E_FAIL;
      CoTaskMemFree(path);
      return failed;
    });
    answer += "|" + std::to_string(made);
    answer += "|" + Attributes(appData.c_str());
    answer += "|" + Attributes((appData + u"\\Roaming").c_str());
    return answer;
  });
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  ASSERT_TRUE(run.ran) << run.failed;
  EXPECT_EQ(run.answer, Error(ERROR_FILE_NOT_FOUND) + "|" + Error(ERROR_FILE_NOT_FOUND) + "|0|folder|" +
                            Error(ERROR_FILE_NOT_FOUND));
}

TEST_F(ChangesCutShort, AWriteThatRanOutOfRoomIsSeen) {
  const char16_t* const ini = u"C:\\small\\cut.ini";
  root_.WriteFile(ini, "[s]\r\nk=1\r\n");
  const kovatest::SmallFileSystemRun run =
      kovatest::RunOnSmallFileSystem(root_.HostPath(u"C:\\small"), kovatest::SmallFileSystem{}, [&] {
        auto look = [&] { return std::to_string(GetPrivateProfileIntW(u"s", u"k", 0, ini)) + " " + Size(ini); };
        std::string answer = look();
        answer += "|" + look();
        // Another process writes the file anew with more than the disk has room for.
        const int wrote = InChild([&] {
          HANDLE h = CreateFileW(ini, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
          const std::string bytes = "[s]\r\nk=2\r\n;" + std::string(64 * 1024, 'x');
          DWORD written = 0;
          const bool cut = !WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                           GetLastError() == ERROR_DISK_FULL && written > 10 && written < bytes.size();
          return CloseHandle(h) != 0 && cut;
        });
        answer += "|" + std::to_string(wrote);
        const std::string after = look();
        answer += "|" + after.substr(0, after.find(' '));
        answer += Size(ini) == "size 10" ? "|old size" : "|new size";
        return answer;
      });
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  ASSERT_TRUE(run.ran) << run.failed;
  EXPECT_EQ(run.answer, "1 size 10|1 size 10|0|2|new size");
}

}  // namespace

}  // namespace outside_changes_test
