// The spooler's printer data under many writes, and the two driver roads that write every
// feature of a printer into it: the initialisation of a printer's stored settings and the
// driver-default conversion, on the sample printer. A write should cost the same whatever
// the number of values the printer holds.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/deliverable.h"
#include "bench_printer.h"
#include "call_counter.h"
#include "context/context_cache.h"
#include "printer_install.h"
#include "printer_lifecycle.h"
#include "sample_driver_files.h"
#include "stored/conversion_modes.h"
#include "win/registry.h"
#include "win/spool.h"

namespace {

HANDLE SamplePrinter() {
  static HANDLE printer = [] {
    HANDLE h = bench::SetUpBenchPrinter("printer-data", [] { bench::WriteSampleDriverFiles(); });
    SetDeliverable(Deliverable::Interface);
    return h;
  }();
  return printer;
}

// A printer of its own per count of values, so that each count starts from an empty record.
HANDLE PrinterWithValues(int count) {
  SamplePrinter();
  const std::string name = "Data " + std::to_string(count);
  return bench::InstallBenchPrinter(std::u16string(name.begin(), name.end()).c_str());
}

std::vector<std::u16string> ValueNames(int count) {
  std::vector<std::u16string> names;
  for (int i = 0; i < count; ++i) {
    const std::string n = "Feature" + std::to_string(i);
    names.emplace_back(n.begin(), n.end());
  }
  return names;
}

// N values written one by one (the first iteration adds them, later ones replace them).
void BM_PrinterDataWrites(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  HANDLE printer = PrinterWithValues(count);
  std::vector<std::u16string> names = ValueNames(count);
  DWORD value = 0;
  const std::uint64_t calls = kovabench::SystemCalls();
  for (auto _ : state) {
    for (auto& name : names) {
      ++value;
      if (SetPrinterDataW(printer, name.data(), REG_BINARY, reinterpret_cast<BYTE*>(&value), sizeof value) !=
          ERROR_SUCCESS) {
        state.SkipWithError("write failed");
        return;
      }
    }
  }
  const double writes = static_cast<double>(state.iterations()) * count;
  state.counters["writes"] = benchmark::Counter(writes, benchmark::Counter::kIsRate);
  state.counters["syscalls_per_write"] = static_cast<double>(kovabench::SystemCalls() - calls) / writes;
}
BENCHMARK(BM_PrinterDataWrites)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same N values read back one by one.
void BM_PrinterDataReads(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  HANDLE printer = PrinterWithValues(count);
  std::vector<std::u16string> names = ValueNames(count);
  DWORD value = 7;
  for (auto& name : names) SetPrinterDataW(printer, name.data(), REG_BINARY, reinterpret_cast<BYTE*>(&value), 4);
  for (auto _ : state) {
    for (auto& name : names) {
      DWORD type = 0, needed = 0;
      if (GetPrinterDataW(printer, name.data(), &type, reinterpret_cast<BYTE*>(&value), 4, &needed) != ERROR_SUCCESS) {
        state.SkipWithError("read failed");
        return;
      }
    }
  }
  state.counters["reads"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrinterDataReads)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The stored settings of a created printer brought into being: every feature written.
void BM_InitializePrinterSettings(benchmark::State& state) {
  HANDLE printer = SamplePrinter();
  const std::uint64_t calls = kovabench::SystemCalls();
  for (auto _ : state) {
    if (!InitializePrinterSettings(printer, nullptr, kInitCreated, nullptr, nullptr)) {
      state.SkipWithError("no context");
      break;
    }
    EvictContextCache(1);
  }
  state.counters["syscalls"] = benchmark::Counter(static_cast<double>(kovabench::SystemCalls() - calls),
                                                  benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_InitializePrinterSettings)->Unit(benchmark::kMillisecond);

// The spooler's request for the driver's default device-mode.
void BM_DriverDefaultConversion(benchmark::State& state) {
  SamplePrinter();
  std::vector<BYTE> output(8192);
  for (auto _ : state) {
    LONG size = static_cast<LONG>(output.size());
    if (!DoConvertDevMode(u"Bench", nullptr, reinterpret_cast<DEVMODEW*>(output.data()), &size, CDM_DRIVER_DEFAULT)) {
      state.SkipWithError("conversion failed");
      break;
    }
    EvictContextCache(1);
  }
}
BENCHMARK(BM_DriverDefaultConversion)->Unit(benchmark::kMillisecond);

}  // namespace
