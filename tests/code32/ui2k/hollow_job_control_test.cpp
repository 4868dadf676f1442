// A job-control library whose table lacks an operation of the version it claims is job
// control absent for the interface library: the document sheet's OK and the addition of a
// printer connection end as they do without the library, and nothing of the table is called.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_sheets.h"
#include "hollow_job_control.h"
#include "job_control_double_log.h"
#include "plat/spooler_setup.h"
#include "plat/ui_driver.h"
#include "printer_lifecycle.h"
#include "sheet_entry_bodies.h"
#include "tests/common/pages/page_engine_fixture.h"
#include "win/compstui.h"
#include "win/loader.h"
#include "win/printer_interface.h"
#include "win/prsht.h"

namespace kovatest {
namespace hollow_job_control_test {
namespace {

class HollowJobControlSheets : public PageEngineTest {
 protected:
  void SetUp() override {
    PageEngineTest::SetUp();
    double_ = LoadJobControlDouble();
    ASSERT_NE(double_, nullptr);
  }
  void TearDown() override {
    if (double_) FreeLibrary(double_);
    PageEngineTest::TearDown();
  }
  void Reset() {
    ProcCast<JobControlDoubleResetProc>(GetProcAddress(double_, "JobControlDoubleReset"))();
    ProcCast<JobControlDoubleSetItemProc>(GetProcAddress(double_, "JobControlDoubleSetItem"))(2, u"Intruder", nullptr);
  }
  std::string Log() { return JobControlDoubleLogText(double_); }
  HMODULE double_ = nullptr;
};

TEST_F(HollowJobControlSheets, DocumentSheetOkEndsAsWithoutTheLibrary) {
  // The settings folder, as an installed printer has it: the OK and Apply store the print
  // type with the job items into the per-printer INI there, or fail.
  root_.WriteFile(u"C:\\_kova\\keep.txt", "");
  HANDLE printer = Install(u"Sheet Printer");
  std::vector<BYTE> input = SampleDevmode();
  ASSERT_EQ(input.size(), 1236u);
  for (const HollowJobControl& c : kHollowJobControls) {
    SCOPED_TRACE(c.what);
    HollowJobControlScope hollow(c);
    Reset();
    plat::ui::QueueStep([] { EXPECT_TRUE(plat::ui::PressSheetButton(plat::ui::ActiveModal(), PSBTN_OK)); });
    std::vector<BYTE> output(1236, 0);
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = const_cast<LPWSTR>(u"Sheet Printer");
    header.pdmIn = reinterpret_cast<DEVMODEW*>(input.data());
    header.pdmOut = reinterpret_cast<DEVMODEW*>(output.data());
    header.fMode = DM_PROMPT | DM_COPY | DM_MODIFY;
    DWORD result = 0;
    EXPECT_EQ(RunCommonPropertySheet(nullptr, &DoDocumentPropertySheets, reinterpret_cast<LPARAM>(&header), &result),
              CPSUI_OK);
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(reinterpret_cast<DEVMODEW*>(output.data())->dmSize, 220);
    EXPECT_EQ(plat::ui::PendingSteps(), 0u);
    const std::string log = Log();
    EXPECT_TRUE(OnlyBindingCalls(log)) << log;
  }
}

TEST_F(HollowJobControlSheets, AddConnectionEndsAsWithoutTheLibrary) {
  int n = 0;
  for (const HollowJobControl& c : kHollowJobControls) {
    SCOPED_TRACE(c.what);
    HollowJobControlScope hollow(c);
    Reset();
    const std::u16string share = u"Hollow " + std::u16string(1, static_cast<char16_t>(u'A' + n++));
    ASSERT_NE(InstallConnection(share), nullptr);
    const std::u16string name = u"\\\\SERVER\\" + share;
    EXPECT_TRUE(DoPrinterEvent(name.c_str(), PRINTER_EVENT_ADD_CONNECTION, 0, 0));
    const std::string log = Log();
    EXPECT_TRUE(OnlyBindingCalls(log)) << log;
  }
}

}  // namespace
}  // namespace hollow_job_control_test
}  // namespace kovatest
