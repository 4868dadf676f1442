// The package files an install brings in: a file the package lists that cannot be put in
// place fails the install with the error of the copy that failed, whatever the steps after
// it asked of the file system.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "allocation_faults.h"
#include "base/ini_files.h"
#include "base/ini_list.h"
#include "base/printer_paths.h"
#include "context/context_create.h"
#include "install_files.h"
#include "panelis_fixture.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"

namespace kovatest {
namespace install_files_test {
namespace {

class InstallFilesTest : public SamplePrinterTest {};

TEST_F(InstallFilesTest, AListedFileThatCannotBePlacedFailsWithItsOwnError) {
  HANDLE printer = Install(u"Package Printer");
  DriverContext* context = Create(printer);
  ASSERT_NE(context, nullptr);
  const std::u16string language = GetLanguageSectionName(context);
  root_.WriteFile(u"C:\\drv\\extra.dat", "extra");
  const auto listing = [&](const char* target) {
    root_.WriteFile(u"C:\\drv\\Dorvale2.ini",
                    "[" + U8(language) + "]\r\nNumInstallfiles=1\r\nInstallfiles1=" + target + "\r\n");
  };
  // The steps after the failed copy bring the companion library to the system folder.
  for (const bool companion : {false, true}) {
    SCOPED_TRACE(companion ? "with the companion library" : "without the companion library");
    if (companion) root_.WriteFile(u"C:\\drv\\Brevick.dll", "companion");
    listing("C:\\nofolder\\extra.dat");
    SetLastError(0);
    EXPECT_EQ(InstallPackageFiles(context, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  }
  // With the file placed the package is whole.
  CreateDirectoryW(u"C:\\placed", nullptr);
  listing("C:\\placed\\extra.dat");
  EXPECT_EQ(InstallPackageFiles(context, 0), 1);
  EXPECT_EQ(root_.ReadFile(u"C:\\placed\\extra.dat"), "extra");
  ReleaseContext(context, CTXR_DESTROY);
}

// A listed file whose refresh from the driver folder fails (the driver's copy held by
// another process) fails the install with the copy's error: the old file left in its place
// is not taken for the package's.
TEST_F(InstallFilesTest, AListedFileWhoseRefreshFailsFailsTheInstall) {
  HANDLE printer = Install(u"Refresh Printer");
  DriverContext* context = Create(printer);
  ASSERT_NE(context, nullptr);
  const std::u16string language = GetLanguageSectionName(context);
  root_.WriteFile(u"C:\\drv\\extra.dat", "new");
  root_.WriteFile(u"C:\\placed\\extra.dat", "old");
  root_.WriteFile(u"C:\\drv\\Dorvale2.ini",
                  "[" + U8(language) + "]\r\nNumInstallfiles=1\r\nInstallfiles1=C:\\placed\\extra.dat\r\n");
  for (const auto& [path, time] : {std::pair{u"C:\\drv\\extra.dat", 2u}, std::pair{u"C:\\placed\\extra.dat", 1u}}) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const FILETIME stamp{0, 0x01D00000u + time};
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &stamp));
    CloseHandle(file);
  }
  HANDLE held = CreateFileW(u"C:\\drv\\extra.dat", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  SetLastError(0);
  const int answer = InstallListedFiles(u"C:\\drv\\Dorvale2.ini", language.c_str(), context);
  const DWORD error = GetLastError();
  CloseHandle(held);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(root_.ReadFile(u"C:\\placed\\extra.dat"), "old");
  // Let go of, the driver's copy replaces the old file.
  EXPECT_EQ(InstallListedFiles(u"C:\\drv\\Dorvale2.ini", language.c_str(), context), 1);
  EXPECT_EQ(root_.ReadFile(u"C:\\placed\\extra.dat"), "new");
  ReleaseContext(context, CTXR_DESTROY);
}

// A listed file in neither the driver folder nor its place fails the install, with each
// allocation of the platform's failing in turn from the point the list has been read: a
// copy or a look at the place that failed is never taken for the file being there.
TEST_F(InstallFilesTest, AListedFileThatIsNowhereFailsWhateverLookFails) {
  HANDLE printer = Install(u"Nowhere Printer");
  DriverContext* context = Create(printer);
  ASSERT_NE(context, nullptr);
  const std::u16string language = GetLanguageSectionName(context);
  CreateDirectoryW(u"C:\\placed", nullptr);
  root_.WriteFile(u"C:\\drv\\Dorvale2.ini",
                  "[" + U8(language) + "]\r\nNumInstallfiles=1\r\nInstallfiles1=C:\\placed\\gone.dat\r\n");
  const WCHAR* ini = u"C:\\drv\\Dorvale2.ini";
  long total = 0;
  {
    FailPlatformAllocation count(0);
    ASSERT_EQ(InstallListedFiles(ini, language.c_str(), context), 0);
    total = count.Counted();
  }
  // The allocations of reading the count and the list, as the install reads them.
  long listed = 0;
  {
    FailPlatformAllocation count(0);
    INT n = 0;
    ASSERT_TRUE(ReadIniIntChecked(language.c_str(), u"NumInstallfiles", 0xFFFF, ini, &n));
    const IniNumberedList list(ini, language.c_str(), u"Installfiles");
    ASSERT_EQ(list.Last(), 1u);
    listed = count.Counted();
  }
  ASSERT_GT(total, listed);
  for (long k = listed + 1; k <= total; ++k) {
    SCOPED_TRACE("platform allocation " + std::to_string(k) + " of " + std::to_string(total));
    int answer = -1;
    {
      FailPlatformAllocation failing(k);
      answer = InstallListedFiles(ini, language.c_str(), context);
    }
    EXPECT_EQ(answer, 0);
  }
  ReleaseContext(context, CTXR_DESTROY);
}

}  // namespace
}  // namespace install_files_test
}  // namespace kovatest
