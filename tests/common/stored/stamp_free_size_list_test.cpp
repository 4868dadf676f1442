/*
 * Exercises the per-user INI lists of stamps and free paper sizes that a driver context keeps. It
 * covers the mapping between paper ids and free-size slots, section naming, stored counts, saving,
 * applying, deleting and rewriting entries, and carrying the lists through settings files to
 * another printer. The fixture starts a context for the "Office" printer, picks a numeric stamp
 * field whose INI key is its side name, and reads or writes the context's user INI through the
 * profile API. Several tests first count the platform allocations one successful call makes, then
 * fail chosen allocations one at a time. A call that fails must report an error and leave the
 * counts, the INI entries or the settings buffer as they were.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "allocation_faults.h"
#include "base/printer_paths.h"
#include "context/default_settings_save.h"
#include "context/free_size_load_save.h"
#include "context/settings_load_save.h"
#include "context/units.h"
#include "context/stamp_apply.h"
#include "context_fixture.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "model/free_size_entries.h"
#include "model/model_name_lookup.h"
#include "model/paper_map_rows.h"
#include "stored/custom_media_guard.h"
#include "stored/default_section.h"
#include "stored/free_size_list.h"
#include "stored/list_sections.h"
#include "stored/paper_map.h"
#include "stored/paths_and_names.h"
#include "stored/preset_list.h"
#include "stored/settings_file.h"
#include "stored/stamp_list.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/profile.h"

namespace kovatest {
namespace {

// Slots 0..9 map to consecutive paper ids from 384, so 390 is slot 6 and 393 is slot 9. Slot 10
// maps to 256 and slot 11 to 448. The ids just outside the run (383, 394) and unrelated ids map to
// kNoFreeSizeIndex.
TEST(PaperMap, IndexesAndPaperIdsBothWays) {
  struct ToIndex {
    DWORD paper;
    int index;
  } toIndex[] = {{384, 0}, {390, 6}, {393, 9}, {256, 10}, {448, 11},
                 {383, kNoFreeSizeIndex}, {394, kNoFreeSizeIndex}, {0, kNoFreeSizeIndex}, {9, kNoFreeSizeIndex}};
  // The paper id is streamed on failure, so a mismatch names its case.
  for (const ToIndex& c : toIndex) EXPECT_EQ(FreeSizeIndexFromPaperId(c.paper, nullptr), c.index) << c.paper;

  // The reverse mapping also takes a slot count and answers only for 0 <= index < count. Slot 11
  // gives 448 with count 12 but 0 with count 10, and slot 12 of 12 gives 0. A count of 1000 still
  // maps slot 5 to 389, and a negative count gives 0.
  struct ToPaper {
    int index;
    int count;
    DWORD paper;
  } toPaper[] = {{11, 12, 448}, {11, 10, 0}, {10, 12, 256}, {0, 12, 384}, {9, 10, 393},
                 {12, 12, 0},   {-1, 12, 0}, {5, 1000, 389}, {0, -3, 0}};
  for (const ToPaper& c : toPaper)
    EXPECT_EQ(PaperIdFromFreeSizeIndex(c.index, c.count, nullptr), c.paper) << c.index << " of " << c.count;

  // The run of ids for slots 0..9 counts as custom paper, while the ids mapped to slots 10 and 11
  // do not.
  EXPECT_TRUE(IsCustomPaperId(384));
  EXPECT_TRUE(IsCustomPaperId(393));
  EXPECT_FALSE(IsCustomPaperId(256));
  EXPECT_FALSE(IsCustomPaperId(448));
}

// Fixture for the list tests: contexts a test adds to extra_ are destroyed before the base fixture
// tears down its own. stampField_, ini_ and language_ are cached once in SetUp and used by every
// helper.
class StampAndFreeSizeLists : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    // Empty keep.txt files are placed under C:\_kova and the user folder before the context
    // starts.
    root_.WriteFile(u"C:\\_kova\\keep.txt", "");
    root_.WriteFile(u"C:\\Users\\me\\keep.txt", "");
    StartContext(u"Office");
    ini_ = GetUserIniPath(ctx_);
    // Every test reads and writes this INI, so a context without one stops the test here.
    ASSERT_FALSE(ini_.empty());
    language_ = GetLanguageCode(ctx_);
    stampField_ = StampNumberField(ctx_);
    ASSERT_NE(stampField_, nullptr);
  }
  void TearDown() override {
    // CTXR_DESTROY is passed so a second printer's context is destroyed, not just released.
    for (DriverContext* c : extra_) ReleaseContext(c, CTXR_DESTROY);
    ContextTest::TearDown();
  }
  // A stamp field holding a number of at least two bytes, other than kdmWmID.
  static SettingField* StampNumberField(DriverContext* context) {
    // The scan takes the first matching field in table order. Each condition is needed because the
    // tests write values above 255 (such as 555), look the value up in the INI under the side
    // name, and keep kdmWmID free for selecting an entry.
    for (int i = 0; i < context->fields.count; ++i) {
      SettingField& f = context->fields.records[i];
      if (MarkOf(f.marks, 3) != 0 && IsNumberFieldCode(FieldCodeOf(f.type)) && FieldSizeOf(f.type) >= 2 &&
          f.id != fid::kdmWmID && GetFieldAddress(context, &f) && f.side && f.side->name)
        return &f;
    }
    return nullptr;
  }
  // Reads key from section of the user INI, or of file when one is given. An absent key reads as
  // the text "<missing>", which tests compare against to prove a section or key was never written.
  // Values are cut to 299 characters by the buffer.
  std::u16string Key(const std::u16string& section, const char16_t* key, const std::u16string& file = {}) {
    WCHAR value[300] = {};
    GetPrivateProfileStringW(section.c_str(), key, u"<missing>", value, 300, (file.empty() ? ini_ : file).c_str());
    return value;
  }
  void SetKey(const std::u16string& section, const char16_t* key, const char16_t* value) {
    // Under the profile API a null key deletes the whole section and a null value deletes the key;
    // tests use this to reset an entry.
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key, value, ini_.c_str()));
  }
  // The name comes from the code under test, so expectations follow its naming of prefix, index
  // and language code.
  std::u16string Section(const char* prefix, int n) {
    WCHAR section[kListSectionChars];
    MakeListSection(section, prefix, n, ctx_);
    return section;
  }
  std::vector<std::u16string> KeysOf(const std::u16string& section) {
    WCHAR text[4096] = {};
    // The section text is key=value lines, each ended by a NUL; n counts the characters before the
    // final NUL. The loop steps over each line and its terminator and keeps the part before '=',
    // so keys come back in file order.
    const DWORD n = GetPrivateProfileSectionW(section.c_str(), text, 4096, ini_.c_str());
    std::vector<std::u16string> keys;
    for (DWORD i = 0; i < n;) {
      std::u16string line(text + i);
      i += static_cast<DWORD>(line.size()) + 1;
      keys.push_back(line.substr(0, line.find(u'=')));
    }
    return keys;
  }
  // Stores stamps 0..count-1 whose stamp field holds 100 + n.
  void StoreStamps(int count) {
    for (int n = 0; n < count; ++n) {
      // Stamp n holds 100 + n, so stamp 1 reads 101 and stamps 0..3 read 100..103. This makes a
      // shift after a delete visible.
      WriteFieldRaw(ctx_, stampField_, static_cast<DWORD>(100 + n));
      SaveStamp(ctx_, n);
    }
  }
  void SetFreeSizeFields(const char16_t* name, DWORD width, DWORD length, DWORD tray, DWORD orientation) {
    SetFieldString(ctx_, FindFieldById(ctx_, fid::wdmFreeSizeName), name);
    WriteFieldRawById(ctx_, fid::wdmFreeSizeWidth, width);
    WriteFieldRawById(ctx_, fid::wdmFreeSizeLength, length);
    WriteFieldRawById(ctx_, fid::wdmFreeSizeTray, tray);
    WriteFieldRawById(ctx_, fid::wdmFreeSizeOrient, orientation);
  }
  // Copies the whole settings buffer so a test can prove a call left every byte of it unchanged.
  std::vector<BYTE> Settings(DriverContext* c) { return {c->settings, c->settings + GetSettingsBufferSize()}; }

  SettingField* stampField_ = nullptr;
  std::vector<DriverContext*> extra_;
  std::u16string ini_;
  std::u16string language_;
};

// A section name is the prefix, the decimal index and the language code. The free-size list holds
// 10 entries, while the paper map covers 12 slots (the extra two being 256 and 448).
TEST_F(StampAndFreeSizeLists, SectionNamesCarryIndexAndLanguage) {
  WCHAR section[kListSectionChars];
  MakeStampSection(section, 0, ctx_);
  EXPECT_EQ(std::u16string(section), u"Stamp0" + language_);
  MakeFreeSizeSection(section, 9, ctx_);
  EXPECT_EQ(std::u16string(section), u"FreeSize9" + language_);
  EXPECT_EQ(GetFreeSizeCount(ctx_), 10);
  EXPECT_EQ(GetFreeSizePaperMapCount(ctx_), 12);
}

// Saving index 5 with only 0..2 stored raises the count to 6 rather than 4. The index itself is
// stored as kdmWmID.
TEST_F(StampAndFreeSizeLists, SavingBeyondTheListRaisesTheCount) {
  StoreStamps(3);
  EXPECT_EQ(GetStampCount(ctx_), 3);
  WriteFieldRaw(ctx_, stampField_, 555);
  SaveStamp(ctx_, 5);
  EXPECT_EQ(GetStampCount(ctx_), 6);
  EXPECT_EQ(Key(language_, u"StampCount"), u"6");
  EXPECT_EQ(Key(Section("Stamp", 5), stampField_->side->name), u"555");
  EXPECT_EQ(Key(Section("Stamp", 5), u"kdmWmID"), u"5");
  // A stamp section carries the version alone of the header.
  EXPECT_NE(Key(Section("Stamp", 5), u"KstVersion"), u"<missing>");
  EXPECT_EQ(Key(Section("Stamp", 5), u"KstMachine"), u"<missing>");
  // The spare slot is stored without counting.
  SaveStamp(ctx_, kSpareStampIndex);
  EXPECT_EQ(GetStampCount(ctx_), 6);
  EXPECT_EQ(Key(Section("Stamp", 256), stampField_->side->name), u"555");
}

// A new stamp that cannot be stored (a write of the platform's failing anywhere in the save)
// is answered as not saved, and the list is as it was: never a count that takes in an entry
// that was not written.
TEST_F(StampAndFreeSizeLists, ASaveThatFailsLeavesTheListAsItWas) {
  StoreStamps(2);
  WriteFieldRaw(ctx_, stampField_, 555);
  const std::u16string section = Section("Stamp", 2);
  long total = 0;
  {
    // Failing nothing (0) only counts the allocations of one successful save; that total bounds
    // the failure points chosen below.
    FailPlatformAllocation counting(0);
    ASSERT_EQ(SaveStamp(ctx_, 2), 1);
    total = counting.Counted();
  }
  ASSERT_GT(total, 0);
  int failed = 0;
  // Before each try the count is put back to 2 and section Stamp2 is deleted, so every attempt
  // starts from the same two-entry list.
  for (long k : AllocationsToFail(total, 4, 60)) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(SetStampCount(ctx_, 2));
    SetKey(section, nullptr, nullptr);
    int saved = 0;
    {
      FailPlatformAllocation failing(k);
      saved = SaveStamp(ctx_, 2);
    }
    // A save can absorb a failed allocation and still succeed; the new entry must then be complete
    // and counted as the third.
    if (saved == 1) {
      EXPECT_EQ(GetStampCount(ctx_), 3);
      EXPECT_EQ(Key(section, stampField_->side->name), u"555");
      continue;
    }
    ++failed;
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(GetStampCount(ctx_), 2);
  }
  // At least one failure point has to reach the caller, or the loop proves nothing about the
  // failing path.
  EXPECT_GT(failed, 0);
}

// Applying stamp 1 replaces the live value 7 with the stored 101 and selects the entry by setting
// kdmWmID to 1.
TEST_F(StampAndFreeSizeLists, ApplyLoadsTheEntryAndSelectsIt) {
  StoreStamps(3);
  WriteFieldRaw(ctx_, stampField_, 7);
  ApplyStamp(ctx_, 1);
  EXPECT_EQ(ReadFieldRaw(ctx_, stampField_), 101u);
  EXPECT_EQ(ReadFieldRawById(ctx_, fid::kdmWmID), 1u);
}

TEST_F(StampAndFreeSizeLists, IndexesOutsideTheListNameNoSection) {
  StoreStamps(2);
  WriteFieldRaw(ctx_, stampField_, 7);
  WriteFieldRawById(ctx_, fid::kdmWmID, 1);
  // The indexes are -1, 257 (past the spare index 256), 70000 and INT_MIN, written as -2147483647
  // - 1 so that the literal stays an int. Apply, save and load each leave the fields and the count
  // untouched and create no section.
  for (int n : {-1, 257, 70000, -2147483647 - 1}) {
    ApplyStamp(ctx_, n);
    SaveStamp(ctx_, n);
    LoadStampFromFile(ini_.c_str(), n, ctx_);
    EXPECT_EQ(ReadFieldRaw(ctx_, stampField_), 7u) << n;
    EXPECT_EQ(ReadFieldRawById(ctx_, fid::kdmWmID), 1u) << n;
  }
  EXPECT_EQ(GetStampCount(ctx_), 2);
  EXPECT_EQ(Key(Section("Stamp", -1), u"KstVersion"), u"<missing>");
  EXPECT_EQ(Key(Section("Stamp", 257), u"KstVersion"), u"<missing>");
  // A delete at 2, equal to the count, and a delete at -1 are both ignored.
  DeleteStamp(ctx_, 2);
  DeleteStamp(ctx_, -1);
  EXPECT_EQ(GetStampCount(ctx_), 2);
}

TEST_F(StampAndFreeSizeLists, StoredCountsAreHeldWithinTheLists) {
  struct Case {
    const char16_t* stored;
    int stamps;
  } cases[] = {{u"4", 4}, {u"-5", 0}, {u"999999", kMaxStampCount}, {u"x", 0}};
  for (const Case& c : cases) {
    SetKey(language_, u"StampCount", c.stored);
    EXPECT_EQ(GetStampCount(ctx_), c.stamps) << c.stamps;
  }
  // Writing clamps too: 100000 stores 256, and a free-size count of 12 stores 10, the list size
  // rather than the paper-map size.
  SetStampCount(ctx_, 100000);
  EXPECT_EQ(Key(language_, u"StampCount"), u"256");
  SetFreeSizeCount(ctx_, 12);
  EXPECT_EQ(Key(language_, u"FreeSizeCount"), u"10");
}

TEST_F(StampAndFreeSizeLists, DeleteMovesLaterEntriesDownAndKeepsTheSettings) {
  // Deleting entry 1 of 100..103 shifts 102 and 103 down to slots 1 and 2, rewrites each moved
  // entry's kdmWmID to its new index, and drops the count to 3.
  StoreStamps(4);
  WriteFieldRaw(ctx_, stampField_, 42);
  WriteFieldRawById(ctx_, fid::kdmWmID, 3);
  const std::vector<BYTE> before = Settings(ctx_);
  DeleteStamp(ctx_, 1);
  EXPECT_EQ(GetStampCount(ctx_), 3);
  EXPECT_EQ(Key(Section("Stamp", 0), stampField_->side->name), u"100");
  EXPECT_EQ(Key(Section("Stamp", 1), stampField_->side->name), u"102");
  EXPECT_EQ(Key(Section("Stamp", 2), stampField_->side->name), u"103");
  EXPECT_EQ(Key(Section("Stamp", 2), u"kdmWmID"), u"2");
  // The former last entry stays beyond the count.
  EXPECT_EQ(Key(Section("Stamp", 3), stampField_->side->name), u"103");
  // The live settings, including the value 42 and kdmWmID 3, stay byte for byte as before the
  // delete.
  EXPECT_EQ(Settings(ctx_), before);
}

// A delete whose count cannot be written answers FALSE with the write's error: the list as it
// was, never TRUE over a list left with a count of 0.
TEST_F(StampAndFreeSizeLists, ADeleteWhoseCountCannotBeWrittenFails) {
  StoreStamps(3);
  const std::string before = root_.ReadFile(ini_);
  // A read-only INI makes the count write fail with ERROR_ACCESS_DENIED. The whole file text is
  // compared, so no entry may have been shifted before the failure.
  ASSERT_TRUE(SetFileAttributesW(ini_.c_str(), FILE_ATTRIBUTE_READONLY));
  // Clearing the last error first ties the error that is checked to this delete.
  SetLastError(0);
  EXPECT_FALSE(DeleteStamp(ctx_, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(SetFileAttributesW(ini_.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(root_.ReadFile(ini_), before);
  EXPECT_EQ(GetStampCount(ctx_), 3);
}

TEST_F(StampAndFreeSizeLists, RewriteKeepsEveryEntryAndTheSettings) {
  // Entry 1 loses its KstVersion key below. The rewrite must restore it while keeping the stored
  // 101, and must not disturb the live value 9.
  StoreStamps(2);
  // An entry of an older writer: no header, one key.
  ASSERT_TRUE(WritePrivateProfileStringW(Section("Stamp", 1).c_str(), u"KstVersion", nullptr, ini_.c_str()));
  WriteFieldRaw(ctx_, stampField_, 9);
  const std::vector<BYTE> before = Settings(ctx_);
  RewriteAllStamps(ctx_);
  EXPECT_NE(Key(Section("Stamp", 1), u"KstVersion"), u"<missing>");
  EXPECT_EQ(Key(Section("Stamp", 1), stampField_->side->name), u"101");
  EXPECT_EQ(Settings(ctx_), before);
}

TEST_F(StampAndFreeSizeLists, SharedEntriesComeFromTheSecondModelIni) {
  // The second model INI holds stamp and free-size lists of its own. Its StampCount is read as
  // stored, and copying entry 2 from it sets the live stamp field to 77.
  const std::u16string shared = GetSecondIniPath(ctx_);
  ASSERT_FALSE(shared.empty());
  root_.WriteFile(shared, "");
  const std::u16string section = Section("Stamp", 2);
  ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"KstVersion", u"322", shared.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), stampField_->side->name, u"77", shared.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(language_.c_str(), u"StampCount", u"3", shared.c_str()));
  EXPECT_EQ(GetSharedStampCount(ctx_), 3);
  CopyStampSectionToCurrent(ctx_, 2);
  EXPECT_EQ(ReadFieldRaw(ctx_, stampField_), 77u);

  struct Case {
    const char16_t* stored;
    int count;
  } cases[] = {{u"10", 10}, {u"9", 0}, {u"11", 0}, {nullptr, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(WritePrivateProfileStringW(language_.c_str(), u"FreeSizeCount", c.stored, shared.c_str()));
    EXPECT_EQ(GetSharedFreeSizeCount(ctx_), c.count);
  }
}

TEST_F(StampAndFreeSizeLists, FreeSizeEntryHoldsExactlyItsFiveKeys) {
  // Writing entry 3 stores the header version and the five working free-size keys, in that order.
  // It also copies width, length and tray into the list fields numbered from 1, so index 3 lands
  // in wdmFreeSize4.
  SetFreeSizeFields(u"Card", 5000, 6000, 2, 1);
  WriteFreeSizeSection(ctx_, 3);
  const std::vector<std::u16string> keys = KeysOf(Section("FreeSize", 3));
  const std::vector<std::u16string> expected = {u"KstVersion",        u"wdmFreeSizeName", u"wdmFreeSizeWidth",
                                                u"wdmFreeSizeLength", u"wdmFreeSizeTray", u"wdmFreeSizeOrient"};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(ReadFieldRawById(ctx_, fid::wdmFreeSize4Width), 5000u);
  EXPECT_EQ(ReadFieldRawById(ctx_, fid::wdmFreeSize4Length), 6000u);
  EXPECT_EQ(ReadFieldRawById(ctx_, fid::wdmFreeSize4Tray), 2u);

  SetFreeSizeFields(u"Other", 1, 2, 3, 2);
  // Reading entry 3 back overwrites the working fields just set to "Other" with the stored values,
  // the name included.
  ReadFreeSize(ctx_, 3);
  EXPECT_EQ(ReadFieldRawById(ctx_, fid::wdmFreeSizeWidth), 5000u);
  EXPECT_EQ(ReadFieldRawById(ctx_, fid::wdmFreeSizeLength), 6000u);
  EXPECT_EQ(ReadFieldRawById(ctx_, fid::wdmFreeSizeOrient), 1u);
  WCHAR name[40] = {};
  GetFieldString(ctx_, FindFieldById(ctx_, fid::wdmFreeSizeName), name, 40);
  EXPECT_EQ(std::u16string(name), u"Card");
  // A missing entry reads as cleared fields.
  ReadFreeSize(ctx_, 4);
  EXPECT_EQ(ReadFieldRawById(ctx_, fid::wdmFreeSizeWidth), 0u);
  // The current free size takes the entry's values.
  ReadCurrentFreeSize(ctx_, 3);
  EXPECT_EQ(ReadFieldRawById(ctx_, fid::wdmSrcFreeSizeWidth), 5000u);
  EXPECT_EQ(ReadFieldRawById(ctx_, fid::wdmSrcFreeSizeLength), 6000u);
  EXPECT_EQ(ReadFieldRawById(ctx_, fid::wdmSrcFreeSizeTray), 2u);
}

TEST_F(StampAndFreeSizeLists, APaperChangeWhoseFreeSizeCannotBeReadKeepsTheSettings) {
  // For both kinds, paper 387 names free-size entry 3, whose stored width 5000 must replace the
  // edited 77.
  SetFreeSizeFields(u"Card", 5000, 6000, 2, 1);
  ASSERT_TRUE(WriteFreeSizeSection(ctx_, 3));
  // Kind 3 loads the entry dmPaperSize names, kind 4 the one kdmOutPaperSize names.
  const struct {
    int kind;
    WORD paperField;
  } cases[] = {{3, fid::dmPaperSize}, {4, fid::kdmOutPaperSize}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    WriteFieldRawById(ctx_, c.paperField, 387);  // free size entry 3
    SetFreeSizeFields(u"Edited", 77, 88, 3, 2);
    long total = 0;
    {
      FailPlatformAllocation counting(0);
      ASSERT_TRUE(ApplyPaperChange(ctx_, c.kind));
      total = counting.Counted();
    }
    // The counting pass proves that a successful change loads the stored entry over the edited
    // fields.
    ASSERT_EQ(ReadFieldRawById(ctx_, fid::wdmFreeSizeWidth), 5000u);
    int failed = 0;
    // Each failure point starts from freshly edited fields. A change that fails must report an
    // error and leave the settings buffer exactly as before, so no part of a half-read entry mixes
    // with the edits.
    for (long k : AllocationsToFail(total, 4, 20)) {
      SCOPED_TRACE(k);
      SetFreeSizeFields(u"Edited", 77, 88, 3, 2);
      const std::vector<BYTE> before = Settings(ctx_);
      bool changed = false;
      DWORD error = ERROR_SUCCESS;
      {
        FailPlatformAllocation failing(k);
        changed = ApplyPaperChange(ctx_, c.kind);
        error = GetLastError();
      }
      if (changed) {
        EXPECT_EQ(ReadFieldRawById(ctx_, fid::wdmFreeSizeWidth), 5000u);
        EXPECT_EQ(ReadFieldRawById(ctx_, fid::wdmFreeSizeLength), 6000u);
        EXPECT_EQ(ReadFieldRawById(ctx_, fid::wdmFreeSizeTray), 2u);
        continue;
      }
      ++failed;
      EXPECT_NE(error, static_cast<DWORD>(ERROR_SUCCESS));
      EXPECT_TRUE(Settings(ctx_) == before) << "the settings changed under a failed read";
    }
    EXPECT_GT(failed, 0);
  }
}

// -1, 10, 11 and 1000 fall outside the ten entries. Write, read and clear each do nothing, so the
// working width stays 5000 and no section appears.
TEST_F(StampAndFreeSizeLists, IndexesOutsideTheTenEntriesAreRefused) {
  SetFreeSizeFields(u"Card", 5000, 6000, 2, 1);
  for (int n : {-1, 10, 11, 1000}) {
    WriteFreeSizeSection(ctx_, n);
    ReadFreeSize(ctx_, n);
    ClearFreeSize(ctx_, n);
    EXPECT_EQ(ReadFieldRawById(ctx_, fid::wdmFreeSizeWidth), 5000u) << n;
    EXPECT_EQ(Key(Section("FreeSize", n), u"KstVersion"), u"<missing>") << n;
  }
  // Copying by the name FreeSize10 sets no list field, so slot 1's width still reads 0.
  CopyFreeSizeToListFields(ctx_, u"FreeSize10");
  EXPECT_EQ(ReadFieldRawById(ctx_, fid::wdmFreeSize1Width), 0u);
}

TEST_F(StampAndFreeSizeLists, InitLoadsTheTenEntriesOncePerGeneration) {
  // Entries 0..9 get widths 1000..1009 and lengths 2000..2009. The list fields are then zeroed so
  // the load is visible, and clearing kFreeSizesLoadedFlag lets InitFreeSizes read them.
  for (int i = 0; i < 10; ++i) {
    SetFreeSizeFields(u"Size", 1000u + static_cast<DWORD>(i), 2000u + static_cast<DWORD>(i), 1, 1);
    WriteFreeSizeSection(ctx_, i);
  }
  for (WORD id = fid::wdmFreeSize1Width; id <= fid::wdmFreeSize10Orient; ++id) WriteFieldRawById(ctx_, id, 0);
  SetFreeSizeFields(u"Edited", 77, 88, 3, 2);
  ClearChangeFlags(ctx_, kFreeSizesLoadedFlag);
  InitFreeSizes(ctx_);
  EXPECT_EQ(ReadFieldRawById(ctx_, fid::wdmFreeSize1Width), 1000u);
  // List slot 10's length 2009 comes from entry 9. The work records take the same values: record 6
  // has width 1006 and the name as narrow text.
  EXPECT_EQ(ReadFieldRawById(ctx_, fid::wdmFreeSize10Length), 2009u);
  EXPECT_EQ(ctx_->work->freeSizes[6].width, 1006u);
  EXPECT_EQ(std::string(ctx_->work->freeSizes[6].userName), "Size");
  // The working fields are as they were.
  EXPECT_EQ(ReadFieldRawById(ctx_, fid::wdmFreeSizeWidth), 77u);

  // Without clearing the flags nothing is read again.
  SetKey(Section("FreeSize", 6), u"wdmFreeSizeWidth", u"4444");
  InitFreeSizes(ctx_);
  EXPECT_EQ(ctx_->work->freeSizes[6].width, 1006u);
  // Only after the flag is cleared again is the edited width 4444 read into record 6.
  ClearChangeFlags(ctx_, kFreeSizesLoadedFlag);
  InitFreeSizes(ctx_);
  EXPECT_EQ(ctx_->work->freeSizes[6].width, 4444u);
}

TEST_F(StampAndFreeSizeLists, RecordsMoveBothWaysAndAnEmptyRecordChangesNothing) {
  // Working fields go into record 2, and record 2 goes into the current (Src) fields, carrying
  // width, length, orientation and name.
  SetFreeSizeFields(u"Postcard", 4724, 6992, 2, 2);
  FeaturesToFreeSizeRecord(ctx_, 2);
  const FreeSizeRecord& record = ctx_->work->freeSizes[2];
  EXPECT_EQ(record.width, 4724u);
  EXPECT_EQ(record.length, 6992u);
  EXPECT_EQ(record.orientation, 2u);
  EXPECT_EQ(std::string(record.userName), "Postcard");
  FreeSizeRecordToCurrent(ctx_, 2);
  EXPECT_EQ(ReadFieldRawById(ctx_, fid::wdmSrcFreeSizeWidth), 4724u);
  EXPECT_EQ(ReadFieldRawById(ctx_, fid::wdmSrcFreeSizeOrient), 2u);

  // Fields of no size leave the record; a record of no size leaves the fields.
  SetFreeSizeFields(u"", 0, 0, 0, 0);
  FeaturesToFreeSizeRecord(ctx_, 2);
  EXPECT_EQ(record.width, 4724u);
  // Record 5 was never filled, so the working width keeps its 0; record 2 then brings back 4724.
  FreeSizeRecordToFeatures(ctx_, 5);
  EXPECT_EQ(ReadFieldRawById(ctx_, fid::wdmFreeSizeWidth), 0u);
  FreeSizeRecordToFeatures(ctx_, 2);
  EXPECT_EQ(ReadFieldRawById(ctx_, fid::wdmFreeSizeWidth), 4724u);
}

TEST_F(StampAndFreeSizeLists, WriteAllStoresOnlyRecordsWithASize) {
  // Record 1 alone has a size (name Wide, width 9000, length 3000). Writing all entries stores it
  // and skips records 0 and 2, and neither writing nor rewriting touches the settings buffer.
  ctx_->work->freeSizes[1] = FreeSizeRecord{{}, {}, "Wide", 9000, 3000, 1, 2};
  const std::vector<BYTE> before = Settings(ctx_);
  WriteAllFreeSizes(ctx_);
  EXPECT_EQ(Key(Section("FreeSize", 1), u"wdmFreeSizeWidth"), u"9000");
  EXPECT_EQ(Key(Section("FreeSize", 1), u"wdmFreeSizeName"), u"Wide");
  EXPECT_EQ(Key(Section("FreeSize", 0), u"KstVersion"), u"<missing>");
  EXPECT_EQ(Key(Section("FreeSize", 2), u"KstVersion"), u"<missing>");
  EXPECT_EQ(Settings(ctx_), before);
  RewriteAllFreeSizes(ctx_);
  EXPECT_EQ(Key(Section("FreeSize", 1), u"wdmFreeSizeLength"), u"3000");
  EXPECT_EQ(Key(Section("FreeSize", 0), u"KstVersion"), u"<missing>");
  EXPECT_EQ(Settings(ctx_), before);
}

TEST_F(StampAndFreeSizeLists, UserPaperRecordsTakeTheirPaperFields) {
  // Paper 256 (slot 10) takes the kdmPaperFreeSize fields, and paper 448 (slot 11) takes the
  // kdmPrintFreeSize ones.
  WriteFieldRawById(ctx_, fid::kdmPaperFreeSizeWidth, 3000);
  WriteFieldRawById(ctx_, fid::kdmPaperFreeSizeLength, 4000);
  WriteFieldRawById(ctx_, fid::kdmPrintFreeSizeWidth, 5000);
  WriteFieldRawById(ctx_, fid::kdmPrintFreeSizeLength, 6000);
  LoadUserPaperNames(ctx_, 256, 10);
  LoadUserPaperNames(ctx_, 448, 11);
  EXPECT_EQ(ctx_->work->freeSizes[10].width, 3000u);
  EXPECT_EQ(ctx_->work->freeSizes[11].length, 6000u);
  // Other papers and records outside the work area change nothing.
  LoadUserPaperNames(ctx_, 384, 0);
  LoadUserPaperNames(ctx_, 256, kNoFreeSizeIndex);
  // kFreeSizeRecordCount is one past the last record, so it is refused like kNoFreeSizeIndex.
  LoadUserPaperNames(ctx_, 256, kFreeSizeRecordCount);
  EXPECT_EQ(ctx_->work->freeSizes[0].width, 0u);
}

TEST_F(StampAndFreeSizeLists, PlainFileCarriesStampAndFreeSizeToAnotherPrinter) {
  constexpr const char16_t* kFile = u"C:\\Users\\me\\carry.kst";
  // Paper 386 names free-size entry 2, and the watermark switch with kdmWmID 0 selects stamp 0.
  // The saved file must carry both to the second printer.
  SetFreeSizeFields(u"Card", 5000, 6000, 2, 1);
  WriteFreeSizeSection(ctx_, 2);
  WriteFieldRaw(ctx_, stampField_, 321);
  SaveStamp(ctx_, 0);
  WriteFieldRawById(ctx_, fid::dmPaperSize, 386);
  WriteFieldRawById(ctx_, fid::kdmFuncSelectWaterMark, 1);
  WriteFieldRawById(ctx_, fid::kdmWmID, 0);
  ASSERT_EQ(SaveSettingsFile(printer_, kFile, 0, ctx_), 1);

  // Printers of one model share their per-printer INI: the lists are emptied, so that the
  // other printer starts without them.
  ASSERT_TRUE(WritePrivateProfileStringW(Section("FreeSize", 2).c_str(), nullptr, nullptr, ini_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(Section("Stamp", 0).c_str(), nullptr, nullptr, ini_.c_str()));
  SetStampCount(ctx_, 0);
  // A second printer loads the file into its own context. Its INI then holds entry 2 with width,
  // length and name, and a stamp count of 1 with the value 321.
  HANDLE other = Install(u"Branch");
  DriverContext* second = Create(other);
  ASSERT_NE(second, nullptr);
  // Recorded so that TearDown destroys this context even when a later expectation fails.
  extra_.push_back(second);
  LoadSettingsFile(other, kFile, 0, second);
  const std::u16string otherIni = GetUserIniPath(second);
  EXPECT_EQ(Key(Section("FreeSize", 2), u"wdmFreeSizeWidth", otherIni), u"5000");
  EXPECT_EQ(Key(Section("FreeSize", 2), u"wdmFreeSizeLength", otherIni), u"6000");
  EXPECT_EQ(Key(Section("FreeSize", 2), u"wdmFreeSizeName", otherIni), u"Card");
  EXPECT_EQ(GetStampCount(second), 1);
  EXPECT_EQ(Key(Section("Stamp", 0), stampField_->side->name, otherIni), u"321");
}

// A settings file carries the current stamp as stored; when the stored stamp cannot be read
// (an allocation of the platform failing anywhere in the save) the save fails and no file is
// left, never a file carrying what the read left.
TEST_F(StampAndFreeSizeLists, ASavedFileNeverCarriesAStampThatCouldNotBeRead) {
  constexpr const char16_t* kFile = u"C:\\Users\\me\\carry.kst";
  WriteFieldRaw(ctx_, stampField_, 321);
  ASSERT_EQ(SaveStamp(ctx_, 0), 1);
  WriteFieldRaw(ctx_, stampField_, 5);  // the live value is not the stored stamp's
  WriteFieldRawById(ctx_, fid::kdmFuncSelectWaterMark, 1);
  WriteFieldRawById(ctx_, fid::kdmWmID, 0);
  const std::u16string name(stampField_->side->name);
  // This is the INI line the file must contain, built by narrowing the side name. A file with the
  // live 5 instead would lack it.
  const std::string stored = std::string(name.begin(), name.end()) + "=321\r\n";
  // The stamp is read near the start of the save: every point up to a little beyond what a
  // read of it takes, then points spread over the rest.
  long read = 0;
  {
    // read counts the allocations of one apply of stamp 0, which sizes the densely covered start
    // of the failure points.
    FailPlatformAllocation counting(0);
    ASSERT_EQ(ApplyStamp(ctx_, 0), 1);
    read = counting.Counted();
  }
  // The apply set the field to 321; putting back 5 keeps the live value distinct from the stored
  // one.
  WriteFieldRaw(ctx_, stampField_, 5);
  long total = 0;
  {
    FailPlatformAllocation counting(0);
    ASSERT_EQ(SaveSettingsFile(printer_, kFile, 0, ctx_), 1);
    total = counting.Counted();
  }
  ASSERT_NE(root_.ReadFile(kFile).find(stored), std::string::npos);
  int failed = 0;
  for (long k : AllocationsToFail(total, read + 40, 20)) {
    SCOPED_TRACE(k);
    // Removing the file before each try lets a failed save be told by the file's absence.
    DeleteFileW(kFile);
    int saved = 0;
    {
      FailPlatformAllocation failing(k);
      saved = SaveSettingsFile(printer_, kFile, 0, ctx_);
    }
    if (saved == 1) {
      EXPECT_NE(root_.ReadFile(kFile).find(stored), std::string::npos);
    } else {
      ++failed;
      EXPECT_EQ(GetFileAttributesW(kFile), INVALID_FILE_ATTRIBUTES);
    }
    // Whether or not the save succeeds, the live field keeps 5. Reading the stored stamp for the
    // file never lands in the settings.
    EXPECT_EQ(ReadFieldRaw(ctx_, stampField_), 5u);
  }
  EXPECT_GT(failed, 0);
  DeleteFileW(kFile);
}

TEST_F(StampAndFreeSizeLists, PlainLoadOfAStampBeyondTheListAppendsIt) {
  // kdmWmID 7 lies beyond the three stored stamps. Loading the file appends its stamp as entry 3,
  // raises the count to 4 and reselects it as kdmWmID 3.
  constexpr const char16_t* kFile = u"C:\\Users\\me\\stamp7.kst";
  StoreStamps(3);
  WriteFieldRaw(ctx_, stampField_, 707);
  WriteFieldRawById(ctx_, fid::kdmFuncSelectWaterMark, 1);
  WriteFieldRawById(ctx_, fid::kdmWmID, 7);
  // The save brings entry 7 (not stored) into the fields: the stamp field stays as set.
  ASSERT_EQ(SaveSettingsFile(printer_, kFile, 0, ctx_), 1);
  LoadSettingsFile(printer_, kFile, 0, ctx_);
  EXPECT_EQ(GetStampCount(ctx_), 4);
  EXPECT_EQ(ReadFieldRawById(ctx_, fid::kdmWmID), 3u);
  EXPECT_EQ(Key(Section("Stamp", 3), stampField_->side->name), u"707");
}

TEST_F(StampAndFreeSizeLists, PlainLoadWithoutAFreeSizeKeepsTheEntry) {
  constexpr const char16_t* kFile = u"C:\\Users\\me\\nosize.kst";
  SetFreeSizeFields(u"Card", 5000, 6000, 2, 1);
  WriteFreeSizeSection(ctx_, 4);
  // A file that names free size 4 as its paper but carries no size for it.
  WriteFieldRawById(ctx_, fid::dmPaperSize, 388);
  ASSERT_EQ(SaveSettingsFile(printer_, kFile, 0, ctx_), 1);
  const std::u16string model = GetModelName(ctx_);
  for (const char16_t* key : {u"wdmSrcFreeSizeWidth", u"wdmSrcFreeSizeLength", u"wdmFreeSizeWidth"})
    ASSERT_TRUE(WritePrivateProfileStringW(model.c_str(), key, u"0", kFile));
  SetFreeSizeFields(u"Other", 1, 2, 3, 2);
  LoadSettingsFile(printer_, kFile, 0, ctx_);
  EXPECT_EQ(Key(Section("FreeSize", 4), u"wdmFreeSizeWidth"), u"5000");
  EXPECT_EQ(Key(Section("FreeSize", 4), u"wdmFreeSizeName"), u"Card");
}

TEST_F(StampAndFreeSizeLists, InstallRefreshKeepsEveryEntryAndTheSettings) {
  // Entry 1 loses its header and entry 7 is the only free size stored before the refresh.
  StoreStamps(2);
  SetFreeSizeFields(u"Card", 5000, 6000, 2, 1);
  WriteFreeSizeSection(ctx_, 7);
  ASSERT_TRUE(WritePrivateProfileStringW(Section("Stamp", 1).c_str(), u"KstVersion", nullptr, ini_.c_str()));
  WriteFieldRaw(ctx_, stampField_, 5);
  const std::vector<BYTE> before = Settings(ctx_);
  // The refresh keeps the stamp count at 2, gives entry 1 its header back with value 101, keeps
  // entry 7 at width 5000, and creates no other free-size section. The live settings are left
  // unchanged.
  EXPECT_EQ(InitUserLists(printer_, ctx_), 1);
  EXPECT_EQ(GetStampCount(ctx_), 2);
  EXPECT_EQ(Key(Section("Stamp", 1), stampField_->side->name), u"101");
  EXPECT_NE(Key(Section("Stamp", 1), u"KstVersion"), u"<missing>");
  EXPECT_EQ(Key(Section("FreeSize", 7), u"wdmFreeSizeWidth"), u"5000");
  EXPECT_EQ(Key(Section("FreeSize", 6), u"KstVersion"), u"<missing>");
  EXPECT_EQ(Settings(ctx_), before);
}

}  // namespace
}  // namespace kovatest
