// A full job-item read through the job-control library of the driver package: bind, open,
// the eleven job items, close, unbind.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/driver_context.h"
#include "bench_printer.h"
#include "build_paths.h"
#include "context/context_cache.h"
#include "context/context_create.h"
#include "model/driver_locks.h"
#include "outside/job_control.h"
#include "plat/spooler_setup.h"
#include "plat/system.h"
#include "stored/job_control_events.h"
#include "win/files.h"
#include "win/spool.h"

namespace {

// The context is built once per process by the static's initializer, so the library copy, the
// context creation, the start and the mask write all stay outside the timed loop.
DriverContext* SetUpContext() {
  static DriverContext* context = [] {
    HANDLE h = bench::SetUpBenchPrinter("jobcontrol", [] {
      // The built job-control library is read whole and written as Jobcora32.so into the system
      // directory of the bench printer's root.
      std::ifstream in(kovatest::BuiltFile("Jobcora32"), std::ios::binary);
      std::stringstream library;
      library << in.rdbuf();
      bench::WriteWinFile((plat::SystemDirectory() + u"\\Jobcora32.so").c_str(), library.str());
    });
    DriverContext* c = CreateContext(h, h, 0, 0, CTXK_INTERFACE, 0, nullptr, nullptr);
    // Any failure aborts the process: no context, a nonzero start, or a nonzero write of mask
    // 0x3FFF.
    if (!c || JobControlStart(c) != 0 || JobControlWriteMask(c, 0x3FFF) != 0) std::abort();
    return c;
  }();
  return context;
}

void BM_JobItemRead(benchmark::State& state) {
  DriverContext* context = SetUpContext();
  // One iteration is one read of mask 0x38FF, so the reported items per second are mask reads per
  // second.
  for (auto _ : state) benchmark::DoNotOptimize(JobControlReadMask(context, 0x38FF));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_JobItemRead);

}  // namespace
