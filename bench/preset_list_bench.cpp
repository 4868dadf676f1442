// The preset list of the first page drawn with 16 presets: every icon loads its preset's
// settings file into a settings snapshot, draws the page preview and the preset's name, and
// puts the settings back.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "base/deliverable.h"
#include "base/driver_context.h"
#include "base/ini_files.h"
#include "base/page_records.h"
#include "bench_printer.h"
#include "build_paths.h"
#include "context/context_create.h"
#include "context/page_flags.h"
#include "context/preset_apply.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "pages/control_kinds.h"
#include "pages/page_binding.h"
#include "plat/ui_driver.h"
#include "sample_driver_files.h"
#include "stored/list_keys.h"
#include "stored/preset_list.h"
#include "win/controls.h"
#include "win/paint.h"
#include "win/window.h"

namespace {

// Has to agree with the "16" written as the list's Count and with the GetPresetCount check in the
// benchmark.
constexpr int kPresets = 16;
// Used three ways: as the control id looked up on page 1001, as the list box's child-window id,
// and as the CtlID of each draw request.
constexpr WORD kPresetList = 2001;
// Sets both the size of the memory bitmap and each item's drawing rectangle.
constexpr int kIconWidth = 120, kIconHeight = 90;

// Widens byte by byte, so only ASCII converts correctly; "Preset N" keys and names need nothing
// more.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

struct PresetList {
  DriverContext* context = nullptr;
  PageRecord* page = nullptr;
  ControlRecord* list = nullptr;
  HDC dc = nullptr;
};

// The sample printer with 16 presets saved from its settings (each with a name of its own),
// its first page and the preset list as an owner-drawn list box of their keys.
PresetList& SetUpOnce() {
  // The setup runs once. The printer, its context, its saved presets, the windows and the memory
  // DC live for the whole process.
  static PresetList set = [] {
    PresetList s;
    HANDLE printer = bench::SetUpBenchPrinter("presets", [] {
      bench::WriteSampleDriverFiles();
      // The settings folder: the per-printer INI and the presets' files.
      CreateDirectoryW(u"C:\\_kova", nullptr);
    });
    SetDeliverable(Deliverable::Interface);
    plat::ui::Reset();
    s.context = CreateContext(printer, printer, 0, 0, CTXK_INTERFACE, 0, nullptr, nullptr);
    if (!s.context) std::abort();
    BindPageControls(s.context, nullptr);
    // Every pass saves the same current settings as preset n, changing only the name, so the 16
    // preset files differ only in their names. When the name field is missing, they are identical.
    SettingField* name = FindFieldById(s.context, fid::wdmPresetName);
    for (int n = 0; n < kPresets; ++n) {
      if (name) SetFieldString(s.context, name, Wide("Preset " + std::to_string(n + 1)).c_str());
      EnsurePresetFileName(s.context, n);
      SavePresetByIndex(s.context, n);
    }
    const WCHAR* ini = nullptr;
    const WCHAR* section = nullptr;
    // Count is written only when UserListLocation reports a location. Without it, the benchmark's
    // count check fails and the run is skipped.
    if (UserListLocation(s.context, ini, section)) WriteIniString(section, u"Count", u"16", ini);
    s.page = FindPageById(s.context, 1001);
    s.list = s.page ? FindControlById(s.context, s.page, kPresetList) : nullptr;
    if (!s.list) std::abort();
    // The page's window carries the context in DWLP_USER, and the list box is created as its
    // child.
    s.page->window = CreateWindowExW(0, u"#32770", u"Page", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                     nullptr, nullptr);
    SetWindowLongPtrW(s.page->window, DWLP_USER, reinterpret_cast<LONG_PTR>(s.context));
    s.list->window = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_OWNERDRAWFIXED |
                                                           LBS_HASSTRINGS,
                                     0, 0, 380, 200, s.page->window,
                                     reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(kPresetList)), nullptr, nullptr);
    // Item n gets the preset's file key as its text and 119 + n as its data, so item 3 holds 122.
    // DrawIcon reads this data back into the draw request.
    for (int n = 0; n < kPresets; ++n) {
      WCHAR key[kPresetKeyChars];
      MakePresetKey(key, n, PRESET_KEY_FILE);
      const LRESULT at = SendMessageW(s.list->window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(key));
      SendMessageW(s.list->window, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(119 + n));
    }
    // Selects item 0, which matches DrawIcon marking only item 0 as ODS_SELECTED.
    SendMessageW(s.list->window, LB_SETCURSEL, 0, 0);
    // Drawing lands in an offscreen bitmap of icon size. The screen DC is needed only to create
    // compatible objects, so it is released at once.
    HDC screen = GetDC(nullptr);
    s.dc = CreateCompatibleDC(screen);
    SelectObject(s.dc, CreateCompatibleBitmap(screen, kIconWidth, kIconHeight));
    ReleaseDC(nullptr, screen);
    return s;
  }();
  return set;
}

// Builds the WM_DRAWITEM an owner-drawn list box would send for one item and passes it straight to
// the page's control dispatch. The benchmark counts a return of 1 as a drawn icon.
LRESULT DrawIcon(PresetList& s, UINT item) {
  DRAWITEMSTRUCT di{};
  di.CtlType = ODT_LISTBOX;
  di.CtlID = kPresetList;
  di.itemID = item;
  di.itemAction = ODA_DRAWENTIRE;
  di.itemState = item == 0 ? ODS_SELECTED : 0;
  di.hwndItem = s.list->window;
  di.hDC = s.dc;
  di.rcItem = RECT{0, 0, kIconWidth, kIconHeight};
  di.itemData = static_cast<ULONG_PTR>(SendMessageW(s.list->window, LB_GETITEMDATA, item, 0));
  return DispatchControlMessage(s.context, s.page, s.list, WM_DRAWITEM, kPresetList, reinterpret_cast<LPARAM>(&di));
}

void BM_DrawPresetList16(benchmark::State& state) {
  PresetList& s = SetUpOnce();
  // The check runs before the timed loop, so a printer with the wrong preset count skips the
  // benchmark instead of timing it.
  if (GetPresetCount(s.context) != kPresets) {
    state.SkipWithError("the printer does not list 16 presets");
    return;
  }
  for (auto _ : state) {
    for (UINT item = 0; item < kPresets; ++item) {
      if (DrawIcon(s, item) != 1) {
        state.SkipWithError("an icon was not drawn");
        return;
      }
    }
  }
  // lists_per_s counts one full list per iteration; presets_per_s is that figure times 16.
  state.counters["lists_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["presets_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kPresets, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawPresetList16)->Unit(benchmark::kMillisecond);

}  // namespace
