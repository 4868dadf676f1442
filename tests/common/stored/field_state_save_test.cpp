// Build switches, saved field states, custom function fields and the sort-type question.
#include <gtest/gtest.h>

#include <cstring>

#include "base/build_switches.h"
#include "context/custom_function_fields.h"
#include "context_fixture.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/field_state_block.h"
#include "outside/server_connector_switch.h"
#include "stored/field_state_save.h"

namespace {

using kovatest::ContextTest;

// The loop runs past bit 63 to bit 69, so ids beyond a 64-bit word must also answer 0; exactly
// bits 7, 8 and 10 through 13 are expected to report enabled, and every other id in the range
// reports 0.
TEST(BuildSwitches, FeatureBitmap) {
  for (DWORD bit = 0; bit < 70; ++bit) {
    const bool set = bit == 7 || bit == 8 || (bit >= 10 && bit <= 13);
    EXPECT_EQ(IsBuildFeatureEnabled(bit), set ? 1 : 0) << bit;
  }
  EXPECT_EQ(IsFeature15Enabled(), 0);
  EXPECT_EQ(IsStaticFlagSet(), 0);
}

// Tray index 1 is the only enabled one; -1 and 0x7FFF check both ends of the signed 16-bit range.
// Feature kinds 0 through 5 are supported with a null context, while 6, 7 and 0xFFFF are not.
TEST(BuildSwitches, TrayIndexTableAndFeatureKinds) {
  const struct {
    std::int16_t index;
    int enabled;
  } trays[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 0}, {8, 0}, {9, 0}, {0x7FFF, 0}};
  for (const auto& t : trays) EXPECT_EQ(IsTrayIndexEnabled(t.index), t.enabled) << t.index;
  for (WORD kind = 0; kind < 8; ++kind) EXPECT_EQ(IsFeatureKindSupported(nullptr, kind, 0), kind <= 5 ? 1 : 0) << kind;
  EXPECT_EQ(IsFeatureKindSupported(nullptr, 0xFFFF, 0), 0);
}

TEST(BuildSwitches, ServerConnectorRunsOnlyBehindASetBit) {
  // Bit 0 is clear; bit 7 runs the upload, which answers 0 while no connector is there;
  // bit 8 is set but names no connector step.
  for (DWORD bit : {0u, 7u, 8u, 64u}) EXPECT_EQ(RunServerConnectorIfEnabled(bit, 0, nullptr), 0) << bit;
}

// Each test gets a fresh context for a printer installed as "Work". TearDown destroys that context
// before the base fixture's own teardown runs.
class WorkAreaOps : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    ctx_ = Create(Install(u"Work"));
    ASSERT_NE(ctx_, nullptr);
  }
  void TearDown() override {
    ReleaseContext(ctx_, CTXR_DESTROY);
    ContextTest::TearDown();
  }
  DriverContext* ctx_ = nullptr;
};

// Save copies the whole record array. The three edits touch different members of the first, sixth
// and last records, and after the restore the array must match the copy taken before the save,
// byte for byte. Indexing records[5] relies on the sample model having at least six records. A
// restore with a null block and a save with a null context must both return without effect, and
// the save answers null.
TEST_F(WorkAreaOps, FieldStatesComeBackAsSaved) {
  const int count = ctx_->fields.count;
  ASSERT_GT(count, 0);
  std::vector<SettingField> before(ctx_->fields.records, ctx_->fields.records + count);
  FieldStateBlock* saved = SaveFieldStates(ctx_);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->header.count, count);
  ctx_->fields.records[0].marks = 0x3FF;
  ctx_->fields.records[count - 1].runtimeFlags = 0x1030000;
  ctx_->fields.records[5].storeKind = STORE_INI;
  RestoreFieldStates(ctx_, saved);
  EXPECT_EQ(std::memcmp(before.data(), ctx_->fields.records, count * sizeof(SettingField)), 0);
  RestoreFieldStates(ctx_, nullptr);
  EXPECT_EQ(SaveFieldStates(nullptr), nullptr);
}

// With the saved header's count cut to 3, the restore covers only records 0 through 2. Record 0
// gets its saved marks back, while record 3 keeps the edit. The test then puts record 3's marks
// back itself, because the restore does not.
TEST_F(WorkAreaOps, ASavedBlockOfAnotherCountRestoresOnlyTheCommonRecords) {
  FieldStateBlock* saved = SaveFieldStates(ctx_);
  ASSERT_NE(saved, nullptr);
  saved->header.count = 3;
  const WORD marks = ctx_->fields.records[3].marks;
  ctx_->fields.records[0].marks = 0x155;
  ctx_->fields.records[3].marks = 0x2AA;
  RestoreFieldStates(ctx_, saved);
  EXPECT_NE(ctx_->fields.records[0].marks, 0x155);
  EXPECT_EQ(ctx_->fields.records[3].marks, 0x2AA);
  ctx_->fields.records[3].marks = marks;
}

// The two ids written with 1 read back 1. The ids one below and one above, which are not written
// here, read 0.
TEST_F(WorkAreaOps, CustomFunctionFields) {
  WriteFieldRawById(ctx_, 1462, 1);
  WriteFieldRawById(ctx_, 1493, 1);
  EXPECT_EQ(GetCustomFuncField(ctx_, 1462), 1u);
  EXPECT_EQ(GetCustomFuncField(ctx_, 1493), 1u);
  EXPECT_EQ(GetCustomFuncField(ctx_, 1461), 0u);
  EXPECT_EQ(GetCustomFuncField(ctx_, 1494), 0u);
  EXPECT_EQ(GetCustomFuncField(nullptr, 1494), 0u);  // answered without reading anything
}

// These checks cover the state that Create leaves: the settings buffer carries "KOVA" at byte 220,
// every snapshot slot is allocated, the evaluation stack is empty, and the saved copy matches the
// first 1236 bytes of the settings.
TEST_F(WorkAreaOps, ANewContextStartsAsDocumented) {
  const WorkArea* work = ctx_->work;
  EXPECT_EQ(ctx_->pageId, 0);
  EXPECT_NE(ctx_->model, nullptr);
  ASSERT_NE(ctx_->settings, nullptr);
  EXPECT_EQ(std::memcmp(ctx_->settings + 220, "KOVA", 4), 0);
  EXPECT_EQ(work->useMutex, 1);
  EXPECT_EQ(work->adminTest, 1);
  EXPECT_EQ(work->kind, CTXK_INTERFACE);
  EXPECT_EQ(std::u16string(work->printerName), u"Work");
  EXPECT_EQ(std::u16string(work->modelName), u"KOVA Sample Driver");
  EXPECT_NE(work->languageCode[0], 0);
  for (BYTE* slot : work->snapshots) EXPECT_NE(slot, nullptr);
  EXPECT_NE(work->savedSettings, nullptr);
  EXPECT_NE(work->lockDefaults, nullptr);
  EXPECT_NE(work->evalStack, nullptr);
  EXPECT_EQ(work->evalStackDepth, 0);
  // The saved copy was taken from the finished settings buffer.
  EXPECT_EQ(std::memcmp(work->savedSettings, ctx_->settings, 1236), 0);
  // No caller records were given: none are kept.
  EXPECT_EQ(work->printerInfo, nullptr);
  EXPECT_EQ(work->driverInfo, nullptr);
  EXPECT_EQ(HasSortTypeChoices(ctx_), 0);
}

// The caller's printer and driver records are copied into the context. The printer name points to
// new memory, while the server, comment and data-file strings are not kept. The device mode is
// read only up to its own dmSize plus dmDriverExtra (220 + 0), because the vector ends right
// there.
TEST_F(WorkAreaOps, CallerRecordsAreCopiedAndTheDeviceModeReadOnlyAsFarAsItReaches) {
  HANDLE h = Open(u"Work");
  // A device-mode of public size only, at the end of its own allocation.
  std::vector<BYTE> devmode(220);
  devmode[68] = 220;  // dmSize
  devmode[70] = 0;    // dmDriverExtra
  devmode[0] = 'X';
  PRINTER_INFO_2W info{};
  info.pServerName = nullptr;
  info.pPrinterName = const_cast<LPWSTR>(u"Work");
  info.pShareName = const_cast<LPWSTR>(u"share");
  info.pDriverName = const_cast<LPWSTR>(u"KOVA Sample Driver");
  info.pComment = const_cast<LPWSTR>(u"not kept");
  info.pDevMode = reinterpret_cast<DEVMODEW*>(devmode.data());
  info.Attributes = 0x40;
  DRIVER_INFO_3W driver{};
  driver.cVersion = 3;
  driver.pDriverPath = const_cast<LPWSTR>(u"C:\\drv\\Rendara.dll");
  driver.pHelpFile = const_cast<LPWSTR>(u"C:\\drv\\KOVAUS.HLP");
  driver.pDataFile = const_cast<LPWSTR>(u"not kept");
  DriverContext* ctx = CreateContextWithFlags(h, h, 0, 0x300, CTXK_INTERFACE, &info, &driver);
  ASSERT_NE(ctx, nullptr);
  const PRINTER_INFO_2W* pi = ctx->work->printerInfo;
  ASSERT_NE(pi, nullptr);
  EXPECT_NE(pi->pPrinterName, info.pPrinterName);
  EXPECT_EQ(std::u16string(pi->pPrinterName), u"Work");
  EXPECT_EQ(std::u16string(pi->pShareName), u"share");
  EXPECT_EQ(pi->pServerName, nullptr);
  EXPECT_EQ(pi->pComment, nullptr);
  EXPECT_EQ(pi->Attributes, 0x40u);
  ASSERT_NE(pi->pDevMode, nullptr);
  const BYTE* copy = reinterpret_cast<const BYTE*>(pi->pDevMode);
  EXPECT_EQ(copy[0], 'X');
  EXPECT_EQ(copy[220], 0);  // the rest of the 1236-byte block stays zero
  const DRIVER_INFO_3W* di = ctx->work->driverInfo;
  ASSERT_NE(di, nullptr);
  EXPECT_EQ(std::u16string(di->pHelpFile), u"C:\\drv\\KOVAUS.HLP");
  EXPECT_EQ(di->pDataFile, nullptr);
  ReleaseContext(ctx, CTXR_DESTROY);
}

}  // namespace
