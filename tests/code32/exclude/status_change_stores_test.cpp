// What a settings-API change stores, under allocations failing at points spread over the whole
// call: a change answered with failure leaves every file of the system root (the per-printer
// INI, the job-control library's store, the spooler's records) byte for byte as it was; a
// change answered with success stores what the sound change stores.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "allocation_faults.h"
#include "status_fixture.h"
#include "status_item_ids.h"
#include "stored_files.h"

namespace kovatest {
namespace status_change_stores_test {
namespace {

// Print methods 3 (stored job) and 5 (job merge) beside the unit model's 0 to 2.
const std::pair<std::string, std::string> kStoredMethod = {
    "*KPD_IDC_PRESET_CHOICE_PRINTTYPE KDMPRNMETHOD_2: \"@PJL SET HOLD=STORE<0D0A>\"",
    "*KPD_IDC_PRESET_CHOICE_PRINTTYPE KDMPRNMETHOD_2: \"@PJL SET HOLD=STORE<0D0A>\"\r\n"
    "*KPD_IDC_PRESET_CHOICE_PRINTTYPE KDMPRNMETHOD_3: \"@PJL SET HOLD=STORE<0D0A>\"\r\n"
    "*KPD_IDC_PRESET_CHOICE_PRINTTYPE KDMPRNMETHOD_5: \"@PJL SET HOLD=MERGE<0D0A>\""};

class StatusChangeStores : public StatusPrinterTest {};

// The print method's change with its texts, each with allocations failing at points spread
// over the whole call (the store of its items and fields, the merge of the settings after
// it, the roll-back): -1 with the internal error and every file as before, or 0 and every
// file as the sound change leaves it.
TEST_F(StatusChangeStores, AChangeThatFailsStoresNothing) {
  struct Case {
    const char* name;
    std::vector<std::pair<DWORD, DWORD>> words;  // kind, method, flags
    std::vector<RecordBytes> texts;
  };
  const Case cases[] = {
      {"a job merge into form2", {{0, 3}, {4, 5}, {8, 0x20}}, {{65, "form2"}}},
      {"proof print with a user id and a password", {{0, 2}, {4, 1}, {8, 0x81}}, {{12, "USER"}, {390, "1234"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverContext* handle = EnableEdited(16, {kStoredMethod});
    ASSERT_NE(handle, nullptr);
    const std::vector<BYTE> devmode = Devmode(handle);
    const StoredFiles raw = RawFilesOfRoot(root_.Host());
    const StoredFiles before = StoredFilesOfRoot(root_.Host());
    const auto setBack = [&] {
      PutBackRawFiles(root_.Host(), raw);
      std::memcpy(handle->settings, devmode.data(), devmode.size());
    };
    // The record is made before any allocation fails: only the call's are counted.
    std::vector<BYTE> record;
    const auto set = [&] { return DoSetStatus(handle, STI_PRINT_METHOD, record.data(), nullptr, 0); };
    long total = 0;
    record = MakeRecord(484, c.words, c.texts);
    {
      FailAllocation count(0);
      ASSERT_EQ(set(), 0);
      total = count.Counted();
    }
    const StoredFiles sound = StoredFilesOfRoot(root_.Host());
    ASSERT_NE(sound, before) << "the sound change stores nothing";
    int failed = 0;
    for (const long k : AllocationsToFail(total, 2, 14)) {
      SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(total));
      setBack();
      ASSERT_EQ(StoredFilesOfRoot(root_.Host()), before);
      record = MakeRecord(484, c.words, c.texts);
      // An exception that left the call is answered as the export answers it.
      const std::int32_t answer = CallWithAllocationFailing(k, set, -1);
      const StoredFiles now = StoredFilesOfRoot(root_.Host());
      if (answer == -1) {
        ++failed;
        EXPECT_EQ(DoGetLastError(handle), 100);
        EXPECT_EQ(Devmode(handle), devmode);
        EXPECT_TRUE(now == before) << StoredFileDifferences(before, now);
      } else {
        EXPECT_EQ(answer, 0);
        EXPECT_TRUE(now == sound) << StoredFileDifferences(sound, now);
      }
    }
    EXPECT_GT(failed, 0) << "no allocation failed the change";
    setBack();
    DoDisable(handle);
  }
}

}  // namespace
}  // namespace status_change_stores_test
}  // namespace kovatest
