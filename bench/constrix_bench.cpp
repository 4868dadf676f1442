// The settings API's item handles on the sample printer installed as `drvhost install`
// installs it (its driver folder, driver files and settings folders as an application meets
// them): enable + disable of a handle (alone, and against creating a driver context cold in
// one run), and the current device-mode of an enabled handle.
// The capability record built and given back, and capability 5 (media type names) asked as a
// caller asks it. The copies status item set and read. The command base: a base of 40 lines set, one line updated, and the PJL line parser.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "api_frame.h"
#include "base/deliverable.h"
#include "base/driver_context.h"
#include "bench_printer.h"
#include "build_paths.h"
#include "call_counter.h"
#include "command_base_apply.h"
#include "command_base_exports.h"
#include "command_base_parse.h"
#include "context/context_create.h"
#include "cpu_clock.h"
#include "devmode_exports.h"
#include "fields/product_record.h"
#include "win/loader.h"
#include "sample_driver_files.h"
#include "win/lowmem.h"

namespace {

// "Sample": the printer of these benchmarks, in a root of its own as drvhost installs it.
// "Bench": context_bench's printer (a model file of its version line alone) in a root set up
// as context_bench sets up its own, whose cold context the ratio line divides by (in the
// sample's root it would load the sample's UI module from the driver folder).
constexpr const char* kSample = "Sample";
// The sample printer's interface library, as its driver record names it.
constexpr const char16_t* kSampleInterface = u"Panelis.dll";
HANDLE g_sample = nullptr;
HANDLE g_bench = nullptr;
std::string g_sampleRoot, g_benchRoot;

void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  g_bench = bench::SetUpBenchPrinter("constrix");
  g_benchRoot = plat::SystemRoot();
  std::tie(g_sampleRoot, g_sample) = bench::InstallSamplePrinter("constrix-sample", kSample);
  SetDeliverable(Deliverable::SettingsApi);
}

// Plays in the root, with one untimed call that reads its stores afresh.
template <class Warm>
void EnterRoot(const std::string& root, Warm warm) {
  if (!plat::SetSystemRoot(root)) std::abort();
  warm();
}

void BM_EnableDisable(benchmark::State& state) {
  SetUpOnce();
  for (auto _ : state) {
    DriverContext* handle = DoEnable(kSample);
    if (!handle) {
      state.SkipWithError("the printer cannot be enabled");
      break;
    }
    DoDisable(handle);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EnableDisable)->Unit(benchmark::kMillisecond);

// Each of `rounds` cold driver contexts of the printer created and destroyed; answers the
// thread's microseconds per context, or a negative number when one could not be created.
double ColdContextMicros(HANDLE printer, int rounds) {
  const double t0 = kovabench::ThreadMicros();
  for (int i = 0; i < rounds; ++i) {
    DriverContext* context = CreateContext(printer, printer, 0, 0, CTXK_INTERFACE, 0, nullptr, nullptr);
    if (!context) return -1;
    ReleaseContext(context, CTXR_DESTROY);
  }
  return (kovabench::ThreadMicros() - t0) / rounds;
}

// Enable + disable of the settings API against creating a driver context cold, in one run,
// so that their ratio is read off one line (the goal: within 10 times).
//   enable_disable_us   one enable + disable of "Sample" (as BM_EnableDisable)
//   cold_context_us     one cold context of "Bench" in its root and the interface library's
//                       deliverable: the printer, root, context and deliverable of
//                       context_bench's BM_CreateContextCold (the divisor of the ratio)
//   enable_per_cold     enable_disable_us / cold_context_us
//   sample_cold_us      one cold context of "Sample" itself in the settings API's
//                       deliverable, for comparison with cold_context_us (goal: within 2
//                       times). It does more than the context of "Bench": the sample's model
//                       has its fields, pages and constraints where "Bench" has a version
//                       line, and its UI resource module is loaded (once per context; it
//                       was once 60 times dearer when a picture the module's script names
//                       was missing from the driver folder: the module then failed to load,
//                       and every UI string of the context asked for it again)
//   syscalls_per_enable the calls into the system of one enable + disable
//   interface_kept      1 when the printer's interface library stayed loaded after the
//                       enables: DocumentPropertiesW keeps it between calls, so that an
//                       enable's two calls and the next enable's find its model and contexts
void BM_EnableDisableRatio(benchmark::State& state) {
  using kovabench::ThreadMicros;
  SetUpOnce();
  constexpr int kRounds = 10;
  double enable = 0, cold = 0, sampleCold = 0;
  std::uint64_t calls = 0;
  for (auto _ : state) {
    const std::uint64_t c0 = kovabench::SystemCalls();
    const double t0 = ThreadMicros();
    for (int i = 0; i < kRounds; ++i) {
      DriverContext* handle = DoEnable(kSample);
      if (!handle) {
        state.SkipWithError("the printer cannot be enabled");
        return;
      }
      DoDisable(handle);
    }
    const double t1 = ThreadMicros();
    calls += kovabench::SystemCalls() - c0;
    // context_bench's cold context runs in its root and the interface library's deliverable.
    SetDeliverable(Deliverable::Interface);
    EnterRoot(g_benchRoot, [] { ColdContextMicros(g_bench, 1); });
    const double benchCold = ColdContextMicros(g_bench, kRounds);
    SetDeliverable(Deliverable::SettingsApi);
    EnterRoot(g_sampleRoot, [] { DoDisable(DoEnable(kSample)); });
    const double ownCold = ColdContextMicros(g_sample, kRounds);
    if (benchCold < 0 || ownCold < 0) {
      state.SkipWithError("no context");
      return;
    }
    enable += (t1 - t0) / kRounds;
    cold += benchCold;
    sampleCold += ownCold;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["enable_disable_us"] = enable / n;
  state.counters["cold_context_us"] = cold / n;
  state.counters["enable_per_cold"] = cold > 0 ? enable / cold : 0;
  state.counters["sample_cold_us"] = sampleCold / n;
  state.counters["syscalls_per_enable"] = static_cast<double>(calls) / (n * kRounds);
  state.counters["interface_kept"] = GetModuleHandleW(kSampleInterface) ? 1 : 0;
}
BENCHMARK(BM_EnableDisableRatio)->Unit(benchmark::kMillisecond);

void BM_GetCurrentDevmode(benchmark::State& state) {
  SetUpOnce();
  DriverContext* handle = DoEnable(kSample);
  if (!handle) {
    state.SkipWithError("the printer cannot be enabled");
    return;
  }
  std::vector<BYTE> out(GetTotalDevmodeSize());
  for (auto _ : state) {
    if (DoGetDevmode(handle, 4, reinterpret_cast<DEVMODEW*>(out.data())) <= 0) {
      state.SkipWithError("no device-mode");
      break;
    }
  }
  DoDisable(handle);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetCurrentDevmode)->Unit(benchmark::kMicrosecond);

// An enabled handle at API version 16, or null with the benchmark marked.
DriverContext* EnableAt16(benchmark::State& state) {
  DriverContext* handle = DoEnable(kSample);
  if (!handle) {
    state.SkipWithError("the printer cannot be enabled");
    return nullptr;
  }
  const ApiInitInfo info{0, 16};
  DoInit(1, &info);
  return handle;
}

void BM_CapabilityRecord(benchmark::State& state) {
  SetUpOnce();
  DriverContext* handle = EnableAt16(state);
  if (!handle) return;
  for (auto _ : state) {
    const std::int32_t record = DoGetCaps(handle, 0x80000001u, nullptr);
    if (record == 0) {
      state.SkipWithError("no record");
      break;
    }
    DoGetCaps(handle, 0x80000002u, LowMemoryFromSlot(static_cast<DWORD>(record)));
  }
  DoDisable(handle);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CapabilityRecord)->Unit(benchmark::kMillisecond);

void BM_MediaTypeNames(benchmark::State& state) {
  SetUpOnce();
  DriverContext* handle = EnableAt16(state);
  if (!handle) return;
  std::vector<char> names;
  for (auto _ : state) {
    const std::int32_t count = DoGetCaps(handle, 5, nullptr);
    if (count <= 0) {
      state.SkipWithError("no media type names");
      break;
    }
    names.resize(static_cast<std::size_t>(count) * 64);
    benchmark::DoNotOptimize(DoGetCaps(handle, 5, names.data()));
  }
  DoDisable(handle);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MediaTypeNames)->Unit(benchmark::kMicrosecond);

// The copies item set (alternately 2 and 3, each with its propagation and bitmap) and read.
void BM_SetCopiesItem(benchmark::State& state) {
  SetUpOnce();
  DriverContext* handle = EnableAt16(state);
  if (!handle) return;
  DWORD record[8] = {1, 2};
  BYTE changed[64] = {};
  for (auto _ : state) {
    record[1] = record[1] == 2 ? 3 : 2;
    if (DoSetStatus(handle, 9, record, changed, 0) != 0) {
      state.SkipWithError("the copies item was refused");
      break;
    }
  }
  DoDisable(handle);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetCopiesItem)->Unit(benchmark::kMillisecond);

void BM_GetCopiesItem(benchmark::State& state) {
  SetUpOnce();
  DriverContext* handle = EnableAt16(state);
  if (!handle) return;
  DWORD record[8] = {1};
  for (auto _ : state) {
    if (DoGetStatus(handle, 9, record, 1) != 32) {
      state.SkipWithError("the copies item was not read");
      break;
    }
  }
  DoDisable(handle);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetCopiesItem)->Unit(benchmark::kMicrosecond);

// The sample's base of 40 lines (some of items the driver does not know), with CR LF.
std::string FortyLineBase() {
  const std::string plain = bench::ReadSource("samples/command-base.txt");
  std::string text;
  for (char c : plain) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

void BM_SetCommandBase40(benchmark::State& state) {
  SetUpOnce();
  ExcBaseRecord* handle = DoExcGetExclusive(kSample);
  if (!handle) {
    state.SkipWithError("no command-base handle");
    return;
  }
  const std::string base = FortyLineBase();
  for (auto _ : state) {
    std::int32_t change = 0;
    if (DoExcSetCommandBase(handle, base.c_str(), &change) < 0) {
      state.SkipWithError("the base is refused");
      break;
    }
  }
  DoExcFreeExclusive(handle);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetCommandBase40)->Unit(benchmark::kMillisecond);

void BM_UpdateCommand(benchmark::State& state) {
  SetUpOnce();
  ExcBaseRecord* handle = DoExcGetExclusive(kSample);
  std::int32_t change = 0;
  if (!handle || DoExcSetCommandBase(handle, FortyLineBase().c_str(), &change) < 0) {
    state.SkipWithError("no command base");
    DoExcFreeExclusive(handle);
    return;
  }
  const char* const lines[] = {"@PJL SET COPIES = 2 \r\n", "@PJL SET COPIES = 3 \r\n"};
  int n = 0;
  for (auto _ : state) {
    if (DoExcUpdateCommand(handle, lines[n ^= 1], &change) < 0) {
      state.SkipWithError("the update is refused");
      break;
    }
  }
  DoExcFreeExclusive(handle);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpdateCommand)->Unit(benchmark::kMicrosecond);

void BM_ParsePjlLines(benchmark::State& state) {
  std::string text;
  while (text.size() < (1u << 20)) text += FortyLineBase();
  char name[kPjlTokenBytes];
  char value[kPjlTokenBytes];
  for (auto _ : state) {
    std::size_t at = 0;
    int used = 0;
    while ((used = ParsePjlLine(text.c_str() + at, name, value)) > 0) at += static_cast<std::size_t>(used);
    benchmark::DoNotOptimize(at);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParsePjlLines)->Unit(benchmark::kMillisecond);

}  // namespace
