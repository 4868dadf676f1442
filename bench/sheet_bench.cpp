// The document property sheet of the sample printer opened and cancelled, as an application's
// printing dialog does it: the sheet is built with its pages, shown, and closed with Cancel.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/deliverable.h"
#include "bench_printer.h"
#include "sample_driver_files.h"
#include "build_paths.h"
#include "document_sheets.h"
#include "plat/ui_driver.h"
#include "sheet_entry_bodies.h"
#include "win/compstui.h"
#include "win/prsht.h"

namespace {

HANDLE g_printer = nullptr;

void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  g_printer = bench::SetUpBenchPrinter("sheet", [] {
    bench::WriteSampleDriverFiles();
  });
  SetDeliverable(Deliverable::Interface);
  plat::ui::Reset();
}

// One opening: the sheet runs its message loop until the queued step presses Cancel.
LONG OpenAndCancel(std::vector<BYTE>& output) {
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = g_printer;
  header.pszPrinterName = const_cast<LPWSTR>(u"Bench");
  header.pdmOut = reinterpret_cast<DEVMODEW*>(output.data());
  header.fMode = DM_PROMPT | DM_COPY;
  plat::ui::QueueStep([] { plat::ui::PressSheetButton(plat::ui::ActiveModal(), PSBTN_CANCEL); });
  DWORD result = 0;
  return RunCommonPropertySheet(nullptr, &DoDocumentPropertySheets, reinterpret_cast<LPARAM>(&header), &result);
}

void BM_DocumentSheetOpenCancel(benchmark::State& state) {
  SetUpOnce();
  std::vector<BYTE> output(4096, 0);
  for (auto _ : state) {
    if (OpenAndCancel(output) != CPSUI_CANCEL || plat::ui::StalledLoops() != 0) {
      state.SkipWithError("the sheet did not open and cancel");
      break;
    }
  }
  state.counters["sheets_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DocumentSheetOpenCancel)->Unit(benchmark::kMillisecond);

}  // namespace
