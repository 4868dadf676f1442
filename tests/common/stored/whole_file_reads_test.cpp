// Whole files read once and kept while they stay the version that was read.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "context/free_size_load_save.h"
#include "context_fixture.h"
#include "fields/change_flags.h"
#include "model/free_size_entries.h"
#include "plat/paths.h"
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
