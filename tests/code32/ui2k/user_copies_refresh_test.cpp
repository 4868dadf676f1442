// RefreshUserInstall when the install-state check asks for it without a forced copy (states
// 0 and 2): the user's copy is brought up to the common install by comparing the settings
// versions of the two per-printer INIs.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/ini_files.h"
#include "base/printer_paths.h"
#include "base/system_checks.h"
#include "install_check.h"
#include "job_control_double_log.h"
#include "panelis_fixture.h"
#include "plat/system.h"
#include "plat/users.h"
#include "plat/wstr.h"
#include "terminal_server_fixture.h"
#include "user_copies.h"
#include "win/errors.h"
#include "win/kernel.h"

namespace kovatest {
namespace {

namespace fs = std::filesystem;

class RefreshUserInstallTest : public TerminalServerPrinterTest {
};

TEST_F(RefreshUserInstallTest, StatesZeroAndTwoFollowTheSettingsVersions) {
  struct Case {
    const char* what;
    const char* userVersion;    // null: the user's INI has none
    const char* commonVersion;  // null: the common INI has none
    bool refreshed;             // the user's paths and install stamp written
    const char16_t* presetRefresh;  // "PresetRefresh" of the user's printer section
    bool listsMade;             // the user's lists made afresh (the printer initialised for the user)
  };
  const Case cases[] = {
      {"the user has no copy yet", nullptr, "322", false, u"<none>", false},
      {"the common install has no version", "322", nullptr, false, u"<none>", false},
      {"the same version", "322", "322", true, u"<none>", false},
      {"a newer user copy", "323", "322", true, u"<none>", false},
      {"an older minor version: upgraded in place", "321", "322", true, u"1", false},
      {"another major version: made afresh", "222", "322", true, u"0", true},
  };
  plat::AsUser as(u"Anna");
  ASSERT_TRUE(as.ok());
  for (const int state : {0, 2}) {
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + ", state " + std::to_string(state);
      root_.WriteFile(common_, c.commonVersion ? std::string("[us]\r\nKstVersion=") + c.commonVersion + "\r\n" : "");
      const std::u16string user = UserIni();
      root_.WriteFile(user, c.userVersion ? std::string("[us]\r\nKstVersion=") + c.userVersion + "\r\n" : "");
      EXPECT_EQ(RefreshUserInstall(printer_, state, nullptr, nullptr), 1) << what;
      const std::u16string preview = Read(user, u"Shared Printer", u"DrvDefPreviewPath");
      EXPECT_EQ(preview, c.refreshed ? u"C:\\Users\\Anna\\_kova\\PREVIEW" : u"<none>") << what;
      EXPECT_EQ(Read(user, u"Shared Printer", u"DrvInstType"), c.refreshed ? u"1" : u"<none>") << what;
      EXPECT_EQ(Read(user, u"Shared Printer", u"PresetRefresh"), c.presetRefresh) << what;
      EXPECT_EQ(Read(user, u"us", u"FreeSizeCount") != u"<none>", c.listsMade) << what;
      // The user's settings version is left as it was: the copy is brought up, not relabelled.
      EXPECT_EQ(Read(user, u"us", u"KstVersion"), c.userVersion ? plat::FromUtf8(c.userVersion) : u"<none>")
          << what;
    }
  }
}

// The job-control library refuses the printer's items as a refresh stores the driver's
// identity (a user's refresh, a connection's): the refresh fails with the library's reason
// and its install is not stamped, so that the next refresh stores the identity again.
TEST_F(RefreshUserInstallTest, AnIdentityNotStoredFailsTheRefreshUnstamped) {
  HMODULE library = LoadJobControlDouble();
  ASSERT_NE(library, nullptr);
  const JobControlDoubleConfig refusing{0x105, TRUE, TRUE, 0};
  ProcCast<JobControlDoubleConfigureProc>(GetProcAddress(library, "JobControlDoubleConfigure"))(&refusing);
  plat::AsUser as(u"Anna");
  ASSERT_TRUE(as.ok());
  const std::u16string user = UserIni();
  struct Row {
    const char* what;
    std::function<int()> refresh;
    std::u16string ini;
    const WCHAR* stamp;  // the key of the printer's section the refresh stamps
  } rows[] = {
      {"a user's refresh", [&] { return RefreshUserInstall(printer_, 2, nullptr, nullptr); }, user, u"DrvInstType"},
      {"a connection's refresh",
       [&] { return RefreshConnectionInstall(printer_, common_.c_str(), u"Shared Printer", nullptr, nullptr); },
       common_, u"DrvInstVersion"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    root_.WriteFile(common_, "[us]\r\nKstVersion=322\r\n[Shared Printer]\r\nKstVersion=322\r\n");
    root_.WriteFile(user, "[us]\r\nKstVersion=322\r\n");
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(row.refresh(), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Read(row.ini, u"Shared Printer", row.stamp), u"<none>");
  }
  ProcCast<JobControlDoubleResetProc>(GetProcAddress(library, "JobControlDoubleReset"))();
  FreeLibrary(library);
}

}  // namespace
}  // namespace kovatest
