// Whole files read once and kept while they stay the version that was read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <filesystem>
#include <string>

#include "context/free_size_load_save.h"
#include "context_fixture.h"
#include "fields/change_flags.h"
#include "model/free_size_entries.h"
#include "plat/paths.h"
#include "plat/system.h"
#include "stored/ini_text.h"
#include "stored/paths_and_names.h"
#include "stored/whole_file_reads.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/profile.h"

namespace kovatest {
namespace {

namespace fs = std::filesystem;

// Sets the file's last-write time an hour back: a version that has settled.
void Settle(const std::string& host) { fs::last_write_time(host, fs::last_write_time(host) - std::chrono::hours(1)); }

TEST(WholeFileReads, AFileIsReadAgainOnlyWhenItChanged) {
  TempRoot root;
  const char16_t* file = u"C:\\cfg\\big.ini";
  const std::string text = "[s]\r\nLong=" + std::string(200000, 'x') + "\r\na=1\r\n";
  root.WriteFile(file, text);
  Settle(root.HostPath(file));
  const unsigned long long before = WholeFileDiskReads();
  for (int i = 0; i < 10; ++i) {
    std::string bytes;
    ASSERT_TRUE(ReadWholeFileKept(file, bytes));
    EXPECT_EQ(bytes, text);
  }
  EXPECT_EQ(WholeFileDiskReads() - before, 1u);
  // A write of the file is a new version: read once more.
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"a", u"2", file));
  Settle(root.HostPath(file));
  for (int i = 0; i < 3; ++i) {
    char* buffer = ReadIniFileToMemory(file);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::string(buffer), "[s]\r\nLong=" + std::string(200000, 'x') + "\r\na=2\r\n");
    FreeIniBuffer(buffer);
  }
  EXPECT_EQ(WholeFileDiskReads() - before, 2u);
  // A version written just now is not kept: a write within the same tick could not be told
  // from it.
  root.WriteFile(file, "[s]\r\na=3\r\n");
  std::string bytes;
  ASSERT_TRUE(ReadWholeFileKept(file, bytes));
  ASSERT_TRUE(ReadWholeFileKept(file, bytes));
  EXPECT_EQ(bytes, "[s]\r\na=3\r\n");
  EXPECT_EQ(WholeFileDiskReads() - before, 4u);
  // A missing file: the open's error.
  SetLastError(0);
  EXPECT_FALSE(ReadWholeFileKept(u"C:\\cfg\\none.ini", bytes));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// A kept file changed by another program, with plain system calls and its size and
// last-write time as they were: the next read answers what the file holds now.
TEST(WholeFileReads, AFileChangedByAnotherProgramIsReadAgain) {
  struct Case {
    const char* what;
    std::function<bool(const std::string& host, const std::string& elsewhere)> change;
  };
  const auto put = [](const std::string& path, const char* bytes, int flags) {
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) return false;
    const bool ok = ::write(fd, bytes, std::strlen(bytes)) == static_cast<ssize_t>(std::strlen(bytes));
    return ::close(fd) == 0 && ok;
  };
  const Case cases[] = {
      {"replaced by a new file of the same size and time",
       [&](const std::string& host, const std::string&) {
         const auto time = fs::last_write_time(host);
         if (!put(host + ".new", "[s]\r\na=8\r\n", O_WRONLY | O_CREAT | O_TRUNC)) return false;
         fs::last_write_time(host + ".new", time);
         return ::rename((host + ".new").c_str(), host.c_str()) == 0;
       }},
      {"written in place through its second name in another folder",
       [&](const std::string&, const std::string& elsewhere) {
         return put(elsewhere, "[s]\r\na=9\r\n", O_WRONLY) && (Settle(elsewhere), true);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempRoot root;
    const char16_t* file = u"C:\\cfg\\kept.ini";
    root.WriteFile(file, "[s]\r\na=1\r\n");
    const std::string host = root.HostPath(file);
    Settle(host);
    const std::string elsewhere = plat::SystemRoot() + "/kept.ini";
    ASSERT_EQ(::link(host.c_str(), elsewhere.c_str()), 0);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFileKept(file, bytes));
    const unsigned long long before = WholeFileDiskReads();
    ASSERT_TRUE(ReadWholeFileKept(file, bytes));
    ASSERT_EQ(WholeFileDiskReads(), before);  // kept
    ASSERT_TRUE(c.change(host, elsewhere));
    ASSERT_TRUE(ReadWholeFileKept(file, bytes));
    std::string now;
    {
      std::ifstream in(host, std::ios::binary);
      now.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(now, "[s]\r\na=1\r\n");
    EXPECT_EQ(bytes, now);
  }
}

class FreeSizeReads : public ContextTest {};

// The free sizes are loaded from the per-printer INI, which is read once for all of them.
TEST_F(FreeSizeReads, TheUserIniIsReadOnceForAllFreeSizes) {
  root_.WriteFile(u"C:\\_kova\\keep.txt", "");
  StartContext(u"Office");
  const WCHAR* ini = GetUserIniPath(ctx_);
  ASSERT_NE(ini, nullptr);
  ASSERT_TRUE(WritePrivateProfileStringW(u"Filler", u"Long", std::u16string(60000, u'y').c_str(), ini));
  std::string host;
  ASSERT_EQ(plat::MapPath(ini, host), static_cast<DWORD>(ERROR_SUCCESS));
  Settle(host);
  ClearChangeFlags(ctx_, kFreeSizesLoadedFlag);
  const unsigned long long before = WholeFileDiskReads();
  InitFreeSizes(ctx_);
  EXPECT_EQ(WholeFileDiskReads() - before, 1u);
}

}  // namespace
}  // namespace kovatest
