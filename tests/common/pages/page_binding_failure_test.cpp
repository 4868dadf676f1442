// A binding of a context's pages that fails part way is never taken for a whole one: the
// next binding does every step again, and the context ends as a binding that never failed
// leaves it. The failure comes from a module that runs out of memory when the binding's
// free sizes push their snapshot (event 26), after the controls were bound.
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "allocation_faults.h"
#include "base/printer_paths.h"
#include "context/extension_modules.h"
#include "context/free_size_load_save.h"
#include "fields/change_flags.h"
#include "model/free_size_entries.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "page_engine_fixture.h"
#include "pages/library_start.h"
#include "plat/system.h"
#include "context/stamp_apply.h"
#include "stored/stamp_list.h"
#include "stored/whole_file_reads.h"

namespace kovatest {
namespace page_binding_failure_test {
namespace {

bool g_failNextPush = false;

std::int32_t FailingPushHook(DriverContext*, DWORD event, void*, void*) {
  if (event == MODEV_SNAPSHOT_PUSH && g_failNextPush) {
    g_failNextPush = false;
    throw std::bad_alloc();
  }
  return 0;
}

const ExtensionModule kFailingModule[] = {{0, nullptr, nullptr, nullptr, &FailingPushHook}};

const ExtensionModule* FailingModules(std::int32_t* count) {
  *count = 1;
  return kFailingModule;
}

class PageBindingFailure : public PageEngineTest {
 protected:
  void TearDown() override {
    ConnectDriverFloors();  // the built-in modules again
    PageEngineTest::TearDown();
  }
};

TEST_F(PageBindingFailure, ABindingThatFailedPartWayIsDoneAgainWhole) {
  SetModuleTableSource(&FailingModules);
  HANDLE printer = Install(u"Bind Printer");
  DriverContext* whole = Create(printer);
  ASSERT_NE(whole, nullptr);
  contexts_.push_back(whole);
  BindPageControls(whole, nullptr);
  ASSERT_EQ(whole->work->sheet.bound, 1);
  ASSERT_NE(whole->work->sheet.handCursor, nullptr);

  DriverContext* context = Create(Install(u"Bind Printer 2"));
  ASSERT_NE(context, nullptr);
  contexts_.push_back(context);
  g_failNextPush = true;
  EXPECT_THROW(BindPageControls(context, nullptr), std::bad_alloc);
  ASSERT_FALSE(g_failNextPush) << "the binding reached its free sizes";
  EXPECT_EQ(context->work->sheet.bound, 0) << "a binding that failed is not bound";
  BindPageControls(context, nullptr);
  // The steps after the free sizes ran: the cursors and brushes of the pages.
  EXPECT_EQ(context->work->sheet.bound, 1);
  EXPECT_NE(context->work->sheet.handCursor, nullptr);
  EXPECT_NE(context->work->sheet.pressedHandCursor, nullptr);
  EXPECT_NE(context->work->faceBrush, nullptr);
  EXPECT_NE(context->work->whiteBrush, nullptr);
}

// A binding whose free sizes cannot be read (the per-printer INI held by another program
// that shares it with no one) is never bound with the empty records of the read that failed
// (a save from its sheet would store every free size as 0 x 0): it fails with the read's
// error and is not bound; once the INI can be read, the binding reads the sizes.
TEST_F(PageBindingFailure, FreeSizesThatCouldNotBeReadAreNeverBound) {
  // The folders of the per-printer INI and of the user's files.
  root_.WriteFile(u"C:\\_kova\\keep.txt", "");
  root_.WriteFile(u"C:\\Users\\me\\keep.txt", "");
  DriverContext* context = Create(Install(u"Bind Printer"));
  ASSERT_NE(context, nullptr);
  contexts_.push_back(context);
  // The ten entries stored, each with a size of its own.
  for (int i = 0; i < kFreeSizeEntries; ++i) {
    SetFieldString(context, FindFieldById(context, fid::wdmFreeSizeName), u"Size");
    WriteFieldRawById(context, fid::wdmFreeSizeWidth, 5000u + 100u * static_cast<DWORD>(i));
    WriteFieldRawById(context, fid::wdmFreeSizeLength, 7000);
    WriteFreeSizeSection(context, i);
  }
  ClearChangeFlags(context, kFreeSizesLoadedFlag);
  std::memset(context->work->freeSizes, 0, sizeof context->work->freeSizes);
  ForgetKeptFileReads();
  HANDLE held = CreateFileW(GetUserIniPath(context), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  SetLastError(0);
  const bool bound = BindPageControls(context, nullptr);
  const DWORD error = GetLastError();
  CloseHandle(held);
  EXPECT_FALSE(bound);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(context->work->sheet.bound, 0) << "bound with free sizes of " << context->work->freeSizes[0].width
                                           << " x " << context->work->freeSizes[0].length;
  EXPECT_TRUE(BindPageControls(context, nullptr));
  EXPECT_EQ(context->work->sheet.bound, 1);
  EXPECT_NE(context->work->freeSizes[kFreeSizeEntries - 1].width, 0u);
}

// The per-printer INI's reads counted by its file name, the g_failingRead-th one failing:
// the platform's first allocation inside it fails.
std::string g_iniName;
int g_reads = 0;
int g_failingRead = 0;
std::optional<FailPlatformAllocation> g_failing;
void FailTheRead(const char* step) {
  if (std::string(step) != "ini read " + g_iniName) return;
  if (++g_reads == g_failingRead && !g_failing) g_failing.emplace(1);
}

// A binding whose stamp list cannot be read does not turn the chosen stamp off (a save from
// its sheet would store it off): with each of the binding's reads of the per-printer INI
// failing, the binding fails with the read's error, or binds as a sound one does.
TEST_F(PageBindingFailure, TheChosenStampIsNotTurnedOffByAListThatCouldNotBeRead) {
  root_.WriteFile(u"C:\\_kova\\keep.txt", "");
  root_.WriteFile(u"C:\\Users\\me\\keep.txt", "");
  DriverContext* context = Create(Install(u"Bind Printer"));
  ASSERT_NE(context, nullptr);
  contexts_.push_back(context);
  SetStampCount(context, 1);
  const std::string host = root_.HostPath(GetUserIniPath(context));
  g_iniName = host.substr(host.find_last_of('/') + 1);
  const auto bind = [&](int failing, DWORD* error) {
    WriteFieldRawById(context, fid::kdmFuncSelectWaterMark, 1);
    WriteFieldRawById(context, fid::kdmWmID, 0);
    context->work->sheet.bound = 0;
    g_reads = 0;
    g_failingRead = failing;
    g_failing.reset();
    SetLastError(0);
    plat::WatchTestSteps(&FailTheRead);
    const bool bound = BindPageControls(context, nullptr);
    *error = GetLastError();
    plat::WatchTestSteps(nullptr);
    return bound;
  };
  DWORD error = 0;
  ASSERT_TRUE(bind(0, &error));
  ASSERT_EQ(ReadFieldRawById(context, fid::kdmFuncSelectWaterMark), 1u);
  const int reads = g_reads;
  ASSERT_GT(reads, 0);
  for (int k = 1; k <= reads; ++k) {
    SCOPED_TRACE("read " + std::to_string(k) + " of " + std::to_string(reads));
    const bool bound = bind(k, &error);
    const bool fired = g_failing && g_failing->Fired();
    g_failing.reset();
    if (!fired) continue;
    if (!bound) {
      EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
      EXPECT_EQ(context->work->sheet.bound, 0);
      continue;
    }
    EXPECT_EQ(ReadFieldRawById(context, fid::kdmFuncSelectWaterMark), 1u);
  }
}

// The driver's allocations counted so far at each read of the per-printer INI.
std::vector<long> g_readsAt;
void NoteRead(const char* step) {
  if (std::string(step) == "ini read " + g_iniName) g_readsAt.push_back(AllocationsCountedSoFar());
}

// A binding whose chosen stamp cannot be read is never bound with the stamp in part (a save
// from its sheet would store what the read left): with each of the driver's allocations
// failing over the binding's last 64 reads of the per-printer INI (the stamp's keys, one read
// each, and the reads before them), the binding fails, or binds the stamp as a sound one does.
TEST_F(PageBindingFailure, AChosenStampThatCouldNotBeReadIsNeverBound) {
  root_.WriteFile(u"C:\\_kova\\keep.txt", "");
  root_.WriteFile(u"C:\\Users\\me\\keep.txt", "");
  DriverContext* context = Create(Install(u"Bind Printer"));
  ASSERT_NE(context, nullptr);
  contexts_.push_back(context);
  SettingField* text = FindFieldById(context, fid::wdmWmChar);
  ASSERT_NE(text, nullptr);
  WriteFieldRawById(context, fid::kdmWmKind, 1);
  SetFieldString(context, text, u"STORED");
  ASSERT_EQ(SaveStamp(context, 0), 1);
  const std::string host = root_.HostPath(GetUserIniPath(context));
  g_iniName = host.substr(host.find_last_of('/') + 1);
  long total = 0;
  const auto bind = [&](long failing) {
    WriteFieldRawById(context, fid::kdmFuncSelectWaterMark, 1);
    WriteFieldRawById(context, fid::kdmWmID, 0);
    WriteFieldRawById(context, fid::kdmWmKind, 1);
    SetFieldString(context, text, u"SHOWN");
    context->work->sheet.bound = 0;
    ForgetKeptFileReads();
    g_readsAt.clear();
    plat::WatchTestSteps(&NoteRead);
    bool bound = false;
    try {
      FailAllocation armed(failing);
      bound = BindPageControls(context, nullptr);
      total = armed.Counted();
    } catch (const std::bad_alloc&) {
      bound = false;
    }
    plat::WatchTestSteps(nullptr);
    return bound;
  };
  auto shown = [&] {
    WCHAR value[64] = {};
    GetFieldString(context, text, value, 64);
    return std::u16string(value);
  };
  ASSERT_TRUE(bind(0));
  ASSERT_EQ(shown(), u"STORED");
  ASSERT_FALSE(g_readsAt.empty());
  const long before = g_readsAt.size() > 64 ? g_readsAt[g_readsAt.size() - 64] : 0;
  const long all = total;
  ASSERT_GT(all, before);
  int failed = 0;
  for (long k = 1; k <= all - before; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(before + k) + " of " + std::to_string(all));
    if (!bind(before + k)) {
      ++failed;
      EXPECT_EQ(context->work->sheet.bound, 0);
      continue;
    }
    EXPECT_EQ(shown(), u"STORED");
  }
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace page_binding_failure_test
}  // namespace kovatest
