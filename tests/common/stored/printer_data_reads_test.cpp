// The printer-data and registry reads of printer_data.cpp whose answers decide a write: a
// read that failed is told from a value that is not there.
#include <gtest/gtest.h>

#include <cstdint>

#include "allocation_faults.h"
#include "outside/printer_rename.h"
#include "paths_fixture.h"
#include "process_probes.h"
#include "stored/printer_data.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/registry.h"
#include "win/spool.h"

namespace kovatest {
namespace printer_data_reads_test {
namespace {

using Reads = kovatest::PathsTest;

// A handle the platform does not know: every printer-data read with it fails with
// ERROR_INVALID_HANDLE, a read that failed rather than a value that is not there.
HANDLE NoPrinter() { return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x5EAD0001)); }

// A recorded name that cannot be read is no rename: nothing is moved from it (the name is
// read again at the next entry); one that is not there is.
TEST_F(Reads, ARecordedNameThatCannotBeReadIsNoRename) {
  HANDLE h = Install(u"Office");
  WCHAR name[] = u"Office";
  PRINTER_INFO_2W info{};
  info.pPrinterName = name;
  WCHAR recorded[261] = {u'x', 0};
  EXPECT_EQ(ReadPrinterNameValueInto(h, recorded), 0);  // not there
  EXPECT_TRUE(IsPrinterRenamed(h, &info));
  ASSERT_TRUE(StorePrinterNameValue(h, &info));
  EXPECT_FALSE(IsPrinterRenamed(h, &info));
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(ReadPrinterNameValueInto(NoPrinter(), recorded), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(recorded[0], u'x');
  EXPECT_FALSE(IsPrinterRenamed(NoPrinter(), &info));
  EXPECT_EQ(ReadPrinterNameValueInto(h, recorded), 1);
  EXPECT_EQ(kovatest::Str(recorded), u"Office");
}

// The switch of the install settings section: 1, 0 when not there, -1 with the read's error
// when its read failed (the registry changed by another process and the platform out of
// memory in the read), never 0 then.
TEST_F(Reads, TheSaveDeviceSetupSwitchThatCannotBeReadIsNotOff) {
  const WCHAR* key = u"Software\\VANTE\\KovaDrvCustomSetup";
  EXPECT_EQ(IsSaveDeviceSetupEnabled(nullptr), 0);
  const DWORD one = 1;
  ASSERT_TRUE(WriteHklmValue(key, u"SaveDeviceSetup", &one, 4, REG_DWORD, 0));
  EXPECT_EQ(IsSaveDeviceSetupEnabled(nullptr), 1);
  ASSERT_EQ(kovatest::InChild([&] { return WriteHklmValue(key, u"Other", &one, 4, REG_DWORD, 0) != FALSE; }), 0);
  int answer = 0;
  SetLastError(ERROR_SUCCESS);
  {
    kovatest::FailPlatformAllocation failing(1);
    answer = IsSaveDeviceSetupEnabled(nullptr);
    ASSERT_TRUE(failing.Fired());
  }
  EXPECT_EQ(answer, -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(IsSaveDeviceSetupEnabled(nullptr), 1);
}

}  // namespace
}  // namespace printer_data_reads_test
}  // namespace kovatest
