// A device-mode that fails the size or version tests is reset to the defaults and the stored
// settings loaded over them: a load that fails answers the failure with the read's error,
// never the defaults taken for the printer's stored settings.
#include <gtest/gtest.h>

#include <string>

#include "base/printer_paths.h"
#include "context/context_create.h"
#include "document_sheets.h"
#include "failing_step.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "panelis_fixture.h"
#include "stored/device_settings.h"
#include "win/devmode.h"
#include "win/errors.h"

namespace kovatest {
namespace {

using DevmodeRepairTest = SamplePrinterTest;

// With each read of the printer's INIs failing in turn as on an exhausted address space, the
// repair of a device-mode of another size answers true with the stored installed option, or false
// with the read's error.
TEST_F(DevmodeRepairTest, ARepairWhoseStoredSettingsCannotBeReadFails) {
  HANDLE printer = Install(u"Repair Printer");
  DriverContext* context = Create(printer);
  ASSERT_NE(context, nullptr);
  // An installed option of the printer's own stored away from its default.
  constexpr WORD kOption = 10014;
  WriteFieldRawById(context, kOption, 1);
  ASSERT_EQ(SaveDeviceSettings(printer, context, 2, DSS_NO_COMPARE), 1);
  const std::u16string ini = GetUserIniPath(context);
  const std::string step = "ini read " + U8(ini.substr(ini.rfind(u'\\') + 1));
  auto* dm = reinterpret_cast<DEVMODEW*>(context->settings);
  const WORD extra = dm->dmDriverExtra;
  int reads = 0, failed = 0;
  for (int n = 0; n == 0 || n <= reads; ++n) {
    SCOPED_TRACE(step + " #" + std::to_string(n) + " of " + std::to_string(reads));
    WriteFieldRawById(context, kOption, 0);
    dm->dmDriverExtra = static_cast<WORD>(extra - 4);  // another size: reset and reloaded
    bool repaired = false;
    DWORD error = 0;
    {
      FailAtStep failing(step, n);
      SetLastError(ERROR_SUCCESS);
      repaired = CheckAndRepairDevmode(context);
      error = GetLastError();
      if (n == 0) reads = failing.Seen();
    }
    if (repaired) {
      EXPECT_EQ(ReadFieldRawById(context, kOption), 1u) << "the defaults taken for the stored settings";
      continue;
    }
    ASSERT_NE(n, 0) << "the sound repair failed";
    ++failed;
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  }
  ASSERT_GT(reads, 0);
  EXPECT_GT(failed, 0);
  dm->dmDriverExtra = extra;
  ReleaseContext(context, CTXR_DESTROY);
}

}  // namespace
}  // namespace kovatest
