// The package lists of an install look for their files in one listing of the folder: a
// file listed in another case than it has on disk is found, one the package lacks is passed
// over, and one an earlier entry of the same walk made is found.
#include <gtest/gtest.h>

#include <string>

#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "context/context_create.h"
#include "context/installed_presets.h"
#include "install_ini.h"
#include "panelis_fixture.h"
#include "stored/paths_and_names.h"
#include "stored/preset_entries.h"
#include "stored/quality_list.h"
#include "win/files.h"

namespace kovatest {
namespace {

constexpr const char16_t* kPackage = u"C:\\pkg\\lists.ksb";

class InstallListsTest : public SamplePrinterTest {
 protected:
  DriverContext* Start() {
    CreateDirectoryW(u"C:\\pkg", nullptr);
    DriverContext* context = Create(Install(u"Lists Printer"));
    if (!context) return nullptr;
    language_ = GetLanguageSectionName(context);
    WCHAR dir[MAX_PATH] = {};
    if (!GetSettingsDir(dir, MAX_PATH, context)) return nullptr;
    settings_ = dir;
    CreateDirectoryW(dir, nullptr);
    return context;
  }
  void List(const char16_t* count, const std::u16string& key, const std::u16string& value) {
    ASSERT_TRUE(WriteIniString(language_.c_str(), key.c_str(), value.c_str(), kPackage));
    ASSERT_TRUE(WriteIniString(language_.c_str(), count, u"9", kPackage));
  }
  void Shipped(const std::u16string& path) {
    ASSERT_TRUE(WriteIniString(language_.c_str(), u"setname", u"Shipped", path.c_str()));
  }
  std::u16string language_, settings_;
};

TEST_F(InstallListsTest, QualityFilesAreFoundInAnyCaseAndAsAnEarlierEntryMadeThem) {
  DriverContext* context = Start();
  ASSERT_NE(context, nullptr);
  Shipped(settings_ + u"\\q1.ksq");
  Shipped(u"C:\\drv\\shipped.ksq");
  List(u"NumDefqualityfiles", u"Defqualityfiles1", u"%sysdir%q1.ksq");
  // The user copy the first entry makes, in the folder the first entry is read from.
  List(u"NumDefqualityfiles", u"Defqualityfiles2", u"%sysdir%Q1.KSR");
  List(u"NumDefqualityfiles", u"Defqualityfiles3", u"%sysdir%absent.ksq");
  List(u"NumDefqualityfiles", u"Defqualityfiles4", u"SHIPPED.KSQ");
  List(u"NumDefqualityfiles", u"Defqualityfiles5", u"C:\\nofolder\\x.ksq");
  ASSERT_FALSE(PathExists((settings_ + u"\\q1.ksr").c_str()));
  InstallDefaultQualities(kPackage, language_.c_str(), 1 | 2 | 0x100, context);
  EXPECT_TRUE(PathExists((settings_ + u"\\q1.ksr").c_str()));
  EXPECT_TRUE(PathExists((settings_ + u"\\shipped.ksr").c_str()));
  EXPECT_FALSE(PathExists((settings_ + u"\\absent.ksr").c_str()));
  EXPECT_EQ(GetQualityCount(context), 3);
  ReleaseContext(context, CTXR_DESTROY);
}

TEST_F(InstallListsTest, PresetCopiesAreMadeForTheFilesThePackageHolds) {
  DriverContext* context = Start();
  ASSERT_NE(context, nullptr);
  Shipped(u"C:\\drv\\standard.ksd");  // the driver directory's own file: nothing to bring in line
  Shipped(settings_ + u"\\Other.KSD");
  List(u"NumDeficonfiles", u"Deficonfiles1", u"STANDARD.KSD");
  List(u"NumDeficonfiles", u"Deficonfiles2", u"absent.ksd");
  List(u"NumDeficonfiles", u"Deficonfiles3", u"%sysdir%other.ksd");
  List(u"NumDeficonfiles", u"Deficonfiles4", u"%sysdir%gone.ksd");
  // Not the driver directory's file: brought in from there first, then copied.
  Shipped(u"C:\\drv\\fresh.ksd");
  CreateDirectoryW((settings_ + u"\\sub").c_str(), nullptr);
  List(u"NumDeficonfiles", u"Deficonfiles5", u"%sysdir%sub\\fresh.ksd");
  EXPECT_EQ(RegisterInstalledPresets(kPackage, language_.c_str(), RIP_COPY, context, 0, nullptr), 1);
  EXPECT_TRUE(PathExists((settings_ + u"\\standard.ksr").c_str()));
  EXPECT_TRUE(PathExists((settings_ + u"\\other.ksr").c_str()));
  EXPECT_FALSE(PathExists((settings_ + u"\\absent.ksr").c_str()));
  EXPECT_FALSE(PathExists((settings_ + u"\\gone.ksr").c_str()));
  EXPECT_TRUE(PathExists((settings_ + u"\\sub\\fresh.ksd").c_str()));
  EXPECT_TRUE(PathExists((settings_ + u"\\fresh.ksr").c_str()));
  ReleaseContext(context, CTXR_DESTROY);
}

}  // namespace
}  // namespace kovatest
