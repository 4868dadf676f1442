// The end of an accepted device sheet on a disk that cannot take what it writes: the folder
// of the printer's INI on a small real file system of its own, full or read-only. Before
// Windows 2000 the OK's apply commits nothing, so the sheet's end does all of it: the device
// settings (the printer's data), then the preset lists brought up to date and marked in the
// INI. An end whose later step fails stores nothing: the printer's data and the folder's
// files stay byte for byte as they were, and the sheet fails with the write's own error.
#include <gtest/gtest.h>

#include <string>

#include "base/driver_context.h"
#include "base/system_checks.h"
#include "context/context_cache.h"
#include "device_sheets.h"
#include "document_sheets.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "pages/device_sheet_apply.h"
#include "pages/page_dialog.h"
#include "panelis_fixture.h"
#include "plat/system.h"
#include "plat/spooler_setup.h"
#include "plat/ui_driver.h"
#include "small_file_system.h"
#include "stored/paths_and_names.h"
#include "win/compstui.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/profile.h"
#include "win/prsht.h"
#include "win/window.h"

namespace kovatest {
namespace device_sheet_disk_test {
namespace {

constexpr const char16_t* kPrinter = u"Disk Printer";

class DeviceSheetDiskTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    plat::ui::Reset();
    saved_ = plat::Machine();
  }
  void TearDown() override {
    plat::ui::Reset();
    plat::Machine() = saved_;
    SamplePrinterTest::TearDown();
  }

  // The printer's data values, one line each: name, type and bytes.
  static std::string PrinterData() {
    const auto record = plat::spooler::ReadPrinter(kPrinter);
    if (!record) return "no printer";
    std::string lines;
    for (const plat::spooler::DataValue& value : record->data) {
      lines += U8(value.name) + " " + std::to_string(value.type) + ":";
      for (BYTE b : value.bytes) lines += " " + std::to_string(b);
      lines += "\n";
    }
    return lines;
  }

  // The device sheet with the first tray's type changed and OK pressed: the sheet's result
  // and, for a sheet that failed, the error it left.
  static std::string AcceptChangedSheet(HANDLE printer) {
    plat::ui::QueueStep([] {
      HWND sheet = plat::ui::ActiveModal();
      HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      DriverContext* context = PageContext(page);
      if (!context) return;
      WriteFieldRawById(context, fid::kdmSourceOptionTypeLCT1,
                        ReadFieldRawById(context, fid::kdmSourceOptionTypeLCT1) ? 0 : 1);
      SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
      plat::ui::PressSheetButton(sheet, PSBTN_OK);
    });
    DEVICEPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = const_cast<LPWSTR>(kPrinter);
    DWORD result = 0;
    SetLastError(0);
    RunCommonPropertySheet(nullptr, &DoDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result);
    const DWORD error = GetLastError();
    if (plat::ui::PendingSteps()) plat::ui::Reset();
    return "result " + std::to_string(static_cast<LONG>(result)) +
           (static_cast<LONG>(result) == -1 ? ", error " + std::to_string(error) : "");
  }

  plat::MachineSettings saved_;
};

TEST_F(DeviceSheetDiskTest, AnEndTheDiskCannotTakeWholeStoresNothing) {
  plat::Machine().majorVersion = 4;
  ASSERT_FALSE(IsNt5OrLater());
  HANDLE printer = InstallWith(kPrinter, {});
  std::u16string ini;
  {
    // The presets are due for their refresh after a package install.
    DriverContext* context = Create(printer);
    ASSERT_NE(context, nullptr);
    ini = GetUserIniPath(context);
    const WCHAR* section = GetPrinterSectionName(context);
    ASSERT_TRUE(WritePrivateProfileStringW(section, u"PackInstallDone", u"1", ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(section, u"PresetRefresh", u"0", ini.c_str()));
    ReleaseContext(context, CTXR_DESTROY);
  }
  const std::size_t cut = ini.rfind(u'\\');
  ASSERT_NE(cut, std::u16string::npos) << U8(ini);
  const std::string folder = root_.HostPath(ini.substr(0, cut));
  const std::string data = PrinterData();
  const auto files = FolderFiles(folder);
  ASSERT_TRUE(files.count(U8(ini.substr(cut + 1)))) << "the INI lies in the folder";
  struct Case {
    const char* name;
    bool readOnly;
    DWORD error;
  };
  const Case cases[] = {
      {"a full disk", false, ERROR_DISK_FULL},
      {"a read-only disk", true, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EvictContextCache(1);
    SmallFileSystem disk;
    disk.freeBytes = 0;
    disk.readOnly = c.readOnly;
    const SmallFileSystemRun run = RunOnSmallFileSystem(folder, disk, [&] { return AcceptChangedSheet(printer); });
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    ASSERT_TRUE(run.ran) << run.failed;
    EXPECT_EQ(run.answer, "result -1, error " + std::to_string(c.error));
    EXPECT_EQ(PrinterData(), data) << "the device settings stored by a sheet that failed";
    EXPECT_TRUE(run.files == files) << "the folder's files changed";
  }
  // With room the same sheet stores its settings and the refresh's mark.
  EvictContextCache(1);
  EXPECT_EQ(AcceptChangedSheet(printer), "result 1");
  const std::string stored = PrinterData();
  EXPECT_NE(stored, data);
  EXPECT_NE(stored.find("PresetRefresh"), std::string::npos) << stored;
  EXPECT_EQ(GetPrivateProfileIntW(kPrinter, u"PresetRefresh", 0, ini.c_str()), 1u);
}

// The device sheet's Apply (Windows 2000 and later, where the apply itself stores the device
// settings) on a handle that may use the printer but not change it: the settings cannot be
// stored, and the apply answers failure with the store's error instead of going on as
// applied (the sheet then ends with that failure). With a handle that may change the printer
// the same apply stores them.
TEST_F(DeviceSheetDiskTest, AnApplyThatCannotStoreTheDeviceSettingsFails) {
  ASSERT_TRUE(IsNt5OrLater());
  HANDLE admin = InstallWith(kPrinter, {});
  HANDLE user = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &user, &defaults));
  struct Case {
    const char* name;
    HANDLE printer;
    int answer;
    DWORD error;
  };
  const Case cases[] = {{"may only use the printer", user, 0, ERROR_ACCESS_DENIED},
                        {"may change the printer", admin, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EvictContextCache(1);
    DriverContext* context = Create(c.printer);
    ASSERT_NE(context, nullptr);
    context->work->sheet.sheetKind = 2;
    SetLastError(0);
    EXPECT_EQ(ApplyDeviceSheetChanges(context), c.answer);
    if (c.answer == 0) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    context->work->sheet.sheetKind = 0;
    ReleaseContext(context, CTXR_DESTROY);
  }
  ClosePrinter(user);
}

}  // namespace
}  // namespace device_sheet_disk_test
}  // namespace kovatest
