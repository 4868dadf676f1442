// The one binding of the job-control library: a table that lacks an operation of the version
// it was handed out for is refused, from either place the library is loaded, and every road
// of the common code then answers as without job control, calling nothing of the table.
#include <gtest/gtest.h>

#include <string>

#include "build_paths.h"
#include "field_ids.h"
#include "hollow_job_control.h"
#include "job_control_double_log.h"
#include "outside/job_control.h"
#include "outside/job_control_abi.h"
#include "outside/job_control_binder.h"
#include "outside_fixture.h"
#include "win/errors.h"
#include "win/loader.h"

namespace kovatest {
namespace job_control_binder_test {

class JobControlBinder : public OutsideTest {
 protected:
  void SetUp() override {
    OutsideTest::SetUp();
    Place(BuiltFile("JobControlDouble"), SystemFolder() + u"\\Jobcora32.so");
    double_ = LoadLibraryW((SystemFolder() + u"\\Jobcora32.dll").c_str());
    ASSERT_NE(double_, nullptr);
    ClearLog();
  }
  void TearDown() override {
    if (double_) FreeLibrary(double_);
    OutsideTest::TearDown();
  }
  void ClearLog() { ProcCast<JobControlDoubleResetProc>(GetProcAddress(double_, "JobControlDoubleReset"))(); }
  std::string Log() { return JobControlDoubleLogText(double_); }
  HMODULE double_ = nullptr;
};

std::string Hex(WORD version) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(version));
  return text;
}

TEST_F(JobControlBinder, ATableWithoutAnOperationOfItsVersionIsRefusedFromEitherPlace) {
  for (const JobControlSource source : {JobControlSource::BareName, JobControlSource::SystemDirectory}) {
    for (const HollowJobControl& c : kHollowJobControls) {
      SCOPED_TRACE(c.what);
      HollowJobControlScope hollow(c);
      ClearLog();
      BoundJobControl bound;
      bound.version = 1;
      EXPECT_EQ(BindJobControlLibrary(source, kJobControlAllVersions, &bound), ERROR_PROC_NOT_FOUND);
      EXPECT_EQ(bound.module, nullptr);
      EXPECT_EQ(bound.table, nullptr);
      EXPECT_EQ(bound.version, 0);
      // The first version answered decides: no lower one is asked, and its table goes back.
      std::string expected;
      for (WORD v = 0x105; v > c.version; --v) expected += "GetInterface " + Hex(v) + " -> 1\n";
      expected += "GetInterface " + Hex(c.version) + " -> 0\nDispose hollow\n";
      EXPECT_EQ(Log(), expected);
    }
  }
}

TEST_F(JobControlBinder, ATableWithEveryOperationOfItsVersionIsBound) {
  struct Case {
    const char* what;
    WORD version;
    DWORD nullSlots;
  } cases[] = {
      {"0x105 whole", 0x105, 0},
      {"0x105 without the slots never called (1, 9)", 0x105, 0x0202},
      {"0x104 without the handle mode and the extended read", 0x104, 0x1800},
      {"0x102 without the per-user read and what follows", 0x102, 0x1C00},
      {"0x101 with only its own operations", 0x101, 0x1E02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HollowJobControlScope hollow(c.version, c.nullSlots);
    BoundJobControl bound;
    ASSERT_EQ(BindJobControlLibrary(JobControlSource::BareName, kJobControlAllVersions, &bound), 0u);
    EXPECT_NE(bound.module, nullptr);
    EXPECT_EQ(bound.version, c.version);
    EXPECT_TRUE(HasJobControlOperations(bound.table, bound.version));
    ReleaseJobControlLibrary(&bound);
    EXPECT_EQ(bound.module, nullptr);
  }
}

// Every road of the common code with each hollow library: the binding events answer the
// refusal, the others do nothing, no setting changes and nothing of the table is called.
TEST_F(JobControlBinder, EveryCommonRoadTakesAHollowTableForJobControlAbsent) {
  constexpr DWORD kAllItems = 0x3FFF;
  for (const HollowJobControl& c : kHollowJobControls) {
    SCOPED_TRACE(c.what);
    HollowJobControlScope hollow(c);
    ClearLog();
    SetText(fid::kdmUserCode, u"1234");
    SetText(fid::kdmOwnerName, u"Owner");
    SetText(fid::wdmAuthenticationUserName, u"alice");
    EXPECT_EQ(JobControlStart(ctx_), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(JobControlWriteMask(ctx_, kAllItems), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(JobControlReadMask(ctx_, kAllItems), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(JobControlOpen(ctx_), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(JobControlWrite(ctx_, kAllItems), 0u);
    EXPECT_EQ(JobControlResetItems(ctx_, 0x009E), 0u);
    EXPECT_EQ(JobControlRead(ctx_, kAllItems), 0u);
    EXPECT_EQ(NotifyJobControl(ctx_, 9), 0u);
    EXPECT_EQ(JobControlRunWithLanguage(ctx_), 0u);
    EXPECT_EQ(JobControlClose(ctx_), 0u);
    EXPECT_EQ(CanOpenJobControlItems(ctx_), 0);
    EXPECT_EQ(QueryCardAuthentication(ctx_), 0);
    JobControlLogon(ctx_);
    RunJobControlForDocument(printer_);
    EXPECT_EQ(ctx_->work->jobControl.library, nullptr);
    EXPECT_EQ(ctx_->work->jobControl.instance, nullptr);
    EXPECT_EQ(Text(fid::kdmOwnerName), u"Owner");
    EXPECT_EQ(Text(fid::wdmAuthenticationUserName), u"alice");
    const std::string log = Log();
    EXPECT_TRUE(OnlyBindingCalls(log)) << log;
  }
}

}  // namespace job_control_binder_test
}  // namespace kovatest
