#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "allocation_faults.h"
#include "base/kept_file.h"
#include "base/staged_file.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/files.h"

namespace kovatest {
namespace staged_file_test {

constexpr const char16_t* kFolder = u"C:\\data\\";
constexpr const char16_t* kFile = u"C:\\data\\list.ini";

class WholeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    root_.WriteFile(kFile, "[old]\r\nA=1\r\n");
    root_.WriteFile(u"C:\\data\\other.txt", "other");
  }
  // The names in the folder: what a write leaves beside the file.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root_.HostPath(u"C:\\data")))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  TempRoot root_;
};

TEST_F(WholeFile, ReplacesOrMakesTheFileAndLeavesNoCopy) {
  const std::vector<std::string> before = Names();
  for (StagedWrite how : {StagedWrite::kCached, StagedWrite::kThrough}) {
    EXPECT_TRUE(ReplaceFileWhole(kFile, "[new]\r\n", how));
    EXPECT_EQ(root_.ReadFile(kFile), "[new]\r\n");
    EXPECT_EQ(Names(), before);
  }
  EXPECT_TRUE(ReplaceFileWhole(u"C:\\data\\made.ini", ""));
  EXPECT_EQ(root_.ReadFile(u"C:\\data\\made.ini"), "");
  EXPECT_TRUE(ReplaceFileWhole(kFile, ""));
  EXPECT_EQ(root_.ReadFile(kFile), "");
}

// A write that fails answers the failing call's own error, leaves the file as it was and no
// copy beside it.
TEST_F(WholeFile, AFailedWriteSaysItsOwnErrorAndLeavesTheFileAndNoCopy) {
  const struct {
    const char* what;
    const char16_t* path;
    DWORD share;      // another program's open of the file; ~0u: none
    bool readOnly;
    DWORD expected;
  } cases[] = {
      {"read-only", kFile, ~0u, true, ERROR_ACCESS_DENIED},
      {"held without sharing", kFile, 0, false, ERROR_SHARING_VIOLATION},
      {"a folder", u"C:\\data", ~0u, false, ERROR_ACCESS_DENIED},
      {"a folder that is not there", u"C:\\data\\gone\\list.ini", ~0u, false, ERROR_PATH_NOT_FOUND},
  };
  const std::vector<std::string> before = Names();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.readOnly) {
      ASSERT_TRUE(SetFileAttributesW(c.path, FILE_ATTRIBUTE_READONLY));
    }
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.share != ~0u) {
      held = CreateFileW(c.path, GENERIC_READ | GENERIC_WRITE, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(ReplaceFileWhole(c.path, "[new]\r\n"));
    EXPECT_EQ(GetLastError(), c.expected);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    if (c.readOnly) {
      ASSERT_TRUE(SetFileAttributesW(c.path, FILE_ATTRIBUTE_NORMAL));
    }
    EXPECT_EQ(root_.ReadFile(kFile), "[old]\r\nA=1\r\n");
    EXPECT_EQ(Names(), before);
  }
}

// A copy's name that an earlier process of the same id left (it was killed before it could
// remove it) is not the write's failure: the copy takes another name.
TEST_F(WholeFile, ACopyNameLeftBehindIsPassedOver) {
  std::u16string next;
  {
    StagedFile probe;
    ASSERT_TRUE(probe.Begin(kFile));
    next = probe.Path();
  }
  // The names the next copies would take, as a process of this id left them.
  const std::size_t serialAt = next.size() - 8;  // "xxxx.tmp"
  const auto name = [&](unsigned serial) {
    static const char kHex[] = "0123456789abcdef";
    std::u16string n = next;
    for (int i = 0; i < 4; ++i) n[serialAt + i] = static_cast<char16_t>(kHex[(serial >> (12 - 4 * i)) & 0xF]);
    return n;
  };
  unsigned serial = 0;
  for (int i = 0; i < 4; ++i) serial = serial * 16 + (next[serialAt + i] <= u'9' ? next[serialAt + i] - u'0' : next[serialAt + i] - u'a' + 10);
  for (unsigned k = 1; k <= 3; ++k) root_.WriteFile(name((serial + k) & 0xFFFF), "left");

  EXPECT_TRUE(ReplaceFileWhole(kFile, "[new]\r\n"));
  EXPECT_EQ(root_.ReadFile(kFile), "[new]\r\n");
  for (unsigned k = 1; k <= 3; ++k) EXPECT_EQ(root_.ReadFile(name((serial + k) & 0xFFFF)), "left");
}

// Memory that runs out in the platform's calls of the write: the write fails with that error
// and leaves the file as it was and no copy, or it is whole.
TEST_F(WholeFile, MemoryRunningOutLeavesTheFileOrTheNewOneWhole) {
  long total = 0;
  {
    FailPlatformAllocation counting(0);
    ASSERT_TRUE(ReplaceFileWhole(kFile, "[old]\r\nA=1\r\n"));
    total = counting.Counted();
  }
  ASSERT_GT(total, 0);
  const std::vector<std::string> before = Names();
  for (long k : AllocationsToFail(total, 3, 8)) {
    SCOPED_TRACE(k);
    bool written = false;
    DWORD error = ERROR_SUCCESS;
    {
      FailPlatformAllocation failing(k);
      SetLastError(ERROR_SUCCESS);
      written = ReplaceFileWhole(kFile, "[new]\r\n");
      error = GetLastError();
    }
    if (!written) {
      EXPECT_EQ(error, ERROR_NOT_ENOUGH_MEMORY);
      EXPECT_EQ(root_.ReadFile(kFile), "[old]\r\nA=1\r\n");
    } else {
      EXPECT_EQ(root_.ReadFile(kFile), "[new]\r\n");
      ASSERT_TRUE(ReplaceFileWhole(kFile, "[old]\r\nA=1\r\n"));
    }
    EXPECT_EQ(Names(), before);
  }
}

// A kept file that the work did not change is not written again; a changed one gets its bytes
// back; one the work made goes again.
TEST_F(WholeFile, AKeptFileComesBackAsItWas) {
  KeptFile kept, made;
  ASSERT_TRUE(kept.Take(kFile));
  ASSERT_TRUE(made.Take(u"C:\\data\\made.ini"));
  ASSERT_TRUE(ReplaceFileWhole(kFile, "[changed]\r\n"));
  ASSERT_TRUE(ReplaceFileWhole(u"C:\\data\\made.ini", "x"));
  EXPECT_TRUE(kept.PutBack());
  EXPECT_TRUE(made.PutBack());
  EXPECT_EQ(root_.ReadFile(kFile), "[old]\r\nA=1\r\n");
  EXPECT_EQ(GetFileAttributesW(u"C:\\data\\made.ini"), INVALID_FILE_ATTRIBUTES);

  // Held by another program, the changed file cannot come back: the put-back says so.
  ASSERT_TRUE(kept.Take(kFile));
  ASSERT_TRUE(ReplaceFileWhole(kFile, "[changed]\r\n"));
  HANDLE held = CreateFileW(kFile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(kept.PutBack());
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(held);
}

}  // namespace staged_file_test
}  // namespace kovatest
