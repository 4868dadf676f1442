// A cache file read once is served from memory only while neither file changed: every
// change of the cache file or of the data file is seen at the next read.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "base/memory.h"
#include "model/model_cache_file.h"
#include "model/model_image.h"
#include "test_root.h"
#include "win/files.h"

namespace {

namespace fs = std::filesystem;

constexpr const char16_t* kData = u"C:\\drv\\KEPT.KPD";
constexpr const char16_t* kCache = u"C:\\drv\\KEPT.BCS";

// Bytes that pass the reader's own check: the header's total size equals the length.
std::string CacheBytes(char fill) {
  std::string b(kModelHeaderSize + 64, fill);
  StoreU32(reinterpret_cast<BYTE*>(b.data()) + kHdrTotalSize, static_cast<DWORD>(b.size()));
  return b;
}

class KeptCacheFile : public ::testing::Test {
 protected:
  void SetUp() override {
    root_.WriteFile(kData, "*FileVersion: \"9.02\"\r\n");
    WriteCache(CacheBytes('a'));
  }
  // Writes the cache file, with the time that tells it was compiled from the data file as
  // it is now, after the data file's time moved on (each cache is compiled from another
  // state of the data file).
  void WriteCache(const std::string& bytes) {
    const fs::path host = root_.HostPath(kData);
    fs::last_write_time(host, fs::last_write_time(host) + std::chrono::seconds(1));
    root_.WriteFile(kCache, bytes);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(kData, GetFileExInfoStandard, &data));
    const FILETIME time = ModelCacheTimeFor(data);
    HANDLE h = CreateFileW(kCache, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &time));
    CloseHandle(h);
  }
  // Moves a file's last-write time by seconds against the data file's.
  void TimeAgainstData(const std::u16string& path, int seconds) {
    fs::last_write_time(root_.HostPath(path), fs::last_write_time(root_.HostPath(kData)) + std::chrono::seconds(seconds));
  }
  std::string Read() {
    DWORD size = 0;
    BYTE* copy = ReadModelCacheFile(kData, &size);
    std::string out = copy ? std::string(reinterpret_cast<const char*>(copy), size) : std::string("none");
    FreeMem(copy);
    return out;
  }
  kovatest::TempRoot root_;
};

TEST_F(KeptCacheFile, EveryChangeOfEitherFileIsSeenAtTheNextRead) {
  EXPECT_EQ(Read(), CacheBytes('a'));
  EXPECT_EQ(Read(), CacheBytes('a'));  // the second read may come from memory
  // The same size, other bytes.
  WriteCache(CacheBytes('b'));
  EXPECT_EQ(Read(), CacheBytes('b'));
  // The same bytes again, but the data file is now newer than the cache.
  TimeAgainstData(kCache, -5);
  EXPECT_EQ(Read(), "none");
  // Newer than the data file, but not compiled from it as it is.
  TimeAgainstData(kCache, 10);
  EXPECT_EQ(Read(), "none");
  WriteCache(CacheBytes('c'));
  EXPECT_EQ(Read(), CacheBytes('c'));
  // The data file written again, its size and time kept as they were.
  const auto time = fs::last_write_time(root_.HostPath(kData));
  root_.WriteFile(kData, "*FileVersion: \"9.03\"\r\n");
  fs::last_write_time(root_.HostPath(kData), time);
  EXPECT_EQ(Read(), CacheBytes('c'));  // what the time and size tell is all the cache can tell
  // Its size changed, its time kept.
  root_.WriteFile(kData, "*FileVersion: \"9.02\"\r\n\r\n");
  fs::last_write_time(root_.HostPath(kData), time);
  EXPECT_EQ(Read(), "none");
  // The cache file removed, then the data file removed.
  WriteCache(CacheBytes('d'));
  EXPECT_EQ(Read(), CacheBytes('d'));
  fs::remove(root_.HostPath(kCache));
  EXPECT_EQ(Read(), "none");
  WriteCache(CacheBytes('e'));
  EXPECT_EQ(Read(), CacheBytes('e'));
  fs::remove(root_.HostPath(kData));
  EXPECT_EQ(Read(), "none");
}

TEST_F(KeptCacheFile, ACopyIsTheCallersOwn) {
  DWORD size = 0;
  BYTE* first = ReadModelCacheFile(kData, &size);
  ASSERT_NE(first, nullptr);
  first[100] = 'x';  // the caller may change its copy
  FreeMem(first);
  EXPECT_EQ(Read(), CacheBytes('a'));
}

}  // namespace
