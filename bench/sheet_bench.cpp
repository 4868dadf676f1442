// The document property sheet of the sample printer opened and cancelled, as an application's
// printing dialog does it: the sheet is built with its pages, shown, and closed with Cancel;
// and opened and closed with OK, which stores it, with and without a person's large file
// kept beside the settings (the OK's cost follows what it stores, not what else is there).
// What a sheet's actions repeat: an owner-drawn list read as drawn after many readings (its
// paint log long), and a field found by its control's item id.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/deliverable.h"
#include "base/driver_context.h"
#include "base/settings_dirs.h"
#include "bench_printer.h"
#include "build_paths.h"
#include "document_sheets.h"
#include "fields/field_table.h"
#include "plat/ui_driver.h"
#include "sample_driver_files.h"
#include "sheet_entry_bodies.h"
#include "win/compstui.h"
#include "win/controls.h"
#include "win/paint.h"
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

// One opening closed with OK: the sheet stores its settings as it ends. True when it did.
bool OpenAndOk(std::vector<BYTE>& output) {
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = g_printer;
  header.pszPrinterName = const_cast<LPWSTR>(u"Bench");
  header.pdmOut = reinterpret_cast<DEVMODEW*>(output.data());
  header.fMode = DM_PROMPT | DM_COPY | DM_UPDATE;
  plat::ui::QueueStep([] { plat::ui::PressSheetButton(plat::ui::ActiveModal(), PSBTN_OK); });
  DWORD result = 0;
  return RunCommonPropertySheet(nullptr, &DoDocumentPropertySheets, reinterpret_cast<LPARAM>(&header), &result) ==
             CPSUI_OK &&
         result == 1;
}

// A person's file of `megabytes` MiB in the printer's default settings folder (none for 0).
bool KeepPersonsFile(int64_t megabytes) {
  WCHAR folder[MAX_PATH] = {};
  if (!GetDefaultSettingsRoot(folder, MAX_PATH) || !folder[0]) return false;
  std::u16string path(folder);
  while (!path.empty() && path.back() == u'\\') path.pop_back();
  CreateDirectoryW(path.c_str(), nullptr);
  path += u"\\holiday.mp4";
  if (megabytes == 0) {
    DeleteFileW(path.c_str());
    return true;
  }
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const std::string block(1u << 20, 'v');
  bool written = true;
  for (int64_t i = 0; i < megabytes && written; ++i) {
    DWORD done = 0;
    written = WriteFile(file, block.data(), static_cast<DWORD>(block.size()), &done, nullptr) && done == block.size();
  }
  return CloseHandle(file) && written;
}

// The OK's time with Arg MiB of a person's file beside the settings: the same within noise
// whatever the file's size.
void BM_DocumentSheetOkBesideAPersonsFile(benchmark::State& state) {
  SetUpOnce();
  if (!KeepPersonsFile(state.range(0))) {
    state.SkipWithError("the person's file could not be written");
    return;
  }
  std::vector<BYTE> output(4096, 0);
  for (auto _ : state) {
    if (!OpenAndOk(output) || plat::ui::StalledLoops() != 0) {
      state.SkipWithError("the sheet did not open and store");
      break;
    }
  }
  KeepPersonsFile(0);
}
BENCHMARK(BM_DocumentSheetOkBesideAPersonsFile)->Arg(0)->Arg(40)->Arg(70)->Unit(benchmark::kMillisecond);

// The owner of the list draws each item's text, as a page draws its owner-drawn lists.
LRESULT ListOwnerProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DRAWITEM) {
    const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    const std::u16string text = u"Item " + std::u16string(1, static_cast<char16_t>(u'A' + di->itemID % 26));
    TextOutW(di->hDC, di->rcItem.left + 2, di->rcItem.top + 1, text.c_str(), static_cast<int>(text.size()));
    return TRUE;
  }
  return DefWindowProcW(h, msg, wParam, lParam);
}

// One reading of a 20-item owner-drawn list after Arg readings before it: each reading adds
// its drawing to the list's paint log, so the time of one stays flat only when a reading
// looks at its own lines, not the whole log.
void BM_OwnerDrawnListReadAfterReadings(benchmark::State& state) {
  plat::ui::Reset();
  WNDCLASSW wc{};
  wc.lpfnWndProc = &ListOwnerProc;
  wc.lpszClassName = u"BenchListOwner";
  RegisterClassW(&wc);
  HWND owner = CreateWindowExW(0, u"BenchListOwner", u"", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
  HWND list = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0, 0,
                              200, 200, owner, reinterpret_cast<HMENU>(7), nullptr, nullptr);
  for (int i = 0; i < 20; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x"));
  for (int64_t i = 0; i < state.range(0); ++i) plat::ui::ItemsAsDrawn(list);
  for (auto _ : state) {
    const std::vector<std::u16string> items = plat::ui::ItemsAsDrawn(list);
    if (items.size() != 20 || items[1] != u"Item B") {
      state.SkipWithError("the list did not read as drawn");
      break;
    }
  }
  DestroyWindow(owner);
  plat::ui::Reset();
}
BENCHMARK(BM_OwnerDrawnListReadAfterReadings)->Arg(100)->Arg(400)->Arg(1600)->Iterations(200)->Unit(benchmark::kMicrosecond);

// Every field of the table found by its item id, as the pages find the fields of their
// controls whenever they fill them.
void BM_FindEveryFieldByItemId(benchmark::State& state) {
  DriverContext context{};
  if (!CopyBuiltInFieldTable(context.fields)) {
    state.SkipWithError("no field table");
    return;
  }
  std::vector<std::int16_t> keys;
  for (int i = 0; i < context.fields.count; ++i)
    if (context.fields.records[i].itemId != 0) keys.push_back(static_cast<std::int16_t>(context.fields.records[i].itemId));
  for (auto _ : state) {
    for (std::int16_t key : keys) benchmark::DoNotOptimize(FindFieldByKeyword(&context, key));
  }
  state.counters["lookups_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * keys.size()), benchmark::Counter::kIsRate);
  FreeFieldTable(context.fields);
}
BENCHMARK(BM_FindEveryFieldByItemId)->Unit(benchmark::kMicrosecond);

}  // namespace
