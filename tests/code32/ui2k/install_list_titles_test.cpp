// The names an install lists its shipped presets and qualities under come from their files:
// a title that could not be read is never listed as an empty one ("NoName" or blank), and
// the registration answers the failure.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "allocation_faults.h"
#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "context/context_create.h"
#include "context/installed_presets.h"
#include "install_ini.h"
#include "panelis_fixture.h"
#include "plat/system.h"
#include "stored/list_sections.h"
#include "stored/paths_and_names.h"
#include "stored/preset_entries.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/profile.h"

namespace kovatest {
namespace install_list_titles_test {
namespace {

constexpr const char16_t* kPackage = u"C:\\pkg\\titles.ksb";

// The platform's first allocation inside the g_failingAt-th read of the INI g_failingFile
// fails; g_reads counts those reads (with g_failingAt 0 none fails).
std::string g_failingFile;
int g_reads = 0;
int g_failingAt = 0;
std::optional<FailPlatformAllocation> g_failing;
void FailTheRead(const char* step) {
  if ("ini read " + g_failingFile != step) return;
  if (++g_reads == g_failingAt && !g_failing) g_failing.emplace(1);
}

class InstallListTitles : public SamplePrinterTest {
 protected:
  void Put(const std::u16string& file, const std::u16string& section, const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key, value, file.c_str()));
  }
  std::u16string Get(const std::u16string& file, const std::u16string& section, const std::u16string& key) {
    WCHAR value[300] = {};
    GetPrivateProfileStringW(section.c_str(), key.c_str(), u"<missing>", value, 300, file.c_str());
    return value;
  }
};

TEST_F(InstallListTitles, ATitleThatCannotBeReadIsNeverListed) {
  CreateDirectoryW(u"C:\\pkg", nullptr);
  DriverContext* context = Create(Install(u"Titles Printer"));
  ASSERT_NE(context, nullptr);
  WCHAR dir[MAX_PATH] = {};
  ASSERT_GT(GetSettingsDir(dir, MAX_PATH, context), 0u);
  const std::u16string settings = dir;
  CreateDirectoryW(dir, nullptr);
  const std::u16string section = GetLanguageSectionName(context);
  const std::u16string titles = ListLanguageSection(context);
  const std::u16string ini = GetUserIniPath(context);
  const std::u16string printer = GetPrinterSectionName(context);
  struct Case {
    const char* what;
    const char* file;            // the shipped file, in the settings folder
    const char16_t* packageCount;  // the package's count of its list
    const char16_t* listed;      // the key the package lists it under
    const char16_t* countKey;    // the printer's count of the list
    const char16_t* entryKey;    // the list's key of entry n, without n
    const char16_t* name;        // the name read from the shipped file
    std::function<int()> run;    // the registration; a failure answers below 1
  } cases[] = {
      {"a preset", "first.ksd", u"NumDeficonfiles", u"Deficonfiles1", u"Count", u"PresetList", u"First",
       [&] {
         return RegisterInstalledPresets(kPackage, section.c_str(), RIP_REGISTER | RIP_CONDITIONS | RIP_INSTALL,
                                         context, 0, nullptr);
       }},
      {"a quality", "q1.ksq", u"NumDefqualityfiles", u"Defqualityfiles1", u"QualityCount", u"QualityList", u"Fine",
       [&] { return InstallDefaultQualities(kPackage, section.c_str(), 1 | 0x100, context); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string file = settings + u"\\" + std::u16string(c.file, c.file + std::strlen(c.file));
    std::u16string copy = file;
    copy.back() = u'r';
    Put(file, titles, u"setname", u"First");
    Put(file, titles, u"setcomment", u"Shipped");
    Put(file, section, u"qualityname", u"Fine");
    Put(kPackage, section, u"NumDeficonfiles", u"0");
    Put(kPackage, section, u"NumDefqualityfiles", u"0");
    Put(kPackage, section, c.packageCount, u"1");
    Put(kPackage, section, c.listed, (u"%sysdir%" + std::u16string(c.file, c.file + std::strlen(c.file))).c_str());
    const std::string iniBefore = root_.ReadFile(ini);
    const std::string packageBefore = root_.ReadFile(kPackage);
    const auto restore = [&] {
      root_.WriteFile(ini, iniBefore);
      root_.WriteFile(kPackage, packageBefore);
      DeleteFileW(copy.c_str());
    };
    // The name the list holds for the copy.
    const auto listedName = [&] {
      const int count = GetPrivateProfileIntW(printer.c_str(), c.countKey, 0, ini.c_str());
      for (int n = 0; n < count; ++n) {
        const std::u16string key = c.entryKey + std::u16string(1, static_cast<char16_t>(u'0' + n));
        if (Get(ini, printer, key) == copy) return Get(ini, printer, key + u"Name");
      }
      return std::u16string(u"<not listed>");
    };
    g_failingFile = c.file;
    g_reads = 0;
    g_failingAt = 0;
    plat::WatchTestSteps(&FailTheRead);
    ASSERT_EQ(c.run(), 1);
    plat::WatchTestSteps(nullptr);
    ASSERT_EQ(listedName(), c.name);
    const int reads = g_reads;
    ASSERT_GT(reads, 0);
    int failed = 0;
    for (int at = 1; at <= reads; ++at) {
      SCOPED_TRACE("read " + std::to_string(at) + " of " + std::to_string(reads));
      restore();
      g_reads = 0;
      g_failingAt = at;
      g_failing.reset();
      SetLastError(ERROR_SUCCESS);
      plat::WatchTestSteps(&FailTheRead);
      const int answer = c.run();
      const DWORD error = GetLastError();
      plat::WatchTestSteps(nullptr);
      const bool fired = g_failing && g_failing->Fired();
      g_failing.reset();
      const std::u16string name = listedName();
      EXPECT_TRUE(name == u"<not listed>" || name == c.name) << std::string(name.begin(), name.end());
      if (!fired || answer == 1) continue;
      ++failed;
      EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    }
    EXPECT_GT(failed, 0);
    restore();
  }
  ReleaseContext(context, CTXR_DESTROY);
}

}  // namespace
}  // namespace install_list_titles_test
}  // namespace kovatest
