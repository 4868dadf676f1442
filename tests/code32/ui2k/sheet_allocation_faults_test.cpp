// The sheets under a failed allocation, as a person uses them: the document sheet whose
// settings are stored as the printer's default, the device sheet, and a preset saved from
// the document sheet. The k-th allocation the driver makes in the whole call throws, for k
// spread over all the allocations of a sound call. Nothing crashes; a sheet that fails ends
// with the failure and leaves every stored file as it was; a sheet that succeeds stores
// exactly what the sound call stores; no temporary file is left.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "allocation_faults.h"
#include "base/system_checks.h"
#include "context/context_cache.h"
#include "device_sheets.h"
#include "fields/dictionary_lookup.h"
#include "document_sheets.h"
#include "pages/page_dialog.h"
#include "panelis_fixture.h"
#include "plat/system.h"
#include "plat/ui_driver.h"
#include "printer_lifecycle.h"
#include "sheet_entry_bodies.h"
#include "stored_files.h"
#include "win/compstui.h"
#include "win/controls.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/prsht.h"
#include "win/systext.h"
#include "win/window.h"

namespace kovatest {
namespace sheet_allocation_faults_test {
namespace {

// The machine's settings as they were, put back when the test ends.
struct MachineBack {
  ~MachineBack() {
    plat::Machine() = saved;
    ResetSystemTestCaches();
  }
  plat::MachineSettings saved = plat::Machine();
};

using Files = StoredFiles;

// What one call answered.
enum class Answer { kSuccess, kFailure };

class SheetAllocationFaults : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    plat::ui::Reset();
  }
  void TearDown() override {
    plat::ui::Reset();
    SamplePrinterTest::TearDown();
  }

  // Each call as the first of a process that has loaded the model: no context kept and the
  // dictionary's index of control names not made yet.
  void FreshProcess() const {
    EvictContextCache(1);
    if (fresh_) ForgetNameEntryIndex();
  }

  static HWND Page() {
    HWND sheet = plat::ui::ActiveModal();
    return sheet ? reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
  }
  static HWND Control(int id) { return plat::ui::FindControl(Page(), id); }
  // Clicks whichever of two radio buttons is not checked: each call changes the setting.
  static void ClickOther(int first, int second) {
    HWND a = Control(first);
    HWND b = Control(second);
    if (!a || !b) return;
    plat::ui::Click(plat::ui::CheckState(a) == BST_CHECKED ? b : a);
  }
  static void Press(int button) {
    if (HWND sheet = plat::ui::ActiveModal()) plat::ui::PressSheetButton(sheet, button);
  }

  // Runs a sheet function through the common host with the steps queued, allocation k_
  // failing; `afterOk` is what the application does with an accepted sheet in the same call.
  // Success: the person's OK (and what came after it) or Cancel; failure: the sheet failed
  // (with the failing call's own error) or what came after the OK did.
  Answer RunSheet(PFNPROPSHEETUI sheet, LPARAM header, const std::function<void()>& steps,
                  const std::function<bool()>& afterOk) {
    plat::ui::QueueStep(steps);
    DWORD result = 0;
    LONG answer = 0;
    DWORD error = 0;
    bool after = true;
    {
      FailAllocation failing(k_);
      answer = RunCommonPropertySheet(nullptr, sheet, header, &result);
      error = GetLastError();
      if (answer == CPSUI_OK && result == 1 && afterOk) after = afterOk();
      counted_ = failing.Counted();
      fired_ = failing.Fired();
    }
    // A sheet that ended before the person's steps came leaves them unused.
    if (plat::ui::PendingSteps()) plat::ui::Reset();
    // The person's OK is stored (1) or the sheet failed (-1): never answered as a sheet that
    // stored nothing and did not fail.
    EXPECT_FALSE(answer == CPSUI_OK && result == 0) << "the sheet's OK answered neither stored nor failed";
    if (result == static_cast<DWORD>(-1)) {
      EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY)) << "the failing call's own error";
      return Answer::kFailure;
    }
    if (answer == CPSUI_CANCEL && result == 0) return Answer::kSuccess;  // the person's Cancel
    return answer == CPSUI_OK && result == 1 && after ? Answer::kSuccess : Answer::kFailure;
  }

  // The document sheet; with `store` the settings it returned become the printer's default
  // when the person pressed OK.
  Answer DocumentSheet(HANDLE printer, const std::function<void()>& steps, bool store) {
    std::vector<BYTE> output(1236, 0);
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = const_cast<LPWSTR>(kPrinter);
    header.pdmOut = reinterpret_cast<DEVMODEW*>(output.data());
    header.fMode = DM_PROMPT | DM_COPY;
    PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(output.data())};
    return RunSheet(&EndNotingDocumentSheets, reinterpret_cast<LPARAM>(&header), steps, [&] {
      return !store || SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info), 0) != FALSE;
    });
  }

  Answer DeviceSheet(HANDLE printer, const std::function<void()>& steps) {
    DEVICEPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = const_cast<LPWSTR>(kPrinter);
    return RunSheet(&EndNotingDeviceSheets, reinterpret_cast<LPARAM>(&header), steps, nullptr);
  }

  // The sheet functions as the host calls them, noting the allocations counted when the
  // sheet's end begins.
  static LONG EndNotingDeviceSheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
    if (info && info->Reason == PROPSHEETUI_REASON_DESTROY) endBegins_ = AllocationsCountedSoFar();
    return GuardedDeviceSheets(info, lParam);
  }
  static LONG EndNotingDocumentSheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
    if (info && info->Reason == PROPSHEETUI_REASON_DESTROY) endBegins_ = AllocationsCountedSoFar();
    return GuardedDocumentSheets(info, lParam);
  }
  static inline long endBegins_ = 0;  // the allocations counted when the last sheet's end began

  // The calls of a sweep: the call with allocation k failing, for every allocation of a
  // short sound call from `first` on, else `points` of them evenly over that part. `prepare`
  // puts the stored state back where the call is to start and gives the state a sound call
  // leads to from there. A failed call leaves the stored state as it was; a successful one as
  // the sound call.
  void FailEachOf(const char* what, long total, int points, const std::function<Answer()>& call,
                  const std::function<const Files*()>& prepare, long first = 1) {
    ASSERT_GT(total, 0);
    ASSERT_LE(first, total);
    int failures = 0, successes = 0;
    const long steps = std::min<long>(points, total - first);
    long previous = 0;
    for (long i = 0; i <= steps; ++i) {
      const long k = steps > 0 ? first + (total - first) * i / steps : first;
      if (k == previous) continue;
      previous = k;
      SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(total));
      const Files* after = prepare();
      ASSERT_NE(after, nullptr) << "the state before the call is one a sound call starts from";
      const Files before = StoredFilesOfRoot(root_.Host());
      FreshProcess();
      plat::ui::ClearMessageBoxes();
      k_ = k;
      const Answer answer = call();
      const Files now = StoredFilesOfRoot(root_.Host());
      if (answer == Answer::kFailure) {
        ++failures;
        EXPECT_TRUE(fired_) << "the call failed where nothing failed";
        // A step the sheet stores on its own (a preset save) stays whole when the sheet
        // fails after it.
        EXPECT_TRUE(now == before || (commitsInside_ && now == *after))
            << "a failed call stored something:\n" << StoredFileDifferences(before, now);
      } else {
        ++successes;
        EXPECT_TRUE(now == *after) << "a successful call stored other than the sound call:\n"
                                   << StoredFileDifferences(*after, now);
      }
    }
    std::printf("%s: %ld allocations, %d failed, %d succeeded\n", what, total, failures, successes);
  }

  // A sweep of a call that changes a setting each time, so that the stored state alternates
  // between two: each call starts where the one before left it. With `endOnly` the sweep
  // fails only the allocations of the sheet's end (from the earliest the sound calls made
  // there on).
  void Sweep(const char* what, const std::function<Answer()>& call, int points, bool endOnly = false) {
    SCOPED_TRACE(what);
    std::vector<Files> sound{StoredFilesOfRoot(root_.Host())};
    long total = 0, first = 0;
    for (int i = 0; i < 3; ++i) {
      FreshProcess();
      k_ = 0;
      ASSERT_EQ(call(), Answer::kSuccess) << "the sound call " << i;
      if (i > 0) total = std::max(total, counted_);  // the first call also fills the process's caches
      if (i > 0) first = first ? std::min(first, endBegins_ + 1) : endBegins_ + 1;
      sound.push_back(StoredFilesOfRoot(root_.Host()));
    }
    ASSERT_TRUE(sound[1] != sound[2]) << "the call changes what is stored";
    ASSERT_TRUE(sound[1] == sound[3]) << "the calls alternate between two states:\n"
                                      << StoredFileDifferences(sound[1], sound[3]);
    FailEachOf(
        what, total, points, call,
        [&]() -> const Files* {
          const Files before = StoredFilesOfRoot(root_.Host());
          return before == sound[1] ? &sound[2] : before == sound[2] ? &sound[1] : nullptr;
        },
        endOnly ? first : 1);
  }

  // Puts the drives' files back as they were in `base` (a call that stores only files
  // there), through the system's own file calls, so that what it remembers of them goes.
  void RestoreDrives(const Files& base) {
    const auto winPath = [](const std::string& path) {
      // "/drives/c/x/y" -> "C:\x\y"
      std::u16string win(1, static_cast<char16_t>(std::toupper(static_cast<unsigned char>(path[8]))));
      win += u":";
      for (std::size_t i = 9; i < path.size(); ++i) win += path[i] == '/' ? u'\\' : static_cast<char16_t>(path[i]);
      return win;
    };
    const Files now = StoredFilesOfRoot(root_.Host());
    for (const auto& [path, bytes] : now)
      if (path.rfind("/drives/", 0) == 0 && !base.count(path)) {
        EXPECT_TRUE(DeleteFileW(winPath(path).c_str())) << path;
      }
    for (const auto& [path, bytes] : base) {
      if (path.rfind("/drives/", 0) != 0) continue;
      const auto it = now.find(path);
      if (it != now.end() && it->second == bytes) continue;
      HANDLE file = CreateFileW(winPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
      ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
      DWORD written = 0;
      EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
      CloseHandle(file);
    }
  }

  // A sweep of a call that stores files of the drives only and never comes back to an
  // earlier state: each call starts from the state before the sound call, put back.
  void SweepFromOneState(const char* what, const std::function<Answer()>& call, int points) {
    SCOPED_TRACE(what);
    FreshProcess();
    k_ = 0;
    warming_ = true;
    ASSERT_EQ(call(), Answer::kSuccess) << "the first sound call";
    warming_ = false;
    ++warmups_;
    const Files base = StoredFilesOfRoot(root_.Host());
    FreshProcess();
    ASSERT_EQ(call(), Answer::kSuccess) << "the sound call";
    const long total = counted_;
    const Files sound = StoredFilesOfRoot(root_.Host());
    ASSERT_TRUE(sound != base) << "the call stores something";
    for (const auto& [path, bytes] : sound)
      ASSERT_TRUE(path.rfind("/drives/", 0) == 0 || (base.count(path) && base.at(path) == bytes)) << path;
    FailEachOf(what, total, points, call, [&]() -> const Files* {
      RestoreDrives(base);
      return &sound;
    });
    // The next sweep starts from the state before the sound call, whatever the last call left.
    RestoreDrives(base);
  }

  // The printer's data values by name: type and bytes.
  using PrinterData = std::map<std::u16string, std::pair<DWORD, std::vector<BYTE>>>;
  static PrinterData PrinterDataOf(HANDLE printer) {
    PrinterData values;
    // One buffer for every call: a sweep takes the printer's data twice at each point, and a
    // new megabyte each time was mapped and cleared anew.
    static std::vector<BYTE> bytes(1 << 20);
    for (DWORD i = 0;; ++i) {
      WCHAR name[512] = {};
      DWORD nameBytes = 0, type = 0, size = 0;
      if (EnumPrinterDataW(printer, i, name, sizeof name, &nameBytes, &type, bytes.data(),
                           static_cast<DWORD>(bytes.size()), &size) != ERROR_SUCCESS)
        break;
      values[name] = {type, std::vector<BYTE>(bytes.begin(), bytes.begin() + size)};
    }
    return values;
  }

  // Puts the printer's data back as it was in `base`, through the spooler's own calls.
  static void RestorePrinterData(HANDLE printer, const PrinterData& base) {
    const PrinterData now = PrinterDataOf(printer);
    for (const auto& [name, value] : now)
      if (!base.count(name)) {
        EXPECT_EQ(DeletePrinterDataW(printer, const_cast<LPWSTR>(name.c_str())), static_cast<DWORD>(ERROR_SUCCESS));
      }
    for (const auto& [name, value] : base) {
      const auto it = now.find(name);
      if (it != now.end() && it->second == value) continue;
      std::vector<BYTE> bytes = value.second;
      EXPECT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(name.c_str()), value.first, bytes.data(),
                                static_cast<DWORD>(bytes.size())),
                static_cast<DWORD>(ERROR_SUCCESS));
    }
  }

  // The document sheet with a store: another choice clicked, then OK.
  Answer DocumentSheetWithAStore(HANDLE printer) {
    return DocumentSheet(
        printer,
        [] {
          ClickOther(2026, 2027);
          Press(PSBTN_OK);
        },
        true);
  }

  static constexpr const char16_t* kPrinter = u"Fault Printer";
  long k_ = 0;        // the allocation the next call fails (0: none, only counted)
  long counted_ = 0;  // the allocations the last call made
  bool fired_ = false;    // the last call's failing allocation came
  bool warming_ = false;  // the first sound call of SweepFromOneState runs
  bool fresh_ = false;    // each call as the first of a process (FreshProcess)
  int warmups_ = 0;       // first sound calls so far
  bool commitsInside_ = false;  // the call stores a step of its own inside the sheet
};

// Each call both as a process's first (the dictionary's index made by it) and as a later
// one; the later calls allocate less, and each of their allocations fails once.
constexpr int kFreshPoints = 60;
constexpr int kLaterPoints = 300;

TEST_F(SheetAllocationFaults, DocumentSheetWithAStore) {
  // The settings folder, as an installed printer has it: the OK and Apply store the print
  // type with the job items into the per-printer INI there, or fail.
  root_.WriteFile(u"C:\\_kova\\keep.txt", "");
  HANDLE printer = Install(kPrinter);
  const auto call = [&] { return DocumentSheetWithAStore(printer); };
  fresh_ = true;
  Sweep("the document sheet with a store, a process's first", call, kFreshPoints);
  fresh_ = false;
  Sweep("the document sheet with a store", call, kLaterPoints);
}

// The same on Windows 98, where the sheet's end stores what it settled (the 26 keys of the
// printer's INI in the system folder, PrnMethod, APIUseFlag, FrontFunc, kdmAction) as the
// printer's and the application then stores its device-mode: a sheet whose end could not
// store them fails, and the INI is as before or as the sound call left it, never missing
// keys under an answer of OK.
TEST_F(SheetAllocationFaults, DocumentSheetWithAStoreOnWindows98) {
  const MachineBack machineBack;
  plat::Machine().platformId = 1;
  plat::Machine().majorVersion = 4;
  plat::Machine().minorVersion = 10;
  ResetSystemTestCaches();
  HANDLE printer = Install(kPrinter);
  ASSERT_TRUE(DoPrinterEvent(kPrinter, PRINTER_EVENT_INITIALIZE, 0, 0));
  WCHAR system[MAX_PATH] = {};
  const UINT chars = GetSystemDirectoryW(system, MAX_PATH);
  ASSERT_GT(chars, 0u);
  std::string ini = "/drives/c";
  for (UINT i = 2; i < chars; ++i) ini += system[i] == u'\\' ? '/' : static_cast<char>(system[i]);
  ini += "/Dorvale.ini";
  ASSERT_TRUE(StoredFilesOfRoot(root_.Host()).count(ini)) << ini << ": the printer's INI in the system folder";
  const auto call = [&] { return DocumentSheetWithAStore(printer); };
  // What the sheet's end stores is there after a sound call.
  FreshProcess();
  ASSERT_EQ(call(), Answer::kSuccess);
  const std::string stored = StoredFilesOfRoot(root_.Host()).at(ini);
  for (const char* key : {"\nPrnMethod=", "\nAPIUseFlag=", "\nFrontFunc=", "\nkdmAction="})
    EXPECT_NE(stored.find(key), std::string::npos) << key << "\n" << stored;
  Sweep("the document sheet with a store on Windows 98", call, kLaterPoints / 3);
}

// The end of the Windows 98 document sheet that stores the printer's settings for the first
// time (a printer set up on a later system never had them in the system folder's INI): the end
// makes that INI in more than one step (the chapter and image keys, then PrnMethod,
// APIUseFlag, FrontFunc and kdmAction), each of its allocations failing. An end that fails
// leaves the root as the sheet cancelled leaves it (what the opening stores stays), the INI
// compared whole; one that succeeds stores all of it, as the sound call.
TEST_F(SheetAllocationFaults, FirstDocumentStoreOnWindows98) {
  // Set up on a later system, whose settings lie in the settings roots; then the machine
  // plays Windows 98.
  HANDLE printer = Install(kPrinter);
  ASSERT_TRUE(DoPrinterEvent(kPrinter, PRINTER_EVENT_INITIALIZE, 0, 0));
  const MachineBack machineBack;
  plat::Machine().platformId = 1;
  plat::Machine().majorVersion = 4;
  plat::Machine().minorVersion = 10;
  ResetSystemTestCaches();
  const Files base = StoredFilesOfRoot(root_.Host());
  const PrinterData baseData = PrinterDataOf(printer);
  const auto restore = [&] {
    RestoreDrives(base);
    RestorePrinterData(printer, baseData);
  };
  const auto sheet = [&](bool ok) {
    return DocumentSheet(
        printer,
        [ok] {
          ClickOther(2026, 2027);
          Press(ok ? PSBTN_OK : PSBTN_CANCEL);
        },
        false);
  };
  FreshProcess();
  k_ = 0;
  ASSERT_EQ(sheet(true), Answer::kSuccess) << "the first sound call";
  restore();
  FreshProcess();
  ASSERT_EQ(sheet(false), Answer::kSuccess) << "the sheet cancelled";
  const Files cancelled = StoredFilesOfRoot(root_.Host());
  restore();
  FreshProcess();
  ASSERT_EQ(sheet(true), Answer::kSuccess) << "the sound call";
  const long total = counted_, first = endBegins_ + 1;
  const Files sound = StoredFilesOfRoot(root_.Host());
  std::string ini;
  for (const auto& [path, bytes] : sound)
    if (path.size() > 12 && path.compare(path.size() - 12, 12, "/Dorvale.ini") == 0 &&
        (!cancelled.count(path) || cancelled.at(path) != bytes))
      ini = path;
  ASSERT_FALSE(ini.empty()) << "the end stores the printer's INI\n" << StoredFileDifferences(cancelled, sound);
  for (const char* key : {"\nPrnMethod=", "\nAPIUseFlag=", "\nFrontFunc=", "\nkdmAction="})
    EXPECT_NE(sound.at(ini).find(key), std::string::npos) << key << "\n" << sound.at(ini);
  const long points = std::min<long>(200, total - first + 1);
  int failures = 0;
  for (long i = 0; i < points; ++i) {
    const long k = points > 1 ? first + (total - first) * i / (points - 1) : first;
    SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(first) + "-" + std::to_string(total));
    restore();
    FreshProcess();
    k_ = k;
    const Answer answer = sheet(true);
    const Files now = StoredFilesOfRoot(root_.Host());
    if (answer == Answer::kFailure) {
      ++failures;
      EXPECT_TRUE(fired_);
      EXPECT_TRUE(now == cancelled) << StoredFileDifferences(cancelled, now);
    } else {
      EXPECT_TRUE(now == sound) << StoredFileDifferences(sound, now);
    }
  }
  EXPECT_GT(failures, 0) << "an end failed";
  restore();
}

// The OK's apply stores the device settings before the sheet ends: a sheet whose end fails
// after it leaves what the sound call stores.
TEST_F(SheetAllocationFaults, DeviceSheet) {
  HANDLE printer = Install(kPrinter);
  commitsInside_ = true;
  const auto call = [&] {
    return DeviceSheet(printer, [] {
      ClickOther(2173, 2175);
      Press(PSBTN_OK);
    });
  };
  fresh_ = true;
  Sweep("the device sheet, a process's first", call, kFreshPoints);
  fresh_ = false;
  Sweep("the device sheet", call, kLaterPoints);
}

// The device sheet's first opening after the driver was installed on a workstation: the
// person is told the presets are refreshed; the sheet, accepted or cancelled, registers the
// shipped presets again and marks them refreshed. A call that fails stores nothing: the
// presets stay unmarked, to be refreshed by the next opening. On Windows 2000 and later the
// OK's apply stores the settings and the refresh before the sheet ends, so an accepted sheet
// that fails after it leaves what the sound call stores; before Windows 2000 the sheet's end
// does all of it, and stores all of it or nothing (the device settings, the printer's INI
// and the PresetRefresh marks together).
TEST_F(SheetAllocationFaults, DeviceSheetRefreshingThePresets) {
  HANDLE printer = Install(kPrinter);
  const auto refreshed = [&] {
    const PrinterData data = PrinterDataOf(printer);
    const auto it = data.find(u"PresetRefresh");
    return it != data.end() && it->second.second != std::vector<BYTE>(4, 0);
  };
  // The printer's INI as the sound call left it: the one that changed and holds the mark.
  const auto markedIni = [](const Files& before, const Files& after) {
    for (const auto& [path, bytes] : after)
      if (path.size() > 12 && path.compare(path.size() - 12, 12, "/Dorvale.ini") == 0 &&
          (!before.count(path) || before.at(path) != bytes) && bytes.find("PresetRefresh=1") != std::string::npos)
        return true;
    return false;
  };
  const auto accept = [] {
    ClickOther(2173, 2175);
    Press(PSBTN_OK);
  };
  struct Row {
    const char* what;
    bool windows98;
    bool appliedAtOk;  // the OK's apply stores before the sheet ends
    std::function<void()> steps;
  };
  const Row rows[] = {
      {"accepted", false, true, accept},
      {"cancelled", false, false, [] { Press(PSBTN_CANCEL); }},
      {"accepted on Windows 98", true, false, accept},
  };
  const MachineBack machineBack;
  for (const Row& row : rows) {
    plat::Machine() = machineBack.saved;
    if (row.windows98) {
      plat::Machine().platformId = 1;
      plat::Machine().majorVersion = 4;
      plat::Machine().minorVersion = 10;
    }
    ResetSystemTestCaches();
    FreshProcess();
    // The printer initialised on the system the row plays (its INI where that system keeps
    // it), and once used: the font lists its first context stores are there.
    ASSERT_TRUE(DoPrinterEvent(kPrinter, PRINTER_EVENT_INITIALIZE, 0, 0));
    ReleaseContext(Create(printer), CTXR_DESTROY);
    const Files base = StoredFilesOfRoot(root_.Host());
    const PrinterData baseData = PrinterDataOf(printer);
    const auto restore = [&] {
      RestoreDrives(base);
      RestorePrinterData(printer, baseData);
    };
    ASSERT_FALSE(refreshed()) << "the presets are not refreshed yet";
    commitsInside_ = row.appliedAtOk;
    const auto call = [&] { return DeviceSheet(printer, row.steps); };
    // Before Windows 2000 only a later call's, at fewer points: the sheet's end it is for
    // is the same in both.
    for (bool fresh : {true, false}) {
      if (fresh && row.windows98) continue;
      const std::string what = std::string("the device sheet refreshing the presets, ") + row.what +
                               (fresh ? ", a process's first" : "");
      SCOPED_TRACE(what);
      fresh_ = fresh;
      FreshProcess();
      k_ = 0;
      ASSERT_EQ(call(), Answer::kSuccess) << "the first sound call";
      restore();
      ASSERT_TRUE(StoredFilesOfRoot(root_.Host()) == base)
          << "the state put back:\n" << StoredFileDifferences(base, StoredFilesOfRoot(root_.Host()));
      FreshProcess();
      ASSERT_EQ(call(), Answer::kSuccess) << "the sound call";
      const long total = counted_;
      const Files sound = StoredFilesOfRoot(root_.Host());
      ASSERT_TRUE(refreshed()) << "the sound call refreshes the presets";
      ASSERT_TRUE(markedIni(base, sound)) << "the sound call marks the printer's INI";
      const int points = fresh ? kFreshPoints : row.windows98 ? kLaterPoints / 3 : kLaterPoints;
      FailEachOf(what.c_str(), total, points, call, [&]() -> const Files* {
        restore();
        return &sound;
      });
      restore();
    }
  }
  commitsInside_ = false;
}

// The accepted device sheet's end with each of its allocations failing (or 60 spread over
// them), on Windows 98, where the end stores all of it, and on Windows 2000, where the OK's
// apply stored it before. A failure anywhere in the end, thrown or answered, ends the sheet
// as a failed sheet: the caller's result -1 with the failing call's error, never the OK's
// answer with nothing stored; on Windows 98 nothing of it stays. A caller of the printer
// properties gets FALSE with that error.
TEST_F(SheetAllocationFaults, DeviceSheetEnd) {
  HANDLE printer = Install(kPrinter);
  const auto accept = [] {
    ClickOther(2173, 2175);
    Press(PSBTN_OK);
  };
  const MachineBack machineBack;
  for (const bool windows98 : {false, true}) {
    const std::string what = windows98 ? "the device sheet's end on Windows 98" : "the device sheet's end";
    SCOPED_TRACE(what);
    plat::Machine() = machineBack.saved;
    if (windows98) {
      plat::Machine().platformId = 1;
      plat::Machine().majorVersion = 4;
      plat::Machine().minorVersion = 10;
    }
    ResetSystemTestCaches();
    FreshProcess();
    ASSERT_TRUE(DoPrinterEvent(kPrinter, PRINTER_EVENT_INITIALIZE, 0, 0));
    ReleaseContext(Create(printer), CTXR_DESTROY);
    const Files base = StoredFilesOfRoot(root_.Host());
    const PrinterData baseData = PrinterDataOf(printer);
    const auto restore = [&] {
      RestoreDrives(base);
      RestorePrinterData(printer, baseData);
    };
    const auto call = [&] { return DeviceSheet(printer, accept); };
    FreshProcess();
    k_ = 0;
    ASSERT_EQ(call(), Answer::kSuccess) << "the first sound call";
    restore();
    FreshProcess();
    ASSERT_EQ(call(), Answer::kSuccess) << "the sound call";
    const long total = counted_, first = endBegins_ + 1;
    ASSERT_LT(first, total) << "the end allocates";
    const Files sound = StoredFilesOfRoot(root_.Host());
    ASSERT_TRUE(sound != base) << "the sheet stores something";
    commitsInside_ = !windows98;
    const long points = std::min<long>(60, total - first + 1);
    int failures = 0;
    for (long i = 0; i < points; ++i) {
      const long k = points > 1 ? first + (total - first) * i / (points - 1) : first;
      SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(first) + "-" + std::to_string(total));
      restore();
      FreshProcess();
      k_ = k;
      endBegins_ = 0;
      const Answer answer = call();
      const Files now = StoredFilesOfRoot(root_.Host());
      // A run may allocate a few more before its end than the sound run counted: its failing
      // allocation then comes before the end (no end, or one that began after it), in the
      // OK's apply, which stores nothing of it.
      const bool beforeTheEnd = endBegins_ == 0 || endBegins_ >= k;
      if (answer == Answer::kFailure) {
        ++failures;
        EXPECT_TRUE(fired_);
        const bool asBefore = windows98 || beforeTheEnd;
        EXPECT_TRUE(asBefore ? now == base : now == sound) << StoredFileDifferences(asBefore ? base : sound, now);
      } else {
        EXPECT_TRUE(now == sound) << StoredFileDifferences(sound, now);
      }
    }
    EXPECT_GT(failures, 0) << "an end failed";
    // The printer properties of an application, the end failing part way.
    restore();
    FreshProcess();
    plat::ui::QueueStep(accept);
    BOOL answered = TRUE;
    DWORD error = 0;
    {
      FailAllocation failing(first + (total - first) / 2);
      answered = DoPrinterProperties(nullptr, printer);
      error = GetLastError();
      EXPECT_TRUE(failing.Fired());
    }
    if (plat::ui::PendingSteps()) plat::ui::Reset();
    EXPECT_FALSE(answered) << "a failed end is no success";
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    restore();
  }
  commitsInside_ = false;
}

// "Save Preset..." on the document sheet's page 1003 with a name, then the sheet cancelled:
// the preset's file and its entry in the list are the call's only store.
TEST_F(SheetAllocationFaults, PresetSave) {
  // The folders of the settings files and of the user's list.
  root_.WriteFile(u"C:\\_kova\\keep.txt", "");
  root_.WriteFile(u"C:\\Users\\me\\keep.txt", "");
  HANDLE printer = Install(kPrinter);
  const auto call = [&] {
                      plat::ui::ClearMessageBoxes();
                      plat::ui::QueueStep([] {
                        HWND sheet = plat::ui::ActiveModal();
                        int index = 0;
                        while (index < 32 && SendMessageW(sheet, PSM_INDEXTOID, static_cast<WPARAM>(index), 0) != 1003)
                          ++index;
                        if (sheet) plat::ui::SelectPage(sheet, index);
                      });
                      // The page shows its controls once it is laid out.
                      plat::ui::QueueStep([] { plat::ui::Click(Control(2080)); });
                      plat::ui::QueueStep([this] {
                        HWND dialog = plat::ui::ActiveModal();
                        if (plat::ui::TemplateId(dialog) != 1032) return;
                        // A name the list does not hold yet.
                        const std::u16string name = warming_ ? u"First " + std::u16string(1, u'a' + warmups_) : u"Mine";
                        plat::ui::ReplaceText(plat::ui::FindControl(dialog, 2452), name);
                        plat::ui::ClickId(dialog, IDOK);
                      });
                      const Answer sheet = DocumentSheet(printer, [] { Press(PSBTN_CANCEL); }, false);
                      // A save that failed said so in a box; the sheet then went on.
                      return sheet == Answer::kSuccess && plat::ui::MessageBoxes().empty() ? Answer::kSuccess
                                                                                           : Answer::kFailure;
  };
  commitsInside_ = true;
  fresh_ = true;
  SweepFromOneState("a preset save, a process's first", call, kFreshPoints);
  fresh_ = false;
  SweepFromOneState("a preset save", call, kLaterPoints);
}

// "Save Preset..." with the allocation failing in three parts of the call, where the sweep
// above spreads its points over the whole call: the last allocations of the sheet's opening,
// where the first page binds the sheet's controls and reads the ten free sizes (before the
// person's first step); while the name dialog (1032) is made and first refreshed (between
// the click that opens it and its first step); and in the save after its OK. Every
// allocation of a part, or 60 spread evenly over it. A binding that fails ends the sheet
// with the failure, so no save stores free sizes it could not read (as 0 x 0: the saved
// file is compared with the sound call's, sizes and all); a dialog that fails ends once as
// cancelled and the sheet ends with the failure; a save that fails says why in its box (out
// of memory is not a name the list refuses) and stores nothing; a save that was stored
// stays whole when the sheet fails after it, and no box tells it as failed.
constexpr long kBindingAllocations = 48;

TEST_F(SheetAllocationFaults, PresetSaveDialogAndSaveParts) {
  root_.WriteFile(u"C:\\_kova\\keep.txt", "");
  root_.WriteFile(u"C:\\Users\\me\\keep.txt", "");
  HANDLE printer = Install(kPrinter);
  long shown = 0, clicked = 0, opened = 0, accepted = 0;  // the allocations counted at each step
  int saves = 0;                               // names used by the sound calls
  const auto call = [&] {
    plat::ui::ClearMessageBoxes();
    plat::ui::QueueStep([&] {
      shown = AllocationsCountedSoFar();
      HWND sheet = plat::ui::ActiveModal();
      int index = 0;
      while (index < 32 && SendMessageW(sheet, PSM_INDEXTOID, static_cast<WPARAM>(index), 0) != 1003) ++index;
      if (sheet) plat::ui::SelectPage(sheet, index);
    });
    plat::ui::QueueStep([&] {
      clicked = AllocationsCountedSoFar();
      plat::ui::Click(Control(2080));
    });
    plat::ui::QueueStep([&] {
      HWND dialog = plat::ui::ActiveModal();
      if (plat::ui::TemplateId(dialog) != 1032) return;
      opened = AllocationsCountedSoFar();
      // A name longer than a short string holds, as a person's names are.
      plat::ui::ReplaceText(plat::ui::FindControl(dialog, 2452), u"A preset saved " + std::u16string(1, u'a' + saves));
      accepted = AllocationsCountedSoFar();
      plat::ui::ClickId(dialog, IDOK);
    });
    const Answer sheet = DocumentSheet(printer, [] { Press(PSBTN_CANCEL); }, false);
    return sheet == Answer::kSuccess && plat::ui::MessageBoxes().empty() ? Answer::kSuccess : Answer::kFailure;
  };
  // The system's text of ERROR_NOT_ENOUGH_MEMORY, as a save's box shows its error.
  std::u16string outOfMemory;
  {
    WCHAR* text = nullptr;
    if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                       nullptr, ERROR_NOT_ENOUGH_MEMORY, 0x400, reinterpret_cast<LPWSTR>(&text), 0, nullptr) &&
        text)
      outOfMemory = text;
    if (text) LocalFree(text);
  }
  ASSERT_FALSE(outOfMemory.empty());
  for (bool fresh : {true, false}) {
    SCOPED_TRACE(fresh ? "a process's first" : "a later call");
    fresh_ = fresh;
    FreshProcess();
    k_ = 0;
    ASSERT_EQ(call(), Answer::kSuccess) << "the first sound call";
    ++saves;
    const Files base = StoredFilesOfRoot(root_.Host());
    FreshProcess();
    ASSERT_EQ(call(), Answer::kSuccess) << "the sound call";
    const Files sound = StoredFilesOfRoot(root_.Host());
    ASSERT_LT(clicked, opened) << "the dialog's opening allocates";
    ASSERT_LT(accepted, counted_) << "the save allocates";
    struct Part {
      const char* what;
      long first, last;
    };
    ASSERT_GT(shown, kBindingAllocations) << "the sheet's opening allocates";
    const Part parts[] = {{"the binding of the first page", shown - kBindingAllocations + 1, shown},
                          {"the dialog's opening", clicked + 1, opened},
                          {"the save", accepted + 1, counted_}};
    for (const Part& part : parts) {
      const long points = std::min<long>(60, part.last - part.first + 1);
      long previous = 0;
      int failures = 0, stored = 0;
      for (long i = 0; i < points; ++i) {
        const long k = points > 1 ? part.first + (part.last - part.first) * i / (points - 1) : part.first;
        if (k == previous) continue;
        previous = k;
        SCOPED_TRACE(std::string(part.what) + ": allocation " + std::to_string(k) + " of " +
                     std::to_string(part.first) + "-" + std::to_string(part.last));
        RestoreDrives(base);
        FreshProcess();
        k_ = k;
        const Answer answer = call();
        const Files now = StoredFilesOfRoot(root_.Host());
        for (const plat::ui::MessageBoxRecord& box : plat::ui::MessageBoxes())
          EXPECT_EQ(box.text, outOfMemory) << "a save that ran out of memory says so";
        // A save that was stored is never told as one that failed.
        if (now == sound) {
          EXPECT_TRUE(plat::ui::MessageBoxes().empty()) << "a box over a stored save";
        }
        if (answer == Answer::kFailure) {
          ++failures;
          if (now == sound) ++stored;
          EXPECT_TRUE(fired_);
          // The save is a step of its own: once stored it stays whole when the sheet fails
          // after it (a repaint that ran out of memory); else nothing is stored.
          EXPECT_TRUE(now == base || now == sound)
              << "a failed call stored part of the save:\n" << StoredFileDifferences(base, now);
        } else {
          EXPECT_TRUE(now == sound) << "a successful call stored other than the sound call:\n"
                                    << StoredFileDifferences(sound, now);
        }
      }
      std::printf("%s, %s: allocations %ld-%ld, %d failed (%d after the save was stored)\n",
                  fresh ? "a process's first" : "a later call", part.what, part.first, part.last, failures, stored);
    }
    RestoreDrives(base);
  }
}

// The preset name dialog (1032) that the platform cannot finish: the name typed into it
// runs out of memory in the platform's own first allocation. The dialog fails (-1), and the
// sheet fails with the failing call's error (checked in RunSheet): never taken for the
// person's Cancel of the dialog and then of the sheet, which would end the sheet as answered
// with the preset not saved and nothing said. No preset is stored, and no box is shown.
TEST_F(SheetAllocationFaults, ANameDialogThePlatformCannotFinishFailsTheSheet) {
  root_.WriteFile(u"C:\\_kova\\keep.txt", "");
  HANDLE printer = Install(kPrinter);
  // The settings folder, where the presets' list and files are (what the model's load keeps
  // beside the driver and in the printer's data, once, is not the save's).
  const auto presets = [&] {
    Files files = StoredFilesOfRoot(root_.Host());
    std::erase_if(files, [](const auto& file) { return file.first.find("drives/c/_kova/") == std::string::npos; });
    return files;
  };
  // (The printer's first sheet sets up the settings folder.)
  ASSERT_EQ(DocumentSheet(printer, [] { Press(PSBTN_CANCEL); }, false), Answer::kSuccess) << "the first sound call";
  plat::ui::ClearMessageBoxes();
  const Files before = presets();
  ASSERT_FALSE(before.empty());
  bool typed = false, fired = false;
  plat::ui::QueueStep([] {
    HWND sheet = plat::ui::ActiveModal();
    int index = 0;
    while (index < 32 && SendMessageW(sheet, PSM_INDEXTOID, static_cast<WPARAM>(index), 0) != 1003) ++index;
    if (sheet) plat::ui::SelectPage(sheet, index);
  });
  plat::ui::QueueStep([] { plat::ui::Click(Control(2080)); });
  plat::ui::QueueStep([&] {
    HWND dialog = plat::ui::ActiveModal();
    if (plat::ui::TemplateId(dialog) != 1032) return;
    typed = true;
    FailPlatformAllocation failing(1);
    struct NoteFired {
      const FailPlatformAllocation& failing;
      bool& fired;
      ~NoteFired() { fired = failing.Fired(); }
    } note{failing, fired};
    plat::ui::ReplaceText(plat::ui::FindControl(dialog, 2452), u"A preset that is not saved");
  });
  k_ = 0;
  EXPECT_EQ(DocumentSheet(printer, [] { Press(PSBTN_OK); }, false), Answer::kFailure);
  ASSERT_TRUE(typed) << "the name dialog was not opened";
  EXPECT_TRUE(fired) << "the name's allocation did not fail";
  EXPECT_TRUE(plat::ui::MessageBoxes().empty());
  const Files now = presets();
  EXPECT_TRUE(now == before) << "the failed sheet stored:\n" << StoredFileDifferences(before, now);
}

}  // namespace
}  // namespace sheet_allocation_faults_test
}  // namespace kovatest
