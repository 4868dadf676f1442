// The spooler calls against what Windows documents: names, handles and access, the size
// protocol of every record, printer data with exact bytes, "DsSpooler", forms, jobs and
// the level-7 record.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plat/spooler_setup.h"
#include "plat/system.h"
#include "plat/wstr.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/spool.h"
#include "win/sync.h"

namespace {

using plat::spooler::DataValue;
using plat::spooler::kRegBinary;
using plat::spooler::kRegDword;
using plat::spooler::kRegSz;
using plat::spooler::PrinterSetup;

// Builds a device-mode blob of sizeof(DEVMODEW) + extra bytes. The whole vector is first filled
// with `fill`, and then the DEVMODEW header overwrites the leading sizeof(DEVMODEW) bytes, so only
// the trailing driver-extra bytes keep the fill value. dmSize plus dmDriverExtra equals the
// vector's length, and the install test depends on that when it drops one byte to break the match.
std::vector<BYTE> MakeDevmode(WORD extra, BYTE fill) {
  std::vector<BYTE> bytes(sizeof(DEVMODEW) + extra, fill);
  DEVMODEW dm{};
  // 20 bytes is the nine UTF-16 characters of the name plus its NUL, two bytes each. The rest of
  // dmDeviceName stays zero from the value-initialisation of dm.
  std::memcpy(dm.dmDeviceName, u"Kova Test", 20);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmDriverExtra = extra;
  dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  dm.dmPaperSize = DMPAPER_A4;
  std::memcpy(bytes.data(), &dm, sizeof dm);
  return bytes;
}

// The printer that SetUp installs in every test, also reused under other names. Its driver files
// are bare file names, and the driver calls hand them back prefixed with the driver directory. The
// comment "a comment" is nine characters, and the size checks of the level-1 and level-2 records
// count from that length.
PrinterSetup SamplePrinter(std::u16string name = u"Kova Test") {
  PrinterSetup p;
  p.name = std::move(name);
  p.portName = u"C:\\out.prn";
  p.comment = u"a comment";
  p.devmode = MakeDevmode(16, 0xA5);
  p.driver.name = u"KOVA Test Driver";
  p.driver.driverPath = u"Rendara.dll";
  p.driver.configFile = u"Panelis.dll";
  p.driver.dataFile = u"KOVA1.KMD";
  p.driver.helpFile = u"KOVAUS.HLP";
  p.driver.dependentFiles = {u"Constrix.dll", u"Spoolane.dll"};
  // The single driver-data value. "Spoolane.DLL" is 12 characters, so with its NUL it takes the 26
  // bytes that the size-protocol and enumeration tests expect.
  p.data = {plat::spooler::StringValue(u"SPLUserModePrinterDriver", u"Spoolane.DLL")};
  return p;
}

// True only when the whole range [p, p + bytes) lies inside buf's storage. The tests use it to
// show that a pointer in a returned record points into the caller's own buffer.
bool InBuffer(const void* p, const std::vector<BYTE>& buf, std::size_t bytes) {
  auto* b = static_cast<const BYTE*>(p);
  return b >= buf.data() && b + bytes <= buf.data() + buf.size();
}

// SetUp installs SamplePrinter inside the fresh TempRoot that root_ provides. TearDown closes
// every handle listed in handles_. A test that closes a handle itself must take it out of that
// list (clear or reassign), or the handle would be closed a second time at teardown.
class SpoolerCalls : public ::testing::Test {
 protected:
  // ASSERT_EQ here stops the test before its body runs if the printer cannot be installed.
  void SetUp() override { ASSERT_EQ(plat::spooler::InstallPrinter(SamplePrinter()), ERROR_SUCCESS); }
  void TearDown() override {
    for (HANDLE h : handles_) ClosePrinter(h);
  }

  // An empty name is passed as nullptr, which opens the server handle rather than a printer. Any
  // handle that opens is recorded for TearDown. On failure the EXPECT reports the name and the
  // function returns nullptr.
  HANDLE Open(std::u16string name, ACCESS_MASK access = PRINTER_ALL_ACCESS) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE h = nullptr;
    // name.data() gives the mutable char16_t pointer that the LPWSTR parameter needs. That is why
    // the name is taken by value.
    EXPECT_TRUE(OpenPrinterW(name.empty() ? nullptr : name.data(), &h, &defaults)) << plat::ToUtf8(name);
    if (h) handles_.push_back(h);
    return h;
  }

  // Reads a record under the size protocol, checking the protocol on the way: no buffer and
  // a buffer one byte short both fail with ERROR_INSUFFICIENT_BUFFER and the same size.
  template <class Call>
  std::vector<BYTE> ReadChecked(Call call) {
    // The first call has no buffer at all. It must fail with ERROR_INSUFFICIENT_BUFFER and report
    // a size greater than zero.
    DWORD needed = 0;
    SetLastError(0);
    EXPECT_FALSE(call(nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_GT(needed, 0u);
    // Eight guard bytes of 0xCC follow the needed size, so a fill that writes past `needed` shows
    // up at buffer[needed].
    std::vector<BYTE> buffer(needed + 8, 0xCC);
    DWORD again = 0;
    // One byte short must fail the same way and report the same size again. This shows the size is
    // exact and not an upper bound.
    EXPECT_FALSE(call(buffer.data(), needed - 1, &again));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(again, needed);
    EXPECT_TRUE(call(buffer.data(), needed, &again));
    // The first guard byte must still be 0xCC after a successful fill of exactly `needed` bytes.
    EXPECT_EQ(buffer[needed], 0xCC) << "written past the size it asked for";
    // Shrinking drops only the guard bytes and keeps the storage where it is. The pointers inside
    // the returned record, which point into this buffer, therefore stay valid for the caller.
    buffer.resize(needed);
    return buffer;
  }

  kovatest::TempRoot root_;
  std::vector<HANDLE> handles_;
};

// A name matches without regard to case, and a UNC form that names the local host also opens the
// printer. Another server, a longer name or a mere prefix is refused.
TEST_F(SpoolerCalls, OpenPrinterFindsNamesWithoutRegardToCase) {
  struct Case {
    const char16_t* name;
    bool opens;
  } cases[] = {{u"Kova Test", true},        {u"KOVA TEST", true},      {u"\\\\KOVAHOST\\kova test", true},
               {u"Kova Test 2", false},     {u"\\\\OTHER\\Kova Test", false}, {u"Kova", false}};
  for (const auto& c : cases) {
    // h starts as a non-null value, so the failure branch proves OpenPrinterW writes nullptr into
    // it.
    HANDLE h = reinterpret_cast<HANDLE>(1);
    SetLastError(0);
    std::u16string name = c.name;
    BOOL ok = OpenPrinterW(name.data(), &h, nullptr);
    EXPECT_EQ(ok, c.opens ? TRUE : FALSE) << plat::ToUtf8(name);
    if (ok) {
      handles_.push_back(h);
    } else {
      EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
      EXPECT_EQ(h, nullptr);
    }
  }
}

// Three kinds of bad handle are tried: a printer handle already closed, a live handle of another
// kind (a mutex), and null. Every printer call must reject each one with ERROR_INVALID_HANDLE.
TEST_F(SpoolerCalls, WrongAndClosedHandlesAnswerInvalidHandle) {
  HANDLE h = Open(u"Kova Test");
  ASSERT_TRUE(ClosePrinter(h));
  // The closed handle is dropped from handles_ so TearDown does not close it again.
  handles_.clear();
  // A valid handle of another kind.
  HANDLE other = CreateMutexW(nullptr, FALSE, nullptr);
  ASSERT_NE(other, nullptr);
  for (HANDLE bad : {h, other, static_cast<HANDLE>(nullptr)}) {
    BYTE buf[512];
    DWORD needed = 0, type = 0;
    SetLastError(0);
    EXPECT_FALSE(GetPrinterW(bad, 2, buf, sizeof buf, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(GetPrinterDriverW(bad, nullptr, 3, buf, sizeof buf, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    std::u16string name = u"SPLUserModePrinterDriver";
    // The printer-data calls return their error code directly instead of setting the last error,
    // so they are compared by return value.
    EXPECT_EQ(GetPrinterDataW(bad, name.data(), &type, buf, sizeof buf, &needed), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetPrinterDataW(bad, name.data(), kRegSz, buf, 2), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(GetJobW(bad, 1, 1, buf, sizeof buf, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // Even ClosePrinter refuses these handles and sets ERROR_INVALID_HANDLE.
    EXPECT_FALSE(ClosePrinter(bad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  EXPECT_TRUE(CloseHandle(other));
}

// A program that opens and closes a printer for each request meets one handle value, as a
// Windows spooler client's freed handle comes back to the next open; a handle still open, or
// a handle of another kind, is never given that value.
TEST_F(SpoolerCalls, APrinterOpenedAfterACloseTakesTheClosedHandlesValue) {
  // Two handles are open at once, so their values must differ.
  HANDLE first = Open(u"Kova Test");
  HANDLE second = Open(u"Kova Test");
  EXPECT_NE(second, first);
  ASSERT_TRUE(ClosePrinter(first));
  // A mutex created right after the close must not take the freed printer handle's value.
  HANDLE other = CreateMutexW(nullptr, FALSE, nullptr);
  EXPECT_NE(other, first);
  HANDLE third = nullptr;
  ASSERT_TRUE(OpenPrinterW(std::u16string(u"Kova Test").data(), &third, nullptr));
  // The next printer open receives the value that `first` had.
  EXPECT_EQ(third, first);
  HANDLE fourth = nullptr;
  ASSERT_TRUE(OpenPrinterW(std::u16string(u"Kova Test").data(), &fourth, nullptr));
  // With `third` and `second` both still open, a further open gets a value of its own.
  EXPECT_NE(fourth, third);
  EXPECT_NE(fourth, second);
  // `first` is already closed and its value now belongs to `third`, so the teardown list holds
  // only the three open handles.
  handles_ = {second, third, fourth};
  EXPECT_TRUE(CloseHandle(other));
}

// A handle opened with a null name is refused as a printer by GetPrinterW. It still answers server
// values such as "Architecture" and form queries. A printer's driver-data value reads as missing
// there, and writing it is refused.
TEST_F(SpoolerCalls, ServerHandleServesFormsAndServerValuesOnly) {
  HANDLE server = nullptr;
  ASSERT_TRUE(OpenPrinterW(nullptr, &server, nullptr));
  handles_.push_back(server);
  BYTE buf[256];
  DWORD needed = 0, type = 0;
  EXPECT_FALSE(GetPrinterW(server, 2, buf, sizeof buf, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  std::u16string arch = u"Architecture", spl = u"SPLUserModePrinterDriver";
  ASSERT_EQ(GetPrinterDataW(server, arch.data(), &type, buf, sizeof buf, &needed), ERROR_SUCCESS);
  EXPECT_EQ(type, kRegSz);
  EXPECT_EQ(plat::View(reinterpret_cast<const WCHAR*>(buf)), u"x64");
  EXPECT_EQ(GetPrinterDataW(server, spl.data(), &type, buf, sizeof buf, &needed), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(SetPrinterDataW(server, spl.data(), kRegSz, buf, 2), ERROR_ACCESS_DENIED);
  std::u16string a4 = u"a4", none = u"No Such Form";
  ASSERT_TRUE(GetFormW(server, a4.data(), 1, buf, sizeof buf, &needed));
  // The form was asked for as "a4", but the record reports the stored name "A4". Form names
  // therefore match without regard to case.
  EXPECT_EQ(plat::View(reinterpret_cast<const FORM_INFO_1W*>(buf)->pName), u"A4");
  EXPECT_FALSE(GetFormW(server, none.data(), 1, buf, sizeof buf, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FORM_NAME);
}

// The printer is opened with a lower-case name, yet the record gives the stored spelling.
// pServerName is null for a local printer.
TEST_F(SpoolerCalls, GetPrinterLevel2PacksRecordStringsAndDevmodeIntoOneBuffer) {
  HANDLE h = Open(u"kova test");
  auto buf = ReadChecked([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(h, 2, b, cb, n); });
  const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  EXPECT_EQ(p->pServerName, nullptr);  // local
  // 20 bytes covers "Kova Test" and its NUL.
  ASSERT_TRUE(InBuffer(p->pPrinterName, buf, 20));
  EXPECT_EQ(plat::View(p->pPrinterName), u"Kova Test");
  EXPECT_EQ(plat::View(p->pDriverName), u"KOVA Test Driver");
  EXPECT_EQ(plat::View(p->pPortName), u"C:\\out.prn");
  EXPECT_EQ(plat::View(p->pComment), u"a comment");
  EXPECT_EQ(p->Attributes, PRINTER_ATTRIBUTE_LOCAL);
  ASSERT_NE(p->pDevMode, nullptr);
  // 236 bytes is sizeof(DEVMODEW), 220, plus the 16 driver-extra bytes. The whole device-mode,
  // extra bytes included, must lie in the buffer, on an 8-byte boundary, and equal the installed
  // blob byte for byte.
  ASSERT_TRUE(InBuffer(p->pDevMode, buf, 236));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p->pDevMode) % 8, 0u);
  auto dm = MakeDevmode(16, 0xA5);
  EXPECT_EQ(std::memcmp(p->pDevMode, dm.data(), dm.size()), 0);
  // The needed size is the record with everything it points to.
  EXPECT_GE(buf.size(), sizeof(PRINTER_INFO_2W) + dm.size() + 2 * (9 + 1 + 16 + 1));
}

// The size a handle asks for follows every change of the record, made through that handle
// or through another, and between the size query and the fill too.
TEST_F(SpoolerCalls, GetPrinterSizeFollowsTheRecordWhoeverChangesIt) {
  // Two handles to one printer: a change made through either must show in the sizes reported
  // through h.
  HANDLE h = Open(u"Kova Test");
  HANDLE other = Open(u"Kova Test");
  // Reads the level-2 record, points pComment at a local string and writes the record back at
  // level 2. The string lives until SetPrinterW returns. The security descriptor is cleared so
  // that only the comment changes.
  const auto setComment = [&](HANDLE by, const std::u16string& comment) {
    auto info = ReadChecked([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(by, 2, b, cb, n); });
    auto* p = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
    std::u16string text = comment;
    p->pComment = text.data();
    p->pSecurityDescriptor = nullptr;
    ASSERT_TRUE(SetPrinterW(by, 2, info.data(), 0));
  };
  // Asks for the size only. The call fails with no buffer, and the needed byte count is the
  // result.
  const auto sizeOf = [&](HANDLE by, DWORD level) {
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(by, level, nullptr, 0, &needed));
    return needed;
  };
  // What a handle opened afresh answers.
  const auto freshSizeOf = [&](DWORD level) { return sizeOf(Open(u"Kova Test"), level); };
  const DWORD first = sizeOf(h, 2);
  const DWORD level1 = sizeOf(h, 1);
  setComment(h, u"a longer comment");
  EXPECT_GT(sizeOf(h, 2), first);
  EXPECT_EQ(sizeOf(h, 2), freshSizeOf(2));
  // "a longer comment" has 16 characters against the 9 of "a comment": 7 characters, or 14 bytes,
  // more. The level-1 record carries the comment too.
  EXPECT_EQ(sizeOf(h, 1), level1 + 14);  // 7 characters more
  setComment(other, u"short");
  EXPECT_LT(sizeOf(h, 2), first);
  EXPECT_EQ(sizeOf(h, 2), freshSizeOf(2));
  // "short" is 5 characters, 4 fewer than "a comment", so the size is 8 bytes below the original.
  EXPECT_EQ(sizeOf(h, 1), level1 - 8);
  const auto sizeOfH = [&](DWORD level) { return sizeOf(h, level); };
  // A change between the size query and the fill: the fill asks for the new size.
  const DWORD before = sizeOfH(2);
  // The comment grows after the size was taken. A fill into a buffer of the old size must then
  // fail and report the larger size, not write a cut-off record.
  setComment(other, u"a comment much longer than before");
  std::vector<BYTE> buffer(before);
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(h, 2, buffer.data(), before, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_GT(needed, before);
  auto filled = ReadChecked([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(h, 2, b, cb, n); });
  EXPECT_EQ(plat::View(reinterpret_cast<const PRINTER_INFO_2W*>(filled.data())->pComment),
            u"a comment much longer than before");
}

TEST_F(SpoolerCalls, ConnectionHasServerNameAndNetworkAttribute) {
  // A name in \\server\share form is installed as a connection. Opening it with different case
  // works, the server part comes back as pServerName in levels 2 and 4, and the network attribute
  // is set.
  PrinterSetup c = SamplePrinter(u"\\\\SERVER\\Shared One");
  ASSERT_EQ(plat::spooler::InstallPrinter(c), ERROR_SUCCESS);
  HANDLE h = Open(u"\\\\server\\shared one");
  auto buf = ReadChecked([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(h, 2, b, cb, n); });
  const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  ASSERT_NE(p->pServerName, nullptr);
  EXPECT_EQ(plat::View(p->pServerName), u"\\\\SERVER");
  EXPECT_EQ(plat::View(p->pPrinterName), u"\\\\SERVER\\Shared One");
  EXPECT_NE(p->Attributes & PRINTER_ATTRIBUTE_NETWORK, 0u);

  auto l4 = ReadChecked([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(h, 4, b, cb, n); });
  const auto* p4 = reinterpret_cast<const PRINTER_INFO_4W*>(l4.data());
  EXPECT_EQ(plat::View(p4->pServerName), u"\\\\SERVER");
}

// Refused names: empty, containing ',' or '!', a bare server, or a server with an empty share.
// Each gives ERROR_INVALID_PRINTER_NAME.
TEST_F(SpoolerCalls, InstallRefusesBadNamesAndDevmodes) {
  struct Case {
    const char16_t* name;
    DWORD rc;
  } cases[] = {{u"", ERROR_INVALID_PRINTER_NAME}, {u"a,b", ERROR_INVALID_PRINTER_NAME},
               {u"a!b", ERROR_INVALID_PRINTER_NAME}, {u"\\\\SERVER", ERROR_INVALID_PRINTER_NAME},
               {u"\\\\SERVER\\", ERROR_INVALID_PRINTER_NAME}};
  for (const auto& c : cases) EXPECT_EQ(plat::spooler::InstallPrinter(SamplePrinter(c.name)), c.rc) << plat::ToUtf8(c.name);
  // A name of 221 characters is refused as too long.
  EXPECT_EQ(plat::spooler::InstallPrinter(SamplePrinter(std::u16string(221, u'x'))), ERROR_INVALID_PRINTER_NAME);
  PrinterSetup shortDevmode = SamplePrinter(u"P2");
  shortDevmode.devmode.pop_back();  // dmSize + dmDriverExtra no longer matches
  EXPECT_EQ(plat::spooler::InstallPrinter(shortDevmode), ERROR_INVALID_PARAMETER);
  // The refused install leaves no record behind under that name.
  EXPECT_FALSE(plat::spooler::ReadPrinter(u"P2"));
}

TEST_F(SpoolerCalls, OtherPrinterLevels) {
  HANDLE h = Open(u"Kova Test");
  auto l1 = ReadChecked([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(h, 1, b, cb, n); });
  const auto* p1 = reinterpret_cast<const PRINTER_INFO_1W*>(l1.data());
  EXPECT_EQ(plat::View(p1->pName), u"Kova Test");
  EXPECT_EQ(plat::View(p1->pDescription), u"Kova Test,KOVA Test Driver,");

  auto l8 = ReadChecked([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(h, 8, b, cb, n); });
  const auto* p8 = reinterpret_cast<const PRINTER_INFO_8W*>(l8.data());
  ASSERT_NE(p8->pDevMode, nullptr);
  EXPECT_EQ(p8->pDevMode->dmDriverExtra, 16);

  BYTE buf[64];
  DWORD needed = 0;
  // Level 3 is not served for printers.
  EXPECT_FALSE(GetPrinterW(h, 3, buf, sizeof buf, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  // A null buffer with a non-zero size is a different error from the null-and-zero size query:
  // ERROR_INVALID_USER_BUFFER.
  EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 100, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
}

// With a null environment, the level-3 driver record reports the x64 environment. Every file comes
// back as a full path in the version-3 driver directory.
TEST_F(SpoolerCalls, DriverRecordLevels2And3) {
  HANDLE h = Open(u"Kova Test");
  const std::u16string dir = u"C:\\Windows\\system32\\spool\\DRIVERS\\x64\\3\\";
  auto l3 = ReadChecked([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterDriverW(h, nullptr, 3, b, cb, n); });
  const auto* d = reinterpret_cast<const DRIVER_INFO_3W*>(l3.data());
  EXPECT_EQ(d->cVersion, 3u);
  EXPECT_EQ(plat::View(d->pName), u"KOVA Test Driver");
  EXPECT_EQ(plat::View(d->pEnvironment), u"Windows x64");
  EXPECT_EQ(plat::View(d->pDriverPath), dir + u"Rendara.dll");
  EXPECT_EQ(plat::View(d->pConfigFile), dir + u"Panelis.dll");
  EXPECT_EQ(plat::View(d->pDataFile), dir + u"KOVA1.KMD");
  EXPECT_EQ(plat::View(d->pHelpFile), dir + u"KOVAUS.HLP");
  // pDependentFiles is a list of NUL-ended strings closed by an empty string. The walk steps past
  // each string and its NUL and must end on a zero character still inside the buffer.
  ASSERT_TRUE(InBuffer(d->pDependentFiles, l3, 2));
  const WCHAR* f = d->pDependentFiles;
  EXPECT_EQ(plat::View(f), dir + u"Constrix.dll");
  f += plat::WLen(f) + 1;
  EXPECT_EQ(plat::View(f), dir + u"Spoolane.dll");
  f += plat::WLen(f) + 1;
  EXPECT_EQ(*f, 0);
  EXPECT_TRUE(InBuffer(f, l3, 2));

  std::u16string env = u"Windows x64";
  auto l2 = ReadChecked([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterDriverW(h, env.data(), 2, b, cb, n); });
  const auto* d2 = reinterpret_cast<const DRIVER_INFO_2W*>(l2.data());
  EXPECT_EQ(plat::View(d2->pDriverPath), dir + u"Rendara.dll");
  // Level 2 lacks the help file and the dependent files of level 3, so its buffer is smaller.
  EXPECT_LT(l2.size(), l3.size());

  BYTE buf[1024];
  DWORD needed = 0;
  std::u16string x86 = u"Windows NT x86", bogus = u"Bogus";
  // A known environment without this driver answers ERROR_UNKNOWN_PRINTER_DRIVER. A name that is
  // no environment at all answers ERROR_INVALID_ENVIRONMENT.
  EXPECT_FALSE(GetPrinterDriverW(h, x86.data(), 3, buf, sizeof buf, &needed));
  EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PRINTER_DRIVER);
  EXPECT_FALSE(GetPrinterDriverW(h, bogus.data(), 3, buf, sizeof buf, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ENVIRONMENT);
}

TEST_F(SpoolerCalls, DriverDirectory) {
  auto buf = ReadChecked(
      [&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterDriverDirectoryW(nullptr, nullptr, 1, b, cb, n); });
  const std::u16string dir = u"C:\\Windows\\system32\\spool\\DRIVERS\\x64";
  // The needed size is exactly the directory's characters plus a NUL, two bytes each, with no
  // trailing backslash.
  EXPECT_EQ(buf.size(), 2 * (dir.size() + 1));
  EXPECT_EQ(plat::View(reinterpret_cast<const WCHAR*>(buf.data())), dir);
}

// One printer-data value for the round trip: its name comes from `what`, and its registry type and
// raw bytes must come back unchanged.
struct DataCase {
  const char* what;
  DWORD type;
  std::vector<BYTE> bytes;
};

// Each case is stored under its descriptive name and read back under the upper-cased name. The
// type, the byte count and every byte must match, including a REG_SZ stored without a NUL and an
// empty REG_BINARY of zero bytes.
TEST_F(SpoolerCalls, PrinterDataKeepsTypeAndExactBytes) {
  HANDLE h = Open(u"Kova Test");
  const DataCase cases[] = {
      {"REG_SZ with its NUL", kRegSz, plat::spooler::StringBytes(u"Spoolane.DLL")},
      {"REG_SZ without a NUL", kRegSz, {'A', 0, 'B', 0}},
      {"REG_DWORD", kRegDword, plat::spooler::DwordBytes(0x01020304)},
      {"REG_BINARY with zero bytes", kRegBinary, {0, 1, 0, 0xFF, 0x7C, '\n', '%'}},
      {"empty REG_BINARY", kRegBinary, {}},
  };
  for (const auto& c : cases) {
    std::u16string name = plat::FromUtf8(c.what);
    ASSERT_EQ(SetPrinterDataW(h, name.data(), c.type, const_cast<BYTE*>(c.bytes.data()), static_cast<DWORD>(c.bytes.size())),
              ERROR_SUCCESS)
        << c.what;
  }
  for (const auto& c : cases) {
    std::u16string name = plat::UpperCase(plat::FromUtf8(c.what));  // names ignore case
    DWORD type = 99, needed = 0;
    // The 0xEE filler shows nothing is compared beyond what the call reports. `needed` must equal
    // the stored length exactly.
    std::vector<BYTE> out(64, 0xEE);
    ASSERT_EQ(GetPrinterDataW(h, name.data(), &type, out.data(), static_cast<DWORD>(out.size()), &needed), ERROR_SUCCESS)
        << c.what;
    EXPECT_EQ(type, c.type) << c.what;
    ASSERT_EQ(needed, c.bytes.size()) << c.what;
    EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), out.begin())) << c.what;
    // The same values under the driver-data key of the Ex call.
    std::u16string key = u"PrinterDriverData";
    type = 0;
    // The plain calls work on the "PrinterDriverData" key, so the same values appear there through
    // the Ex call.
    EXPECT_EQ(GetPrinterDataExW(h, key.data(), name.data(), &type, out.data(), 64, &needed), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
  }
}

TEST_F(SpoolerCalls, PrinterDataSizeProtocolAndMissingValues) {
  HANDLE h = Open(u"Kova Test");
  std::u16string name = u"SPLUserModePrinterDriver";
  DWORD type = 0, needed = 0;
  BYTE small[4];
  // A 4-byte buffer is too small for the 26-byte string. The call answers ERROR_MORE_DATA and
  // still reports both the size and the type.
  EXPECT_EQ(GetPrinterDataW(h, name.data(), &type, small, sizeof small, &needed), ERROR_MORE_DATA);
  EXPECT_EQ(needed, 2u * 13);
  EXPECT_EQ(type, kRegSz);
  // A null buffer of size zero follows the same protocol.
  EXPECT_EQ(GetPrinterDataW(h, name.data(), &type, nullptr, 0, &needed), ERROR_MORE_DATA);
  EXPECT_EQ(needed, 26u);
  std::vector<BYTE> exact(26);
  EXPECT_EQ(GetPrinterDataW(h, name.data(), &type, exact.data(), 26, &needed), ERROR_SUCCESS);
  EXPECT_EQ(plat::View(reinterpret_cast<const WCHAR*>(exact.data())), u"Spoolane.DLL");

  std::u16string missing = u"KOVAPrinterName";
  EXPECT_EQ(GetPrinterDataW(h, missing.data(), &type, exact.data(), 26, &needed), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DeletePrinterDataW(h, missing.data()), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DeletePrinterDataW(h, name.data()), ERROR_SUCCESS);
  EXPECT_EQ(GetPrinterDataW(h, name.data(), &type, exact.data(), 26, &needed), ERROR_FILE_NOT_FOUND);
  // A null value name is an invalid parameter. A null size pointer gives RPC_X_NULL_REF_POINTER.
  EXPECT_EQ(GetPrinterDataW(h, nullptr, &type, exact.data(), 26, &needed), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetPrinterDataW(h, name.data(), &type, exact.data(), 26, nullptr), RPC_X_NULL_REF_POINTER);
  EXPECT_EQ(SetPrinterDataW(h, name.data(), kRegSz, nullptr, 4), ERROR_INVALID_PARAMETER);

  // A value under another key is not a driver-data value.
  std::u16string key = u"OtherKey";
  DWORD one = 1;
  // The value keeps its name but sits under "OtherKey". The plain call, which reads only the
  // driver-data key, does not see it.
  EXPECT_EQ(SetPrinterDataExW(h, key.data(), name.data(), kRegDword, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
  EXPECT_EQ(GetPrinterDataW(h, name.data(), &type, exact.data(), 26, &needed), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetPrinterDataExW(h, key.data(), name.data(), &type, exact.data(), 26, &needed), ERROR_SUCCESS);
  EXPECT_EQ(type, kRegDword);
}

// Each argument is refused at its limit: a 16384-character value name, an empty name, 1 MiB + 1
// bytes of data, a null key and a 256-character key. None of them may store anything.
TEST_F(SpoolerCalls, PrinterDataRefusesBadArguments) {
  HANDLE h = Open(u"Kova Test");
  std::u16string longName(16384, u'n'), name = u"Value", empty;
  std::vector<BYTE> big((1u << 20) + 1);
  BYTE four[4] = {1, 2, 3, 4};
  EXPECT_EQ(SetPrinterDataW(h, longName.data(), kRegBinary, four, 4), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(SetPrinterDataW(h, empty.data(), kRegBinary, four, 4), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(SetPrinterDataW(h, name.data(), kRegBinary, big.data(), static_cast<DWORD>(big.size())), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(SetPrinterDataExW(h, nullptr, name.data(), kRegBinary, four, 4), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(SetPrinterDataExW(h, std::u16string(256, u'k').c_str(), name.data(), kRegBinary, four, 4), ERROR_INVALID_PARAMETER);
  DWORD type = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataW(h, name.data(), &type, four, 4, &needed), ERROR_FILE_NOT_FOUND);  // nothing was stored
  // The largest value is kept whole.
  big.pop_back();
  big.back() = 0x5A;
  ASSERT_EQ(SetPrinterDataW(h, name.data(), kRegBinary, big.data(), static_cast<DWORD>(big.size())), ERROR_SUCCESS);
  std::vector<BYTE> out(big.size());
  ASSERT_EQ(GetPrinterDataW(h, name.data(), &type, out.data(), static_cast<DWORD>(out.size()), &needed), ERROR_SUCCESS);
  EXPECT_EQ(out, big);
}

TEST_F(SpoolerCalls, ChangesNeedAdministerAccess) {
  // A handle with use access only may not set printer data or level 7.
  HANDLE user = Open(u"Kova Test", PRINTER_ACCESS_USE);
  std::u16string name = u"Permission";
  DWORD one = 1;
  EXPECT_EQ(SetPrinterDataW(user, name.data(), kRegDword, reinterpret_cast<BYTE*>(&one), 4), ERROR_ACCESS_DENIED);
  PRINTER_INFO_7W info{nullptr, DSPRINT_UPDATE};
  EXPECT_FALSE(SetPrinterW(user, 7, reinterpret_cast<BYTE*>(&info), 0));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // The refused level-7 call leaves the recorded call count at zero.
  EXPECT_EQ(plat::spooler::ReadLevel7(u"Kova Test")->calls, 0u);

  // Without administrator rights, PRINTER_ALL_ACCESS cannot be opened at all.
  // MAXIMUM_ALLOWED_ACCESS opens the printer, but the resulting handle still may not change data.
  plat::Machine().administrator = false;
  // h starts non-null so the failed open's output can be told apart from the later one.
  HANDLE h = reinterpret_cast<HANDLE>(1);
  std::u16string printer = u"Kova Test";
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  EXPECT_FALSE(OpenPrinterW(printer.data(), &h, &all));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  PRINTER_DEFAULTSW most{nullptr, nullptr, MAXIMUM_ALLOWED_ACCESS};
  ASSERT_TRUE(OpenPrinterW(printer.data(), &h, &most));
  handles_.push_back(h);
  EXPECT_EQ(SetPrinterDataW(h, name.data(), kRegDword, reinterpret_cast<BYTE*>(&one), 4), ERROR_ACCESS_DENIED);
}

// The "DsSpooler" values are built from the printer record. For a local printer the server is the
// local host name. For a connection it is the UNC server part, and shortServerName keeps only the
// part of that server name before its first dot.
TEST_F(SpoolerCalls, DsSpoolerValuesComeFromThePrinterRecord) {
  PrinterSetup c = SamplePrinter(u"\\\\srvlongname.corp.example\\P1");
  ASSERT_EQ(plat::spooler::InstallPrinter(c), ERROR_SUCCESS);
  struct Case {
    const char16_t* printer;
    const char16_t* value;
    const char16_t* expected;
  } cases[] = {
      {u"Kova Test", u"printerName", u"Kova Test"},
      {u"Kova Test", u"serverName", u"KOVAHOST"},
      {u"Kova Test", u"shortServerName", u"KOVAHOST"},
      {u"Kova Test", u"uNCName", u"\\\\KOVAHOST\\Kova Test"},
      {u"Kova Test", u"driverName", u"KOVA Test Driver"},
      {u"\\\\srvlongname.corp.example\\P1", u"printerName", u"P1"},
      {u"\\\\srvlongname.corp.example\\P1", u"serverName", u"srvlongname.corp.example"},
      {u"\\\\srvlongname.corp.example\\P1", u"shortServerName", u"srvlongname"},
      {u"\\\\srvlongname.corp.example\\P1", u"uNCName", u"\\\\srvlongname.corp.example\\P1"},
  };
  std::u16string key = u"DsSpooler";
  for (const auto& c : cases) {
    HANDLE h = Open(c.printer);
    std::vector<BYTE> out(260);
    DWORD type = 0, needed = 0;
    ASSERT_EQ(GetPrinterDataExW(h, key.data(), c.value, &type, out.data(), 260, &needed), ERROR_SUCCESS)
        << plat::ToUtf8(c.value);
    EXPECT_EQ(type, kRegSz);
    // The reported size counts the string and its NUL, two bytes per character.
    EXPECT_EQ(needed, 2 * (plat::WLen(c.expected) + 1));
    EXPECT_EQ(plat::View(reinterpret_cast<const WCHAR*>(out.data())), c.expected) << plat::ToUtf8(c.value);
  }
  // Set-up values of the key stand in front of the built ones.
  PrinterSetup overridden = SamplePrinter(u"\\\\SRVLONGNAME\\P2");
  DataValue shortName = plat::spooler::StringValue(u"shortServerName", u"SRV");
  shortName.key = u"DsSpooler";
  overridden.data.push_back(shortName);
  ASSERT_EQ(plat::spooler::InstallPrinter(overridden), ERROR_SUCCESS);
  HANDLE h = Open(u"\\\\SRVLONGNAME\\P2");
  std::vector<BYTE> out(260);
  DWORD type = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataExW(h, key.data(), u"shortServerName", &type, out.data(), 260, &needed), ERROR_SUCCESS);
  EXPECT_EQ(plat::View(reinterpret_cast<const WCHAR*>(out.data())), u"SRV");
  EXPECT_EQ(GetPrinterDataExW(h, key.data(), u"noSuchValue", &type, out.data(), 260, &needed), ERROR_FILE_NOT_FOUND);
}

TEST_F(SpoolerCalls, EnumPrinterDataWalksTheDriverDataInOrder) {
  HANDLE h = Open(u"Kova Test");
  std::u16string help = u"HelpFileName";
  auto bytes = plat::spooler::StringBytes(u"KOVAUS.HLP");
  ASSERT_EQ(SetPrinterDataW(h, help.data(), kRegSz, bytes.data(), static_cast<DWORD>(bytes.size())), ERROR_SUCCESS);
  DWORD nameSize = 0, dataSize = 0, type = 0;
  // Index 0 with no buffers reports the sizes of the first value. Its name is
  // "SPLUserModePrinterDriver" and its data is 26 bytes.
  ASSERT_EQ(EnumPrinterDataW(h, 0, nullptr, 0, &nameSize, &type, nullptr, 0, &dataSize), ERROR_SUCCESS);
  EXPECT_EQ(nameSize, 2u * 25);  // "SPLUserModePrinterDriver" and its NUL
  EXPECT_EQ(dataSize, 26u);
  WCHAR name[64];
  BYTE data[64];
  // Index 1 is the value just added, so the walk follows the order in which values were stored.
  ASSERT_EQ(EnumPrinterDataW(h, 1, name, sizeof name, &nameSize, &type, data, sizeof data, &dataSize), ERROR_SUCCESS);
  EXPECT_EQ(plat::View(name), u"HelpFileName");
  EXPECT_EQ(dataSize, bytes.size());
  // A 4-byte name buffer cannot hold the name, so the call answers ERROR_MORE_DATA.
  EXPECT_EQ(EnumPrinterDataW(h, 0, name, 4, &nameSize, &type, data, sizeof data, &dataSize), ERROR_MORE_DATA);
  // Two values are stored, so index 2 is past the end.
  EXPECT_EQ(EnumPrinterDataW(h, 2, name, sizeof name, &nameSize, &type, data, sizeof data, &dataSize), ERROR_NO_MORE_ITEMS);
}

TEST_F(SpoolerCalls, EnumFormsListsTheBuiltInFormsInPaperSizeOrder) {
  // Forms are listed through the server handle and through a printer handle alike.
  HANDLE server = Open(u"", SERVER_ACCESS_ENUMERATE);
  HANDLE printer = Open(u"Kova Test");
  for (HANDLE h : {server, printer}) {
    // `returned` starts at 77 so the failing size queries inside ReadChecked prove they set it to
    // 0.
    DWORD returned = 77;
    auto buf = ReadChecked([&](LPBYTE b, DWORD cb, LPDWORD n) {
      BOOL ok = EnumFormsW(h, 1, b, cb, n, &returned);
      if (!ok) {
        EXPECT_EQ(returned, 0u);
      }
      return ok;
    });
    ASSERT_GE(returned, 13u);
    const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buf.data());
    struct Case {
      int paper;
      const char16_t* name;
      LONG cx, cy;
    } cases[] = {{DMPAPER_LETTER, u"Letter", 215900, 279400},  {DMPAPER_LEGAL, u"Legal", 215900, 355600},
                 {DMPAPER_EXECUTIVE, u"Executive", 184150, 266700}, {DMPAPER_A3, u"A3", 297000, 420000},
                 {DMPAPER_A4, u"A4", 210000, 297000},          {DMPAPER_A5, u"A5", 148000, 210000},
                 {DMPAPER_B4, u"B4 (JIS)", 257000, 364000},    {DMPAPER_B5, u"B5 (JIS)", 182000, 257000}};
    for (const auto& c : cases) {
      // Indexing by paper - 1 relies on the built-in list being in paper-size order and starting
      // at paper size 1. Sizes are in thousandths of a millimetre: Letter is 215.9 mm, or 215900.
      // The imageable area spans the whole form.
      const FORM_INFO_1W& f = forms[c.paper - 1];
      ASSERT_TRUE(InBuffer(f.pName, buf, 2));
      EXPECT_EQ(plat::View(f.pName), c.name);
      EXPECT_EQ(f.Size.cx, c.cx);
      EXPECT_EQ(f.Size.cy, c.cy);
      EXPECT_EQ(f.ImageableArea.right, c.cx);
      EXPECT_EQ(f.ImageableArea.bottom, c.cy);
      EXPECT_EQ(f.Flags, FORM_BUILTIN);
    }
  }
  // After SetForms with one user form, the listing holds only that form.
  ASSERT_EQ(plat::spooler::SetForms({{u"Mine", FORM_USER, 1000, 2000, 0, 0, 1000, 2000}}), ERROR_SUCCESS);
  DWORD returned = 0;
  auto buf = ReadChecked([&](LPBYTE b, DWORD cb, LPDWORD n) { return EnumFormsW(printer, 1, b, cb, n, &returned); });
  ASSERT_EQ(returned, 1u);
  EXPECT_EQ(plat::View(reinterpret_cast<const FORM_INFO_1W*>(buf.data())->pName), u"Mine");
}

// A job added with set-up values is read back at levels 1 and 2. AddJob returns the new id, and 0
// for an id already taken.
TEST_F(SpoolerCalls, GetJobLevels1And2) {
  plat::spooler::JobSetup job;
  job.document = u"Report.doc";
  job.userName = u"UNKNOWN";
  job.totalPages = 3;
  job.submitted.wYear = 2026;
  const DWORD id = plat::spooler::AddJob(u"Kova Test", job);
  ASSERT_NE(id, 0u);
  plat::spooler::JobSetup same;
  same.id = id;
  EXPECT_EQ(plat::spooler::AddJob(u"Kova Test", same), 0u);  // id taken
  HANDLE h = Open(u"Kova Test", PRINTER_ACCESS_USE);
  auto l1 = ReadChecked([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetJobW(h, id, 1, b, cb, n); });
  const auto* j1 = reinterpret_cast<const JOB_INFO_1W*>(l1.data());
  EXPECT_EQ(j1->JobId, id);
  EXPECT_EQ(plat::View(j1->pUserName), u"UNKNOWN");
  EXPECT_EQ(plat::View(j1->pPrinterName), u"Kova Test");
  EXPECT_EQ(j1->TotalPages, 3u);
  EXPECT_EQ(j1->Submitted.wYear, 2026);

  auto l2 = ReadChecked([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetJobW(h, id, 2, b, cb, n); });
  const auto* j2 = reinterpret_cast<const JOB_INFO_2W*>(l2.data());
  EXPECT_EQ(plat::View(j2->pDocument), u"Report.doc");
  EXPECT_EQ(plat::View(j2->pDriverName), u"KOVA Test Driver");
  // The job has no device-mode of its own, so level 2 gives the printer's, recognised by its 16
  // extra bytes.
  ASSERT_NE(j2->pDevMode, nullptr);  // the printer's device-mode when the job has none
  EXPECT_EQ(j2->pDevMode->dmDriverExtra, 16);

  BYTE buf[512];
  DWORD needed = 0;
  // An unknown job id gives ERROR_INVALID_PARAMETER, and level 3 is refused as an invalid level.
  EXPECT_FALSE(GetJobW(h, id + 1, 1, buf, sizeof buf, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(GetJobW(h, id, 3, buf, sizeof buf, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
}

// Each accepted level-7 call is recorded: the call count, the action, and whether an object GUID
// was passed. It is read back under the upper-cased name, so that look-up also ignores case.
TEST_F(SpoolerCalls, SetPrinterLevel7IsRecorded) {
  HANDLE h = Open(u"Kova Test");
  PRINTER_INFO_7W info{nullptr, DSPRINT_UPDATE};
  ASSERT_TRUE(SetPrinterW(h, 7, reinterpret_cast<BYTE*>(&info), 0));
  ASSERT_TRUE(SetPrinterW(h, 7, reinterpret_cast<BYTE*>(&info), 0));
  auto rec = plat::spooler::ReadLevel7(u"KOVA TEST");
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->calls, 2u);
  EXPECT_EQ(rec->action, DSPRINT_UPDATE);
  EXPECT_FALSE(rec->hasGuid);

  // An action value outside those accepted is refused, and so is a level-7 call with a non-zero
  // command. Neither refused call adds to the count.
  PRINTER_INFO_7W bad{nullptr, 0x40};
  EXPECT_FALSE(SetPrinterW(h, 7, reinterpret_cast<BYTE*>(&bad), 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(SetPrinterW(h, 7, reinterpret_cast<BYTE*>(&info), PRINTER_CONTROL_PAUSE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(plat::spooler::ReadLevel7(u"Kova Test")->calls, 2u);
}

// Level 8 sets the printer's global device-mode through the administering handle, and level 9 sets
// the per-user one through a use-only handle. Level 2 then returns the global blob and level 9 the
// user's, each byte for byte.
TEST_F(SpoolerCalls, SetPrinterStoresDevmodes) {
  HANDLE h = Open(u"Kova Test");
  auto global = MakeDevmode(4, 0x11);
  PRINTER_INFO_8W l8{reinterpret_cast<DEVMODEW*>(global.data())};
  ASSERT_TRUE(SetPrinterW(h, 8, reinterpret_cast<BYTE*>(&l8), 0));
  auto user = MakeDevmode(8, 0x22);
  PRINTER_INFO_9W l9{reinterpret_cast<DEVMODEW*>(user.data())};
  HANDLE userHandle = Open(u"Kova Test", PRINTER_ACCESS_USE);
  ASSERT_TRUE(SetPrinterW(userHandle, 9, reinterpret_cast<BYTE*>(&l9), 0));

  auto buf = ReadChecked([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(h, 2, b, cb, n); });
  const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  ASSERT_NE(p->pDevMode, nullptr);
  EXPECT_EQ(std::memcmp(p->pDevMode, global.data(), global.size()), 0);
  auto b9 = ReadChecked([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(h, 9, b, cb, n); });
  const auto* p9 = reinterpret_cast<const PRINTER_INFO_9W*>(b9.data());
  ASSERT_NE(p9->pDevMode, nullptr);
  EXPECT_EQ(std::memcmp(p9->pDevMode, user.data(), user.size()), 0);

  DEVMODEW broken{};
  // A dmSize of 10 does not even cover the fields that give the size, so the blob is refused.
  broken.dmSize = 10;  // shorter than the fields that give its size
  PRINTER_INFO_8W bad{&broken};
  EXPECT_FALSE(SetPrinterW(h, 8, reinterpret_cast<BYTE*>(&bad), 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// "Another" is installed after "Kova Test" but listed first, so local printers come in name order.
// With both flags set, connections follow the local printers.
TEST_F(SpoolerCalls, EnumPrintersSeparatesLocalPrintersAndConnections) {
  ASSERT_EQ(plat::spooler::InstallPrinter(SamplePrinter(u"\\\\SERVER\\Remote")), ERROR_SUCCESS);
  ASSERT_EQ(plat::spooler::InstallPrinter(SamplePrinter(u"Another")), ERROR_SUCCESS);
  struct Case {
    DWORD flags;
    std::vector<std::u16string> names;
  } cases[] = {{PRINTER_ENUM_LOCAL, {u"Another", u"Kova Test"}},
               {PRINTER_ENUM_CONNECTIONS, {u"\\\\SERVER\\Remote"}},
               {PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, {u"Another", u"Kova Test", u"\\\\SERVER\\Remote"}}};
  for (const auto& c : cases) {
    DWORD returned = 0;
    auto buf =
        ReadChecked([&](LPBYTE b, DWORD cb, LPDWORD n) { return EnumPrintersW(c.flags, nullptr, 2, b, cb, n, &returned); });
    ASSERT_EQ(returned, c.names.size());
    const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
    for (std::size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(plat::View(p[i].pPrinterName), c.names[i]);
  }
}

// Once a printer is removed, a handle still open to it answers ERROR_INVALID_PRINTER_NAME, and a
// second removal fails the same way.
TEST_F(SpoolerCalls, RemovedPrinterAndDamagedStore) {
  HANDLE h = Open(u"Kova Test");
  ASSERT_EQ(plat::spooler::RemovePrinter(u"kova test"), ERROR_SUCCESS);
  BYTE buf[512];
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(h, 2, buf, sizeof buf, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  EXPECT_EQ(plat::spooler::RemovePrinter(u"kova test"), ERROR_INVALID_PRINTER_NAME);

  // A damaged line of a record is passed over; a record that names no printer is none.
  ASSERT_EQ(plat::spooler::InstallPrinter(SamplePrinter(u"Damaged")), ERROR_SUCCESS);
  std::string path;
  // The store file is found by the lower-case "damaged" in its path.
  for (const auto& entry : std::filesystem::directory_iterator(plat::StoreFolder("spooler") + "/printers"))
    if (entry.path().string().find("damaged") != std::string::npos) path = entry.path().string();
  ASSERT_FALSE(path.empty());
  // Appends a data line whose fields the store cannot read. The record still loads, and the line
  // is passed over, so value X reads as missing.
  std::ofstream(path, std::ios::app) << "[data]\nPrinterDriverData|X|1|zz\n";
  plat::NoteStoreFilesChanged();  // edited by hand: every process reads the store again
  HANDLE d = nullptr;
  std::u16string name = u"Damaged";
  ASSERT_TRUE(OpenPrinterW(name.data(), &d, nullptr));
  std::u16string x = u"X";
  DWORD type = 0;
  EXPECT_EQ(GetPrinterDataW(d, x.data(), &type, buf, sizeof buf, &needed), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  ClosePrinter(d);
  // The record is rewritten with a name value the store cannot read. The record then names no
  // printer, so the open fails.
  std::ofstream(path, std::ios::trunc) << "[printer]\nname=%uZZ\ndriver=KOVA Test Driver\n";
  plat::NoteStoreFilesChanged();
  EXPECT_FALSE(OpenPrinterW(name.data(), &d, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
}

}  // namespace
