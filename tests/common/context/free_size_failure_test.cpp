// Free sizes read with an allocation failing on the way: a read that fails is never taken
// for an empty entry, neither by the load of the ten records nor by a save of a file whose
// paper is a free size.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "allocation_faults.h"
#include "failing_step.h"
#include "base/printer_paths.h"
#include "context/free_size_load_save.h"
#include "context/settings_load_save.h"
#include "context/snapshot_release.h"
#include "context_fixture.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/free_size_entries.h"
#include "stored/settings_file.h"

namespace kovatest {
namespace free_size_failure_test {
namespace {

class FreeSizeFailure : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    root_.WriteFile(u"C:\\_kova\\keep.txt", "");
    root_.WriteFile(u"C:\\Users\\me\\keep.txt", "");
    StartContext(u"Office");
    for (int i = 0; i < kFreeSizeEntries; ++i) {
      SetFieldString(ctx_, FindFieldById(ctx_, fid::wdmFreeSizeName), u"Size");
      WriteFieldRawById(ctx_, fid::wdmFreeSizeWidth, 5000u + 100u * static_cast<DWORD>(i));
      WriteFieldRawById(ctx_, fid::wdmFreeSizeLength, 7000);
      WriteFreeSizeSection(ctx_, i);
    }
  }
  std::vector<BYTE> Records() const {
    const auto* bytes = reinterpret_cast<const BYTE*>(ctx_->work->freeSizes);
    return {bytes, bytes + sizeof ctx_->work->freeSizes};
  }
  std::vector<BYTE> Settings() const { return {ctx_->settings, ctx_->settings + GetSettingsBufferSize()}; }
};

// The ten records loaded with allocation k failing, for k spread over the whole load: the
// load answers success with the records the load with nothing failing makes, or failure
// with the records, the settings and the loaded flag as they were and no snapshot left.
TEST_F(FreeSizeFailure, ALoadThatFailsKeepsTheRecordsAndTheSettings) {
  ClearChangeFlags(ctx_, kFreeSizesLoadedFlag);
  for (FreeSizeRecord& record : ctx_->work->freeSizes) {
    record.width = 11;
    record.length = 22;
  }
  const std::vector<BYTE> records = Records();
  const std::vector<BYTE> settings = Settings();
  const int depth = SettingsSnapshotDepth(ctx_);
  long total = 0;
  {
    FailAllocation count(0);
    ASSERT_TRUE(InitFreeSizes(ctx_));
    total = count.Counted();
  }
  const std::vector<BYTE> sound = Records();
  ASSERT_NE(sound, records);
  ASSERT_GT(total, 0);
  int failed = 0;
  // Every one of the first allocations (the entries' reads come early), then k spread over
  // the whole call.
  for (const long k : AllocationsToFail(total, 16, 64)) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(total));
    std::memcpy(ctx_->work->freeSizes, records.data(), records.size());
    std::memcpy(ctx_->settings, settings.data(), settings.size());
    ClearChangeFlags(ctx_, kFreeSizesLoadedFlag);
    const bool loaded = CallWithAllocationFailing(k, [&] { return InitFreeSizes(ctx_); }, false);
    EXPECT_EQ(SettingsSnapshotDepth(ctx_), depth);
    if (loaded) {
      EXPECT_EQ(Records(), sound);
      EXPECT_NE(GetChangeFlags(ctx_) & kFreeSizesLoadedFlag, 0u);
      continue;
    }
    ++failed;
    EXPECT_EQ(Records(), records);
    EXPECT_EQ(Settings(), settings);
    EXPECT_EQ(GetChangeFlags(ctx_) & kFreeSizesLoadedFlag, 0u);
  }
  EXPECT_GT(failed, 0);
}

// A plain save whose output paper is free size 4, with allocation k failing, for k spread
// over the whole save: the save answers failure with the file as it was, or success with
// the file the save with nothing failing writes, never the free size as 0 x 0.
TEST_F(FreeSizeFailure, ASaveOfAFreeSizePaperAnswersFailureOrSavesItsSize) {
  WriteFieldRawById(ctx_, fid::kdmOutPaperSize, 388);
  const char16_t* file = u"C:\\Users\\me\\free.kst";
  const std::string start = "[old]\r\nkept=1\r\n";
  root_.WriteFile(file, start);
  const std::vector<BYTE> settings = Settings();
  long total = 0;
  {
    FailAllocation count(0);
    ASSERT_EQ(SaveSettingsFile(printer_, file, 0, ctx_), 1);
    total = count.Counted();
  }
  const std::string sound = root_.ReadFile(file);
  ASSERT_NE(sound.find("wdmFreeSizeWidth=5400"), std::string::npos);
  ASSERT_GT(total, 0);
  int failed = 0;
  // Every one of the first allocations (the entries' reads come early), then k spread over
  // the whole call.
  for (const long k : AllocationsToFail(total, 16, 64)) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(total));
    root_.WriteFile(file, start);
    std::memcpy(ctx_->settings, settings.data(), settings.size());
    if (CallWithAllocationFailing(k, [&] { return SaveSettingsFile(printer_, file, 0, ctx_); }, 0)) {
      EXPECT_EQ(root_.ReadFile(file), sound);
    } else {
      ++failed;
      EXPECT_EQ(root_.ReadFile(file), start);
    }
  }
  EXPECT_GT(failed, 0);
}

// A plain save whose paper is free size 4, with each read of the per-printer INI failing in
// turn as on an exhausted address space (the platform's own allocation after the read's
// step): the save answers failure with the file as it was, or success with the file the
// save with nothing failing writes, never the size's keys read as 0.
TEST_F(FreeSizeFailure, ASaveOfAFreeSizePaperWhoseKeyCannotBeReadAnswersFailure) {
  WriteFieldRawById(ctx_, fid::dmPaperSize, 388);
  const char16_t* file = u"C:\\Users\\me\\current.kst";
  const std::string start = "[old]\r\nkept=1\r\n";
  root_.WriteFile(file, start);
  const std::vector<BYTE> settings = Settings();
  const std::u16string ini = GetUserIniPath(ctx_);
  const std::string step = "ini read " + U8(ini.substr(ini.rfind(u'\\') + 1));
  int reads = 0;
  {
    FailAtStep count(step, 0);
    ASSERT_EQ(SaveSettingsFile(printer_, file, 0, ctx_), 1);
    reads = count.Seen();
  }
  const std::string sound = root_.ReadFile(file);
  ASSERT_NE(sound.find("wdmSrcFreeSizeWidth=5400"), std::string::npos) << sound;
  ASSERT_GT(reads, 0);
  int failed = 0;
  for (int n = 1; n <= reads; ++n) {
    SCOPED_TRACE(step + " #" + std::to_string(n) + " of " + std::to_string(reads));
    root_.WriteFile(file, start);
    std::memcpy(ctx_->settings, settings.data(), settings.size());
    int saved = 0;
    {
      FailAtStep failing(step, n);
      saved = SaveSettingsFile(printer_, file, 0, ctx_);
    }
    if (saved) {
      EXPECT_EQ(root_.ReadFile(file), sound);
    } else {
      ++failed;
      EXPECT_EQ(root_.ReadFile(file), start);
    }
  }
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace free_size_failure_test
}  // namespace kovatest
