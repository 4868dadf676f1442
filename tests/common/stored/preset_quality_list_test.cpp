#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "allocation_faults.h"
#include "base/deliverable.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "context/chapter_entries.h"
#include "context/default_settings_save.h"
#include "context/preset_apply.h"
#include "context/quality_apply.h"
#include "context/settings_load_save.h"
#include "context_fixture.h"
#include "driver_mutex_owner.h"
#include "failing_step.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "plat/mutex_waits.h"
#include "plat/system.h"
#include "plat/ui_driver.h"
#include "stored/custom_media_guard.h"
#include "stored/module_services.h"
#include "stored/paths_and_names.h"
#include "stored/preset_list.h"
#include "stored/quality_list.h"
#include "stored/settings_file.h"
#include "warning_boxes.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/profile.h"

namespace kovatest {
namespace preset_quality_list_test {

constexpr const char16_t* kPresetFile = u"C:\\Users\\me\\preset3.kst";
constexpr const char16_t* kQualityFile = u"C:\\Users\\me\\quality0.kst";

class PresetQualityList : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    root_.WriteFile(u"C:\\_kova\\keep.txt", "");
    root_.WriteFile(u"C:\\Users\\me\\keep.txt", "");
    StartContext(u"Office");
    ini_ = GetUserIniPath(ctx_);
    section_ = GetPrinterSectionName(ctx_);
    ASSERT_FALSE(ini_.empty());
  }
  void TearDown() override {
    SetDeliverable(Deliverable::Interface);
    ContextTest::TearDown();
  }
  void SetKey(const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), key, value, ini_.c_str()));
  }
  std::u16string Key(const char16_t* key) {
    WCHAR value[300] = {};
    GetPrivateProfileStringW(section_.c_str(), key, u"<missing>", value, 300, ini_.c_str());
    return value;
  }
  std::u16string Text(WORD id) {
    WCHAR value[1100] = {};
    GetFieldString(ctx_, FindFieldById(ctx_, id), value, 1100);
    return value;
  }
  void SetText(WORD id, const char16_t* text) { SetFieldString(ctx_, FindFieldById(ctx_, id), text); }
  // The first plain number field that carries the given mark and no other list mark.
  SettingField* MarkedNumberField(int mark) {
    for (int i = 0; i < ctx_->fields.count; ++i) {
      SettingField& f = ctx_->fields.records[i];
      if (MarkOf(f.marks, mark) != 0 && IsNumberFieldCode(FieldCodeOf(f.type)) && FieldSizeOf(f.type) >= 2 &&
          GetFieldAddress(ctx_, &f) && f.side && f.side->name)
        return &f;
    }
    return nullptr;
  }
  // The file's last write an hour back: a version the change cache keeps (one written within
  // the clock's current tick it does not).
  void Settle(const char16_t* file) {
    HANDLE h = CreateFileW(file, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG back = ((static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime) - 36000000000ull;
    const FILETIME then{static_cast<DWORD>(back), static_cast<DWORD>(back >> 32)};
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &then));
    CloseHandle(h);
  }
  // Entry n of the list names a settings file of its own (written a while ago): what a capture
  // of the entry's key is of.
  void ListSettled(int n) {
    const std::u16string file = u"C:\\Users\\me\\cached" + std::u16string(1, static_cast<char16_t>(u'0' + n)) + u".kst";
    root_.WriteFile(file, "[Office]\r\n");
    const std::u16string key = u"PresetList" + std::u16string(1, static_cast<char16_t>(u'0' + n));
    SetKey(key.c_str(), file.c_str());
    Settle(file.c_str());
  }
  bool CacheEmpty() const {
    for (void* slot : ctx_->work->presetCache)
      if (slot) return false;
    return true;
  }

  std::u16string ini_;
  std::u16string section_;
};

TEST(PresetKeys, KeysOfIndexAndKind) {
  struct Case {
    int n;
    int kind;
    const char16_t* key;
  } cases[] = {{0, PRESET_KEY_FILE, u"PresetList0"},
               {15, PRESET_KEY_NAME, u"PresetList15Name"},
               {3, PRESET_KEY_COMMENT, u"PresetList3Comment"},
               {-2147483647 - 1, PRESET_KEY_COMMENT, u"PresetList-2147483648Comment"}};
  for (const Case& c : cases) {
    WCHAR key[kPresetKeyChars];
    MakePresetKey(key, c.n, c.kind);
    EXPECT_EQ(std::u16string(key), c.key) << c.n;
  }
  WCHAR key[24];
  MakeQualityKey(key, 7);
  EXPECT_EQ(std::u16string(key), u"QualityList7");
  MakeQualityKey(key, -2147483647 - 1);
  EXPECT_EQ(std::u16string(key), u"QualityList-2147483648");
}

TEST_F(PresetQualityList, CountsReadTheirKeysWithZeroDefault) {
  EXPECT_EQ(GetPresetCount(ctx_), 0);
  EXPECT_EQ(GetQualityCount(ctx_), 0);
  SetKey(u"Count", u"5");
  SetKey(u"QualityCount", u"2");
  EXPECT_EQ(GetPresetCount(ctx_), 5);
  EXPECT_EQ(GetQualityCount(ctx_), 2);
  EXPECT_EQ(GetPresetCount(nullptr), 0);
}

// The counts are held to the lists' limits, 16 presets and 128 user qualities, whatever the
// file holds: every walk over a list reads the INI once per entry, and a count of millions
// would make each of them take minutes.
TEST_F(PresetQualityList, CountsAreHeldToTheListsLimits) {
  struct Case {
    const char16_t* text;
    int presets;
    int qualities;
  } cases[] = {{u"0", 0, 0},           {u"15", 15, 15},       {u"16", 16, 16},        {u"17", 16, 17},
               {u"128", 16, 128},      {u"129", 16, 128},     {u"1000000", 16, 128}, {u"2147483647", 16, 128},
               {u"-1", 0, 0},          {u"-2147483648", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    SetKey(u"Count", c.text);
    SetKey(u"QualityCount", c.text);
    EXPECT_EQ(GetPresetCount(ctx_), c.presets);
    EXPECT_EQ(GetQualityCount(ctx_), c.qualities);
  }
  EXPECT_EQ(kMaxPresets, 16);
  EXPECT_EQ(kMaxQualityEntries, 128);
}

TEST_F(PresetQualityList, QualityEntrySavesAndAppliesItsFieldsAndName) {
  SettingField* field = MarkedNumberField(2);
  ASSERT_NE(field, nullptr);
  SetKey(u"QualityList0", kQualityFile);
  WriteFieldRaw(ctx_, field, 2);
  SetText(fid::wdmUserSetName, u"Fine text");
  SaveQualityEntry(ctx_, 0);
  EXPECT_EQ(Key(u"QualityList0Name"), u"Fine text");

  WriteFieldRaw(ctx_, field, 1);
  SetText(fid::wdmUserSetName, u"other");
  ApplyQualityByIndex(ctx_, 0);
  EXPECT_EQ(ReadFieldRaw(ctx_, field), 2u);
  EXPECT_EQ(Text(fid::wdmUserSetName), u"Fine text");

  // Saving the file alone keeps the stored name.
  SetText(fid::wdmUserSetName, u"renamed");
  SaveQualityFileByIndex(ctx_, 0);
  EXPECT_EQ(Key(u"QualityList0Name"), u"Fine text");
}

// An entry applied with each of the platform's own allocations of the apply failing in turn
// (for the first 200, which hold the reads of the entry's file, then spread over the rest):
// the entry's values and name are taken whole, or the apply fails with the error and the
// settings as they were; never the entry's name over other values.
TEST_F(PresetQualityList, AQualityEntryWhoseFileCannotBeLoadedIsNotApplied) {
  SettingField* field = MarkedNumberField(2);
  ASSERT_NE(field, nullptr);
  SetKey(u"QualityList0", kQualityFile);
  WriteFieldRaw(ctx_, field, 2);
  SetText(fid::wdmUserSetName, u"Fine text");
  ASSERT_TRUE(SaveQualityEntry(ctx_, 0));
  WriteFieldRaw(ctx_, field, 1);
  SetText(fid::wdmUserSetName, u"other");
  const std::vector<BYTE> before(ctx_->settings, ctx_->settings + GetSettingsBufferSize());
  long total = 0;
  {
    FailPlatformAllocation count(0);
    ASSERT_TRUE(ApplyQualityByIndex(ctx_, 0));
    total = count.Counted();
  }
  ASSERT_GT(total, 0);
  int failed = 0;
  for (const long k : AllocationsToFail(total, 200, 50)) {
    SCOPED_TRACE("platform allocation " + std::to_string(k) + " of " + std::to_string(total));
    std::memcpy(ctx_->settings, before.data(), before.size());
    bool applied = false;
    DWORD error = ERROR_SUCCESS;
    {
      FailPlatformAllocation failing(k);
      applied = ApplyQualityByIndex(ctx_, 0);
      error = GetLastError();
    }
    if (applied) {
      EXPECT_EQ(ReadFieldRaw(ctx_, field), 2u);
      EXPECT_EQ(Text(fid::wdmUserSetName), u"Fine text");
      continue;
    }
    ++failed;
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_TRUE(std::memcmp(ctx_->settings, before.data(), before.size()) == 0) << "the settings were changed";
  }
  EXPECT_GT(failed, 0);
}

// A count whose list has no place (no per-printer INI to hold it) is a count not read, never
// an empty list that a new entry would start again.
TEST_F(PresetQualityList, ACountWhoseListCannotBePlacedIsNotRead) {
  SetKey(u"Count", u"3");
  WorkArea* work = ctx_->work;
  ctx_->work = nullptr;
  int count = -1;
  SetLastError(ERROR_SUCCESS);
  const BOOL read = ReadPresetCount(ctx_, &count);
  const DWORD error = GetLastError();
  ctx_->work = work;
  EXPECT_FALSE(read);
  EXPECT_EQ(count, 0);
  EXPECT_NE(error, static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_TRUE(ReadPresetCount(ctx_, &count));
  EXPECT_EQ(count, 3);
}

TEST_F(PresetQualityList, RefreshCompletesEntriesFromTheirShippedValues) {
  SettingField* field = MarkedNumberField(2);
  ASSERT_NE(field, nullptr);
  WCHAR dir[261] = {};
  ASSERT_GT(GetSettingsDir(dir, 261, ctx_), 0u);
  const std::u16string companion = std::u16string(dir) + u"\\quality0.ksq";
  root_.WriteFile(companion, "");
  const std::u16string language = GetLanguageCode(ctx_);
  ASSERT_TRUE(WritePrivateProfileStringW(language.c_str(), field->side->name, u"2", companion.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(language.c_str(), u"qualityname", u"Shipped", companion.c_str()));

  SetKey(u"QualityCount", u"1");
  SetKey(u"QualityList0", kQualityFile);
  SetKey(u"QualityList0Name", u"Mine");
  LoadShippedQualityName(ctx_, 0);
  EXPECT_EQ(Text(fid::wdmUserSetName), u"Shipped");

  WriteFieldRaw(ctx_, field, 1);
  SetText(fid::wdmUserSetName, u"current");
  RefreshQualityEntries(ctx_);
  EXPECT_EQ(ReadFieldRaw(ctx_, field), 1u);
  EXPECT_EQ(Text(fid::wdmUserSetName), u"current");
  EXPECT_EQ(Key(u"QualityList0Name"), u"Mine");
  WCHAR value[16] = {};
  GetPrivateProfileStringW(section_.c_str(), field->side->name, u"", value, 16, kQualityFile);
  EXPECT_EQ(std::u16string(value), u"2");
}

// A refresh whose entry cannot be stored (its file read-only) fails with the write's error;
// the entry's file and name are as they were.
TEST_F(PresetQualityList, ARefreshThatCannotStoreAnEntryFails) {
  SetKey(u"QualityCount", u"1");
  SetKey(u"QualityList0", kQualityFile);
  SetKey(u"QualityList0Name", u"Mine");
  SetText(fid::wdmUserSetName, u"current");
  ASSERT_TRUE(RefreshQualityEntries(ctx_));
  const std::string file = root_.ReadFile(kQualityFile);
  ASSERT_TRUE(SetFileAttributesW(kQualityFile, FILE_ATTRIBUTE_READONLY));
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(RefreshQualityEntries(ctx_));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(SetFileAttributesW(kQualityFile, FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(root_.ReadFile(kQualityFile), file);
  EXPECT_EQ(Key(u"QualityList0Name"), u"Mine");
}

TEST_F(PresetQualityList, QualityEntryWithoutFileSavesNothing) {
  SetText(fid::wdmUserSetName, u"Nameless");
  SaveQualityEntry(ctx_, 4);
  EXPECT_EQ(Key(u"QualityList4Name"), u"<missing>");
  ApplyQualityByIndex(ctx_, 4);
  EXPECT_EQ(Text(fid::wdmUserSetName), u"Nameless");
}

TEST_F(PresetQualityList, PresetSaveWritesNameAndCommentAndApplyReadsThemBack) {
  SettingField* field = MarkedNumberField(1);
  ASSERT_NE(field, nullptr);
  SetKey(u"PresetList3", kPresetFile);
  WriteFieldRaw(ctx_, field, 2);
  SetText(fid::wdmPresetName, u"Draft");
  SetText(fid::wdmPresetComment, u"two-sided draft");
  SavePresetByIndex(ctx_, 3);
  EXPECT_EQ(Key(u"PresetList3Name"), u"Draft");
  EXPECT_EQ(Key(u"PresetList3Comment"), u"two-sided draft");

  WriteFieldRaw(ctx_, field, 1);
  SetText(fid::wdmPresetName, u"x");
  ApplyPresetByIndex(ctx_, 3);
  EXPECT_EQ(ReadFieldRaw(ctx_, field), 2u);
  EXPECT_EQ(Text(fid::wdmPresetName), u"Draft");
  EXPECT_EQ(Text(fid::wdmPresetComment), u"two-sided draft");
}

// The values kept of a preset serve its next apply only while its file is the version they
// were taken from: a file saved again (by another sheet or program) is read again.
TEST_F(PresetQualityList, AnApplyAfterTheFileWasSavedAgainReadsItAndASaveFreesTheCache) {
  SettingField* field = MarkedNumberField(1);
  ASSERT_NE(field, nullptr);
  SetKey(u"PresetList3", kPresetFile);
  WriteFieldRaw(ctx_, field, 2);
  SavePresetByIndex(ctx_, 3);
  Settle(kPresetFile);
  ApplyPresetByIndex(ctx_, 3);
  ASSERT_NE(ctx_->work->presetCache[3], nullptr);

  // The file now says 1: the next apply of preset 3 takes it, not the kept 2.
  WriteFieldRaw(ctx_, field, 1);
  ASSERT_EQ(SaveSettingsFile(printer_, kPresetFile, SFT_PRESET, ctx_), 1);
  WriteFieldRaw(ctx_, field, 0);
  ApplyPresetByIndex(ctx_, 3);
  EXPECT_EQ(ReadFieldRaw(ctx_, field), 1u);

  // Saving any preset frees every slot; the next apply reads the file again.
  Settle(kPresetFile);
  ApplyPresetByIndex(ctx_, 3);
  ASSERT_NE(ctx_->work->presetCache[3], nullptr);
  SetKey(u"PresetList0", u"C:\\Users\\me\\preset0.kst");
  SavePresetByIndex(ctx_, 0);
  EXPECT_TRUE(CacheEmpty());
  WriteFieldRaw(ctx_, field, 0);
  ApplyPresetByIndex(ctx_, 3);
  EXPECT_EQ(ReadFieldRaw(ctx_, field), 1u);
}

TEST_F(PresetQualityList, ChangeCacheModesAndUnknownKeys) {
  EXPECT_EQ(UpdatePresetChangeCache(ctx_, u"PresetList2", PCC_CAPTURE), 0);  // no file listed
  EXPECT_TRUE(CacheEmpty());
  ListSettled(2);
  EXPECT_EQ(UpdatePresetChangeCache(ctx_, u"PresetList2", PCC_APPLY), 0);  // empty slot
  EXPECT_EQ(UpdatePresetChangeCache(ctx_, u"PresetList2", PCC_CAPTURE), 0);
  ASSERT_NE(ctx_->work->presetCache[2], nullptr);
  EXPECT_EQ(UpdatePresetChangeCache(ctx_, u"PresetList2", PCC_APPLY), 1);
  // The key names another entry now (another sheet renamed, moved or deleted one): the slot
  // serves nothing and is let go.
  SetKey(u"PresetList2Name", u"Another");
  EXPECT_EQ(UpdatePresetChangeCache(ctx_, u"PresetList2", PCC_APPLY), 0);
  EXPECT_TRUE(CacheEmpty());
  EXPECT_EQ(UpdatePresetChangeCache(ctx_, u"PresetList16", PCC_CAPTURE), 0);
  EXPECT_EQ(UpdatePresetChangeCache(ctx_, u"QualityList2", PCC_APPLY), 0);
  EXPECT_EQ(UpdatePresetChangeCache(ctx_, nullptr, PCC_APPLY), 0);
  UpdatePresetChangeCache(ctx_, nullptr, PCC_FREE);
  EXPECT_TRUE(CacheEmpty());
}

// A preset applied from the change cache brings the chapter list it was captured with, so the
// count and the list agree: its entries, and none after them.
TEST_F(PresetQualityList, CacheApplyBringsTheChapterListOfItsPreset) {
  SettingField* count = FindFieldById(ctx_, fid::wdmChapterNum);
  ASSERT_NE(count, nullptr);
  ASSERT_NE(MarkOf(count->marks, 1) | MarkOf(count->marks, 3), 0);
  WriteFieldRawById(ctx_, fid::wdmChapterMax, 10);
  int capacity = 0;
  ChapterEntry* list = ChapterArray(ctx_, &capacity);
  ASSERT_NE(list, nullptr);
  ASSERT_GE(capacity, 3);
  auto fill = [&](std::initializer_list<WORD> pages) {
    std::memset(list, 0, static_cast<std::size_t>(capacity) * sizeof(ChapterEntry));
    int n = 0;
    for (WORD page : pages) list[n++].pageNumber = page;
    WriteFieldRaw(ctx_, count, static_cast<DWORD>(n));
  };
  ListSettled(3);
  ListSettled(4);
  fill({3, 5});
  UpdatePresetChangeCache(ctx_, u"PresetList3", PCC_CAPTURE);
  fill({7, 8, 9});
  ASSERT_EQ(UpdatePresetChangeCache(ctx_, u"PresetList3", PCC_APPLY), 1);
  EXPECT_EQ(ReadFieldRaw(ctx_, count), 2u);
  EXPECT_EQ(list[0].pageNumber, 3);
  EXPECT_EQ(list[1].pageNumber, 5);
  EXPECT_EQ(list[2].pageNumber, 0);
  // A preset captured without chapters empties the list.
  fill({});
  UpdatePresetChangeCache(ctx_, u"PresetList4", PCC_CAPTURE);
  fill({7, 8, 9});
  ASSERT_EQ(UpdatePresetChangeCache(ctx_, u"PresetList4", PCC_APPLY), 1);
  EXPECT_EQ(ReadFieldRaw(ctx_, count), 0u);
  EXPECT_EQ(list[0].pageNumber, 0);
  UpdatePresetChangeCache(ctx_, nullptr, PCC_FREE);
}

TEST_F(PresetQualityList, CacheApplySetsOnlyTheBitOfABitField) {
  SettingField* bitField = nullptr;
  for (int i = 0; i < ctx_->fields.count && !bitField; ++i) {
    SettingField& f = ctx_->fields.records[i];
    if ((MarkOf(f.marks, 1) || MarkOf(f.marks, 3)) && IsBitFieldCode(FieldCodeOf(f.type)) &&
        GetFieldAddress(ctx_, &f))
      bitField = &f;
  }
  if (!bitField) GTEST_SKIP() << "no cached bit field in the sample table";
  const DWORD size = FieldSizeOf(bitField->type);
  const DWORD bit = 1u << (FieldCodeOf(bitField->type) - FT_FIRST_BIT);
  BYTE* address = GetFieldAddress(ctx_, bitField);
  ListSettled(1);
  WriteFieldRaw(ctx_, bitField, 1);
  UpdatePresetChangeCache(ctx_, u"PresetList1", PCC_CAPTURE);
  // The other bits of the word change after the capture and stay changed.
  DWORD word = 0;
  std::memcpy(&word, address, size);
  const DWORD others = ~bit & (size == 4 ? 0xFFFFFFFFu : ((1u << (8 * size)) - 1));
  word = others;  // every other bit set, the field's bit clear
  std::memcpy(address, &word, size);
  ASSERT_EQ(UpdatePresetChangeCache(ctx_, u"PresetList1", PCC_APPLY), 1);
  DWORD after = 0;
  std::memcpy(&after, address, size);
  EXPECT_EQ(after & bit, bit);
  // Bits of other fields sharing the word may be cached fields too; only this field's bit is
  // checked against the capture.
}

TEST_F(PresetQualityList, IndexOutsideTheListEmptiesNameAndCommentAndLoadsNothing) {
  SettingField* field = MarkedNumberField(1);
  ASSERT_NE(field, nullptr);
  SetKey(u"PresetList0", kPresetFile);
  WriteFieldRaw(ctx_, field, 2);
  SavePresetByIndex(ctx_, 0);
  WriteFieldRaw(ctx_, field, 1);
  SetText(fid::wdmPresetName, u"Name");
  SetText(fid::wdmPresetComment, u"Comment");
  for (int n : {16, -1}) {
    ApplyPresetByIndex(ctx_, n);
    EXPECT_EQ(Text(fid::wdmPresetName), u"");
    EXPECT_EQ(Text(fid::wdmPresetComment), u"");
    EXPECT_EQ(ReadFieldRaw(ctx_, field), 1u);
  }
}

TEST_F(PresetQualityList, LongNameIsCutToTheField) {
  SetKey(u"PresetList2", kPresetFile);
  SavePresetByIndex(ctx_, 2);
  const std::u16string longName(100, u'n');
  SetKey(u"PresetList2Name", longName.c_str());
  ApplyPresetByIndex(ctx_, 2);
  EXPECT_EQ(Text(fid::wdmPresetName), std::u16string(36, u'n'));
}

// While no stamp list is kept, applying a preset leaves its stamp selection as saved.
TEST_F(PresetQualityList, StampSelectionSurvivesAPresetApply) {
  // A preset's stamp index is kept when the stamp list holds it and turns stamps off when
  // it lies beyond the list.
  struct Case {
    const char16_t* stampCount;
    DWORD selectAfter;
    DWORD idAfter;
  } cases[] = {{u"6", 1, 5}, {u"3", 0, 0}};
  int row = 0;
  const std::u16string language = GetLanguageCode(ctx_);
  for (const Case& c : cases) {
    ++row;
    SetKey(u"PresetList1", kPresetFile);
    ASSERT_TRUE(WritePrivateProfileStringW(language.c_str(), u"StampCount", u"6", ini_.c_str()));
    WriteFieldRawById(ctx_, fid::kdmFuncSelectWaterMark, 1);
    WriteFieldRawById(ctx_, fid::kdmWmID, 5);
    WriteFieldRawById(ctx_, fid::kdmWmKind, 1);
    SavePresetByIndex(ctx_, 1);
    ASSERT_TRUE(WritePrivateProfileStringW(language.c_str(), u"StampCount", c.stampCount, ini_.c_str()));
    WriteFieldRawById(ctx_, fid::kdmFuncSelectWaterMark, 0);
    WriteFieldRawById(ctx_, fid::kdmWmID, 0);
    ApplyPresetByIndex(ctx_, 1);
    EXPECT_EQ(ReadFieldRawById(ctx_, fid::kdmFuncSelectWaterMark), c.selectAfter) << row;
    EXPECT_EQ(ReadFieldRawById(ctx_, fid::kdmWmID), c.idAfter) << row;
  }
}

TEST_F(PresetQualityList, FileOfAnotherModelIsDroppedAndPresetZeroApplied) {
  SettingField* field = MarkedNumberField(1);
  ASSERT_NE(field, nullptr);
  SetKey(u"PresetList0", u"C:\\Users\\me\\preset0.kst");
  WriteFieldRaw(ctx_, field, 2);
  SavePresetByIndex(ctx_, 0);
  SetKey(u"PresetList4", kPresetFile);
  WriteFieldRaw(ctx_, field, 3);
  SavePresetByIndex(ctx_, 4);
  ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), u"KstMachine", u"Another model", kPresetFile));
  WriteFieldRaw(ctx_, field, 1);
  UseWarningStrings(root_, ctx_);
  ApplyPresetByIndex(ctx_, 4);
  EXPECT_EQ(Key(u"PresetList4"), u"");
  EXPECT_EQ(ReadFieldRaw(ctx_, field), 2u);
  ASSERT_FALSE(plat::ui::MessageBoxes().empty());
  EXPECT_EQ(plat::ui::MessageBoxes().back().text, u"10023 header of " + std::u16string(kPresetFile));
  EXPECT_EQ(LastWarning(true), MSG_SETTINGS_HEADER_MISMATCH);
}

// The owner the next wait for the driver mutex lets go at its first pause, and how many such
// waits there were.
DriverMutexOwner* g_owner = nullptr;
int g_waits = 0;

const plat::NamedMutexWaitHooks kLetOwnerGo{
    [](const plat::NamedMutexWait&) -> void* {
      ++g_waits;
      return g_owner;
    },
    [](void* owner, const plat::NamedMutexWait&) {
      if (owner) static_cast<DriverMutexOwner*>(owner)->LetGo();
      return true;
    },
    [](void*) {},
};

// A preset chosen while another process owns the driver mutex: the choice reads its entry's
// file, then waits for the mutex to load it, and meanwhile the owner deletes an earlier preset
// (the entries after it move up) or changes nothing. The file is refused (made for another
// model): the first preset's settings come with the warning, and the refused file is dropped
// only from an entry that still names it. After the delete the entry in the chosen place is
// the next preset's, which keeps its file, and the refused preset, one place up, keeps its own.
TEST_F(PresetQualityList, ARefusedFileIsDroppedOnlyFromTheEntryThatStillNamesIt) {
  SettingField* field = MarkedNumberField(1);
  ASSERT_NE(field, nullptr);
  constexpr const char16_t* kFirst = u"C:\\Users\\me\\preset0.kst";
  constexpr const char16_t* kEarlier = u"C:\\Users\\me\\preset1.kst";
  constexpr const char16_t* kNext = u"C:\\Users\\me\\preset4.kst";
  struct Case {
    const char* name;
    bool deletesEarlier;
    // The list afterwards: the count, then entries 1, 2 and 3.
    const char16_t* after[4];
  } cases[] = {
      {"an earlier preset deleted", true, {u"3", kPresetFile, kNext, u"<missing>"}},
      {"the list left as it was", false, {u"4", kEarlier, u"", kNext}},
  };
  const std::u16string section = section_, ini = ini_;
  // The owner's delete of entry 1, as another process makes it.
  const std::function<void()> deleteEarlier = [&section, &ini] {
    const WCHAR* s = section.c_str();
    const WCHAR* f = ini.c_str();
    WritePrivateProfileStringW(s, u"PresetList1", kPresetFile, f);
    WritePrivateProfileStringW(s, u"PresetList2", kNext, f);
    WritePrivateProfileStringW(s, u"PresetList3", nullptr, f);
    WritePrivateProfileStringW(s, u"Count", u"3", f);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const char16_t* files[] = {kFirst, kEarlier, kPresetFile, kNext};
    for (DWORD n = 0; n < 4; ++n) {
      const std::u16string key = u"PresetList" + std::u16string(1, static_cast<char16_t>(u'0' + n));
      SetKey(key.c_str(), files[n]);
      WriteFieldRaw(ctx_, field, n + 2);
      SavePresetByIndex(ctx_, static_cast<int>(n));
    }
    SetKey(u"Count", u"4");
    ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), u"KstMachine", u"Another model", kPresetFile));
    WriteFieldRaw(ctx_, field, 1);
    UseWarningStrings(root_, ctx_);

    DriverMutexOwner owner(c.deletesEarlier ? deleteEarlier : nullptr);
    ASSERT_TRUE(owner.Started());
    ASSERT_TRUE(owner.Owns());
    g_owner = &owner;
    g_waits = 0;
    plat::SetNamedMutexWaitHooks(&kLetOwnerGo);
    ApplyPresetByIndex(ctx_, 2);
    plat::SetNamedMutexWaitHooks(nullptr);
    g_owner = nullptr;
    ASSERT_EQ(owner.Wait(), 0);
    EXPECT_GE(g_waits, 1);

    // The entry was read before the owner let go (read after the delete, it would name the
    // next preset, whose settings are 5): its refused file gave way to the first preset's.
    EXPECT_EQ(ReadFieldRaw(ctx_, field), 2u);
    EXPECT_EQ(LastWarning(true), MSG_SETTINGS_HEADER_MISMATCH);
    EXPECT_EQ(Key(u"Count"), c.after[0]);
    EXPECT_EQ(Key(u"PresetList1"), c.after[1]);
    EXPECT_EQ(Key(u"PresetList2"), c.after[2]);
    EXPECT_EQ(Key(u"PresetList3"), c.after[3]);
  }
}

// A preset whose file another program holds without sharing cannot be read now, which does not
// make it a wrong file: it stays listed, nothing of it nor of the first preset is loaded (the
// settings and the preset name stay as they were, and the caller is told), the box names the
// file and says it is in use, and once the file is free the next choice of the preset gives
// its settings.
TEST_F(PresetQualityList, APresetFileHeldWithoutSharingStaysListedAndServesOnceFree) {
  SettingField* field = MarkedNumberField(1);
  ASSERT_NE(field, nullptr);
  SetKey(u"PresetList0", u"C:\\Users\\me\\preset0.kst");
  WriteFieldRaw(ctx_, field, 2);
  SavePresetByIndex(ctx_, 0);
  SetKey(u"PresetList4", kPresetFile);
  WriteFieldRaw(ctx_, field, 3);
  SavePresetByIndex(ctx_, 4);
  WriteFieldRaw(ctx_, field, 1);
  UseWarningStrings(root_, ctx_);
  const std::size_t boxes = plat::ui::MessageBoxes().size();
  const struct {
    const char* what;
    DWORD share;     // of the other program's open; ~0u: none
    DWORD expected;  // the field after the choice
    const char16_t* box;
  } steps[] = {
      {"held without sharing", 0, 1,
       u"C:\\Users\\me\\preset3.kst\r\n\r\nThe process cannot access the file because it is being used by another "
       u"process.\r\n"},
      {"held for writing, reads shared", FILE_SHARE_READ, 1,
       u"C:\\Users\\me\\preset3.kst\r\n\r\nThe process cannot access the file because it is being used by another "
       u"process.\r\n"},
      {"free again", ~0u, 3, nullptr},
      {"chosen again from the change cache", ~0u, 3, nullptr},
  };
  std::size_t shown = boxes;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    HANDLE held = INVALID_HANDLE_VALUE;
    if (step.share != ~0u) {
      held = CreateFileW(kPresetFile, GENERIC_READ | GENERIC_WRITE, step.share, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    WriteFieldRaw(ctx_, field, 1);
    SetText(fid::wdmPresetName, u"Before");
    ApplyPresetByIndex(ctx_, 4);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    EXPECT_EQ(Key(u"PresetList4"), kPresetFile);  // still listed
    EXPECT_EQ(ReadFieldRaw(ctx_, field), step.expected);
    EXPECT_EQ(PresetFileUnread(ctx_), step.box != nullptr);
    if (step.box) {
      EXPECT_EQ(Text(fid::wdmPresetName), u"Before");
    }
    if (step.box) {
      ASSERT_EQ(plat::ui::MessageBoxes().size(), ++shown);
      EXPECT_EQ(plat::ui::MessageBoxes().back().text, step.box);
    } else {
      EXPECT_EQ(plat::ui::MessageBoxes().size(), shown);
    }
  }
}

// A preset file whose header could not be read is no file of another printer: it stays listed,
// the settings stay as they were, and the box tells the read's failure with the file. Read
// whole, the same file (it holds no section of this printer) is dropped with the warning.
TEST_F(PresetQualityList, APresetFileWhoseHeaderCannotBeReadStaysListed) {
  SettingField* field = MarkedNumberField(1);
  ASSERT_NE(field, nullptr);
  SetKey(u"PresetList0", u"C:\\Users\\me\\preset0.kst");
  WriteFieldRaw(ctx_, field, 2);
  SavePresetByIndex(ctx_, 0);
  SetKey(u"PresetList4", kPresetFile);
  root_.WriteFile(kPresetFile, "[Another Printer]\r\nKstVersion=322\r\n");
  UseWarningStrings(root_, ctx_);
  WriteFieldRaw(ctx_, field, 1);
  bool fired = false;
  {
    FailAtStep failing("ini read preset3.kst");
    ApplyPresetByIndex(ctx_, 4);
    fired = failing.Fired();
  }
  ASSERT_TRUE(fired);
  EXPECT_EQ(Key(u"PresetList4"), kPresetFile);
  EXPECT_EQ(ReadFieldRaw(ctx_, field), 1u);
  EXPECT_TRUE(PresetFileUnread(ctx_));
  ASSERT_EQ(plat::ui::MessageBoxes().size(), 1u);
  EXPECT_EQ(plat::ui::MessageBoxes().back().text.rfind(std::u16string(kPresetFile) + u"\r\n\r\n", 0), 0u);
  plat::ui::ClearMessageBoxes();
  ApplyPresetByIndex(ctx_, 4);
  EXPECT_EQ(Key(u"PresetList4"), u"");
  EXPECT_EQ(ReadFieldRaw(ctx_, field), 2u);
  EXPECT_EQ(LastWarning(true), MSG_SETTINGS_HEADER_MISMATCH);
}

TEST_F(PresetQualityList, WritableUnlessReadonlyIsOne) {
  SetKey(u"PresetList0", kPresetFile);
  SavePresetByIndex(ctx_, 0);
  EXPECT_TRUE(IsSettingFileWritable(ctx_, kPresetFile));
  EXPECT_TRUE(IsPresetWritable(ctx_, 0));
  ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), u"Readonly", u"1", kPresetFile));
  EXPECT_FALSE(IsSettingFileWritable(ctx_, kPresetFile));
  EXPECT_FALSE(IsPresetWritable(ctx_, 0));
  EXPECT_FALSE(IsPresetWritable(ctx_, 16));
}

// A mark that could not be read is never a writable file: the answer is FALSE with the
// read's error, so that nothing is written over a file that may be marked read-only.
TEST_F(PresetQualityList, AReadonlyMarkThatCannotBeReadIsNotWritable) {
  SetKey(u"PresetList0", kPresetFile);
  SavePresetByIndex(ctx_, 0);
  ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), u"Readonly", u"0", kPresetFile));
  long total = 0;
  {
    FailPlatformAllocation count(0);
    ASSERT_TRUE(IsSettingFileWritable(ctx_, kPresetFile));
    total = count.Counted();
  }
  ASSERT_GT(total, 0);
  int failed = 0;
  for (long k = 1; k <= total; ++k) {
    SCOPED_TRACE("platform allocation " + std::to_string(k) + " of " + std::to_string(total));
    SetLastError(ERROR_SUCCESS);
    BOOL writable = TRUE;
    {
      FailPlatformAllocation failing(k);
      writable = IsSettingFileWritable(ctx_, kPresetFile);
    }
    if (!writable) {
      ++failed;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    }
  }
  EXPECT_GT(failed, 0);
}

TEST_F(PresetQualityList, NewUserFileNameSkipsTakenNumbers) {
  WCHAR first[261];
  MakeNewUserSettingFileName(ctx_, first);
  const std::u16string name = first;
  ASSERT_GE(name.size(), 13u);
  EXPECT_EQ(name.substr(name.size() - 13), u"\\user0000.kst");
  // A file with "KstMachine" takes its number; one without it does not.
  ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), u"KstMachine", u"m", first));
  std::u16string second = name;
  second.replace(second.size() - 5, 1, u"1");
  ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), u"Other", u"x", second.c_str()));
  WCHAR next[261];
  MakeNewUserSettingFileName(ctx_, next);
  EXPECT_EQ(std::u16string(next), second);
}

TEST_F(PresetQualityList, EnsurePresetFileNameGivesEmptyAndPerUserCopiesAFileOfTheirOwn) {
  struct Case {
    const char16_t* before;
    bool replaced;
  } cases[] = {{u"", true}, {u"C:\\Users\\me\\office.ksr", true}, {u"C:\\Users\\me\\office.KSR", true},
               {u"C:\\Users\\me\\mine.kst", false}};
  for (const Case& c : cases) {
    SetKey(u"PresetList5", c.before);
    EnsurePresetFileName(ctx_, 5);
    const std::u16string after = Key(u"PresetList5");
    if (c.replaced) {
      ASSERT_GE(after.size(), 13u) << std::string(c.before, c.before + 0);
      EXPECT_EQ(after.substr(after.size() - 13), u"\\user0000.kst");
    } else {
      EXPECT_EQ(after, c.before);
    }
  }
}

TEST_F(PresetQualityList, RewriteKeepsReadonlyAndRestoresTheSettings) {
  SettingField* field = MarkedNumberField(1);
  ASSERT_NE(field, nullptr);
  SetKey(u"Count", u"1");
  SetKey(u"PresetList0", kPresetFile);
  WriteFieldRaw(ctx_, field, 2);
  SavePresetByIndex(ctx_, 0);
  ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), u"Readonly", u"1", kPresetFile));
  WriteFieldRaw(ctx_, field, 1);
  RewritePresetFiles(ctx_);
  EXPECT_EQ(ReadFieldRaw(ctx_, field), 1u);
  EXPECT_FALSE(IsSettingFileWritable(ctx_, kPresetFile));
  WCHAR value[16] = {};
  GetPrivateProfileStringW(section_.c_str(), field->side->name, u"", value, 16, kPresetFile);
  EXPECT_EQ(std::u16string(value), u"2");
}

// A preset file the install's rewrite of the lists cannot store (held by another program
// that shares it with no one, or read-only) fails the rewrite with that error; the list,
// that file and the settings stay as they were, and the other presets are still rewritten.
TEST_F(PresetQualityList, ARewriteThatCannotStoreAPresetSaysSo) {
  SettingField* field = MarkedNumberField(1);
  ASSERT_NE(field, nullptr);
  const std::u16string second = u"C:\\Users\\me\\second.ksr";
  struct Case {
    const char* what;
    bool held;
    DWORD error;
  } cases[] = {
      {"held by another program", true, ERROR_SHARING_VIOLATION},
      {"read-only", false, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetFileAttributesW(kPresetFile, FILE_ATTRIBUTE_NORMAL);
    SetKey(u"Count", u"2");
    SetKey(u"PresetList0", kPresetFile);
    SetKey(u"PresetList1", second.c_str());
    WriteFieldRaw(ctx_, field, 2);
    ASSERT_TRUE(SavePresetByIndex(ctx_, 0));
    ASSERT_TRUE(SavePresetByIndex(ctx_, 1));
    // The second file as an older version of the driver left it: without the field.
    ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), field->side->name, nullptr, second.c_str()));
    WriteFieldRaw(ctx_, field, 1);
    const std::string before = root_.ReadFile(kPresetFile);
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.held) {
      held = CreateFileW(kPresetFile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
    } else {
      ASSERT_TRUE(SetFileAttributesW(kPresetFile, FILE_ATTRIBUTE_READONLY));
    }
    SetLastError(0);
    const int rewritten = InitUserLists(printer_, ctx_);
    const DWORD error = GetLastError();
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    EXPECT_EQ(rewritten, 0);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(root_.ReadFile(kPresetFile), before);
    EXPECT_EQ(Key(u"Count"), u"2");
    EXPECT_EQ(Key(u"PresetList0"), kPresetFile);
    EXPECT_EQ(Key(u"PresetList1"), second);
    EXPECT_EQ(ReadFieldRaw(ctx_, field), 1u);
    WCHAR value[16] = {};
    GetPrivateProfileStringW(section_.c_str(), field->side->name, u"<missing>", value, 16, second.c_str());
    EXPECT_NE(std::u16string(value), u"<missing>") << "the second preset is rewritten whole";
  }
  SetFileAttributesW(kPresetFile, FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(InitUserLists(printer_, ctx_), 1);
  EXPECT_TRUE(RewritePresetFiles(ctx_));
}

// A preset's save or rename writes its name and comment keys into the list first; when the
// step after them fails, the keys are put back. A put-back that fails too is not dropped: the
// failure keeps the step's own error, the keys the list was left with are the new ones, and
// the box says so with the list's file, the put-back's own error and what to do.
TEST_F(PresetQualityList, AFailedPutBackOfAPresetsNameIsSaidWithWhatStaysChanged) {
  root_.WriteFile(u"C:\\_kova\\putback.rc", "STRINGTABLE BEGIN 10094 \"10094 the list keeps the new name\" END\n");
  if (ctx_->uiModule) FreeLibrary(ctx_->uiModule);
  ctx_->uiModule = LoadLibraryW(u"C:\\_kova\\putback.dll");
  ASSERT_NE(ctx_->uiModule, nullptr);
  const struct {
    const char* what;
    BOOL (*step)(DriverContext*, int);
  } cases[] = {
      {"save", &SavePresetByIndex},
      {"rename", &RenamePresetByIndex},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetKey(u"Count", u"4");
    SetKey(u"PresetList3", kPresetFile);
    SetText(fid::wdmPresetName, u"Old");
    SetText(fid::wdmPresetComment, u"old comment");
    ASSERT_TRUE(SavePresetByIndex(ctx_, 3));
    const std::string file = root_.ReadFile(kPresetFile);
    SetText(fid::wdmPresetName, u"New");
    SetText(fid::wdmPresetComment, u"new comment");
    // The preset's file held by another program: the step after the keys fails.
    HANDLE held = CreateFileW(kPresetFile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The put-back sound: the keys as they were, nothing more to say.
    long total = 0;
    {
      FailAllocation counting(0);
      SetLastError(ERROR_SUCCESS);
      EXPECT_FALSE(c.step(ctx_, 3));
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
      total = counting.Counted();
    }
    EXPECT_EQ(PresetKeysLeftChanged(ctx_), 0u);
    EXPECT_EQ(Key(u"PresetList3Name"), u"Old");
    EXPECT_EQ(Key(u"PresetList3Comment"), u"old comment");
    // Memory that runs out in the put-back, the last allocations of the step.
    bool met = false;
    for (long k = total; k > total - 8 && k > 0 && !met; --k) {
      SetLastError(ERROR_SUCCESS);
      BOOL answer = TRUE;
      {
        FailAllocation failing(k);
        answer = c.step(ctx_, 3);
      }
      const DWORD error = GetLastError();
      if (!PresetKeysLeftChanged(ctx_)) continue;
      met = true;
      EXPECT_FALSE(answer);
      EXPECT_EQ(error, ERROR_SHARING_VIOLATION) << "the failure keeps the step's own error";
      EXPECT_EQ(PresetKeysLeftChanged(ctx_), ERROR_NOT_ENOUGH_MEMORY);
      EXPECT_EQ(Key(u"PresetList3Name"), u"New");
      EXPECT_EQ(Key(u"PresetList3Comment"), u"new comment");
      plat::ui::ClearMessageBoxes();
      ShowPresetKeysLeftChanged(ctx_, nullptr);
      ASSERT_EQ(plat::ui::MessageBoxes().size(), 1u);
      EXPECT_EQ(plat::ui::MessageBoxes().back().text,
                ini_ + u"\r\n\r\nNot enough memory resources are available to process this command.\r\n\r\n" + u"10094 the list keeps the new name");
      // Said once: the record is cleared.
      EXPECT_EQ(PresetKeysLeftChanged(ctx_), 0u);
      ShowPresetKeysLeftChanged(ctx_, nullptr);
      EXPECT_EQ(plat::ui::MessageBoxes().size(), 1u);
    }
    EXPECT_TRUE(met) << "no failing allocation met the put-back";
    CloseHandle(held);
    EXPECT_EQ(root_.ReadFile(kPresetFile), file);
  }
}

TEST_F(PresetQualityList, ChapterLimitsComeFromThePrinterSection) {
  SetKey(u"ChapterMax", u"40");
  SetKey(u"ChapterTrayMax", u"6");
  ReadChapterLimits(ctx_);
  EXPECT_EQ(ReadFieldRawById(ctx_, fid::wdmChapterMax), 40u);
  EXPECT_EQ(ReadFieldRawById(ctx_, fid::wdmChapterTrayMax), 6u);
}

// The platform's first allocation inside the g_failingAt-th passing of g_failingStep fails;
// g_passes counts the passings (with g_failingAt 0 none fails).
std::string g_failingStep;
int g_passes = 0;
int g_failingAt = 0;
std::optional<FailPlatformAllocation> g_failingRead;
void FailAtTheStep(const char* step) {
  if (g_failingStep != step) return;
  if (++g_passes == g_failingAt && !g_failingRead) g_failingRead.emplace(1);
}
// The call with the at-th passing of the step failing (0: none), watched; whether it failed.
bool WithStepFailing(const std::string& step, int at, const std::function<void()>& call) {
  g_failingStep = step;
  g_passes = 0;
  g_failingAt = at;
  g_failingRead.reset();
  plat::WatchTestSteps(&FailAtTheStep);
  call();
  plat::WatchTestSteps(nullptr);
  const bool fired = g_failingRead && g_failingRead->Fired();
  g_failingRead.reset();
  return fired;
}
// The step of a read of the INI file at path.
std::string IniReadStep(const std::u16string& path) {
  const std::u16string name = path.substr(path.find_last_of(u'\\') + 1);
  return "ini read " + std::string(name.begin(), name.end());
}

// Limits that cannot be read leave the fields as they were: a limit of 0 taken for them would
// be stored over the printer's own by the next save of the device settings.
TEST_F(PresetQualityList, ChapterLimitsThatCannotBeReadLeaveTheFieldsAsTheyWere) {
  SetKey(u"ChapterMax", u"40");
  SetKey(u"ChapterTrayMax", u"6");
  for (int at : {1, 2}) {
    SCOPED_TRACE("read " + std::to_string(at));
    WriteFieldRawById(ctx_, fid::wdmChapterMax, 7);
    WriteFieldRawById(ctx_, fid::wdmChapterTrayMax, 3);
    SetLastError(ERROR_SUCCESS);
    DWORD error = 0;
    ASSERT_TRUE(WithStepFailing(IniReadStep(ini_), at, [&] {
      ReadChapterLimits(ctx_);
      error = GetLastError();
    }));
    EXPECT_EQ(ReadFieldRawById(ctx_, fid::wdmChapterMax), 7u);
    EXPECT_EQ(ReadFieldRawById(ctx_, fid::wdmChapterTrayMax), 3u);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  }
}

// A refresh of the quality entries with each read of the list, and each look for an entry's
// shipped values, failing in turn: it rewrites every entry as the sound refresh does, or
// fails with the read's error with the names and the context's settings as they were; an
// entry whose file, shipped values or name could not be read is never stored under an empty
// name or from the entry before it.
TEST_F(PresetQualityList, AQualityRefreshWhoseListCannotBeReadStoresNoEntryFromIt) {
  SettingField* field = MarkedNumberField(2);
  ASSERT_NE(field, nullptr);
  WCHAR dir[261] = {};
  ASSERT_GT(GetSettingsDir(dir, 261, ctx_), 0u);
  const std::u16string second = u"C:\\Users\\me\\quality1.kst";
  const std::u16string language = GetLanguageCode(ctx_);
  for (const char* stem : {"quality0", "quality1"}) {
    const std::u16string companion = std::u16string(dir) + u"\\" + std::u16string(stem, stem + 8) + u".ksq";
    root_.WriteFile(companion, "");
    ASSERT_TRUE(WritePrivateProfileStringW(language.c_str(), field->side->name, u"2", companion.c_str()));
  }
  SetKey(u"QualityCount", u"2");
  SetKey(u"QualityList0", kQualityFile);
  SetKey(u"QualityList0Name", u"Mine");
  SetKey(u"QualityList1", second.c_str());
  SetKey(u"QualityList1Name", u"Other");
  root_.WriteFile(kQualityFile, "");
  root_.WriteFile(second, "");
  const std::string iniBefore = root_.ReadFile(ini_);
  const auto restore = [&] {
    root_.WriteFile(ini_, iniBefore);
    root_.WriteFile(kQualityFile, "");
    root_.WriteFile(second, "");
    WriteFieldRaw(ctx_, field, 1);
    SetText(fid::wdmUserSetName, u"current");
  };
  restore();
  ASSERT_TRUE(RefreshQualityEntries(ctx_));
  const std::string iniSound = root_.ReadFile(ini_);
  const std::string firstSound = root_.ReadFile(kQualityFile);
  const std::string secondSound = root_.ReadFile(second);
  ASSERT_NE(firstSound, "");
  // The list's reads, and the looks for the entries' shipped values.
  for (const std::string& step : {IniReadStep(ini_), std::string("file look quality0.ksq"),
                                  std::string("file look quality1.ksq")}) {
    restore();
    ASSERT_FALSE(WithStepFailing(step, 0, [&] { ASSERT_TRUE(RefreshQualityEntries(ctx_)); }));
    const int reads = g_passes;
    ASSERT_GT(reads, 0) << step;
    int failed = 0;
    for (int at = 1; at <= reads; ++at) {
      SCOPED_TRACE(step + " #" + std::to_string(at) + " of " + std::to_string(reads));
      restore();
      bool refreshed = false;
      DWORD error = 0;
      SetLastError(ERROR_SUCCESS);
      // A read the memo answers makes no allocation of its own to fail: that run is a sound one.
      WithStepFailing(step, at, [&] {
        refreshed = RefreshQualityEntries(ctx_);
        error = GetLastError();
      });
      EXPECT_EQ(ReadFieldRaw(ctx_, field), 1u);
      EXPECT_EQ(Text(fid::wdmUserSetName), u"current");
      EXPECT_EQ(Key(u"QualityList0Name"), u"Mine");
      EXPECT_EQ(Key(u"QualityList1Name"), u"Other");
      if (refreshed) {
        EXPECT_EQ(root_.ReadFile(ini_), iniSound);
        EXPECT_EQ(root_.ReadFile(kQualityFile), firstSound);
        EXPECT_EQ(root_.ReadFile(second), secondSound);
        continue;
      }
      ++failed;
      EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
      for (const std::u16string& file : {std::u16string(kQualityFile), second}) {
        const std::string now = root_.ReadFile(file);
        EXPECT_TRUE(now == "" || now == (file == second ? secondSound : firstSound)) << now;
      }
    }
    EXPECT_GT(failed, 0) << step;
  }
}

TEST_F(PresetQualityList, SettingsApiSavesTheQualityFileWithoutItsName) {
  struct Case {
    Deliverable deliverable;
    const char16_t* nameAfter;
  } cases[] = {{Deliverable::Interface, u"Fine text"}, {Deliverable::SettingsApi, u"Stored"}};
  for (const Case& c : cases) {
    SettingField* field = MarkedNumberField(2);
    ASSERT_NE(field, nullptr);
    SetKey(u"QualityList0", kQualityFile);
    SetKey(u"QualityList0Name", u"Stored");
    WriteFieldRaw(ctx_, field, 2);
    SetText(fid::wdmUserSetName, u"Fine text");
    SetDeliverable(c.deliverable);
    SaveQualityEntry(ctx_, 0);
    SetDeliverable(Deliverable::Interface);
    EXPECT_EQ(Key(u"QualityList0Name"), c.nameAfter) << static_cast<int>(c.deliverable);
    WriteFieldRaw(ctx_, field, 1);
    ApplyQualityByIndex(ctx_, 0);
    EXPECT_EQ(ReadFieldRaw(ctx_, field), 2u) << static_cast<int>(c.deliverable);  // the file was written
  }
}

TEST_F(PresetQualityList, SettingsApiLeavesNameAndCommentForAnIndexOutsideTheList) {
  struct Case {
    Deliverable deliverable;
    const char16_t* nameAfter;
    const char16_t* commentAfter;
  } cases[] = {{Deliverable::Interface, u"", u""}, {Deliverable::SettingsApi, u"Name", u"Comment"}};
  for (const Case& c : cases) {
    SetText(fid::wdmPresetName, u"Name");
    SetText(fid::wdmPresetComment, u"Comment");
    SetDeliverable(c.deliverable);
    ApplyPresetByIndex(ctx_, 16);
    SetDeliverable(Deliverable::Interface);
    EXPECT_EQ(Text(fid::wdmPresetName), c.nameAfter) << static_cast<int>(c.deliverable);
    EXPECT_EQ(Text(fid::wdmPresetComment), c.commentAfter) << static_cast<int>(c.deliverable);
  }
}

TEST_F(PresetQualityList, SettingsApiAppliesThePresetFileItselfAndNeitherItsNameNorTheCache) {
  SettingField* field = MarkedNumberField(1);
  ASSERT_NE(field, nullptr);
  SetKey(u"PresetList3", kPresetFile);
  WriteFieldRaw(ctx_, field, 2);
  SetText(fid::wdmPresetName, u"Draft");
  SavePresetByIndex(ctx_, 3);
  Settle(kPresetFile);
  ApplyPresetByIndex(ctx_, 3);  // the interface captures preset 3 in the change cache
  ASSERT_NE(ctx_->work->presetCache[3], nullptr);
  WriteFieldRaw(ctx_, field, 1);
  ASSERT_EQ(SaveSettingsFile(printer_, kPresetFile, SFT_PRESET, ctx_), 1);
  Settle(kPresetFile);

  SetKey(u"PresetList3Name", u"Keyed");

  WriteFieldRaw(ctx_, field, 0);
  SetDeliverable(Deliverable::SettingsApi);
  ApplyPresetByIndex(ctx_, 3);
  SetDeliverable(Deliverable::Interface);
  EXPECT_EQ(ReadFieldRaw(ctx_, field), 1u);  // from the file, not the cached 2
  EXPECT_NE(Text(fid::wdmPresetName), u"Keyed");  // the list's name key is not read
  EXPECT_NE(ctx_->work->presetCache[3], nullptr);  // captured again
}

TEST_F(PresetQualityList, SettingsApiKeepsARefusedPresetRefusedWithoutAWarning) {
  SettingField* field = MarkedNumberField(1);
  ASSERT_NE(field, nullptr);
  SetKey(u"PresetList0", u"C:\\Users\\me\\preset0.kst");
  WriteFieldRaw(ctx_, field, 2);
  SavePresetByIndex(ctx_, 0);
  SetKey(u"PresetList4", kPresetFile);
  WriteFieldRaw(ctx_, field, 3);
  SavePresetByIndex(ctx_, 4);
  ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), u"KstMachine", u"Another model", kPresetFile));
  WriteFieldRaw(ctx_, field, 1);
  UseWarningStrings(root_, ctx_);
  SetDeliverable(Deliverable::SettingsApi);
  ApplyPresetByIndex(ctx_, 4);
  SetDeliverable(Deliverable::Interface);
  EXPECT_EQ(Key(u"PresetList4"), kPresetFile);  // the entry keeps its file
  EXPECT_EQ(ReadFieldRaw(ctx_, field), 1u);      // preset 0 was not applied instead
  EXPECT_NE(GetSettingsFileStatus(ctx_), SFS_OK);
  EXPECT_EQ(LastWarning(true), 0u);
}

TEST_F(PresetQualityList, HeaderMismatchWarnsOutsideTheSettingsApiOnly) {
  SetKey(u"PresetList4", kPresetFile);
  SavePresetByIndex(ctx_, 4);
  ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), u"KstMachine", u"Another model", kPresetFile));
  struct Case {
    Deliverable deliverable;
    DWORD warning;
  } cases[] = {{Deliverable::Interface, MSG_SETTINGS_HEADER_MISMATCH},
               {Deliverable::Rendering, MSG_SETTINGS_HEADER_MISMATCH},
               {Deliverable::SettingsApi, 0}};
  for (const Case& c : cases) {
    UseWarningStrings(root_, ctx_);
    SetSettingsFileStatus(ctx_, SFS_OK);
    SetDeliverable(c.deliverable);
    LoadSettingsFile(printer_, kPresetFile, SFT_PRESET, ctx_);
    SetDeliverable(Deliverable::Interface);
    EXPECT_NE(GetSettingsFileStatus(ctx_), SFS_OK) << static_cast<int>(c.deliverable);
    EXPECT_EQ(LastWarning(true), c.warning) << static_cast<int>(c.deliverable);
  }
}

}  // namespace preset_quality_list_test
}  // namespace kovatest
