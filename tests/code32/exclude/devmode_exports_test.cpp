// The device-mode and quality-data exports of the item API and the command-base device-mode.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/settings_dirs.h"
#include "constrix_fixture.h"
#include "context/devmode_checks.h"
#include "devmode_exports.h"
#include "fields/devmode_header.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/product_record.h"
#include "model/capability_lists.h"
#include "plat/system.h"
#include "status_item_ids.h"
#include "stored/list_sections.h"
#include "stored/paths_and_names.h"
#include "stored/preset_list.h"
#include "win/devmode.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/profile.h"

namespace kovatest {
namespace {

class DevmodeExports : public ApiPrinterTest {
 protected:
  void SetUp() override {
    ApiPrinterTest::SetUp();
    InstallApiPrinter();
    WriteApiVersion(16);
    handle_ = DoEnable(kPrinter);
    ASSERT_NE(handle_, nullptr);
    const ApiInitInfo info{0, 16};
    ASSERT_EQ(DoInit(1, &info), 1);  // from version 9 the last error is kept
  }
  void TearDown() override {
    DoDisable(handle_);
    EXPECT_TRUE(CachesEmpty());
    ApiPrinterTest::TearDown();
  }
  DriverContext* handle_ = nullptr;
};

TEST_F(DevmodeExports, EachModeAnswersTheSizeOrItsError) {
  struct Case {
    std::int32_t mode;
    std::int32_t answer;  // 0: the device-mode size
    std::int32_t error;
  };
  const Case cases[] = {
      {0x1, 0, 0}, {0x3, 0, 0}, {0x2, 0, 0}, {0x4, 0, 0}, {0x6, 0, 0}, {0x14, 0, 0},
      {0x10, -1, 1}, {0x0, -1, 1}, {0x8, -1, 1},  // mode 8 belongs to the extended export only
  };
  const auto size = static_cast<std::int32_t>(GetTotalDevmodeSize());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::vector<BYTE> out(size + 16, 0xEE);
    const std::int32_t answer = DoGetDevmode(handle_, c.mode, reinterpret_cast<DEVMODEW*>(out.data()));
    EXPECT_EQ(answer, c.answer ? c.answer : size);
    EXPECT_EQ(DoGetLastError(handle_), c.error);
    if (answer > 0) {
      // The handle's device-mode, naming its scale; the handle's own keeps DM_SCALE clear.
      std::vector<BYTE> expected(handle_->settings, handle_->settings + size);
      reinterpret_cast<DEVMODEW*>(expected.data())->dmFields |= DM_SCALE;
      EXPECT_EQ(std::memcmp(out.data(), expected.data(), size), 0);
      EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(handle_->settings)->dmFields & DM_SCALE, 0u);
      EXPECT_EQ(reinterpret_cast<DEVMODEW*>(out.data())->dmSize, 220);
    }
    for (std::int32_t i = size; i < size + 16; ++i) ASSERT_EQ(out[i], 0xEE) << "written past the device-mode";
  }
  EXPECT_EQ(DoGetDevmode(nullptr, 1, nullptr), -1);
}

// The preset refresh a mode asks for (0x40) that cannot store the list it made (the per-
// printer INI read-only) answers failure and hands out no device-mode; the list is as it
// was. A package that names no presets is nothing to refresh.
TEST_F(DevmodeExports, APresetRefreshThatCannotStoreTheListFailsTheCall) {
  const std::u16string ini = GetUserIniPath(handle_);
  const std::u16string section = GetPrinterSectionName(handle_);
  const std::u16string language = ListLanguageSection(handle_);
  WCHAR dir[MAX_PATH] = {};
  ASSERT_GT(GetSettingsDir(dir, MAX_PATH, handle_), 0u);
  const std::u16string settings = dir;
  CreateDirectoryW(dir, nullptr);
  const std::u16string package = settings + u"\\pack.ksb";
  const char16_t* names[] = {u"first", u"second"};
  for (int i = 0; i < 2; ++i) {
    const std::u16string shipped = settings + u"\\" + names[i] + u".ksd";
    ASSERT_TRUE(WritePrivateProfileStringW(language.c_str(), u"setname", names[i], shipped.c_str()));
    const std::u16string key = u"Deficonfiles" + std::u16string(1, static_cast<char16_t>(u'1' + i));
    ASSERT_TRUE(WritePrivateProfileStringW(language.c_str(), key.c_str(),
                                           (u"%sysdir%" + std::u16string(names[i]) + u".ksd").c_str(),
                                           package.c_str()));
  }
  ASSERT_TRUE(WritePrivateProfileStringW(language.c_str(), u"NumDeficonfiles", u"2", package.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"DefaultKst", package.c_str(), ini.c_str()));
  ASSERT_TRUE(ResetPresetCount(handle_));
  ASSERT_TRUE(AppendPreset(handle_, (settings + u"\\first.ksr").c_str(), u"first", u""));
  const std::string before = root_.ReadFile(ini);
  const auto size = static_cast<std::int32_t>(GetTotalDevmodeSize());
  ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_READONLY));
  for (const std::int32_t mode : {kDevmodeDefaults, kDevmodeRebuilt, kDevmodeCurrent}) {
    SCOPED_TRACE(mode);
    std::vector<BYTE> out(size, 0xEE);
    EXPECT_EQ(DoGetDevmode(handle_, mode | kDevmodePresetRefresh, reinterpret_cast<DEVMODEW*>(out.data())), -1);
    EXPECT_EQ(DoGetLastError(handle_), API_INTERNAL);
    EXPECT_EQ(out, std::vector<BYTE>(size, 0xEE)) << "no device-mode is handed out";
    EXPECT_EQ(root_.ReadFile(ini), before);
  }
  ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL));
  std::vector<BYTE> out(size, 0);
  EXPECT_EQ(DoGetDevmode(handle_, kDevmodeDefaults | kDevmodePresetRefresh, reinterpret_cast<DEVMODEW*>(out.data())),
            size);
  EXPECT_EQ(GetPresetCount(handle_), 2);
  // Without a list in the package there is nothing to refresh.
  ASSERT_TRUE(WritePrivateProfileStringW(language.c_str(), u"NumDeficonfiles", nullptr, package.c_str()));
  EXPECT_EQ(DoGetDevmode(handle_, kDevmodeDefaults | kDevmodePresetRefresh, reinterpret_cast<DEVMODEW*>(out.data())),
            size);
}

// The printer defaults asked for while the defaults are locked store the locked defaults
// first; defaults that cannot be stored (the per-printer INI read-only) fail the call with no
// device-mode handed out, never the settings as if they were stored. The caller who may
// change the printer stores them.
TEST_F(DevmodeExports, LockedDefaultsThatCannotBeStoredFailTheCall) {
  WriteFieldRawById(handle_, fid::kdmLock000InfoBitDefault, 1);
  const std::u16string ini = GetUserIniPath(handle_);
  const auto size = static_cast<std::int32_t>(GetTotalDevmodeSize());
  ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_READONLY));
  std::vector<BYTE> out(size, 0xEE);
  EXPECT_EQ(DoGetDevmode(handle_, kDevmodeDefaults, reinterpret_cast<DEVMODEW*>(out.data())), -1);
  EXPECT_EQ(DoGetLastError(handle_), API_INTERNAL);
  EXPECT_EQ(out, std::vector<BYTE>(size, 0xEE)) << "no device-mode is handed out";
  ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(DoGetDevmode(handle_, kDevmodeDefaults, reinterpret_cast<DEVMODEW*>(out.data())), size);
}

// The current settings' device-mode keeps a sort switched off, though the model's rule of
// stapling switches sorting on whenever the rules are re-applied.
TEST_F(DevmodeExports, CurrentSettingsKeepSortingOff) {
  WriteFieldRawById(handle_, fid::kdmFuncSelectSort, 0);
  WriteFieldRawById(handle_, fid::dmCollate, 1);
  std::vector<BYTE> out(GetTotalDevmodeSize(), 0);
  ASSERT_EQ(DoGetDevmode(handle_, 4, reinterpret_cast<DEVMODEW*>(out.data())),
            static_cast<std::int32_t>(GetTotalDevmodeSize()));
  EXPECT_EQ(ReadFieldRawById(handle_, fid::kdmFuncSelectSort), 0u);
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(out.data())->dmCollate, 0);
  WriteFieldRawById(handle_, fid::kdmFuncSelectSort, 1);
  ASSERT_GT(DoGetDevmode(handle_, 4, reinterpret_cast<DEVMODEW*>(out.data())), 0);
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(out.data())->dmCollate, 1);
}

// The extended mode keeps the sort switch of the device-mode it merges: the caller's own
// when its private block is taken over, the handle's when only its public part is, though
// the stapling rule switches sorting on whenever the rules are re-applied.
TEST_F(DevmodeExports, ExtendedModeKeepsTheCallersSortSwitch) {
  struct Case {
    DWORD handleSort;
    DWORD callerSort;
    bool privateBlock;  // false: the caller's device-mode is its public part alone
    DWORD expected;
  };
  const Case cases[] = {
      {1, 0, true, 0}, {0, 0, true, 0}, {0, 1, true, 1}, {1, 1, true, 1}, {0, 1, false, 0}, {1, 0, false, 1},
  };
  const auto size = static_cast<std::int32_t>(GetTotalDevmodeSize());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.handleSort << " " << c.callerSort << " " << c.privateBlock);
    WriteFieldRawById(handle_, fid::kdmFuncSelectSort, c.callerSort);
    WriteFieldRawById(handle_, fid::dmCollate, c.callerSort);
    std::vector<BYTE> in(handle_->settings, handle_->settings + size);
    auto* dm = reinterpret_cast<DEVMODEW*>(in.data());
    dm->dmFields |= DM_COLLATE;
    if (!c.privateBlock) dm->dmDriverExtra = 0;
    WriteFieldRawById(handle_, fid::kdmFuncSelectSort, c.handleSort);
    WriteFieldRawById(handle_, fid::dmCollate, c.handleSort);
    std::vector<BYTE> out(size, 0);
    ASSERT_EQ(DoGetDevmodeEx(handle_, 8, reinterpret_cast<DEVMODEW*>(out.data()), dm), size);
    EXPECT_EQ(ReadFieldRawById(handle_, fid::kdmFuncSelectSort), c.expected);
    EXPECT_EQ(reinterpret_cast<DEVMODEW*>(out.data())->dmCollate, static_cast<short>(c.expected));
  }
}

// With the user macro on the API's own quality entry (160) the current device-mode first
// stores the settings into that entry. An entry that cannot be stored (its file read-only, or
// the per-printer INI held by another program that shares it with no one) fails the call with
// the internal error and the system's own, hands out no device-mode and leaves the entry's
// file as it was.
TEST_F(DevmodeExports, TheCurrentDevmodeFailsWhenTheApisQualityEntryCannotBeStored) {
  const std::u16string ini = GetUserIniPath(handle_);
  const std::u16string section = GetPrinterSectionName(handle_);
  const std::u16string file = u"C:\\_kova\\api.kst";
  root_.WriteFile(file, "[old]\r\nkept=1\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"QualityList128", file.c_str(), ini.c_str()));
  const std::string entry = root_.ReadFile(file);
  const auto size = static_cast<std::int32_t>(GetTotalDevmodeSize());
  struct Case {
    const char* what;
    bool readOnly, held;
    DWORD error;  // 0: stored
  } const cases[] = {{"stored", false, false, 0},
                     {"file read-only", true, false, ERROR_ACCESS_DENIED},
                     {"INI held", false, true, ERROR_SHARING_VIOLATION}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_.WriteFile(file, entry);
    WriteFieldRawById(handle_, fid::kdmUseUserMacro, 1);
    WriteFieldRawById(handle_, fid::kdmUserPrintMacro, 160);
    if (c.readOnly) {
      ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    }
    HANDLE held =
        c.held ? CreateFileW(ini.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr) : INVALID_HANDLE_VALUE;
    std::vector<BYTE> out(size, 0xA5);
    SetLastError(ERROR_SUCCESS);
    const std::int32_t answer = DoGetDevmode(handle_, kDevmodeCurrent, reinterpret_cast<DEVMODEW*>(out.data()));
    const DWORD error = GetLastError();
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!c.error) {
      EXPECT_EQ(answer, size);
      EXPECT_NE(root_.ReadFile(file), entry);
      continue;
    }
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(DoGetLastError(handle_), 100);
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(out == std::vector<BYTE>(size, 0xA5)) << "a device-mode handed out";
    EXPECT_EQ(root_.ReadFile(file), entry);
  }
}

TEST_F(DevmodeExports, WithoutABufferTheSettingsStillChange) {
  WriteFieldRawById(handle_, fid::kdmUseUserMacro, 1);
  WriteFieldRawById(handle_, fid::kdmUserPrintMacro, 33);
  EXPECT_EQ(DoGetDevmode(handle_, 1, nullptr), static_cast<std::int32_t>(GetTotalDevmodeSize()));
  EXPECT_EQ(ReadFieldRawById(handle_, fid::kdmUseUserMacro), 0u);
  EXPECT_EQ(ReadFieldRawById(handle_, fid::kdmUserPrintMacro), 0u);
}

TEST_F(DevmodeExports, ExtendedModeMergesTheCallersDevmode) {
  const auto size = static_cast<std::int32_t>(GetTotalDevmodeSize());
  EXPECT_EQ(DoGetDevmodeEx(handle_, 8, nullptr, nullptr), -1);
  EXPECT_EQ(DoGetLastError(handle_), 5);
  EXPECT_EQ(DoGetDevmodeEx(handle_, 0x20, nullptr, nullptr), -1);
  EXPECT_EQ(DoGetLastError(handle_), 1);
  std::vector<BYTE> in(handle_->settings, handle_->settings + size);
  auto* dm = reinterpret_cast<DEVMODEW*>(in.data());
  dm->dmCopies = 7;
  dm->dmFields |= DM_COPIES;
  std::vector<BYTE> out(size);
  EXPECT_EQ(DoGetDevmodeEx(handle_, 8, reinterpret_cast<DEVMODEW*>(out.data()), dm), size);
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(out.data())->dmCopies, 7);
  // A mode of the plain export goes there.
  EXPECT_EQ(DoGetDevmodeEx(handle_, 4, nullptr, nullptr), size);
}

// The extended mode reads a caller's device-mode only as far as the driver may: one whose
// public part is too short for the members the merge reads is as none (error 5), and
// nothing of it is read, however small its block.
TEST_F(DevmodeExports, ExtendedModeReadsNothingOfADevmodeItMayNotRead) {
  const auto size = static_cast<std::int32_t>(GetTotalDevmodeSize());
  struct Case {
    WORD dmSize;
    std::int32_t answer;  // 0: the device-mode size
    std::int32_t error;   // 0: the last error is not looked at
  };
  const Case cases[] = {{0, -1, 5}, {10, -1, 5}, {71, -1, 5}, {80, -1, 5}, {148, -1, 5}, {188, 0, 0}, {220, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dmSize);
    WriteFieldRawById(handle_, fid::dmCopies, 1);
    // A block of exactly the device-mode's own size (at least its header through dmFields).
    const size_t block = c.dmSize < 76 ? 76 : c.dmSize;
    std::vector<BYTE> in(handle_->settings, handle_->settings + block);
    auto* dm = reinterpret_cast<DEVMODEW*>(in.data());
    dm->dmSize = c.dmSize;
    dm->dmDriverExtra = 0;
    dm->dmFields = DM_COPIES | DM_PAPERWIDTH | DM_PAPERLENGTH;
    if (block >= 88) dm->dmCopies = 7;
    EXPECT_EQ(DoGetDevmodeEx(handle_, 8, nullptr, dm), c.answer ? c.answer : size);
    if (c.error) {
      EXPECT_EQ(DoGetLastError(handle_), c.error);
    }
    EXPECT_EQ(ReadFieldRawById(handle_, fid::dmCopies), c.answer ? 1u : 7u);
  }
}

TEST_F(DevmodeExports, QualityDataComesBackAndNothingElse) {
  WriteFieldRawById(handle_, fid::kdmBrightness, 10);
  WriteFieldRawById(handle_, fid::kdmContrast, 20);
  WriteFieldRawById(handle_, fid::dmCopies, 3);
  ASSERT_EQ(DoSaveQualityData(handle_), 1);
  WriteFieldRawById(handle_, fid::kdmBrightness, 90);
  WriteFieldRawById(handle_, fid::kdmContrast, 80);
  WriteFieldRawById(handle_, fid::dmCopies, 9);
  ASSERT_EQ(DoRestoreQualityData(handle_), 1);
  EXPECT_EQ(ReadFieldRawById(handle_, fid::kdmBrightness), 10u);
  EXPECT_EQ(ReadFieldRawById(handle_, fid::kdmContrast), 20u);
  EXPECT_EQ(ReadFieldRawById(handle_, fid::dmCopies), 9u);  // not quality data
  EXPECT_EQ(DoSaveQualityData(nullptr), 0);
  EXPECT_EQ(DoRestoreQualityData(nullptr), 0);
}

// A restore puts the public resolution back with the private one: the next device-mode read,
// which derives the private resolution from the public one, keeps it.
TEST_F(DevmodeExports, RestoredResolutionOutlivesTheNextDevmodeRead) {
  ASSERT_EQ(ReadFieldRawById(handle_, fid::kdmDstResolutionW), 600u);
  ASSERT_EQ(DoSaveQualityData(handle_), 1);
  std::vector<BYTE> record(32, 0);
  const DWORD words[] = {1, 4};
  std::memcpy(record.data(), words, sizeof words);
  ASSERT_EQ(DoSetStatus(handle_, STI_RESOLUTION, record.data(), nullptr, 0), 0);
  ASSERT_EQ(ReadFieldRawById(handle_, fid::kdmDstResolutionW), 1200u);
  ASSERT_EQ(DoRestoreQualityData(handle_), 1);
  EXPECT_EQ(ReadFieldRawById(handle_, fid::kdmDstResolutionW), 600u);
  const auto size = static_cast<std::int32_t>(GetTotalDevmodeSize());
  std::vector<BYTE> out(size);
  EXPECT_EQ(DoGetDevmode(handle_, 4, reinterpret_cast<DEVMODEW*>(out.data())), size);
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(out.data())->dmPrintQuality, 600);
  EXPECT_EQ(ReadFieldRawById(handle_, fid::kdmDstResolutionW), 600u);
  EXPECT_EQ(ReadFieldRawById(handle_, fid::kdmDstResolutionH), 600u);
}

// On Windows 9x the printer defaults are a device-mode of version 0x400 with the media type,
// of the system's sizes, whose private header is written in that system's form: the
// signature twice, each followed by four zero bytes, the identity texts, then zeros through
// the common-settings caps. The second signature is the one the header has on every system
// (220), so the driver's identity check takes the device-mode as its own, and no public
// member before byte 212 is touched.
TEST_F(DevmodeExports, Win9xDefaultsCarryTheirOwnHeader) {
  struct Win9x {
    Win9x() {
      plat::Machine().platformId = 1;
      plat::Machine().majorVersion = 4;
      plat::Machine().minorVersion = 10;
    }
    ~Win9x() { plat::Machine() = saved; }
    plat::MachineSettings saved = plat::Machine();
  } win9x;
  // Windows 9x keeps the driver's files in the system directory.
  WCHAR system[MAX_PATH] = {};
  ASSERT_NE(GetSystemDirectoryW(system, MAX_PATH), 0u);
  root_.WriteFile(std::u16string(system) + u"\\Dorvale2.ini", "[KOVAAPI]\r\nKOVAAPIVer=16\r\n");
  DriverContext* handle = DoEnable(kPrinter);
  ASSERT_NE(handle, nullptr);
  std::vector<BYTE> out(1172, 0xA5);
  EXPECT_EQ(DoGetDevmode(handle, 1, reinterpret_cast<DEVMODEW*>(out.data())), 1172);
  const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
  EXPECT_EQ(dm->dmSpecVersion, 0x400);
  EXPECT_EQ(dm->dmSize, 148);
  EXPECT_EQ(dm->dmDriverExtra, 1024);
  EXPECT_NE(dm->dmFields & DM_MEDIATYPE, 0u);
  EXPECT_EQ(std::memcmp(out.data() + 212, "KOVA\0\0\0\0KOVA\0\0\0\0", 16), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data() + 228), 16), std::string("Dorvale.ini").append(5, '\0'));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data() + 244), 16), std::string("01.00").append(11, '\0'));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data() + 260), 16), std::string("01.00").append(11, '\0'));
  EXPECT_EQ(std::vector<BYTE>(out.begin() + 276, out.begin() + 349), std::vector<BYTE>(73, 0));
  EXPECT_EQ(ReadPrivateTag(out.data()), 0x76697270u);
  EXPECT_EQ(ReadPrivateSize(out.data()), 1024u);
  // The public members the header does not reach are the context's own.
  EXPECT_EQ(std::memcmp(out.data() + 102, handle->settings + 102, 212 - 102), 0);
  EXPECT_EQ(IsDevmodeIdentityCurrent(handle, out.data()), 1);
  // The settings API's other entry points on the same machine.
  const ApiInitInfo info{0, 16};
  ASSERT_EQ(DoInit(1, &info), 1);
  std::vector<BYTE> record(32, 0);
  const DWORD words[] = {1, 3};
  std::memcpy(record.data(), words, sizeof words);
  EXPECT_EQ(DoSetStatus(handle, STI_COPIES, record.data(), nullptr, 0), 0);
  EXPECT_EQ(DoGetStatus(handle, STI_COPIES, record.data(), 1), 32);
  EXPECT_EQ(DoGetDevmodeEx(handle, 8, reinterpret_cast<DEVMODEW*>(out.data()), nullptr), -1);
  EXPECT_EQ(DoSaveQualityData(handle), 1);
  EXPECT_EQ(DoRestoreQualityData(handle), 1);
  DoDisable(handle);
}

// A caller's public part of any size the driver can read keeps the caller's settings through
// the extended mode, with or without a private part behind it: the known sizes, and a larger
// one of a newer system read for the members the driver knows. A size that is not a whole
// number of characters is refused; none answers success with the caller's settings dropped.
TEST_F(DevmodeExports, ExtendedModeKeepsTheSettingsOfEveryPublicSizeItTakes) {
  const auto size = static_cast<std::int32_t>(GetTotalDevmodeSize());
  const WORD sizes[] = {188, 212, 220, 221, 300};
  const WORD extras[] = {0, static_cast<WORD>(GetPrivateDevmodeSize())};
  for (WORD publicSize : sizes) {
    for (WORD extra : extras) {
      SCOPED_TRACE(testing::Message() << "dmSize " << publicSize << ", dmDriverExtra " << extra);
      ASSERT_EQ(DoGetDevmode(handle_, 1, nullptr), size);  // portrait, 1 copy
      // The handle's own device-mode, its public part cut or padded to publicSize and its
      // private block behind it.
      std::vector<BYTE> in(static_cast<std::size_t>(publicSize) + extra, 0);
      std::memcpy(in.data(), handle_->settings, publicSize < 220 ? publicSize : 220);
      if (extra) std::memcpy(in.data() + publicSize, handle_->settings + 220, extra);
      auto* dm = reinterpret_cast<DEVMODEW*>(in.data());
      dm->dmSize = publicSize;
      dm->dmDriverExtra = extra;
      dm->dmOrientation = DMORIENT_LANDSCAPE;
      dm->dmCopies = 3;
      dm->dmFields |= DM_ORIENTATION | DM_COPIES;
      std::vector<BYTE> out(size, 0);
      const std::int32_t answer = DoGetDevmodeEx(handle_, 8, reinterpret_cast<DEVMODEW*>(out.data()), dm);
      const auto* got = reinterpret_cast<const DEVMODEW*>(out.data());
      if (publicSize % 2) {
        EXPECT_EQ(answer, -1);
        EXPECT_EQ(DoGetLastError(handle_), 5);
        continue;
      }
      ASSERT_EQ(answer, size);
      EXPECT_EQ(got->dmOrientation, DMORIENT_LANDSCAPE);
      EXPECT_EQ(got->dmCopies, 3);
    }
  }
}

// On Windows 9x the device-mode the driver made there (148-byte public part) is taken back by
// the extended mode with its settings, and the command base's ANSI form of it keeps the
// private block whole behind the shortened public part.
TEST_F(DevmodeExports, Win9xOwnDevmodeIsTakenBackAndConverted) {
  struct Win9x {
    Win9x() {
      plat::Machine().platformId = 1;
      plat::Machine().majorVersion = 4;
      plat::Machine().minorVersion = 10;
    }
    ~Win9x() { plat::Machine() = saved; }
    plat::MachineSettings saved = plat::Machine();
  } win9x;
  WCHAR system[MAX_PATH] = {};
  ASSERT_NE(GetSystemDirectoryW(system, MAX_PATH), 0u);
  root_.WriteFile(std::u16string(system) + u"\\Dorvale2.ini", "[KOVAAPI]\r\nKOVAAPIVer=16\r\n");
  DriverContext* handle = DoEnable(kPrinter);
  ASSERT_NE(handle, nullptr);
  std::vector<BYTE> own(1172, 0);
  ASSERT_EQ(DoGetDevmode(handle, 1, reinterpret_cast<DEVMODEW*>(own.data())), 1172);
  auto* dm = reinterpret_cast<DEVMODEW*>(own.data());
  ASSERT_EQ(dm->dmSize, 148);
  dm->dmOrientation = DMORIENT_LANDSCAPE;
  dm->dmCopies = 3;
  dm->dmFields |= DM_ORIENTATION | DM_COPIES;
  std::vector<BYTE> out(1172, 0);
  ASSERT_EQ(DoGetDevmodeEx(handle, 8, reinterpret_cast<DEVMODEW*>(out.data()), dm), 1172);
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(out.data())->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(out.data())->dmCopies, 3);
  DoDisable(handle);

  std::int32_t needed = 0;
  std::vector<BYTE> ansi(1108 + 16, 0xEE);
  ASSERT_EQ(DoGetDriverDevmode(kPrinter, 1, 1108, ansi.data(), &needed), 0);
  EXPECT_EQ(needed, 1108);
  for (std::size_t i = 1108; i < ansi.size(); ++i) ASSERT_EQ(ansi[i], 0xEE) << i;
  WORD size = 0, extra = 0;
  std::memcpy(&size, ansi.data() + 36, 2);
  std::memcpy(&extra, ansi.data() + 38, 2);
  EXPECT_EQ(size, 84);
  EXPECT_EQ(extra, 1024);
  // The private block as the wide printer defaults hold it.
  std::vector<BYTE> wide(1172, 0);
  handle = DoEnable(kPrinter);
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(DoGetDevmode(handle, 1, reinterpret_cast<DEVMODEW*>(wide.data())), 1172);
  DoDisable(handle);
  EXPECT_EQ(std::vector<BYTE>(ansi.begin() + 84, ansi.begin() + 1108), std::vector<BYTE>(wide.begin() + 148, wide.end()));
}

TEST_F(DevmodeExports, CommandBaseDevmodeFitsTheCallersAnsiBuffer) {
  const auto need = static_cast<std::int32_t>(GetTotalDevmodeSize() - 64);
  std::int32_t needed = 0;
  EXPECT_EQ(DoGetDriverDevmode(kPrinter, 1, need - 1, nullptr, &needed), 1);
  EXPECT_EQ(needed, need);
  std::vector<BYTE> small(need - 1);
  EXPECT_EQ(DoGetDriverDevmode(kPrinter, 1, need - 1, small.data(), &needed), 1);
  // Exactly the size asked for, with a guard after it: the wide form must not overrun it.
  std::vector<BYTE> out(need + 64, 0xEE);
  EXPECT_EQ(DoGetDriverDevmode(kPrinter, 2, need, out.data(), &needed), -1);
  EXPECT_EQ(DoGetDriverDevmode("No Such Printer", 1, need, out.data(), &needed), -1);
  ASSERT_EQ(DoGetDriverDevmode(kPrinter, 1, need, out.data(), &needed), 0);
  for (std::int32_t i = need; i < need + 64; ++i) ASSERT_EQ(out[i], 0xEE) << i;
  EXPECT_STREQ(reinterpret_cast<const char*>(out.data()), kPrinter);
  WORD size = 0, extra = 0;
  std::memcpy(&size, out.data() + 36, 2);  // dmSize in the ANSI form
  std::memcpy(&extra, out.data() + 38, 2);
  EXPECT_EQ(size, 156);
  EXPECT_EQ(size + extra, need);
}

TEST_F(DevmodeExports, CommandBaseDevmodeCutsALongPrinterNameTo31Bytes) {
  const std::string name = "Api Printer With A Forty Character Names";
  ASSERT_EQ(name.size(), 40u);
  InstallApiPrinter(std::u16string(name.begin(), name.end()));
  const auto need = static_cast<std::int32_t>(GetTotalDevmodeSize() - 64);
  std::vector<BYTE> out(need);
  std::int32_t needed = 0;
  ASSERT_EQ(DoGetDriverDevmode(name.c_str(), 1, need, out.data(), &needed), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data())), name.substr(0, 31));
  EXPECT_EQ(out[31], 0);
}

}  // namespace
}  // namespace kovatest

namespace kovatest {
namespace {

class HighResolution : public ApiPrinterTest {};

TEST_F(HighResolution, CurrentSettingsFallBackTo600WhenTheMachineCannotHoldThePage) {
  InstallApiPrinter();
  WriteApiVersion(16);
  DriverContext* handle = DoEnable(kPrinter);
  ASSERT_NE(handle, nullptr);
  WriteFieldRawById(handle, fid::kdmSourceOptionTypeDuplex, 1);  // the printer has a duplex unit
  ASSERT_EQ(HasDuplexUnit(handle), 1);
  struct Case {
    DWORD machine;
    DWORD duplex;
    DWORD memory;
    DWORD both;
    bool refused;
  };
  const Case cases[] = {
      {130, 1, 32, 4, true},
      {131, 1, 32, 4, false},       // another machine
      {130, 0, 32, 4, false},       // duplex off
      {130, 1, 160, 4, false},      // the larger memory
      {130, 1, 32, 5, false},       // another resolution
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine * 1000 + c.memory);
    WriteFieldRawById(handle, fid::kdmMachineID, c.machine);
    WriteFieldRawById(handle, fid::kdmFuncSelectDuplex, c.duplex);
    WriteFieldRawById(handle, fid::kdmPrinterMemory, c.memory);
    WriteFieldRawById(handle, fid::kdmOutOptionSupportCFUnit, 0);
    WriteFieldRawById(handle, fid::kdmDstResolutionBoth, c.both);
    WriteFieldRawById(handle, fid::kdmDstResolutionW, 1200);
    WriteFieldRawById(handle, fid::kdmDstResolutionH, 1200);
    EXPECT_EQ(IsHighResolutionRefused(handle), c.refused ? 1 : 0);
    ASSERT_EQ(DoGetDevmode(handle, 4, nullptr), static_cast<std::int32_t>(GetTotalDevmodeSize()));
    if (c.refused) {
      EXPECT_EQ(ReadFieldRawById(handle, fid::kdmDstResolutionW), 600u);
      EXPECT_EQ(ReadFieldRawById(handle, fid::kdmDstResolutionH), 600u);
      EXPECT_EQ(ReadFieldRawById(handle, fid::kdmDstResolutionBoth), 3u);
    } else {
      EXPECT_NE(ReadFieldRawById(handle, fid::kdmDstResolutionBoth), 3u);
    }
  }
  DoDisable(handle);
}

TEST_F(HighResolution, TwoHandlesShareOneCurrentVersion) {
  InstallApiPrinter(u"Api One");
  InstallApiPrinter(u"Api Two");
  WriteApiVersion(16);
  DriverContext* one = DoEnable("Api One");
  DriverContext* two = DoEnable("Api Two");
  ASSERT_TRUE(one && two);
  // Enabled without an init, a version-16 model works at version 3: no id 36, no last error.
  BYTE record[32] = {};
  EXPECT_EQ(DoGetStatus(one, STI_RESERVED_36, record, 1), -1);
  EXPECT_EQ(DoGetLastError(one), -1);
  const ApiInitInfo info{0, 10};
  ASSERT_EQ(DoInit(1, &info), 1);
  EXPECT_EQ(DoGetLastError(two), 0);  // the other handle sees version 10 as well
  EXPECT_EQ(DoGetCaps(two, 0, nullptr), 64);
  DoDisable(one);
  DoDisable(two);
}

}  // namespace
}  // namespace kovatest
