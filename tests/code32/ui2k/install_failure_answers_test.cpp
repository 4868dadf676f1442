// A fresh install's two calls (the driver default device-mode, then the initialise event), and
// the conversion of an older device-mode after an update of the driver, as the spooler makes
// them in a process that has not loaded the model yet, with the k-th
// allocation of the call failing for k spread over the whole call: a call that fails answers
// the failing allocation's own error, whatever its clean-up asked afterwards, and holds no
// platform handle.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "allocation_faults.h"
#include "base/export_guard.h"
#include "job_control_double_log.h"
#include "context/context_cache.h"
#include "model/model_cache_file.h"
#include "model/model_load.h"
#include "panelis_fixture.h"
#include "plat/system.h"
#include "printer_lifecycle.h"
#include "stored/conversion_modes.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/printer_interface.h"

namespace kovatest {
namespace install_failure_answers_test {
namespace {

class InstallFailureAnswers : public SamplePrinterTest {
 protected:
  // As the first call of a process: no context kept, no model loaded, no model file's
  // bytes kept.
  static void FreshProcess() {
    EvictContextCache(1);
    FreeLoadedModelImages();
    ForgetKeptModelCacheFiles();
  }
  static BOOL DriverDefault(const std::u16string& name) {
    std::vector<BYTE> out(1236, 0);
    LONG size = static_cast<LONG>(out.size());
    return DoConvertDevMode(name.c_str(), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size, CDM_DRIVER_DEFAULT);
  }
  static BOOL Initialise(const std::u16string& name) { return DoPrinterEvent(name.c_str(), PRINTER_EVENT_INITIALIZE, 0, 0); }
  // A printer set up, and a device-mode of it as an older version of the driver made it
  // (its private part's version word), kept for the conversion the spooler asks after an
  // update of the driver.
  static BOOL SetUpWithOlderDevmode(const std::u16string& name) {
    if (!DriverDefault(name) || !Initialise(name)) return FALSE;
    std::vector<BYTE>& in = OlderDevmode();
    in.assign(1236, 0);
    LONG size = static_cast<LONG>(in.size());
    if (!DoConvertDevMode(name.c_str(), nullptr, reinterpret_cast<DEVMODEW*>(in.data()), &size, CDM_DRIVER_DEFAULT))
      return FALSE;
    const DWORD older = 321;
    std::memcpy(in.data() + 357, &older, sizeof older);
    return TRUE;
  }
  static BOOL ConvertOlder(const std::u16string& name) {
    std::vector<BYTE> in = OlderDevmode(), out = OlderDevmode();
    LONG size = static_cast<LONG>(out.size());
    return DoConvertDevMode(name.c_str(), reinterpret_cast<DEVMODEW*>(in.data()), reinterpret_cast<DEVMODEW*>(out.data()),
                            &size, CDM_CONVERT);
  }
  static std::vector<BYTE>& OlderDevmode() {
    static std::vector<BYTE> devmode;
    return devmode;
  }
};

TEST_F(InstallFailureAnswers, AFailedCallAnswersOutOfMemoryAndHoldsNoHandle) {
  struct Row {
    const char* what;
    std::function<BOOL(const std::u16string&)> before;  // the install's calls that come first
    std::function<BOOL(const std::u16string&)> call;
  };
  const Row rows[] = {
      {"the driver default device-mode", nullptr, &DriverDefault},
      {"the initialise event", &DriverDefault, &Initialise},
      {"the conversion of an older device-mode", &SetUpWithOlderDevmode, &ConvertOlder},
  };
  int printers = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Each call on a printer of its own, just installed.
    const auto prepare = [&] {
      const std::u16string name = u"Fresh " + std::u16string(1, static_cast<char16_t>(u'A' + printers % 26)) +
                                  std::u16string(1, static_cast<char16_t>(u'A' + printers / 26 % 26)) +
                                  std::u16string(1, static_cast<char16_t>(u'A' + printers / 676));
      ++printers;
      InstallWith(name, {});
      if (row.before) {
        EXPECT_TRUE(GuardExport<BOOL>(FALSE, [&] { return row.before(name); }));
      }
      FreshProcess();
      return name;
    };
    long total = 0;
    {
      const std::u16string name = prepare();
      FailAllocation count(0);
      ASSERT_TRUE(GuardExport<BOOL>(FALSE, [&] { return row.call(name); })) << "the sound call";
      total = count.Counted();
    }
    ASSERT_GT(total, 0);
    int failed = 0;
    for (const long k : AllocationsToFail(total, 3, 40)) {
      SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(total));
      const std::u16string name = prepare();
      // The test's own handle of the new printer stays open until the test ends.
      const std::size_t handles = plat::OpenHandleCount();
      BOOL answer = TRUE;
      bool fired = false;
      DWORD error = 0;
      {
        FailAllocation failing(k);
        answer = GuardExport<BOOL>(FALSE, [&] { return row.call(name); });
        error = GetLastError();
        fired = failing.Fired();
      }
      FreshProcess();
      EXPECT_EQ(plat::OpenHandleCount(), handles) << "a handle is left open";
      if (answer) continue;
      ++failed;
      EXPECT_TRUE(fired) << "the call failed where nothing failed";
      EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY)) << "the failing allocation's own error";
    }
    EXPECT_GT(failed, 0);
  }
}

// The interface context a process builds first (the model loaded and its cache file read),
// with each of its allocations failing in turn: the context is not made, and what was built
// of it is released with the handles it holds.
TEST_F(InstallFailureAnswers, AContextThatCannotBeBuiltHoldsNothing) {
  HANDLE printer = InstallWith(u"Built", {});
  ASSERT_TRUE(GuardExport<BOOL>(FALSE, [&] { return DriverDefault(u"Built"); }));
  const auto build = [&] {
    return GuardExport<bool>(false, [&] {
      DriverContext* context = Create(printer);
      if (context) ReleaseContext(context, CTXR_DESTROY);
      return context != nullptr;
    });
  };
  FreshProcess();
  long total = 0;
  {
    FailAllocation count(0);
    ASSERT_TRUE(build());
    total = count.Counted();
  }
  FreshProcess();
  const std::size_t handles = plat::OpenHandleCount();
  for (long k = 1; k <= total; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(total));
    bool built = true;
    {
      FailAllocation failing(k);
      built = build();
    }
    FreshProcess();
    EXPECT_EQ(plat::OpenHandleCount(), handles) << "a handle is left open";
    if (!built) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    }
  }
}

// The job-control library refuses the printer's items as the conversion after an update of
// the driver stores the driver's identity: the conversion fails with the library's reason,
// as an upgrade not done, rather than answer an upgrade whose identity was not stored.
TEST_F(InstallFailureAnswers, AnIdentityNotStoredFailsTheConversion) {
  HMODULE library = LoadJobControlDouble();
  ASSERT_NE(library, nullptr);
  InstallWith(u"Upgraded", {});
  ASSERT_TRUE(GuardExport<BOOL>(FALSE, [&] { return SetUpWithOlderDevmode(u"Upgraded"); }));
  const JobControlDoubleConfig refusing{0x105, TRUE, TRUE, 0};
  ProcCast<JobControlDoubleConfigureProc>(GetProcAddress(library, "JobControlDoubleConfigure"))(&refusing);
  FreshProcess();
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(GuardExport<BOOL>(FALSE, [&] { return ConvertOlder(u"Upgraded"); }));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ProcCast<JobControlDoubleResetProc>(GetProcAddress(library, "JobControlDoubleReset"))();
  FreeLibrary(library);
}

}  // namespace
}  // namespace install_failure_answers_test
}  // namespace kovatest
