// The preset list's entries read where their answer decides what is loaded or written: a
// choice of a preset and a save into one, with each read of the per-printer INI failing in
// turn (one of the platform's allocations inside it). A read that failed is never an entry
// without a file: the choice loads nothing (no other preset's settings under the chosen
// one's name) and says why; the save writes nothing (no new file name given to the preset)
// and says why. Otherwise each ends as with every read answering.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "base/page_records.h"
#include "context/preset_apply.h"
#include "context_fixture.h"
#include "failing_step.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/field_checks.h"
#include "pages/preset_save.h"
#include "plat/ui_driver.h"
#include "small_file_system.h"
#include "stored/paths_and_names.h"
#include "stored/preset_list.h"
#include "win/profile.h"

namespace kovatest {
namespace preset_list_reads_test {
namespace {

class PresetListReads : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    root_.WriteFile(u"C:\\_kova\\keep.txt", "");
    StartContext(u"Office");
    ini_ = GetUserIniPath(ctx_);
    section_ = GetPrinterSectionName(ctx_);
    ASSERT_FALSE(ini_.empty());
    const std::string host = root_.HostPath(ini_);
    folder_ = host.substr(0, host.find_last_of('/'));
    step_ = "ini read " + host.substr(host.find_last_of('/') + 1);
    for (int i = 0; i < ctx_->fields.count && !field_; ++i) {
      SettingField& f = ctx_->fields.records[i];
      if (MarkOf(f.marks, 1) != 0 && IsNumberFieldCode(FieldCodeOf(f.type)) && FieldSizeOf(f.type) >= 2 &&
          GetFieldAddress(ctx_, &f) && f.side && f.side->name)
        field_ = &f;
    }
    ASSERT_NE(field_, nullptr);
    // Presets A (value 1) and B (value 2), each with its file.
    const char16_t* names[] = {u"A", u"B"};
    for (int i = 0; i < 2; ++i) {
      const std::u16string key = u"PresetList" + std::u16string(1, static_cast<char16_t>(u'0' + i));
      SetKey(key, u"C:\\_kova\\p" + std::u16string(names[i]) + u".kst");
      SetKey(key + u"Name", names[i]);
      SetKey(key + u"Comment", u"about " + std::u16string(names[i]));
      SetKey(u"Count", std::u16string(1, static_cast<char16_t>(u'1' + i)));
      WriteFieldRaw(ctx_, field_, static_cast<DWORD>(i + 1));
      ASSERT_TRUE(SavePresetFileByIndex(ctx_, i));
    }
    plat::ui::ClearMessageBoxes();
  }
  void TearDown() override {
    plat::ui::ClearMessageBoxes();
    ContextTest::TearDown();
  }
  void SetKey(const std::u16string& key, const std::u16string& value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), key.c_str(), value.c_str(), ini_.c_str()));
  }
  std::u16string Text(WORD id) {
    WCHAR value[1100] = {};
    GetFieldString(ctx_, FindFieldById(ctx_, id), value, 1100);
    return value;
  }
  // The settings a choice is judged by: the field's value, the preset's name and comment.
  std::u16string Settings() {
    return std::u16string(1, static_cast<char16_t>(u'0' + ReadFieldRaw(ctx_, field_))) + u" " +
           Text(fid::wdmPresetName) + u" / " + Text(fid::wdmPresetComment);
  }
  // The settings shown before a choice: none of a preset.
  void Unchosen() {
    WriteFieldRaw(ctx_, field_, 7);
    SetFieldString(ctx_, FindFieldById(ctx_, fid::wdmPresetName), u"mine");
    SetFieldString(ctx_, FindFieldById(ctx_, fid::wdmPresetComment), u"typed");
    plat::ui::ClearMessageBoxes();
  }
  // The reads of the per-printer INI a call makes with every read answering.
  template <class Call>
  int Reads(const Call& call) {
    FailAtStep counting(step_, 0);
    call();
    return counting.Seen();
  }

  std::u16string ini_;
  std::u16string section_;
  std::string folder_;
  std::string step_;
  SettingField* field_ = nullptr;
};

// Preset B chosen with each read of the list failing in turn: B's settings under B's name, or
// the settings as they were and a box; never A's settings (the first preset's file, taken for
// an entry without a file) under B's name.
TEST_F(PresetListReads, AChoiceWhoseListReadFailsLoadsNothingAndSaysWhy) {
  Unchosen();
  const int reads = Reads([&] { ApplyPresetByIndex(ctx_, 1); });
  ASSERT_EQ(Settings(), u"2 B / about B");
  ASSERT_TRUE(plat::ui::MessageBoxes().empty());
  ASSERT_GT(reads, 0);
  int refused = 0;
  for (int nth = 1; nth <= reads; ++nth) {
    SCOPED_TRACE("read " + std::to_string(nth) + " of " + std::to_string(reads));
    Unchosen();
    bool fired = false;
    {
      FailAtStep failing(step_, nth);
      ApplyPresetByIndex(ctx_, 1);
      fired = failing.Fired();
    }
    if (!fired) continue;
    if (PresetFileUnread(ctx_)) {
      ++refused;
      EXPECT_EQ(Settings(), u"7 mine / typed");
      EXPECT_EQ(plat::ui::MessageBoxes().size(), 1u);
    } else {
      EXPECT_EQ(Settings(), u"2 B / about B");
      EXPECT_TRUE(plat::ui::MessageBoxes().empty());
    }
  }
  EXPECT_GT(refused, 0) << "a read of the list's entry failed somewhere";
}

// A save into preset B with each read of the list failing in turn: the files as the save with
// every read answering leaves them, or as they were and a box; never B given a new file.
TEST_F(PresetListReads, ASaveIntoAPresetWhoseListReadFailsWritesNothingAndSaysWhy) {
  PageRecord page{};
  const auto save = [&] {
    WriteFieldRaw(ctx_, field_, 5);
    SetFieldValueById(ctx_, fid::kdmPresetNo, kPresetValueBase + 1);
    SetFieldString(ctx_, FindFieldById(ctx_, fid::wdmPresetName), u"B");
    SetFieldString(ctx_, FindFieldById(ctx_, fid::wdmPresetComment), u"about B");
    plat::ui::ClearMessageBoxes();
    return SaveChosenPreset(ctx_, &page, true);
  };
  const auto before = FolderFiles(folder_);
  std::map<std::string, std::string> sound;
  int reads = 0;
  {
    reads = Reads([&] { ASSERT_TRUE(save()); });
    sound = FolderFiles(folder_);
    ASSERT_TRUE(plat::ui::MessageBoxes().empty());
    ASSERT_NE(sound, before) << "the save wrote B's file";
  }
  int refused = 0;
  for (int nth = 1; nth <= reads; ++nth) {
    SCOPED_TRACE("read " + std::to_string(nth) + " of " + std::to_string(reads));
    // Back to the files before the save.
    for (const auto& [name, bytes] : FolderFiles(folder_))
      if (!before.count(name)) std::remove((folder_ + "/" + name).c_str());
    for (const auto& [name, bytes] : before) std::ofstream(folder_ + "/" + name, std::ios::binary) << bytes;
    ASSERT_EQ(FolderFiles(folder_), before);
    bool fired = false, saved = false;
    {
      FailAtStep failing(step_, nth);
      saved = save();
      fired = failing.Fired();
    }
    if (!fired) continue;
    const auto files = FolderFiles(folder_);
    if (!saved) {
      ++refused;
      EXPECT_TRUE(files == before) << FileDifferences(before, files);
      EXPECT_EQ(plat::ui::MessageBoxes().size(), 1u);
    } else {
      EXPECT_TRUE(files == sound) << FileDifferences(sound, files);
      EXPECT_TRUE(plat::ui::MessageBoxes().empty());
    }
  }
  EXPECT_GT(refused, 0) << "a read of the list's entry failed somewhere";
}

}  // namespace
}  // namespace preset_list_reads_test
}  // namespace kovatest
