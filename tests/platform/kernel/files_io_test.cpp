// Reading and writing through handles: byte counts, access rights, the file pointer and
// its size protocol, the end of file, sizes, information records and file times.
#include <sys/stat.h>

#include <cstring>

#include "files_fixture.h"
#include "plat/system.h"
#include "win/profile.h"

namespace {

using filetest::FilesTest;
using filetest::Ft;
using filetest::Value;

// The write leaves the pointer at 11, so it is moved back to 6; a 32-byte request then returns
// only the 5 bytes left, and the zeroed buffer terminates them for EXPECT_STREQ.
TEST_F(FilesTest, ReadAndWriteCountBytes) {
  HANDLE h = Open(u"C:\\data.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
  char buf[32] = {};
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(n, 5u);
  EXPECT_STREQ(buf, "world");
  // At the end of the file a read succeeds with no bytes.
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(n, 0u);
  // An OVERLAPPED names the offset of a transfer on a synchronous handle.
  OVERLAPPED ov{};
  // Reading 3 bytes from offset 2 of hello world gives llo, though the handle's own pointer is at
  // the end.
  ov.u.s.Offset = 2;
  std::memset(buf, 0, sizeof buf);
  ASSERT_TRUE(ReadFile(h, buf, 3, &n, &ov));
  EXPECT_STREQ(buf, "llo");
  EXPECT_EQ(GetFileSize(h, nullptr), 11u);
}

// Every handle shares reading and writing so all three can be open at once; each transfer is then
// checked against its own handle's access.
TEST_F(FilesTest, TransfersNeedTheAccess) {
  Write(u"C:\\r.txt", "abc");
  HANDLE ro = Open(u"C:\\r.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  HANDLE wo = Open(u"C:\\r.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  HANDLE none = Open(u"C:\\r.txt", 0, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_NE(ro, INVALID_HANDLE_VALUE);
  ASSERT_NE(wo, INVALID_HANDLE_VALUE);
  ASSERT_NE(none, INVALID_HANDLE_VALUE);
  char buf[4];
  DWORD n = 0;
  EXPECT_FALSE(WriteFile(ro, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Setting the end of file counts as writing and is refused to the GENERIC_READ handle.
  EXPECT_FALSE(SetEndOfFile(ro));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(ReadFile(wo, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(ReadFile(none, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  FILETIME t = Ft(130000000000000000ull);
  // Setting a file time is refused to the GENERIC_READ handle as well.
  EXPECT_FALSE(SetFileTime(ro, nullptr, nullptr, &t));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Every handle may read the information, even one opened without access.
  BY_HANDLE_FILE_INFORMATION info;
  EXPECT_TRUE(GetFileInformationByHandle(none, &info));
  EXPECT_EQ(info.nFileSizeLow, 3u);
  EXPECT_EQ(GetFileType(none), FILE_TYPE_DISK);
}

// The tests' full disk: a write that would carry a file past the size writes what fits and
// fails as a full disk does; the profile calls' writes fail whole, leaving the file.
TEST_F(FilesTest, WritesPastTheFullDiskSizeFail) {
  // Four bytes are written before the limit is set, so a limit of 6 leaves room for two more.
  HANDLE h = Open(u"C:\\full.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "abcd", 4, &n, nullptr));
  plat::FailWritesPastSize(6);
  // Of efgh only ef fits: the count reports the 2 bytes written while the call still fails with
  // ERROR_DISK_FULL.
  EXPECT_FALSE(WriteFile(h, "efgh", 4, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(n, 2u);
  // At 6 bytes nothing more fits, so the count is 0.
  EXPECT_FALSE(WriteFile(h, "i", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), 0u);
  EXPECT_TRUE(WriteFile(h, "AB", 2, &n, nullptr));  // within the size
  CloseHandle(h);
  // AB replaced ab at the start, and the ef from the partial write stays: ABcdef.
  EXPECT_EQ(Read(u"C:\\full.bin"), "ABcdef");
  Write(u"C:\\full.ini", "[s]\r\nk=1\r\n");
  // Unlike a handle write, this profile write leaves the file exactly as it was, checked after a
  // limit of 0 turns the limit off.
  EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"longer", u"a value past the size", u"C:\\full.ini"));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  plat::FailWritesPastSize(0);
  EXPECT_EQ(Read(u"C:\\full.ini"), "[s]\r\nk=1\r\n");
  EXPECT_TRUE(WritePrivateProfileStringW(u"s", u"longer", u"a value past the size", u"C:\\full.ini"));
}

TEST_F(FilesTest, AppendOnlyHandlesWriteAtTheEnd) {
  Write(u"C:\\log.txt", "one;");
  HANDLE h = Open(u"C:\\log.txt", FILE_APPEND_DATA, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  // Moving the pointer to the start does not change where an append-only handle writes.
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  ASSERT_TRUE(WriteFile(h, "two;", 4, &n, nullptr));
  EXPECT_EQ(Read(u"C:\\log.txt"), "one;two;");
}

// Each case moves on from where the last left the pointer in the 10-byte file: 4 from the start,
// plus 3 gives 7, 2 before the end gives 8, and -20 from 8 would be -12, refused with
// ERROR_NEGATIVE_SEEK.
TEST_F(FilesTest, FilePointerProtocol) {
  HANDLE h = Open(u"C:\\p.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
  struct Case {
    LONG low;
    bool useHigh;
    LONG high;
    DWORD method;
    DWORD result;
    DWORD error;  // kAny: not examined
  };
  constexpr DWORD kAny = 0xFFFFFFFFu;
  // With a high part the distance is 64-bit: high 1 and low 0 is 4 GiB; high -1 and low -1 is -1,
  // taking 4 GiB to 0xFFFFFFFF, which equals INVALID_SET_FILE_POINTER, so only a last error of
  // NO_ERROR marks it as a real position.
  const Case cases[] = {
      {4, false, 0, FILE_BEGIN, 4, kAny},
      {3, false, 0, FILE_CURRENT, 7, kAny},
      {-2, false, 0, FILE_END, 8, kAny},
      {-20, false, 0, FILE_CURRENT, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK},
      {0, false, 0, 7, INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER},
      {0, true, 1, FILE_BEGIN, 0, kAny},                       // 4 GiB: past the end is allowed
      {-1, true, -1, FILE_CURRENT, 0xFFFFFFFFu, NO_ERROR},  // 4 GiB - 1: a real position
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.low << " " << c.method);
    LONG high = c.high;
    // 0xBEEF shows whether the call wrote the last error at all.
    SetLastError(0xBEEF);
    // high is copied so the call can write the upper half of the new position without touching the
    // table.
    DWORD r = SetFilePointer(h, c.low, c.useHigh ? &high : nullptr, c.method);
    EXPECT_EQ(r, c.result);
    if (c.error != kAny) {
      EXPECT_EQ(GetLastError(), c.error);
    }
  }
  LARGE_INTEGER dist{}, pos{};
  dist.QuadPart = 5;
  // Moving to 5 and setting the end there cuts the file to 01234.
  ASSERT_TRUE(SetFilePointerEx(h, dist, &pos, FILE_BEGIN));
  EXPECT_EQ(pos.QuadPart, 5);
  ASSERT_TRUE(SetEndOfFile(h));
  LARGE_INTEGER size{};
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 5);
  // Prefilled with 9 so the check shows GetFileSize writes the upper half as 0.
  DWORD high = 9;
  EXPECT_EQ(GetFileSize(h, &high), 5u);
  EXPECT_EQ(high, 0u);
  EXPECT_TRUE(FlushFileBuffers(h));
  EXPECT_EQ(Read(u"C:\\p.bin"), "01234");
}

TEST_F(FilesTest, FileTimesRoundTrip) {
  HANDLE h = Open(u"C:\\t.txt", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Fields in SYSTEMTIME order: year, month, day of week, day, hour, minute, second, milliseconds.
  SYSTEMTIME st{2021, 3, 0, 14, 15, 9, 26, 535};
  FILETIME write{};
  ASSERT_TRUE(SystemTimeToFileTime(&st, &write));
  // One hour before the write time: 10,000,000 units of 100 ns make a second, times 3600.
  FILETIME access = Ft(Value(write) - 10000000ull * 3600);
  ASSERT_TRUE(SetFileTime(h, nullptr, &access, &write));
  FILETIME c{}, a{}, w{};
  ASSERT_TRUE(GetFileTime(h, &c, &a, &w));
  EXPECT_EQ(Value(w), Value(write));
  EXPECT_EQ(Value(a), Value(access));
  BY_HANDLE_FILE_INFORMATION info{};
  ASSERT_TRUE(GetFileInformationByHandle(h, &info));
  EXPECT_EQ(Value(info.ftLastWriteTime), Value(write));
  EXPECT_EQ(info.nNumberOfLinks, 1u);
  // A new file shows one link and ARCHIVE as its only attribute.
  EXPECT_EQ(info.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  // Zero and all ones leave a time as it is.
  FILETIME keep0{0, 0}, keep1{0xFFFFFFFF, 0xFFFFFFFF};
  ASSERT_TRUE(SetFileTime(h, nullptr, &keep0, &keep1));
  ASSERT_TRUE(GetFileTime(h, nullptr, &a, &w));
  EXPECT_EQ(Value(w), Value(write));
  EXPECT_EQ(Value(a), Value(access));
  // The host file carries the time: other handles and the attribute query see it.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // This query goes by path rather than through the handle.
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\t.txt", GetFileExInfoStandard, &data));
  EXPECT_EQ(Value(data.ftLastWriteTime), Value(write));
  struct stat hs;
  ASSERT_EQ(::stat(root_.HostPath(u"C:\\t.txt").c_str(), &hs), 0);
  EXPECT_EQ(hs.st_mtim.tv_sec, 1615734566);  // 2021-03-14 15:09:26 UTC
  // The host keeps the milliseconds too: 535 ms is 535000000 ns.
  EXPECT_EQ(hs.st_mtim.tv_nsec, 535000000);
}

// Two spellings of one file share an index; two files on one volume share the serial number but
// not the index.
TEST_F(FilesTest, FileIndexIdentifiesTheFile) {
  Write(u"C:\\one.txt", "1");
  Write(u"C:\\two.txt", "2");
  HANDLE a = Open(u"C:\\one.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  HANDLE b = Open(u"C:\\ONE.TXT", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  HANDLE c = Open(u"C:\\two.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  BY_HANDLE_FILE_INFORMATION ia, ib, ic;
  ASSERT_TRUE(GetFileInformationByHandle(a, &ia));
  ASSERT_TRUE(GetFileInformationByHandle(b, &ib));
  ASSERT_TRUE(GetFileInformationByHandle(c, &ic));
  EXPECT_EQ(ia.nFileIndexLow, ib.nFileIndexLow);
  EXPECT_EQ(ia.nFileIndexHigh, ib.nFileIndexHigh);
  EXPECT_EQ(ia.dwVolumeSerialNumber, ic.dwVolumeSerialNumber);
  EXPECT_FALSE(ia.nFileIndexLow == ic.nFileIndexLow && ia.nFileIndexHigh == ic.nFileIndexHigh);
}

struct SystemTimeCase {
  ULONGLONG fileTime;
  SYSTEMTIME st;
};

// Each file time converts to its calendar date, day of week included with 0 as Sunday, and back to
// the same value.
TEST(FileTimeConversion, KnownDates) {
  const SystemTimeCase cases[] = {
      {0, {1601, 1, 1, 1, 0, 0, 0, 0}},                             // a Monday
      {116444736000000000ull, {1970, 1, 4, 1, 0, 0, 0, 0}},         // a Thursday
      {125911584000000000ull, {2000, 1, 6, 1, 0, 0, 0, 0}},         // a Saturday
      {125962560000000000ull, {2000, 2, 2, 29, 0, 0, 0, 0}},        // leap day
      {132587299665350000ull, {2021, 2, 4, 25, 12, 32, 46, 535}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileTime);
    SYSTEMTIME st{};
    FILETIME ft = Ft(c.fileTime);
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(st.wYear, c.st.wYear);
    EXPECT_EQ(st.wMonth, c.st.wMonth);
    EXPECT_EQ(st.wDayOfWeek, c.st.wDayOfWeek);
    EXPECT_EQ(st.wDay, c.st.wDay);
    EXPECT_EQ(st.wHour, c.st.wHour);
    EXPECT_EQ(st.wMinute, c.st.wMinute);
    EXPECT_EQ(st.wSecond, c.st.wSecond);
    EXPECT_EQ(st.wMilliseconds, c.st.wMilliseconds);
    FILETIME back{};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &back));
    EXPECT_EQ(Value(back), c.fileTime);
  }
}

// Each bad time has one field out of range: year 1600, February 29 of 2001, month 13, day 0, hour
// 24, minute 60, second 60, 1000 milliseconds.
TEST(FileTimeConversion, InvalidValuesAndComparison) {
  const SYSTEMTIME bad[] = {
      {1600, 12, 0, 31, 0, 0, 0, 0}, {2001, 2, 0, 29, 0, 0, 0, 0}, {2000, 13, 0, 1, 0, 0, 0, 0},
      {2000, 1, 0, 0, 0, 0, 0, 0},   {2000, 1, 0, 1, 24, 0, 0, 0}, {2000, 1, 0, 1, 0, 60, 0, 0},
      {2000, 1, 0, 1, 0, 0, 60, 0},  {2000, 1, 0, 1, 0, 0, 0, 1000},
  };
  for (const auto& st : bad) {
    FILETIME ft{};
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // A value with the top bit set is refused by FileTimeToSystemTime.
  FILETIME huge = Ft(0x8000000000000000ull);
  SYSTEMTIME st{};
  EXPECT_FALSE(FileTimeToSystemTime(&huge, &st));
  // a has the smaller high half (1 against 2) but the larger low half, so the comparison must
  // weigh the high half first.
  FILETIME a = Ft(0x00000001FFFFFFFFull), b = Ft(0x0000000200000000ull);
  EXPECT_EQ(CompareFileTime(&a, &b), -1);
  EXPECT_EQ(CompareFileTime(&b, &a), 1);
  EXPECT_EQ(CompareFileTime(&a, &a), 0);
  FILETIME local{};
  // The test expects no offset between local time and UTC here, so both conversions give back the
  // same value.
  ASSERT_TRUE(FileTimeToLocalFileTime(&b, &local));
  EXPECT_EQ(Value(local), Value(b));
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &a));
  EXPECT_EQ(Value(a), Value(b));
}

// GetSystemTimeAsFileTime follows the clock set by SetTestLocalTime and matches its value read as
// UTC.
TEST_F(FilesTest, SystemTimeFollowsTheTestClock) {
  SYSTEMTIME now{2024, 6, 0, 1, 8, 30, 0, 250};
  plat::SetTestLocalTime(now);
  FILETIME ft{}, expected{};
  GetSystemTimeAsFileTime(&ft);
  ASSERT_TRUE(SystemTimeToFileTime(&now, &expected));
  EXPECT_EQ(Value(ft), Value(expected));
  // The real clock is restored so later tests do not see the fixed time.
  plat::UseRealClock();
}

}  // namespace
