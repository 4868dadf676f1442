// Every deliverable's entry points under a failed allocation: the k-th allocation of the call
// throws, for a sample of k over all the allocations the call makes. No exception leaves the
// call, the driver mutex is free for another thread afterwards, and the next call succeeds.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "allocation_faults.h"
#include "build_paths.h"
#include "constrix_fixture.h"
#include "model/driver_locks.h"
#include "plat/engine.h"
#include "stored/conversion_modes.h"
#include "win/errors.h"
#include "win/loader.h"
#include "win/printer_interface.h"
#include "win/spool.h"
#include "win/sync.h"

namespace kovatest {
namespace {

using EnableFn = void* (*)(const char*);
using HandleFn = std::int32_t (*)(void*);
using CapsFn = std::int32_t (*)(void*, DWORD, void*);
using ConvertFn = BOOL(WINAPI*)(LPWSTR, PDEVMODEW, PDEVMODEW, PLONG, DWORD);
using EventFn = BOOL(WINAPI*)(LPWSTR, int, DWORD, LPARAM);

// Whether another thread can take the driver mutex within 300 ms (and gives it back).
bool MutexFreeForAnotherThread() {
  std::atomic<bool> free{false};
  std::thread other([&] {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kDriverMutexName);
    if (!mutex) return;
    const DWORD waited = WaitForSingleObject(mutex, 300);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
      free = true;
      ReleaseMutex(mutex);
    }
    CloseHandle(mutex);
  });
  other.join();
  return free;
}

class AllocationFailure : public ApiPrinterTest {
 protected:
  void SetUp() override {
    ApiPrinterTest::SetUp();
    for (const char* name : {"Constrix", "Rendara"})
      std::filesystem::copy_file(BuiltFile(name), root_.HostPath(u"C:\\drv") + "/" + name + ".so",
                                 std::filesystem::copy_options::overwrite_existing);
    constrix_ = LoadLibraryW(u"C:\\drv\\Constrix.dll");
    panelis_ = LoadLibraryW(u"C:\\drv\\Panelis.dll");
    ASSERT_NE(constrix_, nullptr);
    ASSERT_NE(panelis_, nullptr);
    ASSERT_TRUE(plat::engine::LoadRenderingDriver(u"C:\\drv\\Rendara.dll", rendara_));
    printer_ = InstallApiPrinter();
    ASSERT_NE(printer_, nullptr);
    WriteApiVersion(16);
  }
  void TearDown() override {
    plat::engine::UnloadRenderingDriver(rendara_);
    if (panelis_) FreeLibrary(panelis_);
    if (constrix_) FreeLibrary(constrix_);
    ApiPrinterTest::TearDown();
  }
  template <typename F>
  F Get(HMODULE module, const char* name) {
    return ProcCast<F>(GetProcAddress(module, name));
  }

  // One call of a row: true when it answered success.
  using Call = std::function<bool()>;

  // Runs the call with allocation k failing, for a sample of k over the allocations one whole
  // call makes, and checks each outcome.
  void Sweep(const char* what, const Call& call) {
    SCOPED_TRACE(what);
    long total = 0;
    {
      FailAllocation count(0);
      ASSERT_TRUE(call()) << "the call succeeds with nothing failing";
      total = count.Counted();
    }
    ASSERT_GT(total, 0) << "the call allocates";
    std::vector<long> ks = {1, 2, 3, total / 4, total / 2, (3 * total) / 4, total - 1, total};
    for (long k : ks) {
      if (k < 1) continue;
      SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(total));
      bool answered = false, fired = false, escaped = false;
      try {
        FailAllocation failing(k);
        answered = call();
        fired = failing.Fired();
      } catch (...) {
        escaped = true;
      }
      EXPECT_FALSE(escaped) << "an exception left the call";
      // A failure the call absorbed on its own (an optional cache not kept, a nested call
      // whose failure it may pass over) lets it answer success; the failure ends there.
      if (!fired) {
        EXPECT_TRUE(answered) << "the failure was not reached";
      }
      EXPECT_TRUE(MutexFreeForAnotherThread()) << "the driver mutex is left owned";
      EXPECT_TRUE(call()) << "the next call succeeds";
    }
  }

  HMODULE constrix_ = nullptr;
  HMODULE panelis_ = nullptr;
  plat::engine::RenderingDriver rendara_;
  HANDLE printer_ = nullptr;
};

TEST_F(AllocationFailure, NoFailureLeavesAnExceptionOrTheDriverMutexBehind) {
  const std::u16string name = u"Api Sample";
  WCHAR* wide = const_cast<WCHAR*>(name.c_str());
  auto enable = Get<EnableFn>(constrix_, "KOVADrvEnable");
  auto disable = Get<HandleFn>(constrix_, "KOVADrvDisable");
  auto caps = Get<CapsFn>(constrix_, "KOVADrvGetCaps");
  auto convert = Get<ConvertFn>(panelis_, "DrvConvertDevMode");
  auto event = Get<EventFn>(panelis_, "DrvPrinterEvent");
  ASSERT_TRUE(enable && disable && caps && convert && event);

  Sweep("the settings API's enable", [&] {
    void* handle = enable(kPrinter);
    if (handle) disable(handle);
    return handle != nullptr;
  });
  void* handle = enable(kPrinter);
  ASSERT_NE(handle, nullptr);
  // The buffers are made before any allocation is failed: only the driver's count.
  std::vector<BYTE> buffer(4096);
  Sweep("the settings API's capability query", [&] { return caps(handle, 2, buffer.data()) >= 0; });
  disable(handle);
  Sweep("a device-mode from the spooler", [&] {
    return DocumentPropertiesW(nullptr, printer_, wide, reinterpret_cast<DEVMODEW*>(buffer.data()), nullptr,
                               DM_OUT_BUFFER) == IDOK;
  });
  Sweep("a device capability", [&] {
    return DeviceCapabilitiesW(wide, u"LPT1:", DC_PAPERS, nullptr, nullptr) > 0;
  });
  Sweep("a conversion", [&] {
    LONG size = static_cast<LONG>(buffer.size());
    return convert(wide, nullptr, reinterpret_cast<DEVMODEW*>(buffer.data()), &size, CDM_DRIVER_DEFAULT) != FALSE;
  });
  Sweep("a printer event", [&] { return event(wide, PRINTER_EVENT_INITIALIZE, 0, 0) != FALSE; });
  Sweep("the rendering library's device", [&] {
    plat::engine::Device device(rendara_);
    return device.Enable(nullptr, printer_, name);
  });
}

}  // namespace
}  // namespace kovatest
