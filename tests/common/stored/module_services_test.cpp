// The services of the modules that the common code, the renderer and the settings API call:
// the colour profiles and their rule items, the tray tables, the lock restore table, the
// custom paper limits and the settings summary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "allocation_faults.h"
#include "failing_step.h"
#include "base/printer_paths.h"
#include "context/module_events.h"
#include "field_ids.h"
#include "fields/languages.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "modules/font_lines.h"
#include "modules/profile_list.h"
#include "modules/setting_lock_module.h"
#include "modules/summary_module.h"
#include "modules/tray_tables.h"
#include "plat/ui_driver.h"
#include "stored/builtin_function_ids.h"
#include "stored/module_services.h"
#include "stored/paths_and_names.h"
#include "tests/common/modules/modules_fixture.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/profile.h"

namespace module_services_test {

using kovatest::ModulesTest;

// Fixture for the profile list. A profile goes in through the context's work buffers: CopyWide
// fills the name and the path "C:\icc\<name>.kcm", and item hook 111 then adds the entry. Name
// reads an entry back by showing it into those same buffers.
class Profiles : public ModulesTest {
 protected:
  // Each call grows the count by one until the list reaches its limit (see
  // TheListStopsAtItsMaximum). After three calls the entries are, in order, A, B, C.
  void Add(const char16_t* name) {
    CopyWide(name);
    CallModuleItemHooks(ctx_, 111);
  }
  // The loop bounds use <= so the terminating NUL is copied too, and both work fields end as C
  // strings. Example: "A" gives the path "C:\icc\A.kcm", 12 characters plus the NUL.
  void CopyWide(const char16_t* name) {
    std::u16string n(name), p = u"C:\\icc\\" + n + u".kcm";
    for (int i = 0; i <= static_cast<int>(n.size()); ++i) ctx_->work->profileName[i] = n.c_str()[i];
    for (int i = 0; i <= static_cast<int>(p.size()); ++i) ctx_->work->profilePath[i] = p.c_str()[i];
  }
  // EXPECT rather than ASSERT, so a failed show still returns whatever the name buffer holds and
  // the caller's comparison reports it.
  std::u16string Name(int i) {
    EXPECT_TRUE(ShowProfile(ctx_, i));
    return ctx_->work->profileName;
  }
};

// With three entries, valid indexes are 0 to 2. Deleting the first shifts the rest down; deleting
// the last leaves the earlier entries in place.
TEST_F(Profiles, DeletionAtTheEndsAndWithoutASelection) {
  Add(u"A");
  Add(u"B");
  Add(u"C");
  ASSERT_EQ(GetProfileCount(ctx_), 3);
  EXPECT_EQ(DeleteProfile(ctx_, -1), ProfileChange::kNone);  // nothing selected: nothing moves
  // Index 3 is one past the last of three entries, so like -1 it deletes nothing and reports
  // kNone.
  EXPECT_EQ(DeleteProfile(ctx_, 3), ProfileChange::kNone);
  EXPECT_EQ(GetProfileCount(ctx_), 3);
  EXPECT_EQ(DeleteProfile(ctx_, 0), ProfileChange::kDone);
  EXPECT_EQ(GetProfileCount(ctx_), 2);
  EXPECT_EQ(Name(0), u"B");
  EXPECT_EQ(Name(1), u"C");
  EXPECT_EQ(DeleteProfile(ctx_, 1), ProfileChange::kDone);
  EXPECT_EQ(GetProfileCount(ctx_), 1);
  EXPECT_EQ(Name(0), u"B");
  // Built-in 112 with no profile selected (the combo's field names none) deletes nothing.
  Set(fid::kdmAdjustMode, 0);
  // Matching mode 1 names no profile, so hook 112 has nothing to delete.
  Set(fid::kdmColorMatchingMode, 1);
  CallModuleItemHooks(ctx_, 112);
  EXPECT_EQ(GetProfileCount(ctx_), 1);
  // Values from 200 select a profile by offset: 200 is profile 0, as the later tests use 202 for
  // profile 2. The one remaining entry is deleted.
  Set(fid::kdmColorMatchingMode, 200);
  CallModuleItemHooks(ctx_, 112);
  EXPECT_EQ(GetProfileCount(ctx_), 0);
}

// Adding, storing and deleting a profile when the per-printer INI cannot take it: read-only,
// or with one of the platform's allocations failing anywhere in the call. Each answers with
// the file as a sound run leaves it and no box, or the file byte for byte as it was and a box
// that names it; never a count that names an entry that was not written.
TEST_F(Profiles, AChangeThatCannotBeStoredIsSaidAndLeavesTheListAsItWas) {
  const std::u16string ini = GetUserIniPath(ctx_);
  const WCHAR* code = GetLanguageCodeOfSetting(ctx_);
  // A limit of 4 leaves room for one more entry, so the "add" case can change the file in a sound
  // run (checked at the ASSERT_NE below).
  ASSERT_TRUE(WritePrivateProfileStringW(code, u"CmmMax", u"4", ini.c_str()));
  Add(u"A");
  Add(u"B");
  Add(u"C");
  ASSERT_EQ(GetProfileCount(ctx_), 3);
  // Every case starts from these bytes, so each run is compared against the same three-entry file.
  const std::string start = root_.ReadFile(ini);
  struct Case {
    const char* what;
    WORD item;
  } const cases[] = {
      {"add", BIF_ADD_PROFILE},
      {"store the selected profile", BIF_STORE_SELECTED_PROFILE},
      {"store the profile of the matching field", BIF_STORE_PROFILE_FIRST},
      {"delete the selected profile", BIF_DELETE_PROFILE},
  };
  // Loads "New" into the work buffers and selects profile 0. It clears the recorded boxes so
  // said() sees only this call's boxes.
  auto run = [&](WORD item) {
    CopyWide(u"New");
    Set(fid::kdmAdjustMode, 0);
    Set(fid::kdmColorMatchingMode, 200);  // profile 0
    plat::ui::ClearMessageBoxes();
    CallModuleItemHooks(ctx_, item);
  };
  // True only for exactly one box whose text begins with the INI path followed by a blank line;
  // rfind at position 0 is a prefix test.
  auto said = [&] {
    const auto& boxes = plat::ui::MessageBoxes();
    return boxes.size() == 1 && boxes[0].text.rfind(ini + u"\r\n\r\n", 0) == 0;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_.WriteFile(ini, start);
    long total = 0;
    {
      // Constructed with 0, nothing fails here: the file must change and no box may appear.
      // Counted() gives the number of platform allocations the call made, and that number is the
      // upper bound of the loop below.
      kovatest::FailPlatformAllocation count(0);
      run(c.item);
      total = count.Counted();
    }
    EXPECT_TRUE(plat::ui::MessageBoxes().empty());
    const std::string sound = root_.ReadFile(ini);
    // A sound run must change the file. Otherwise comparing against start could not tell a refusal
    // from a success.
    ASSERT_NE(sound, start);

    root_.WriteFile(ini, start);
    ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_READONLY));
    run(c.item);
    // The attribute is restored before the checks, so the next WriteFile can reset the file even
    // if an expectation fails.
    ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(said()) << "read-only";
    EXPECT_EQ(root_.ReadFile(ini), start) << "read-only";

    int failed = 0;
    // Each pass fails the k-th allocation. A pass whose file still matches the sound run must have
    // shown no box; any other pass must leave the start bytes and show exactly one box naming the
    // INI.
    for (long k = 1; k <= total; ++k) {
      SCOPED_TRACE("platform allocation " + std::to_string(k) + " of " + std::to_string(total));
      root_.WriteFile(ini, start);
      {
        kovatest::FailPlatformAllocation failing(k);
        run(c.item);
      }
      const std::string after = root_.ReadFile(ini);
      if (after == sound) {
        EXPECT_TRUE(plat::ui::MessageBoxes().empty());
        continue;
      }
      ++failed;
      EXPECT_EQ(after, start);
      EXPECT_TRUE(said());
    }
    // At least one failed allocation must take the refusal path, so that path is known to have
    // been exercised.
    EXPECT_GT(failed, 0);
  }
  // Boxes left from the last case are cleared so they do not carry into later tests.
  plat::ui::ClearMessageBoxes();
}

// Profile 2 shown while a read of the per-printer INI fails (the count, then each text): no
// texts are shown, neither profile 0's nor blanks taken for profile 2's, and storing the shown
// profile into slot 2 is refused and said, the file as it was; a profile shown again stores.
TEST_F(Profiles, AShownProfileWhoseReadFailedIsNotStoredInItsSlot) {
  Add(u"A");
  Add(u"B");
  Add(u"C");
  const std::u16string ini = GetUserIniPath(ctx_);
  const std::string start = root_.ReadFile(ini);
  const std::string host = root_.HostPath(ini);
  // The step is named after the last part of the host path. Example: a host path ending in
  // "/x.ini" gives "ini read x.ini".
  const std::string step = "ini read " + host.substr(host.find_last_of('/') + 1);
  int reads = 0;
  {
    // With 0 no read fails; Seen() counts the reads of the INI that showing profile 2 makes, and
    // that count bounds the loop below.
    kovatest::FailAtStep counting(step, 0);
    ASSERT_TRUE(ShowProfile(ctx_, 2));
    reads = counting.Seen();
  }
  ASSERT_EQ(std::u16string(ctx_->work->profileName), u"C");
  ASSERT_GE(reads, 3);  // the count, the name, the path
  // Selects profile 2 with mode 202 and runs the store hook on the shown profile.
  auto storeSelected = [&] {
    Set(fid::kdmAdjustMode, 0);
    Set(fid::kdmColorMatchingMode, 202);  // profile 2
    plat::ui::ClearMessageBoxes();
    CallModuleItemHooks(ctx_, BIF_STORE_SELECTED_PROFILE);
  };
  int failed = 0;
  for (int nth = 1; nth <= reads; ++nth) {
    SCOPED_TRACE("read " + std::to_string(nth) + " of " + std::to_string(reads));
    bool shown = true, fired = false;
    {
      kovatest::FailAtStep failing(step, nth);
      shown = ShowProfile(ctx_, 2);
      fired = failing.Fired();
    }
    // Skipped when the nth read never happened in this call, so only real failures are counted.
    if (!fired) continue;
    ++failed;
    // A failed show returns false with ERROR_NOT_ENOUGH_MEMORY and blanks both work buffers.
    // Nothing from the earlier successful show remains to be stored.
    EXPECT_FALSE(shown);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(std::u16string(ctx_->work->profileName), u"");
    EXPECT_EQ(std::u16string(ctx_->work->profilePath), u"");
    // Storing after the failed show must be refused: the file keeps its start bytes and one box
    // names the INI.
    storeSelected();
    EXPECT_EQ(root_.ReadFile(ini), start);
    const auto& boxes = plat::ui::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind(ini + u"\r\n\r\n", 0), 0u);
  }
  // At least the three reads noted above (the count, the name, the path) must each have been
  // failed once.
  EXPECT_GE(failed, 3);
  plat::ui::ClearMessageBoxes();
  // Once profile 2 is shown cleanly, storing works again: no box appears, slot 2 takes "D", and
  // slot 0 keeps "A".
  ASSERT_TRUE(ShowProfile(ctx_, 2));
  CopyWide(u"D");
  storeSelected();
  EXPECT_TRUE(plat::ui::MessageBoxes().empty());
  EXPECT_EQ(Name(2), u"D");
  EXPECT_EQ(Name(0), u"A");
}

TEST_F(Profiles, TheListStopsAtItsMaximumAndTheMaximumAtSixteen) {
  const WCHAR* ini = GetUserIniPath(ctx_);
  const WCHAR* code = GetLanguageCodeOfSetting(ctx_);
  ASSERT_NE(code, nullptr);
  // A limit of 2 means the third Add is not taken.
  WritePrivateProfileStringW(code, u"CmmMax", u"2", ini);
  Add(u"A");
  Add(u"B");
  Add(u"C");
  EXPECT_EQ(GetProfileCount(ctx_), 2);
  // With the list at its limit of 2, judge hook Ucf21 answers 1.
  EXPECT_EQ(ComputeProfileJudgeHook(ctx_, fid::wdmJudgeHookUcf21), 1);
  // A limit above the maximum is clamped down to kMaxProfiles.
  WritePrivateProfileStringW(code, u"CmmMax", u"500", ini);
  EXPECT_EQ(GetProfileMax(ctx_), kMaxProfiles);
  // A stored count above the maximum is clamped the same way.
  WritePrivateProfileStringW(code, u"CmmCount", u"900", ini);
  EXPECT_EQ(GetProfileCount(ctx_), kMaxProfiles);
}

// The model INI copy (event 15) takes the profile keys the source has and leaves the others
// as the destination holds them: a limit missing from the source must not arrive as 0.
TEST_F(Profiles, ModelIniCopyTakesOnlyTheKeysTheSourceHas) {
  const WCHAR* ini = GetUserIniPath(ctx_);
  const WCHAR* code = GetLanguageCodeOfSetting(ctx_);
  ASSERT_NE(code, nullptr);
  const std::u16string source = u"C:\\_kova\\model_copy.ini";
  struct Case {
    const char* name;
    const char16_t* max;       // null: the source has no such key
    const char16_t* defaults;
    const char16_t* expectedMax;      // in the destination afterwards
    const char16_t* expectedDefault;
  };
  // The destination starts each case at CmmMax 7 and CmmDefault 5. A key the source lacks leaves
  // the destination's value as it was.
  const Case cases[] = {
      {"both keys", u"3", u"2", u"3", u"2"},
      {"no limit", nullptr, u"2", u"7", u"2"},
      {"neither key", nullptr, nullptr, u"7", u"5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A null key deletes the whole section, and a null value deletes that key. So each case starts
    // from an empty source section, and a nullptr in the case leaves that key absent.
    WritePrivateProfileStringW(code, nullptr, nullptr, source.c_str());
    WritePrivateProfileStringW(code, u"CmmMax", c.max, source.c_str());
    WritePrivateProfileStringW(code, u"CmmDefault", c.defaults, source.c_str());
    WritePrivateProfileStringW(code, u"CmmMax", u"7", ini);
    WritePrivateProfileStringW(code, u"CmmDefault", u"5", ini);
    // The count is reset so the copy cannot be judged by a count left over from the previous case.
    WritePrivateProfileStringW(code, u"CmmCount", u"0", ini);
    IniCopyEventBlock block{source.c_str(), ini, 1};
    NotifyModules(ctx_, MODEV_INI_COPY, &block);
    WCHAR value[16] = {};
    GetPrivateProfileStringW(code, u"CmmMax", u"", value, 16, ini);
    EXPECT_EQ(std::u16string(value), c.expectedMax);
    GetPrivateProfileStringW(code, u"CmmDefault", u"", value, 16, ini);
    EXPECT_EQ(std::u16string(value), c.expectedDefault);
  }
  // With the source's limit missing a profile is still taken.
  Add(u"A");
  EXPECT_EQ(GetProfileCount(ctx_), 1);
}

// A model INI that cannot be read (the platform out of memory at the first read) gives the
// destination no key: its profile count is not set from a default taken for the source's.
TEST_F(Profiles, ModelIniCopyOfASourceThatCouldNotBeReadWritesNothing) {
  const WCHAR* ini = GetUserIniPath(ctx_);
  const WCHAR* code = GetLanguageCodeOfSetting(ctx_);
  ASSERT_NE(code, nullptr);
  const std::u16string source = u"C:\\_kova\\model_copy.ini";
  WritePrivateProfileStringW(code, u"CmmMax", u"3", source.c_str());
  WritePrivateProfileStringW(code, u"CmmDefault", u"2", source.c_str());
  WritePrivateProfileStringW(code, u"CmmMax", u"7", ini);
  WritePrivateProfileStringW(code, u"CmmDefault", u"5", ini);
  WritePrivateProfileStringW(code, u"CmmCount", u"4", ini);
  IniCopyEventBlock block{source.c_str(), ini, 0};
  {
    // Fails the first platform allocation. Fired() confirms the copy reached it.
    kovatest::FailPlatformAllocation failing(1);
    NotifyModules(ctx_, MODEV_INI_COPY, &block);
    ASSERT_TRUE(failing.Fired());
  }
  struct Kept {
    const char16_t* key;
    const char16_t* value;
  };
  // All three destination keys keep their earlier values, including CmmCount 4, which the source
  // never had.
  for (const Kept& k : {Kept{u"CmmMax", u"7"}, Kept{u"CmmDefault", u"5"}, Kept{u"CmmCount", u"4"}}) {
    WCHAR value[16] = {};
    GetPrivateProfileStringW(code, k.key, u"", value, 16, ini);
    EXPECT_EQ(std::u16string(value), std::u16string(k.value));
  }
}

TEST_F(Profiles, JudgeItemsAndTheIccHeader) {
  Add(u"A");
  Set(fid::kdmAdjustMode, 0);
  Set(fid::kdmColorMatchingMode, 200);
  // Mode 200 selects index 0, the only entry.
  EXPECT_EQ(SelectedProfileIndex(ctx_), 0);
  EXPECT_EQ(ComputeProfileJudgeHook(ctx_, fid::wdmJudgeHookUcf20), 1);  // below "CmmDefault" (4)
  EXPECT_EQ(ComputeProfileJudgeHook(ctx_, fid::wdmJudgeHookUcf23), 0);
  // A 52-byte buffer with five 4-byte tags at offsets 4, 12, 20, 36 and 48; the cases below vary
  // it.
  std::string header(52, '\0');
  auto put = [&](int at, const char* s) { header.replace(static_cast<std::size_t>(at), 4, s); };
  put(4, "KCMS");
  put(12, "prtr");
  put(20, "RGB ");
  put(36, "acsp");
  put(48, "VANT");
  struct Case {
    std::string bytes;
    int valid;
  } cases[] = {{header, 1}, {header.substr(0, 51), 0}, {std::string(header).replace(16, 4, "RGB "), 1},
               {std::string(header).replace(20, 4, "Lab "), 0}, {std::string(header).replace(48, 4, "ACME"), 0}};
  for (const Case& c : cases) {
    // Each case overwrites the file at the path Add gave profile A. Showing profile 0 reloads that
    // path before judge hook Ucf22 examines the file.
    root_.WriteFile(u"C:\\icc\\A.kcm", c.bytes);
    ASSERT_TRUE(ShowProfile(ctx_, 0));
    EXPECT_EQ(ComputeProfileJudgeHook(ctx_, fid::wdmJudgeHookUcf22), c.valid);
  }
  // A file that does not exist is judged invalid.
  EXPECT_EQ(IsValidProfileFile(u"C:\\icc\\missing.kcm"), 0);
}

TEST_F(Profiles, AUserProfileNameAnswersItsDisplayTextWithinTheBuffer) {
  Add(u"Photo profile with a long name");
  WCHAR text[8] = u"x";
  // The buffer holds 8 characters, so the 30-character name comes back as its first 7 plus the
  // NUL: "Photo p".
  UiStringEventBlock block{565, text, 8};
  NotifyModules(ctx_, MODEV_UI_STRING, &block);
  EXPECT_EQ(std::u16string(text), u"Photo p");
}

TEST(TrayTables, IndexesAndPerTrayFields) {
  struct Case {
    WORD value;
    int index;
    WORD paper;  // 0: the tray has no per-tray fields
  } cases[] = {{2, 0, 10175},  {3, 1, 10176},  {7, 25, 10200}, {618, 27, 10202},
               {999, 0, 10175}, {13551, 286, 0}, {13552, 299, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(TrayIndexOfValue(c.value), c.index) << c.value;
    EXPECT_EQ(TrayFieldOf(c.index, TrayField::Paper), c.paper) << c.value;
    // A tray without a paper field has no lock field either.
    if (!c.paper) {
      EXPECT_EQ(TrayFieldOf(c.index, TrayField::Lock), 0) << c.value;
    }
  }
  // Index 31 has a lock field even though it is past the last paper field checked above.
  EXPECT_EQ(TrayFieldOf(31, TrayField::Lock), fid::kdmTrayLock0 + 31);
  EXPECT_EQ(FindTrayIndexRow(2)->summaryString, 13445);
  EXPECT_EQ(FindTrayIndexRow(3)->summaryString, 3);
  EXPECT_EQ(TrayPairTable()[0][0], 0);
}

class TrayLines : public ModulesTest {};

TEST_F(TrayLines, SwitchingAnOptionLine) {
  struct Case {
    WORD key;
    DWORD memoryBefore;
    DWORD memoryAfter;
  } cases[] = {{607, 607, 607}, {612, 612, 612}, {606, 606, 604}, {608, 608, 604}, {609, 1, 609}};
  for (const Case& c : cases) {
    Set(fid::kdmMemoryType, 254);
    Set(fid::kdmPrinterMemory, c.memoryBefore);
    const TrayOptionRow* row = FindTrayRow(c.key, 0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(SwitchTrayOptionLine(ctx_, row), 0u);
    EXPECT_EQ(Get(fid::kdmMemoryType), 254u) << c.key;
    EXPECT_EQ(Get(fid::kdmPrinterMemory), c.memoryAfter) << c.key;
  }
  // With one-step option type 1 and count 3, row 365 lowers the count to 2 and asks for a rebuild
  // and a repaint.
  Set(fid::kdmSourceOptionType1Step, 1);
  Set(fid::kdm1StepOptionNum, 3);
  EXPECT_EQ(SwitchTrayOptionLine(ctx_, FindTrayRow(365, 0)), TRAY_REBUILD | TRAY_REPAINT);
  EXPECT_EQ(Get(fid::kdm1StepOptionNum), 2u);
  EXPECT_EQ(ApplyTrayDependencies(ctx_, FindTrayRow(365, 0)), 0u);
  // Key 1 has no row, so the lookup gives null.
  EXPECT_EQ(FindTrayRow(1, 0), nullptr);
}

TEST(LockRestoreTable, NumbersAndFields) {
  struct Case {
    WORD number, field;
  } cases[] = {{10000, 35},   {10651, 686},   {10652, 697},   {10962, 1008}, {11413, 1493},
               {11414, 10001}, {11847, 10434}, {11880, 1},     {11911, 32},   {11912, 31},
               {11921, 692},  {11922, 0},     {11923, 693},   {11976, 1543}, {9999, 0}, {11977, 0}};
  for (const Case& c : cases) EXPECT_EQ(LockedFieldOfNumber(c.number), c.field) << c.number;
}

class Locks : public ModulesTest {};

TEST_F(Locks, ALockedFieldIsRestoredOnlyWhileTheDefaultLockHolds) {
  // The field's live value is 1 and its saved value is 0, so a restore is visible as a change to
  // 0.
  Set(535, 1);
  SetSaved(535, 0);
  Set(fid::kdmLock000InfoBitDefault, 0);
  // With the default lock bit 0, hook 10500 leaves the live 1.
  CallModuleItemHooks(ctx_, 10500);
  EXPECT_EQ(Get(535), 1u);
  // With the bit set both live and saved, the same hook brings field 535 back to its saved 0.
  Set(fid::kdmLock000InfoBitDefault, 1);
  SetSaved(fid::kdmLock000InfoBitDefault, 1);
  CallModuleItemHooks(ctx_, 10500);
  EXPECT_EQ(Get(535), 0u);
}

TEST_F(Locks, LockingAndUnlockingTheMediaTypeOfThePresets) {
  root_.WriteFile(u"C:\\_kova\\p0.kst", "[P1]\r\nkdmMediaType=3\r\n");
  root_.WriteFile(u"C:\\_kova\\p1.kst", "[P1]\r\nkdmDuplexType=1\r\n");  // no media key: left alone
  AppendPreset(ctx_, u"C:\\_kova\\p0.kst", u"A", u"");
  AppendPreset(ctx_, u"C:\\_kova\\p1.kst", u"B", u"");
  Set(fid::kdmMediaType, 7);
  Set(fid::kdmLock000InfoBitMedia, 1);
  // Locking writes the context's media 7 into p0 and keeps p0's own 3 under kdmMediaTypeLock. p1
  // has no media key and gets none.
  NotifyModules(ctx_, MODEV_LOCK_PRESETS, nullptr);
  WCHAR v[16];
  GetPrivateProfileStringW(u"P1", u"kdmMediaType", u"", v, 16, u"C:\\_kova\\p0.kst");
  EXPECT_EQ(std::u16string(v), u"7");
  GetPrivateProfileStringW(u"P1", u"kdmMediaTypeLock", u"", v, 16, u"C:\\_kova\\p0.kst");
  EXPECT_EQ(std::u16string(v), u"3");
  GetPrivateProfileStringW(u"P1", u"kdmMediaType", u"-", v, 16, u"C:\\_kova\\p1.kst");
  EXPECT_EQ(std::u16string(v), u"-");
  Set(fid::kdmLock000InfoBitMedia, 0);
  // Unlocking puts 3 back and removes the Lock key.
  NotifyModules(ctx_, MODEV_LOCK_PRESETS, nullptr);
  GetPrivateProfileStringW(u"P1", u"kdmMediaType", u"", v, 16, u"C:\\_kova\\p0.kst");
  EXPECT_EQ(std::u16string(v), u"3");
  GetPrivateProfileStringW(u"P1", u"kdmMediaTypeLock", u"-", v, 16, u"C:\\_kova\\p0.kst");
  EXPECT_EQ(std::u16string(v), u"-");
}

// Lifting a lock puts each file's own value back, whatever value the context holds when the
// lock is lifted: the locked one, the file's own one or a third.
TEST_F(Locks, UnlockingPutsBackEachFilesOwnValue) {
  struct Case {
    const char* name;
    DWORD event;
    WORD bit;
    WORD field;
    const char16_t* key;
    DWORD atUnlock;
  };
  const Case cases[] = {
      {"preset media, context at the locked value", MODEV_LOCK_PRESETS, fid::kdmLock000InfoBitMedia,
       fid::kdmMediaType, u"kdmMediaType", 7},
      {"preset media, context at the preset's own value", MODEV_LOCK_PRESETS, fid::kdmLock000InfoBitMedia,
       fid::kdmMediaType, u"kdmMediaType", 3},
      {"preset media, context at a third value", MODEV_LOCK_PRESETS, fid::kdmLock000InfoBitMedia,
       fid::kdmMediaType, u"kdmMediaType", 5},
      {"quality resolution, context at the entry's own value", MODEV_LOCK_QUALITIES,
       fid::kdmLock000InfoBitResolution, fid::kdmDstResolutionW, u"kdmDstResolutionW", 3},
  };
  // One preset and one quality entry both name the same file, so either lock event finds it.
  const WCHAR* ini = GetUserIniPath(ctx_);
  const WCHAR* section = GetPrinterSectionName(ctx_);
  const char16_t* file = u"C:\\_kova\\own.kst";
  auto read = [&](const char16_t* key) {
    WCHAR v[16] = {};
    GetPrivateProfileStringW(u"P1", key, u"<none>", v, 16, file);
    return std::u16string(v);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string key(c.key);
    // The key is narrowed character by character, so the file text holds it as written, with the
    // file's own value 3.
    const std::string body = "[P1]\r\n" + std::string(key.begin(), key.end()) + "=3\r\n";
    root_.WriteFile(file, body);
    ResetPresetCount(ctx_);
    AppendPreset(ctx_, file, u"Own", u"");
    ASSERT_TRUE(WritePrivateProfileStringW(section, u"QualityCount", u"1", ini));
    ASSERT_TRUE(WritePrivateProfileStringW(section, u"QualityList0", file, ini));
    // Locking with the context at 7 must write 7 and keep the file's 3 under the key with "Lock"
    // appended.
    Set(c.field, 7);
    Set(c.bit, 1);
    NotifyModules(ctx_, c.event, nullptr);
    ASSERT_EQ(read(c.key), u"7");
    ASSERT_EQ(read((key + u"Lock").c_str()), u"3");

    // The value the context holds at unlock does not matter: the file gets its own 3 back and
    // loses the Lock key.
    Set(c.field, c.atUnlock);
    Set(c.bit, 0);
    NotifyModules(ctx_, c.event, nullptr);
    EXPECT_EQ(read(c.key), u"3");
    EXPECT_EQ(read((key + u"Lock").c_str()), u"<none>");
  }
}

// A lock event fails with the error of a list that could not be read (the per-printer INI
// held without sharing: no count is taken for none) and of a settings file that could not
// take the locked value (read-only); neither forces anything. Let go, the event forces the
// value and answers success.
TEST_F(Locks, ALockEventFailsWithTheErrorOfAReadOrAWrite) {
  struct Case {
    const char* name;
    DWORD event;
    WORD bit;
    WORD field;
    const char16_t* key;
  };
  const Case cases[] = {
      {"presets", MODEV_LOCK_PRESETS, fid::kdmLock000InfoBitMedia, fid::kdmMediaType, u"kdmMediaType"},
      {"user qualities", MODEV_LOCK_QUALITIES, fid::kdmLock000InfoBitResolution, fid::kdmDstResolutionW,
       u"kdmDstResolutionW"},
  };
  const WCHAR* ini = GetUserIniPath(ctx_);
  const WCHAR* section = GetPrinterSectionName(ctx_);
  const char16_t* file = u"C:\\_kova\\own.kst";
  auto read = [&](const std::u16string& key) {
    WCHAR v[16] = {};
    GetPrivateProfileStringW(u"P1", key.c_str(), u"<none>", v, 16, file);
    return std::u16string(v);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string key(c.key);
    root_.WriteFile(file, "[P1]\r\n" + std::string(key.begin(), key.end()) + "=3\r\n");
    ResetPresetCount(ctx_);
    AppendPreset(ctx_, file, u"Own", u"");
    ASSERT_TRUE(WritePrivateProfileStringW(section, u"QualityCount", u"1", ini));
    ASSERT_TRUE(WritePrivateProfileStringW(section, u"QualityList0", file, ini));
    Set(c.field, 7);
    Set(c.bit, 1);

    // Share mode 0 makes any other open of the INI fail with a sharing violation while this handle
    // is held.
    HANDLE held = CreateFileW(ini, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(NotifyModulesChecked(ctx_, c.event, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(held);
    // After the failed read the file still holds 3; nothing was forced.
    EXPECT_EQ(read(key), u"3");

    // A read-only settings file makes the write fail with access denied. Neither the value nor the
    // Lock key is written.
    ASSERT_TRUE(SetFileAttributesW(file, FILE_ATTRIBUTE_READONLY));
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(NotifyModulesChecked(ctx_, c.event, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(SetFileAttributesW(file, FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(read(key), u"3");
    EXPECT_EQ(read(key + u"Lock"), u"<none>");

    // With the INI released and the file writable, the same event succeeds and writes the locked
    // 7.
    EXPECT_TRUE(NotifyModulesChecked(ctx_, c.event, nullptr));
    EXPECT_EQ(read(key), u"7");
    // The lock bit is turned off before the next case sets its own bit.
    Set(c.bit, 0);
  }
}

TEST(LockCompanions, TheIndexCharacterNeedsRoomForIt) {
  struct Case {
    const char16_t* path;
    int index;
    const char16_t* out;  // null: refused
  } cases[] = {{u"C:\\x\\pack0000.kpk", 0, u"C:\\x\\pack0000.ksd"},
               {u"C:\\x\\pack0000.kpk", 11, u"C:\\x\\pack000B.ksd"},
               {u"a.kpk", 3, u"3.ksd"},
               {u".kpk", 1, nullptr},
               {u"abc", 1, nullptr},
               {u"C:\\x\\nodot", 1, nullptr}};
  for (const Case& c : cases) {
    WCHAR out[261];
    const bool made = MakeCompanionName(c.path, c.index, u"ksd", out, 261);
    EXPECT_EQ(made, c.out != nullptr) << std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path));
    // out is compared only when a result was both made and expected, so a null expectation is
    // never read.
    if (made && c.out) {
      EXPECT_EQ(std::u16string(out), c.out);
    }
  }
}

class CustomPaper : public ModulesTest {};

TEST_F(CustomPaper, LimitsOfTheDefaultTableRoundedInward) {
  struct Case {
    DWORD unit, tray, orientation;
    int length;
    int found, maximum, minimum;
  } cases[] = {
      {0, 1, 1, 1, 1, 20408, 6992}, {0, 1, 1, 0, 1, 14030, 4250}, {1, 1, 1, 1, 1, 20400, 6996},
      {1, 4, 2, 0, 1, 14400, 6996}, {0, 9, 1, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Set(fid::kdmDspUnit, c.unit);
    int maximum = -1, minimum = -1;
    EXPECT_EQ(FindCustomPaperEntry(ctx_, c.tray, c.orientation, &maximum, &minimum, c.length), c.found);
    // Every limit is a value the display unit shows exactly.
    const int back = c.unit ? (maximum / 12) * 12 : maximum;
    EXPECT_EQ(back, maximum);
    if (c.unit == 0) {
      EXPECT_EQ(maximum, c.maximum) << c.tray;
      EXPECT_EQ(minimum, c.minimum) << c.tray;
    } else {
      // Other units are checked only against bounds: the maximum may not exceed the unit-0 figure
      // plus 8, and the minimum may not fall below it.
      EXPECT_LE(maximum, c.maximum + 8) << c.tray;
      EXPECT_GE(minimum, c.minimum) << c.tray;
    }
  }
}

TEST_F(CustomPaper, LengthAndWidthAreOrdered) {
  Set(fid::kdmPaperFreeSizeWidth, 14030);
  Set(fid::kdmPaperFreeSizeLength, 8000);
  // Hook 202 swaps the two values so the length is the larger: width 14030 and length 8000 become
  // 8000 and 14030.
  CallModuleItemHooks(ctx_, 202);
  EXPECT_EQ(Get(fid::kdmPaperFreeSizeWidth), 8000u);
  EXPECT_EQ(Get(fid::kdmPaperFreeSizeLength), 14030u);
}

TEST(FontLines, LineFormat) {
  WCHAR line[kFontLineChars], part[kFontNameChars + 1];
  MakeFontLine(u"Arial", u"Helvetica", line);
  // The name is padded to 31 characters ("Arial" plus 26 spaces), then " > " and the printer font
  // follow.
  EXPECT_EQ(std::u16string(line), std::u16string(u"Arial") + std::u16string(26, u' ') + u" > Helvetica");
  FontLineName(line, part);
  EXPECT_EQ(std::u16string(part), u"Arial");
  FontLinePrinterFont(line, part);
  EXPECT_EQ(std::u16string(part), u"Helvetica");
  ReplaceFontLinePrinterFont(line, u"Courier");
  FontLinePrinterFont(line, part);
  EXPECT_EQ(std::u16string(part), u"Courier");
  // Parts of 40 characters are cut, so the line is kFontLineChars - 2 characters long.
  MakeFontLine(std::u16string(40, u'x').c_str(), std::u16string(40, u'y').c_str(), line);
  EXPECT_EQ(std::u16string(line).size(), static_cast<std::size_t>(kFontLineChars - 2));
}

class Summary : public ModulesTest {};

TEST_F(Summary, TheListsHaveTheirEntries) {
  struct Case {
    WORD control;
    int count;
  } cases[] = {{2148, 91}, {2248, 28}, {3086, 10}, {3164, 175}, {2001, -1}};
  for (const Case& c : cases) {
    const SummaryList* list = GetBuiltInSummaryList(c.control);
    EXPECT_EQ(list ? list->count : -1, c.count) << c.control;
  }
  EXPECT_EQ(GetBuiltInSummaryList(3164)->entries[147].label, 240);  // the status list follows
}

TEST_F(Summary, ALongTextStaysInsideItsBuffer) {
  // A comment longer than the room the buffer has left.
  std::u16string comment(500, u'c');
  SetFieldString(ctx_, FindFieldById(ctx_, fid::wdmPresetComment), comment.c_str());
  ControlRecord edit{};
  edit.controlId = 2146;
  edit.field = FindFieldById(ctx_, fid::wdmPresetComment);
  // 101 elements, with the 0xAAAA at index 100 acting as a guard past the 100 the call may use.
  std::vector<WCHAR> buffer(101, 0xAAAA);
  // The 500-character comment is cut to 99 characters plus the NUL, and the guard is left intact.
  EXPECT_EQ(BuildSummaryText(ctx_, &edit, buffer.data(), 100), 99);
  EXPECT_EQ(buffer[100], 0xAAAA);
  // A summary list in a small buffer ends with the marker and never passes the end.
  Set(fid::kdmFuncSelectMargin, 1);
  ControlRecord* status = Control(4032, 3164);
  ASSERT_NE(status, nullptr);
  std::vector<WCHAR> small(300, 0xAAAA);
  // The list is limited to 299 characters, and element 299 is the guard that must stay 0xAAAA.
  const int n = BuildSummaryText(ctx_, status, small.data(), 299);
  EXPECT_LT(n, 299);
  EXPECT_EQ(small[299], 0xAAAA);
}

TEST_F(Summary, EmptyVersionTextsAreEmptyLinesAndTheLastShownLineHasNoBreak) {
  ControlRecord* version = Control(4027, 3086);
  ASSERT_NE(version, nullptr);
  std::vector<WCHAR> text(kSummaryChars, 0);
  const int n = BuildSummaryText(ctx_, version, text.data(), kSummaryChars);
  // Without the UI strings every label is empty: the empty system and emulation versions
  // stand as empty lines; the last entry shows a value and ends the text without CR LF.
  const std::u16string s(text.data(), static_cast<std::size_t>(n));
  // A doubled CR LF is an empty line, standing for an empty version text.
  EXPECT_NE(s.find(u"\r\n\r\n"), std::u16string::npos);
  ASSERT_GE(s.size(), 2u);
  // The text must not end in CR LF: the last shown line ends without a line break.
  EXPECT_NE(s.substr(s.size() - 2), u"\r\n");
}

}  // namespace module_services_test
