// The sample printer's initialisation at install (its settings created, its package's files
// expanded, its listed files, presets and qualities brought into place) with a default
// settings package that lists n preset and quality files, none of them shipped beyond the
// sample's first preset: the install's time against the sample's one-file list.
#include <benchmark/benchmark.h>

#include <string>

#include "base/deliverable.h"
#include "bench_printer.h"
#include "printer_install.h"
#include "sample_driver_files.h"

namespace {

HANDLE g_printer = nullptr;

void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  g_printer = bench::SetUpBenchPrinter("install-list", [] {
    bench::WriteSampleDriverFiles();
    bench::WriteWinFile(u"C:\\drv\\Dorvale2.ini", bench::ReadSource("samples/Dorvale2.ini"));
    bench::WriteWinFile(u"C:\\drv\\KOVAStd.ksr", bench::ReadSource("samples/KOVAStd.ksr"));
    CreateDirectoryW(u"C:\\_kova", nullptr);
  });
  SetDeliverable(Deliverable::Interface);
}

// The package: the sample's preset first, then keys - 1 files the package does not ship,
// each also named in the quality list; the lists claim `claimed` entries.
void WritePackage(int keys, int claimed) {
  std::string presets = "[us]\r\nNumDeficonfiles=" + std::to_string(claimed) + "\r\nDeficonfiles1=KOVAStd.ksr\r\n";
  std::string qualities = "NumDefqualityfiles=" + std::to_string(claimed - 1) + "\r\n";
  for (int i = 2; i <= keys; ++i) {
    presets += "Deficonfiles" + std::to_string(i) + "=absent" + std::to_string(i) + ".ksr\r\n";
    qualities += "Defqualityfiles" + std::to_string(i - 1) + "=absent" + std::to_string(i) + ".ksq\r\n";
  }
  bench::WriteWinFile(u"C:\\drv\\KOVADEF.ksb", presets + qualities);
}

// Arguments: the list's keys and the count it claims.
void BM_PackageInstall(benchmark::State& state) {
  SetUpOnce();
  WritePackage(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    if (!InitializePrinterSettings(g_printer, nullptr, kInitCreated, nullptr, nullptr)) {
      state.SkipWithError("the initialisation failed");
      break;
    }
  }
}
BENCHMARK(BM_PackageInstall)->Args({1, 1})->Args({1, 65534})->Args({10000, 10000})->Unit(benchmark::kMillisecond);

}  // namespace
