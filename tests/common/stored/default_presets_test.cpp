#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "allocation_faults.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "context/installed_presets.h"
#include "context_fixture.h"
#include "failing_step.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "model/model_name_lookup.h"
#include "plat/system.h"
#include "plat/ui_driver.h"
#include "stored/list_sections.h"
#include "stored/module_services.h"
#include "stored/paths_and_names.h"
#include "stored/preset_entries.h"
#include "stored/preset_list.h"
#include "stored/default_kst.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/loader.h"
#include "win/msgbox.h"
#include "win/kernel.h"
#include "win/profile.h"

namespace kovatest {
namespace {

class DefaultPresets : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    root_.WriteFile(u"C:\\_kova\\keep.txt", "");
    root_.WriteFile(u"C:\\Users\\me\\keep.txt", "");
    root_.WriteFile(u"C:\\_kova\\presetwarn.rc", "STRINGTABLE BEGIN 10017 \"10017 presets dropped\" END\n");
    StartContext(u"Office");
    if (ctx_->uiModule) FreeLibrary(ctx_->uiModule);
    ctx_->uiModule = LoadLibraryW(u"C:\\_kova\\presetwarn.dll");
    plat::ui::ClearMessageBoxes();
    language_ = ListLanguageSection(ctx_);
    section_ = GetPrinterSectionName(ctx_);
    ini_ = GetUserIniPath(ctx_);
    WCHAR dir[261] = {};
    ASSERT_GT(GetSettingsDir(dir, 261, ctx_), 0u);
    settingsDir_ = dir;
    package_ = settingsDir_ + u"\\pack.ksb";
    Put(package_, language_, u"NumDeficonfiles", u"3");
    const char16_t* names[] = {u"first", u"second", u"third"};
    for (int i = 0; i < 3; ++i) {
      const std::u16string shipped = settingsDir_ + u"\\" + names[i] + u".ksd";
      Put(shipped, language_, u"setname", names[i]);
      // The files outlive a SetUp of their root: no case starts with another's [disable].
      ASSERT_TRUE(WritePrivateProfileStringW(u"disable", nullptr, nullptr, shipped.c_str()));
      const std::u16string key = u"Deficonfiles" + std::u16string(1, static_cast<char16_t>(u'1' + i));
      Put(package_, language_, key.c_str(), (u"%sysdir%" + std::u16string(names[i]) + u".ksd").c_str());
    }
    Put(ini_, section_, u"DefaultKst", package_.c_str());
    // The printer already lists the first two shipped presets.
    ASSERT_TRUE(ResetPresetCount(ctx_));
    ASSERT_TRUE(AppendPreset(ctx_, (settingsDir_ + u"\\first.ksr").c_str(), u"first", u""));
    ASSERT_TRUE(AppendPreset(ctx_, (settingsDir_ + u"\\second.ksr").c_str(), u"second", u""));
  }
  void TearDown() override {
    plat::ui::ClearMessageBoxes();
    ContextTest::TearDown();
  }
  void Put(const std::u16string& file, const std::u16string& section, const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key, value, file.c_str()));
  }
  // The listed files by their names without folder.
  std::vector<std::u16string> Listed() {
    std::vector<std::u16string> names;
    for (int i = 0; i < GetPresetCount(ctx_); ++i) {
      WCHAR key[kPresetKeyChars];
      MakePresetKey(key, i, PRESET_KEY_FILE);
      WCHAR value[300] = {};
      GetPrivateProfileStringW(section_.c_str(), key, u"", value, 300, ini_.c_str());
      std::u16string file = value;
      names.push_back(file.substr(file.find_last_of(u'\\') + 1));
    }
    return names;
  }
  int Warnings10017() {
    int n = 0;
    for (const auto& box : plat::ui::MessageBoxes())
      if (box.text.rfind(u"10017", 0) == 0) {
        EXPECT_EQ(box.type & MB_TYPEMASK, static_cast<UINT>(MB_OKCANCEL));
        ++n;
      }
    return n;
  }

  std::u16string language_, section_, ini_, settingsDir_, package_;
};

TEST_F(DefaultPresets, DropsPresetsWhoseConditionsFailAndAsksOnlyWhenTold) {
  enum Change { kNone, kSecondDisabled, kTintBlock, kTintBlockSecondNamedForModel, kFirstNotListed };
  struct Case {
    const char* what;
    Change change;
    DWORD flags;
    int answer;  // 0: no box expected
    int result;
    std::vector<std::u16string> listed;  // "<model>" stands for the model's name
    int warnings;
  } cases[] = {
      {"nothing dropped, quiet", kNone, 0, 0, 3, {u"first.ksr", u"second.ksr", u"third.ksr"}, 0},
      {"nothing dropped, asking", kNone, IDP_ASK, 0, 3, {u"first.ksr", u"second.ksr", u"third.ksr"}, 0},
      {"dropped, quiet", kSecondDisabled, 0, 0, 2, {u"first.ksr", u"third.ksr"}, 0},
      {"dropped, asked and confirmed", kSecondDisabled, IDP_ASK, IDOK, 2, {u"first.ksr", u"third.ksr"}, 1},
      {"dropped, asked and cancelled", kSecondDisabled, IDP_ASK, IDCANCEL, 0, {u"first.ksr", u"second.ksr"}, 1},
      // With the tint-block page on, shipped presets named for another model go and are not
      // added back.
      {"for another model, quiet", kTintBlock, 0, 0, 0, {}, 0},
      {"for another model, cancelled", kTintBlock, IDP_ASK, IDCANCEL, 0, {u"first.ksr", u"second.ksr"}, 1},
      {"one named for the model stays", kTintBlockSecondNamedForModel, 0, 0, 1, {u"<model>.ksr"}, 0},
      // The package's first file is never added back by the refresh.
      {"first not listed", kFirstNotListed, 0, 0, 2, {u"second.ksr", u"third.ksr"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    const std::u16string model = GetModelName(ctx_);
    switch (c.change) {
      case kNone: break;
      case kSecondDisabled: Put(settingsDir_ + u"\\second.ksd", u"disable", model.c_str(), u"1"); break;
      case kTintBlockSecondNamedForModel:
        Put(settingsDir_ + u"\\" + model + u".ksd", language_, u"setname", u"second");
        Put(package_, language_, u"Deficonfiles2", (u"%sysdir%" + model + u".ksd").c_str());
        Put(ini_, section_, u"PresetList1", (settingsDir_ + u"\\" + model + u".ksr").c_str());
        [[fallthrough]];
      case kTintBlock: WriteFieldRawById(ctx_, fid::kdmFunc2SelectTintBlockUI, 1); break;
      case kFirstNotListed:
        ASSERT_TRUE(ResetPresetCount(ctx_));
        ASSERT_TRUE(AppendPreset(ctx_, (settingsDir_ + u"\\second.ksr").c_str(), u"second", u""));
        break;
    }
    if (c.answer) plat::ui::QueueMessageBoxAnswer(c.answer);
    EXPECT_EQ(InstallDefaultPresets(ctx_, c.flags), c.result);
    std::vector<std::u16string> expected;
    for (std::u16string name : c.listed) {
      if (name.rfind(u"<model>", 0) == 0) name = model + name.substr(7);
      expected.push_back(name);
    }
    EXPECT_EQ(Listed(), expected);
    EXPECT_EQ(Warnings10017(), c.warnings);
  }
}

TEST_F(DefaultPresets, UnusablePackageLeavesTheListAsItWas) {
  struct Case {
    const char* what;
    const char16_t* key;
    const char16_t* value;
    bool inPackage;
  } cases[] = {
      {"no package named", u"DefaultKst", u"", false},
      {"package missing", u"DefaultKst", u"C:\\Users\\me\\gone.ksb", false},
      {"package without a list", u"NumDeficonfiles", nullptr, true},
      {"a listed file missing", u"Deficonfiles2", u"%sysdir%missing.ksd", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Put(settingsDir_ + u"\\second.ksd", u"disable", GetModelName(ctx_), u"1");
    if (c.inPackage) {
      Put(package_, language_, c.key, c.value);
    } else {
      Put(ini_, section_, c.key, c.value);
    }
    EXPECT_EQ(InstallDefaultPresets(ctx_, IDP_ASK), 0);
    EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"first.ksr", u"second.ksr"}));
    EXPECT_EQ(Warnings10017(), 0);
  }
}

// A listed preset whose shipped file's [disable] key could not be read is not judged: the
// refresh drops nothing, asks nothing and fails with the read's error, the list as it was.
TEST_F(DefaultPresets, APresetWhoseShippedFileCannotBeReadIsNotDropped) {
  for (const DWORD flags : {DWORD{0}, DWORD{IDP_ASK}}) {
    SCOPED_TRACE(flags);
    TearDown();
    SetUp();
    const std::u16string second = settingsDir_ + u"\\second.ksd";
    Put(second, u"disable", GetModelName(ctx_), u"1");
    // Read once before, so that the refresh's first read of it is one step.
    ASSERT_EQ(GetPrivateProfileIntW(u"disable", GetModelName(ctx_), 0, second.c_str()), 1u);
    const std::string before = root_.ReadFile(ini_);
    SetLastError(0);
    int answer = 0;
    bool fired = false;
    {
      FailAtStep failing("ini read second.ksd");
      answer = InstallDefaultPresets(ctx_, flags);
      fired = failing.Fired();
    }
    const DWORD error = GetLastError();
    ASSERT_TRUE(fired);
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(root_.ReadFile(ini_), before);
    EXPECT_EQ(Warnings10017(), 0);
  }
}

// A listed preset of the person's whose file could not be read is neither dropped nor kept
// as judged: the refresh asks nothing and fails with the read's error, the list as it was.
TEST_F(DefaultPresets, APresetWhoseOwnFileCannotBeReadFailsTheRefresh) {
  const std::u16string mine = u"C:\\Users\\me\\mine.kst";
  Put(mine, section_, u"KstVersion", u"1");
  ASSERT_TRUE(AppendPreset(ctx_, mine.c_str(), u"mine", u""));
  const std::string before = root_.ReadFile(ini_);
  // Held by another process that shares no reading: there, but it cannot be read.
  HANDLE held = CreateFileW(mine.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  SetLastError(0);
  const int answer = InstallDefaultPresets(ctx_, IDP_ASK);
  const DWORD error = GetLastError();
  CloseHandle(held);
  EXPECT_EQ(answer, -1);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(root_.ReadFile(ini_), before);
  EXPECT_EQ(Warnings10017(), 0);
}

// The printer's package name that cannot be read, or a package that cannot be looked at (a
// failure inside the system), is not a package that is missing: the refresh fails with the
// read's error, and the list stays as it was.
TEST_F(DefaultPresets, APackageThatCannotBeReadFailsTheRefresh) {
  Put(settingsDir_ + u"\\second.ksd", u"disable", GetModelName(ctx_), u"1");
  // The refresh's allocations after it has found the per-printer INI's path (twice: before
  // the read of the package's name too; the settings folder's reads tell that one) up to and
  // through its look at the package: the package's name read, the package looked at. (Counted
  // twice: the first read of the INI since it was written costs more.)
  long path = 0, reach = 0;
  for (int round = 0; round < 2; ++round) {
    FailPlatformAllocation count(0);
    for (int twice = 0; twice < 2; ++twice) {
      GetUserIniPath(ctx_);
      GetPrinterSectionName(ctx_);
    }
    path = count.Counted();
    WCHAR package[MAX_PATH] = {};
    ASSERT_EQ(ReadSectionDefaultKst(package, ini_.c_str(), section_.c_str()), ReadAnswer::kValue);
    ASSERT_EQ(LookAtSettingsFile(package), ReadAnswer::kValue);
    reach = count.Counted();
  }
  ASSERT_GT(reach, path);
  int failed = 0;
  for (long k = path + 1; k <= reach; ++k) {
    SCOPED_TRACE("platform allocation " + std::to_string(k) + " of " + std::to_string(reach));
    SetLastError(ERROR_SUCCESS);
    int answer = 0;
    {
      FailPlatformAllocation failing(k);
      answer = InstallDefaultPresets(ctx_, IDP_ASK);
    }
    if (answer < 0) {
      ++failed;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    }
    EXPECT_NE(answer, 0);
    EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"first.ksr", u"second.ksr"}));
    EXPECT_EQ(Warnings10017(), 0);
  }
  EXPECT_GT(failed, 0);
}

// The platform's first allocation after the `g_failingRead`-th look at the package began
// fails: an allocation inside that read.
std::optional<FailPlatformAllocation> g_failing;
int g_failingRead = 0;
int g_reads = 0;

void FailInThePackageRead(const char* step) {
  if (std::string(step) != "ini read pack.ksb" || ++g_reads != g_failingRead) return;
  g_failing.emplace(1);
}

// A package whose list could not be read is not one without presets: the refresh fails with
// the read's error and the printer's list stays as it was. Each read of the package fails
// in turn.
TEST_F(DefaultPresets, APackageReadThatFailsFailsTheRefresh) {
  int refused = 0;
  for (g_failingRead = 1;; ++g_failingRead) {
    SCOPED_TRACE("read " + std::to_string(g_failingRead) + " of the package");
    TearDown();
    SetUp();
    g_reads = 0;
    plat::WatchTestSteps(&FailInThePackageRead);
    SetLastError(ERROR_SUCCESS);
    const int answer = InstallDefaultPresets(ctx_, 0);
    const DWORD error = GetLastError();
    plat::WatchTestSteps(nullptr);
    const bool fired = g_failing && g_failing->Fired();
    g_failing.reset();
    if (g_reads < g_failingRead) break;
    if (!fired) continue;  // the read made no allocation of its own after the step
    if (answer < 0) {
      ++refused;
      EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
      EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"first.ksr", u"second.ksr"}));
    } else {
      EXPECT_EQ(answer, 3) << "a failed read answered as a package without presets";
      EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"first.ksr", u"second.ksr", u"third.ksr"}));
    }
  }
  EXPECT_GT(g_failingRead, 1) << "the refresh never read the package";
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace kovatest
