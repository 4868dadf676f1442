#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "allocation_faults.h"
#include "base/deliverable.h"
#include "base/driver_context.h"
#include "base/memory.h"
#include "base/printer_paths.h"
#include "context/default_settings_save.h"
#include "context/devmode_merge.h"
#include "context_fixture.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_handles.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "model/module_dispatch.h"
#include "plat/ui_driver.h"
#include "process_probes.h"
#include "stored/builtin_function_ids.h"
#include "stored/default_section.h"
#include "stored/lock_data.h"
#include "stored/merge_flags.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/registry.h"
#include "win/spool.h"

namespace kovatest {
namespace {

class LockData : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    StartContext(u"Office");
  }
  std::vector<BYTE> Data(const char16_t* name) {
    DWORD t = 0, needed = 0;
    BYTE probe[1];
    GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &t, probe, 0, &needed);
    if (needed == 0) return {};
    std::vector<BYTE> bytes(needed);
    if (GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &t, bytes.data(), needed, &needed) != ERROR_SUCCESS)
      return {};
    return bytes;
  }
  void Put(const char16_t* name, const std::vector<BYTE>& bytes) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_BINARY, const_cast<BYTE*>(bytes.data()),
                              static_cast<DWORD>(bytes.size())),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  // Another process changes a value of the printer's data: the next read here loads the
  // printer anew, and that load's allocations are the platform's own to fail.
  void ChangedElsewhere() {
    ASSERT_EQ(InChild([&] {
                BYTE b = 1;
                return SetPrinterDataW(printer_, const_cast<LPWSTR>(u"ChangedElsewhere"), REG_BINARY, &b, 1) ==
                       ERROR_SUCCESS;
              }),
              0);
  }
  DWORD DataWord(const char16_t* name) {
    const auto b = Data(name);
    DWORD v = 0xFFFFFFFF;
    if (b.size() == 4) std::memcpy(&v, b.data(), 4);
    return v;
  }

};

TEST_F(LockData, LockedDefaultsRoundTripWithoutHandles) {
  const DWORD size = GetSettingsBufferSize();
  ASSERT_NE(ctx_->work->lockDefaults, nullptr);
  std::memcpy(ctx_->work->lockDefaults, ctx_->settings, size);
  ctx_->work->lockDefaults[100] = 0x5A;
  // A handle field of the copy must never reach printer data.
  SettingField* fontField = FindFieldById(ctx_, fid::kdmDeviceFont);
  ASSERT_NE(fontField, nullptr);
  const std::size_t fontOffset = static_cast<std::size_t>(GetFieldAddress(ctx_, fontField) - ctx_->settings);
  const DWORD fake = 0x1234;
  std::memcpy(ctx_->work->lockDefaults + fontOffset, &fake, 4);

  ASSERT_EQ(WriteLockDefaultData(printer_, ctx_), 1);
  auto stored = Data(u"LockDefaultData");
  ASSERT_EQ(stored.size(), size);
  DWORD inData = 0;
  std::memcpy(&inData, stored.data() + fontOffset, 4);
  EXPECT_EQ(inData, 0u);

  // Loading clears handle fields that another process left in the value.
  std::memcpy(stored.data() + fontOffset, &fake, 4);
  Put(u"LockDefaultData", stored);
  std::memset(ctx_->work->lockDefaults, 0, size);
  ASSERT_EQ(LoadLockDefaultData(printer_, ctx_), 1);
  EXPECT_EQ(ctx_->work->lockDefaults[100], 0x5A);
  std::memcpy(&inData, ctx_->work->lockDefaults + fontOffset, 4);
  EXPECT_EQ(inData, 0u);

  // A value of another size is not taken.
  stored.resize(size - 1);
  Put(u"LockDefaultData", stored);
  ctx_->work->lockDefaults[100] = 0;
  EXPECT_EQ(LoadLockDefaultData(printer_, ctx_), 0);
  EXPECT_EQ(ctx_->work->lockDefaults[100], 0);
  EXPECT_EQ(LoadLockDefaultData(printer_, nullptr), 0);
}

TEST_F(LockData, InfoBitsAndAuthenticationMode) {
  Put(u"kdmLock000InfoBit", {0x81});
  Put(u"kdmLock001InfoBit", {0x02});
  struct Case {
    WORD id;
    int result;
    BYTE value;
  } cases[] = {{10418, 1, 0x81}, {10426, 1, 0x02}, {10419, 0, 0xEE}, {0, 0, 0xEE}};
  for (const Case& c : cases) {
    BYTE b = 0xEE;
    EXPECT_EQ(ReadLockInfoBits(printer_, &b, c.id), c.result) << c.id;
    EXPECT_EQ(b, c.value) << c.id;
  }
  EXPECT_EQ(ReadLockInfoBits(printer_, nullptr, 10418), 0);

  DWORD mode = 7;
  EXPECT_EQ(ReadAuthenticationMode(printer_, &mode), 0);
  Put(u"AuthenticationMode", {3, 0, 0, 0});
  EXPECT_EQ(ReadAuthenticationMode(printer_, &mode), 1);
  EXPECT_EQ(mode, 3u);
}

TEST_F(LockData, SaveWritesOnlyTheSetLocks) {
  WriteFieldRawById(ctx_, 10419, 1);  // tray
  WriteFieldRawById(ctx_, 10421, 1);  // N-up
  WriteFieldRawById(ctx_, 10426, 0);  // colour not locked
  WriteFieldRawById(ctx_, 10420, 0);
  WriteFieldRawById(ctx_, 10423, 0);
  WriteFieldRawById(ctx_, 10424, 0);
  ASSERT_EQ(SaveLockData(printer_, ctx_), 1);
  EXPECT_EQ(DataWord(u"LockTrayData"), ReadFieldRawById(ctx_, 13));
  EXPECT_EQ(DataWord(u"LockNUPPOSTKindData"), ReadFieldRawById(ctx_, 91));
  EXPECT_EQ(DataWord(u"LockNUPTypeData"), ReadFieldRawById(ctx_, 92));
  for (const char16_t* none : {u"LockMediaData", u"LockColorData", u"LockDuplexTypeData", u"LockPrnMethodData"})
    EXPECT_TRUE(Data(none).empty());
}

TEST_F(LockData, LoadStopsAtTheFirstMissingValue) {
  for (WORD id = 10419; id <= 10426; ++id) WriteFieldRawById(ctx_, id, 0);
  WriteFieldRawById(ctx_, 10419, 1);  // tray
  WriteFieldRawById(ctx_, 10420, 1);  // media
  const DWORD media = ReadFieldRawById(ctx_, 54);
  Put(u"LockMediaData", {0x34, 0x12, 0, 0});
  EXPECT_EQ(LoadLockData(printer_, ctx_), 0);
  EXPECT_EQ(ReadFieldRawById(ctx_, 54), media);  // not read after the tray failed

  Put(u"LockTrayData", {7, 0, 0, 0});
  WriteFieldRawById(ctx_, 10421, 1);  // N-up
  WriteFieldRawById(ctx_, 56, 0);
  Put(u"LockNUPPOSTKindData", {1, 0, 0, 0});
  Put(u"LockNUPTypeData", {2, 0, 0, 0});
  ASSERT_EQ(LoadLockData(printer_, ctx_), 1);
  EXPECT_EQ(ReadFieldRawById(ctx_, 13), 7u);
  EXPECT_EQ(ReadFieldRawById(ctx_, 56), 1u);
  EXPECT_EQ(ReadFieldRawById(ctx_, 91), 1u);
  EXPECT_EQ(ReadFieldRawById(ctx_, 92), 2u);

  // A locked resolution whose code has no row fails the load.
  WriteFieldRawById(ctx_, 10425, 1);
  WriteFieldRawById(ctx_, fid::kdmLockDstResolutionBoth, 0xFFFF);
  EXPECT_EQ(LoadLockData(printer_, ctx_), 0);
}

// A lock read that failed (the platform out of memory in it) is never taken for a lock,
// byte or copy that is not there: each read answers -1 with the read's error and leaves what
// it reads into as it was; a value that is not there still answers 0.
TEST_F(LockData, AReadThatFailsIsToldFromAValueNotThere) {
  for (WORD id = 10419; id <= 10426; ++id) WriteFieldRawById(ctx_, id, 0);
  WriteFieldRawById(ctx_, 10419, 1);  // tray locked
  WriteFieldRawById(ctx_, 13, 3);
  const DWORD size = GetSettingsBufferSize();
  ASSERT_NE(ctx_->work->lockDefaults, nullptr);
  std::memset(ctx_->work->lockDefaults, 0x22, size);
  BYTE bits = 0xEE;
  DWORD mode = 7;
  struct Case {
    const char* what;
    const char16_t* value;
    std::vector<BYTE> stored;
    std::function<int()> read;
    std::function<bool()> untouched;
  } cases[] = {
      {"lock value", u"LockTrayData", {7, 0, 0, 0}, [&] { return LoadLockData(printer_, ctx_); },
       [&] { return ReadFieldRawById(ctx_, 13) == 3u; }},
      {"locked defaults", u"LockDefaultData", std::vector<BYTE>(size, 0x11),
       [&] { return LoadLockDefaultData(printer_, ctx_); },
       [&] { return ctx_->work->lockDefaults[0] == 0x22 && ctx_->work->lockDefaults[size - 1] == 0x22; }},
      {"lock byte", u"kdmLock000InfoBit", {0x02}, [&] { return ReadLockInfoBits(printer_, &bits, 10418); },
       [&] { return bits == 0xEE; }},
      {"authentication mode", u"AuthenticationMode", {1, 0, 0, 0},
       [&] { return ReadAuthenticationMode(printer_, &mode); }, [&] { return mode == 7u; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(c.value));
    EXPECT_EQ(c.read(), 0);  // not there
    EXPECT_TRUE(c.untouched());
    Put(c.value, c.stored);
    ChangedElsewhere();
    int answer = 0;
    SetLastError(ERROR_SUCCESS);
    {
      FailPlatformAllocation failing(1);
      answer = c.read();
      ASSERT_TRUE(failing.Fired());
    }
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_TRUE(c.untouched());
    EXPECT_EQ(c.read(), 1);
  }
}

// The device sheet's merge with the media type locked, its printer-data reads failing (a
// handle the platform does not know: ERROR_INVALID_HANDLE): the merge fails with the read's
// error rather than answer success with the person's own media type standing.
TEST_F(LockData, AMergeFailsWhenALockedValueCannotBeRead) {
  constexpr DWORD kDeviceMerge = MERGE_IN_BUFFER | 0x2 | 0x4000000;
  for (WORD id = 10419; id <= 10426; ++id) WriteFieldRawById(ctx_, id, 0);
  WriteFieldRawById(ctx_, 10420, 1);  // media locked
  Put(u"LockMediaData", {7, 0, 0, 0});
  WriteFieldRawById(ctx_, 54, 3);
  HANDLE own = ctx_->hPrinter;
  ctx_->hPrinter = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x5EAD0001));
  SetLastError(ERROR_SUCCESS);
  const int merged = MergeDevmode(ctx_, nullptr, kDeviceMerge);
  const DWORD error = GetLastError();
  ctx_->hPrinter = own;
  EXPECT_EQ(merged, 0);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(ReadFieldRawById(ctx_, 54), 3u);
  // With the printer's own handle the locked value is taken.
  ASSERT_EQ(MergeDevmode(ctx_, nullptr, kDeviceMerge), 1);
  EXPECT_EQ(ReadFieldRawById(ctx_, 54), 7u);
}

// The default-settings save of a printer without a default section takes the stored locked
// defaults; when their read fails (ERROR_INVALID_HANDLE) nothing is saved from the current
// settings in their place: the save answers 0 with the read's error and writes no section.
TEST_F(LockData, ADefaultSaveWritesNothingWhenTheLockedDefaultsCannotBeRead) {
  Put(u"LockDefaultData", std::vector<BYTE>(GetSettingsBufferSize(), 0));
  ASSERT_NE(ctx_->work->lockDefaults, nullptr);
  ASSERT_EQ(ReadDefaultSection(ctx_), 0) << "a new printer has no default section";
  HANDLE own = ctx_->hPrinter;
  ctx_->hPrinter = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x5EAD0001));
  SetLastError(ERROR_SUCCESS);
  const int saved = SaveDefaultSettings(ctx_);
  const DWORD error = GetLastError();
  ctx_->hPrinter = own;
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(ReadDefaultSection(ctx_), 0);
}

// The default-settings save whose locked defaults (printer data refused: ERROR_INVALID_HANDLE)
// or default section (the per-printer INI read-only: ERROR_ACCESS_DENIED) cannot be written
// answers 0 with that write's error, never success over defaults that were not stored; the
// settings stay as they were.
TEST_F(LockData, ADefaultSaveFailsWithTheErrorOfAWriteThatFailed) {
  ASSERT_NE(ctx_->work->lockDefaults, nullptr);
  root_.WriteFile(u"C:\\_kova\\keep.txt", "");
  ASSERT_EQ(WriteDefaultSection(ctx_), 1);
  const WCHAR* ini = GetUserIniPath(ctx_);
  ASSERT_EQ(SaveDefaultSettings(ctx_), 1);
  // The printer's copy other than the section, so that a save writes it anew.
  std::vector<BYTE> lockBefore = Data(u"LockDefaultData");
  ASSERT_GT(lockBefore.size(), 200u);
  lockBefore[200] ^= 0x5A;
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"LockDefaultData"), REG_BINARY, lockBefore.data(),
                            static_cast<DWORD>(lockBefore.size())),
            static_cast<DWORD>(ERROR_SUCCESS));
  const DWORD size = GetSettingsBufferSize();
  const std::vector<BYTE> before(ctx_->settings, ctx_->settings + size);
  HANDLE own = ctx_->hPrinter;
  struct Case {
    const char* what;
    bool refusedHandle;
    DWORD attributes;
    DWORD error;
  } const cases[] = {
      {"locked defaults", true, FILE_ATTRIBUTE_NORMAL, ERROR_INVALID_HANDLE},
      {"default section", false, FILE_ATTRIBUTE_READONLY, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(SetFileAttributesW(ini, c.attributes));
    if (c.refusedHandle) ctx_->hPrinter = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x5EAD0001));
    SetLastError(ERROR_SUCCESS);
    const int saved = SaveDefaultSettings(ctx_);
    const DWORD error = GetLastError();
    ctx_->hPrinter = own;
    ASSERT_TRUE(SetFileAttributesW(ini, FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(std::memcmp(ctx_->settings, before.data(), size), 0);
    // The printer's copy written before the section failed is put back.
    EXPECT_EQ(Data(u"LockDefaultData"), lockBefore);
  }
  EXPECT_EQ(SaveDefaultSettings(ctx_), 1);
  // A handle that may only use the printer leaves the printer's copy to the administrator
  // and still stores the section.
  const std::vector<BYTE> stored = Data(u"LockDefaultData");
  ASSERT_FALSE(stored.empty());
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE user = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &user, &use));
  ctx_->hPrinter = user;
  WriteFieldRawById(ctx_, fid::dmCopies, 5);
  ASSERT_TRUE(SetFileAttributesW(ini, FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(SaveDefaultSettings(ctx_), 1);
  ctx_->hPrinter = own;
  ClosePrinter(user);
  EXPECT_EQ(Data(u"LockDefaultData"), stored);
}

// Built-in 323 takes the printer's defaults again through a merge; when the merge cannot read
// a locked value (ERROR_INVALID_HANDLE) the defaults are not taken: the settings stay as they
// were and a box says why. With the printer's own handle the locked value is taken.
TEST_F(LockData, ReloadedDefaultsWhoseLockedValueCannotBeReadAreNotTaken) {
  SetDeliverable(Deliverable::Interface);
  for (WORD id = 10419; id <= 10426; ++id) WriteFieldRawById(ctx_, id, 0);
  WriteFieldRawById(ctx_, 10420, 1);  // media locked
  Put(u"LockMediaData", {7, 0, 0, 0});
  WriteFieldRawById(ctx_, 54, 3);
  const DWORD size = GetSettingsBufferSize();
  const std::vector<BYTE> before(ctx_->settings, ctx_->settings + size);
  HANDLE own = ctx_->hPrinter;
  ctx_->hPrinter = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x5EAD0001));
  plat::ui::ClearMessageBoxes();
  CallModuleItemHooks(ctx_, BIF_RELOAD_DEFAULTS);
  ctx_->hPrinter = own;
  EXPECT_EQ(std::memcmp(ctx_->settings, before.data(), size), 0);
  EXPECT_EQ(plat::ui::MessageBoxes().size(), 1u);
  plat::ui::ClearMessageBoxes();
  CallModuleItemHooks(ctx_, BIF_RELOAD_DEFAULTS);
  EXPECT_TRUE(plat::ui::MessageBoxes().empty());
  EXPECT_EQ(ReadFieldRawById(ctx_, 54), 7u);
}

}  // namespace
}  // namespace kovatest
