// A root on a read-only file system: every read answers (an open to read, an INI read, a
// named mutex), and a write is refused with access denied, leaving nothing written. Runs in
// a user and mount namespace of its own (skipped with the reason where the machine allows
// none).
#include <gtest/gtest.h>

#include <string>

#include "small_file_system.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/profile.h"
#include "win/sync.h"

namespace read_only_root_test {

namespace {

const char16_t* const kIni = u"C:\\cfg\\settings.ini";

std::string Read(const char16_t* path) {
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "error " + std::to_string(GetLastError());
  char bytes[64] = {};
  DWORD got = 0;
  const BOOL ok = ReadFile(h, bytes, sizeof bytes, &got, nullptr);
  CloseHandle(h);
  return ok ? std::string(bytes, got) : "read error " + std::to_string(GetLastError());
}

TEST(ReadOnlyRoot, ReadsAnswerAndWritesAreRefused) {
  kovatest::TempRoot root;
  root.WriteFile(kIni, "[s]\r\nk=12\r\n");
  // The root was used before: the INI file has its sharing record already, as it would.
  ASSERT_EQ(Read(kIni), "[s]\r\nk=12\r\n");
  root.WriteFile(u"C:\\cfg\\fresh.txt", "never opened");
  kovatest::SmallFileSystem disk;
  disk.readOnly = true;
  const kovatest::SmallFileSystemRun run = kovatest::RunOnSmallFileSystem(root.Host(), disk, [] {
    std::string answer = Read(kIni) + "|" + Read(u"C:\\cfg\\fresh.txt");
    answer += "|" + std::to_string(GetPrivateProfileIntW(u"s", u"k", 0, kIni));
    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Global\\KovaReadOnly");
    answer += mutex ? "|mutex" : "|no mutex " + std::to_string(GetLastError());
    if (mutex) {
      answer += WaitForSingleObject(mutex, 0) == WAIT_OBJECT_0 ? " owned" : " not owned";
      HANDLE again = OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\KovaReadOnly");
      answer += again ? " found" : " not found";
      if (again) CloseHandle(again);
      ReleaseMutex(mutex);
      CloseHandle(mutex);
    }
    HANDLE w = CreateFileW(kIni, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    answer += "|write " + std::to_string(w == INVALID_HANDLE_VALUE ? GetLastError() : 0);
    if (w != INVALID_HANDLE_VALUE) CloseHandle(w);
    const BOOL wrote = WritePrivateProfileStringW(u"s", u"k", u"7", kIni);
    answer += "|profile " + std::to_string(wrote ? 0 : GetLastError());
    return answer;
  });
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  ASSERT_TRUE(run.ran) << run.failed;
  EXPECT_EQ(run.answer, "[s]\r\nk=12\r\n|never opened|12|mutex owned found|write 5|profile 5");
  EXPECT_EQ(run.files.at("drives/c/cfg/settings.ini"), "[s]\r\nk=12\r\n");
}

// The root bound read-only in one process and writable in another (a bind mount): an open
// to read through the read-only view keeps to the sharing of the writable view's opens, as
// one root's processes all do.
TEST(ReadOnlyRoot, AnOpenToReadKeepsToTheSharingOfAWritableViewsOpens) {
  kovatest::TempRoot root;
  root.WriteFile(kIni, "[s]\r\nk=12\r\n");
  root.WriteFile(u"C:\\cfg\\shared.txt", "shared");
  HANDLE alone = CreateFileW(kIni, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(alone, INVALID_HANDLE_VALUE);
  HANDLE sharing =
      CreateFileW(u"C:\\cfg\\shared.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(sharing, INVALID_HANDLE_VALUE);
  kovatest::SmallFileSystem disk;
  disk.boundReadOnly = true;
  const kovatest::SmallFileSystemRun run = kovatest::RunOnSmallFileSystem(
      root.Host(), disk, [] { return Read(kIni) + "|" + Read(u"C:\\cfg\\shared.txt"); });
  CloseHandle(alone);
  CloseHandle(sharing);
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  ASSERT_TRUE(run.ran) << run.failed;
  EXPECT_EQ(run.answer, "error " + std::to_string(ERROR_SHARING_VIOLATION) + "|shared");
}

}  // namespace

}  // namespace read_only_root_test
