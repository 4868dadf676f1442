// INI reads answered from memory: repeated reads look at no file, and every way a call of
// this process or another changes the file, or keeps readers out, sends the next read to
// the file again.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "plat/system.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/profile.h"

namespace profile_memo_test {

const char16_t* const kIni = u"C:\\cfg\\memo.ini";

UINT ReadK() { return GetPrivateProfileIntW(u"s", u"k", 0, kIni); }

// Runs the call in a child process of the same root; true when it succeeded there.
bool InAnotherProcess(const std::function<bool()>& call) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(call() ? 0 : 1);
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

HANDLE Open(DWORD access, DWORD share, DWORD disposition) {
  return CreateFileW(kIni, access, share, nullptr, disposition, 0, nullptr);
}

class RememberedProfile : public ::testing::Test {
 protected:
  kovatest::TempRoot root_;
};

TEST_F(RememberedProfile, RepeatedReadsOfAnUnchangedFileAreAnsweredFromMemory) {
  root_.WriteFile(kIni, "[s]\r\nk=12\r\n");
  ASSERT_EQ(ReadK(), 12u);
  const std::size_t before = plat::ProfileReadsFromMemory();
  for (int i = 0; i < 30; ++i) ASSERT_EQ(ReadK(), 12u);
  EXPECT_EQ(plat::ProfileReadsFromMemory() - before, 30u);
}

TEST_F(RememberedProfile, AReadInAnotherCodePageReadsTheFileAgain) {
  // "\x93\xFA" is one character in code page 932 and two in 1252.
  root_.WriteFile(kIni, "[s]\r\nk=\x93\xFA\r\n");
  auto read = [] {
    WCHAR buf[8] = {};
    GetPrivateProfileStringW(u"s", u"k", u"", buf, 8, kIni);
    return std::u16string(buf);
  };
  plat::Machine().ansiCodePage = 1252;
  ASSERT_EQ(read(), u"\u201C\u00FA");
  // Read twice, so that the reading is kept whatever the process watched before (a read whose
  // folders were only now watched is made once more before it is kept).
  ASSERT_EQ(read(), u"\u201C\u00FA");
  std::size_t before = plat::ProfileReadsFromMemory();
  EXPECT_EQ(read(), u"\u201C\u00FA");
  EXPECT_EQ(plat::ProfileReadsFromMemory() - before, 1u);
  plat::Machine().ansiCodePage = 932;
  before = plat::ProfileReadsFromMemory();
  EXPECT_EQ(read(), u"\u65E5");
  EXPECT_EQ(plat::ProfileReadsFromMemory(), before) << "the 1252 reading was counted as an answer";
  EXPECT_EQ(read(), u"\u65E5");
  EXPECT_EQ(plat::ProfileReadsFromMemory() - before, 1u);
}

TEST_F(RememberedProfile, EveryChangeOfTheFileOrItsSharingIsSeenAtTheNextRead) {
  struct Case {
    const char* name;
    std::function<void()> change;  // leaves k at `expected` for as long as `undo` has not run
    UINT expected;
    std::function<void()> undo;
  };
  HANDLE held = INVALID_HANDLE_VALUE;
  const Case cases[] = {
      {"profile write of another process",
       [] { ASSERT_TRUE(InAnotherProcess([] { return WritePrivateProfileStringW(u"s", u"k", u"7", kIni) != 0; })); }, 7,
       nullptr},
      {"cut by SetEndOfFile",
       [] {
         HANDLE h = Open(GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
         ASSERT_NE(h, INVALID_HANDLE_VALUE);
         ASSERT_EQ(SetFilePointer(h, static_cast<LONG>(std::strlen("[s]\r\nk=1")), nullptr, FILE_BEGIN), 8u);
         EXPECT_TRUE(SetEndOfFile(h));
         CloseHandle(h);
       },
       1, nullptr},
      {"emptied by an open that truncates",
       [] {
         HANDLE h = Open(GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, TRUNCATE_EXISTING);
         ASSERT_NE(h, INVALID_HANDLE_VALUE);
         CloseHandle(h);
       },
       0, nullptr},
      {"written through a view",
       [] {
         HANDLE h = Open(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
         ASSERT_NE(h, INVALID_HANDLE_VALUE);
         HANDLE m = CreateFileMappingW(h, nullptr, PAGE_READWRITE, 0, 0, nullptr);
         ASSERT_NE(m, nullptr);
         auto* bytes = static_cast<char*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0));
         ASSERT_NE(bytes, nullptr);
         bytes[std::strlen("[s]\r\nk=")] = '9';
         UnmapViewOfFile(bytes);
         CloseHandle(m);
         CloseHandle(h);
       },
       92, nullptr},
      {"opened by another process with reading not shared",
       [] {
         int ready[2], done[2];
         ASSERT_EQ(::pipe(ready), 0);
         ASSERT_EQ(::pipe(done), 0);
         pid_t pid = ::fork();
         if (pid == 0) {
           HANDLE h = Open(GENERIC_READ, 0, OPEN_EXISTING);
           char c = h != INVALID_HANDLE_VALUE ? 'y' : 'n';
           (void)!::write(ready[1], &c, 1);
           (void)!::read(done[0], &c, 1);
           ::_exit(0);
         }
         char c = 0;
         ASSERT_EQ(::read(ready[0], &c, 1), 1);
         EXPECT_EQ(c, 'y');
         EXPECT_EQ(ReadK(), 0u);  // kept out while the other process holds it
         (void)!::write(done[1], &c, 1);
         int status = 0;
         ::waitpid(pid, &status, 0);
         for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
       },
       12, nullptr},
      {"opened here with delete access",
       [&held] { held = Open(DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING); }, 0,
       [&held] { CloseHandle(held); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    root_.WriteFile(kIni, "[s]\r\nk=12\r\n");
    ASSERT_EQ(ReadK(), 12u);
    ASSERT_EQ(ReadK(), 12u);  // from memory
    c.change();
    EXPECT_EQ(ReadK(), c.expected);
    EXPECT_EQ(ReadK(), c.expected);
    if (c.undo) {
      c.undo();
      EXPECT_EQ(ReadK(), 12u);
    }
  }
}

// A walk over the keys of one file asks the same name many times in a row; the reads after
// the first are answered from memory without building the memo's key again. A change made
// under any name of the file, through the platform or beside it, is still seen at once.
TEST_F(RememberedProfile, ReadsOfOneNameInARowSeeAChangeMadeUnderAnyName) {
  struct Case {
    const char* name;
    std::function<void()> change;  // leaves k at `expected`
    UINT expected;
  };
  const kovatest::TempRoot& root = root_;
  const Case cases[] = {
      {"profile write under another spelling",
       [] { ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"5", u"c:\\CFG\\Memo.INI")); }, 5},
      {"profile write through a folder and back",
       [] { ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"6", u"C:\\cfg\\sub\\..\\memo.ini")); }, 6},
      {"written beside the platform",
       [&root] { std::ofstream(root.HostPath(kIni), std::ios::binary) << "[s]\r\nk=34\r\n"; }, 34},
      {"another file moved over it",
       [&root] {
         root.WriteFile(u"C:\\cfg\\other.ini", "[s]\r\nk=8\r\n");
         ASSERT_TRUE(MoveFileExW(u"C:\\CFG\\OTHER.INI", u"c:\\cfg\\MEMO.ini", MOVEFILE_REPLACE_EXISTING));
       },
       8},
      {"profile write of another process under another spelling",
       [] {
         ASSERT_TRUE(InAnotherProcess([] { return WritePrivateProfileStringW(u"s", u"k", u"3", u"C:\\CFG\\MEMO.INI") != 0; }));
       },
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    root_.WriteFile(kIni, "[s]\r\nk=12\r\n");
    ASSERT_EQ(ReadK(), 12u);
    const std::size_t before = plat::ProfileReadsFromMemory();
    ASSERT_EQ(ReadK(), 12u);
    ASSERT_EQ(ReadK(), 12u);
    ASSERT_EQ(plat::ProfileReadsFromMemory() - before, 2u);  // both from memory
    c.change();
    EXPECT_EQ(ReadK(), c.expected);
    EXPECT_EQ(ReadK(), c.expected);
  }
}

}  // namespace profile_memo_test
