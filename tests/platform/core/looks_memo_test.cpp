// Looks at a path (its attributes and stamp, an open's look before it opens, a folder search
// that finds nothing) are answered from memory while nothing changed: every way a call of
// this process or another creates, writes, touches, renames or removes a file or folder makes
// the next look see the change.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "file_looks.h"
#include "plat/system.h"
#include "process_probes.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/files.h"

namespace looks_memo_test {

namespace {

using kovatest::Attributes;
using kovatest::Error;
using kovatest::InChild;
using kovatest::Open;
using kovatest::Search;
using kovatest::Size;

// Each case starts with kFile holding the 3 bytes "abc", kOther absent, kSub an empty folder and
// kInSub absent, so every expected answer below is measured from that state.
const char16_t* const kFile = u"C:\\d\\f.txt";
const char16_t* const kOther = u"C:\\d\\g.txt";
const char16_t* const kSub = u"C:\\d\\sub";
const char16_t* const kInSub = u"C:\\d\\sub\\x.txt";

// Joins the write time's high and low halves into one 64-bit number, so a change that keeps the
// size at 3 still makes a different answer.
std::string Stamp(const char16_t* path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return Error(GetLastError());
  const ULONGLONG written =
      (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  return "size " + std::to_string(data.nFileSizeLow) + " written " + std::to_string(written);
}

// Opens with no sharing and the given disposition, so CREATE_NEW fails if the file exists; it
// returns true only when the write, the close and a full count of bytes all succeed.
bool Write(const char16_t* path, DWORD disposition, const std::string& bytes) {
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0;
  return CloseHandle(h) != 0 && ok && written == bytes.size();
}

// Changes made by another process of the root (true when the call succeeded there).
bool Elsewhere(const std::function<bool()>& call) { return InChild(call) == 0; }

// look is run before and after change; change gets the root for cases that write through it, and
// after is the answer the look must give once the change is made.
struct Case {
  const char* name;
  std::function<std::string()> look;
  std::function<bool(kovatest::TempRoot&)> change;
  std::string after;
};

class RememberedLooks : public ::testing::Test {
 protected:
  kovatest::TempRoot root_;
};

TEST_F(RememberedLooks, EveryChangeIsSeenAtTheNextLook) {
  // A FILETIME count of 100-nanosecond units; it is split into low and high halves when it is set,
  // and compared whole in the expected answer.
  constexpr ULONGLONG kSetTime = 130000000000000000ull;
  const Case cases[] = {
      {"file deleted by another process", [] { return Attributes(kFile); },
       [](auto&) { return Elsewhere([] { return DeleteFileW(kFile) != 0; }); }, Error(ERROR_FILE_NOT_FOUND)},
      {"file created by another process", [] { return Attributes(kOther); },
       [](auto&) { return Elsewhere([] { return Write(kOther, CREATE_NEW, "x"); }); }, "file"},
      {"file copied by another process", [] { return Attributes(kOther); },
       [](auto&) { return Elsewhere([] { return CopyFileW(kFile, kOther, TRUE) != 0; }); }, "file"},
      {"file renamed by another process", [] { return Attributes(kFile); },
       [](auto&) { return Elsewhere([] { return MoveFileW(kFile, kOther) != 0; }); }, Error(ERROR_FILE_NOT_FOUND)},
      {"file made read-only by another process", [] { return Attributes(kFile); },
       [](auto&) { return Elsewhere([] { return SetFileAttributesW(kFile, FILE_ATTRIBUTE_READONLY) != 0; }); },
       "read-only file"},
      {"file deleted when its last handle closed", [] { return Attributes(kFile); },
       [](auto&) {
         // DELETE access with FILE_SHARE_DELETE and FILE_FLAG_DELETE_ON_CLOSE, made in this
         // process: the file is removed by the CloseHandle below, with no delete call.
         HANDLE h = CreateFileW(kFile, GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
         return h != INVALID_HANDLE_VALUE && CloseHandle(h) != 0;
       },
       Error(ERROR_FILE_NOT_FOUND)},
      {"folder removed by another process: a name in it is on no path", [] { return Attributes(kInSub); },
       [](auto&) { return Elsewhere([] { return RemoveDirectoryW(kSub) != 0; }); }, Error(ERROR_PATH_NOT_FOUND)},
      {"folder made by another process: a name in it is only missing", [] { return Attributes(u"C:\\d\\new\\x"); },
       [](auto&) { return Elsewhere([] { return CreateDirectoryW(u"C:\\d\\new", nullptr) != 0; }); },
       Error(ERROR_FILE_NOT_FOUND)},
      {"file written by another process", [] { return Size(kFile); },
       [](auto&) {
         // Appends "def" after "abc": the move to the end must return 3, which confirms the
         // starting size, and the answer becomes size 6.
         return Elsewhere([] {
           HANDLE h = CreateFileW(kFile, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
           DWORD written = 0;
           const bool ok = h != INVALID_HANDLE_VALUE && SetFilePointer(h, 0, nullptr, FILE_END) == 3 &&
                           WriteFile(h, "def", 3, &written, nullptr);
           return CloseHandle(h) != 0 && ok;
         });
       },
       "size 6"},
      {"file cut by SetEndOfFile", [] { return Size(kFile); },
       [](auto&) {
         // Places the pointer after the first byte and cuts there, so "abc" becomes 1 byte.
         HANDLE h = CreateFileW(kFile, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         const bool ok = SetFilePointer(h, 1, nullptr, FILE_BEGIN) == 1 && SetEndOfFile(h);
         return CloseHandle(h) != 0 && ok;
       },
       "size 1"},
      {"file grown by a mapping", [] { return Size(kFile); },
       [](auto&) {
         // A read-write mapping of 4096 bytes over a 3-byte file grows the file to 4096; no view
         // is mapped, and both handles are closed before the look.
         HANDLE h = CreateFileW(kFile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         HANDLE m = CreateFileMappingW(h, nullptr, PAGE_READWRITE, 0, 4096, nullptr);
         const bool ok = m != nullptr && CloseHandle(m);
         return CloseHandle(h) != 0 && ok;
       },
       "size 4096"},
      {"file's write time set by another process", [] { return Stamp(kFile); },
       [](auto&) {
         // Only the last write time is given, with creation and access passed as null, so the size
         // stays 3 and only the written part of Stamp changes.
         return Elsewhere([] {
           HANDLE h = CreateFileW(kFile, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
           const FILETIME t{static_cast<DWORD>(kSetTime), static_cast<DWORD>(kSetTime >> 32)};
           const bool ok = h != INVALID_HANDLE_VALUE && SetFileTime(h, nullptr, nullptr, &t);
           return CloseHandle(h) != 0 && ok;
         });
       },
       "size 3 written " + std::to_string(kSetTime)},
      {"file written by hand, then announced", [] { return Attributes(kOther); },
       [](kovatest::TempRoot& root) {
         // Written through the test root rather than a platform call, so the look sees it only
         // because the root announces the write.
         root.WriteFile(kOther, "by hand");
         return true;
       },
       "file"},
      {"opened after another process created it", [] { return Open(kOther); },
       [](auto&) { return Elsewhere([] { return Write(kOther, CREATE_NEW, "x"); }); }, "opened"},
      {"searched after another process created a match", [] { return Search(u"C:\\d\\*.ksr"); },
       [](auto&) { return Elsewhere([] { return Write(u"C:\\d\\a.ksr", CREATE_NEW, "x"); }); }, "a.ksr"},
      {"searched after another process renamed a file into a match", [] { return Search(u"C:\\d\\*.ksr"); },
       [](auto&) { return Elsewhere([] { return MoveFileW(kFile, u"C:\\d\\b.ksr") != 0; }); }, "b.ksr"},
      {"searched in a folder another process made", [] { return Search(u"C:\\d\\new\\*.ksr"); },
       [](auto&) { return Elsewhere([] { return CreateDirectoryW(u"C:\\d\\new", nullptr) != 0; }); },
       Error(ERROR_FILE_NOT_FOUND)},
      {"searched in a folder another process removed", [] { return Search(u"C:\\d\\sub\\*.ksr"); },
       [](auto&) { return Elsewhere([] { return RemoveDirectoryW(kSub) != 0; }); }, Error(ERROR_PATH_NOT_FOUND)},
  };
  // Cases share one root, so each pass rebuilds C:\d before it looks; a case's change cannot leak
  // into the next one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same folder, made afresh by hand (and announced).
    SetFileAttributesW(kFile, FILE_ATTRIBUTE_NORMAL);  // the attribute store forgets the file
    // The error code keeps remove_all and create_directories from throwing, for example when C:\d
    // does not yet exist on the first pass.
    std::error_code ec;
    std::filesystem::remove_all(root_.HostPath(u"C:\\d"), ec);
    std::filesystem::create_directories(root_.HostPath(kSub), ec);
    root_.WriteFile(kFile, "abc");
    // The first look fills the memory; it must differ from after, or the case could pass without
    // the change being seen.
    const std::string before = c.look();
    ASSERT_NE(before, c.after);
    // Snapshot of the platform's count of answers given from memory: the repeated look must raise
    // it, which shows that the answer checked after the change would otherwise have come from
    // memory.
    const std::size_t fromMemory = plat::FileLooksFromMemory();
    EXPECT_EQ(c.look(), before);
    EXPECT_GT(plat::FileLooksFromMemory(), fromMemory) << "the second look was not answered from memory";
    ASSERT_TRUE(c.change(root_));
    // Two looks after the change: the first must see it, and the second checks that what was
    // remembered again is the new answer, not the old one.
    EXPECT_EQ(c.look(), c.after);
    EXPECT_EQ(c.look(), c.after);
  }
}

}  // namespace

}  // namespace looks_memo_test
