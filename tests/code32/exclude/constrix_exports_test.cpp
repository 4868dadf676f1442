// The export table of Constrix.so and the library loaded as an outside program loads it.
#include <gtest/gtest.h>

#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "build_paths.h"
#include "constrix_fixture.h"
#include "dynamic_symbols.h"
#include "plat/builtin_modules.h"
#include "status_item_ids.h"
#include "win/compstui.h"
#include "win/loader.h"
#include "win/spool.h"

namespace kovatest {
namespace {

// The defined dynamic symbols of the built library must equal this set exactly, so any extra or
// missing export fails.
TEST(ConstrixExports, ExactlyTheTwentyFiveSettingsApiExports) {
  const std::set<std::string> expected = {
      "DllMain",           "ExcFreeExclusive",         "ExcGetCommandBase",      "ExcGetCommandChange",
      "ExcGetCommandValue", "ExcGetDriverDevmode",     "ExcGetExclusive",        "ExcGetIniFileName",
      "ExcGetPrinterOption", "ExcGetPrinterValue",     "ExcGetWaterMarkList",    "ExcSetCommandBase",
      "ExcUpdateCommand",  "KOVADrvCheckAPIVer",       "KOVADrvDisable",         "KOVADrvEnable",
      "KOVADrvGetCaps",    "KOVADrvGetDevmode",        "KOVADrvGetDevmodeEx",    "KOVADrvGetLastError",
      "KOVADrvGetStatus",  "KOVADrvInit",              "KOVADrvRestoreQualityData", "KOVADrvSaveQualityData",
      "KOVADrvSetStatus"};
  EXPECT_EQ(DefinedDynamicSymbols(kovatest::BuiltFile("Constrix")), expected);
}

// The built library is copied into the driver folder as Constrix.so and loaded through the loader.
// TearDown frees it unless a test has already freed it and set module_ to null.
class LoadedConstrix : public ApiPrinterTest {
 protected:
  void SetUp() override {
    ApiPrinterTest::SetUp();
    std::filesystem::copy_file(kovatest::BuiltFile("Constrix"), root_.HostPath(u"C:\\drv") + "/Constrix.so",
                               std::filesystem::copy_options::overwrite_existing);
    // The copy is named Constrix.so but the load asks for Constrix.dll, so this assertion needs
    // the loader to resolve one name to the other.
    module_ = LoadLibraryW(u"C:\\drv\\Constrix.dll");
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_) {
      EXPECT_TRUE(FreeLibrary(module_));
    }
    ApiPrinterTest::TearDown();
  }
  // A missing export is recorded as a non-fatal failure and returned as null, which callers then
  // check with ASSERT_TRUE before calling.
  template <typename F>
  F Get(const char* name) {
    F f = ProcCast<F>(GetProcAddress(module_, name));
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  HMODULE module_ = nullptr;
};

using CheckFn = std::int32_t (*)(const char*);
using EnableFn = void* (*)(const char*);
using HandleFn = std::int32_t (*)(void*);
using InitFn = std::int32_t (*)(std::int32_t, const ApiInitInfo*);
using DevmodeFn = std::int32_t (*)(void*, std::int32_t, void*);
using CapsFn = std::int32_t (*)(void*, DWORD, void*);
using DriverDevmodeFn = std::int32_t (*)(const char*, std::int32_t, std::int32_t, void*, std::int32_t*);
using ExclusiveFn = void* (*)(const char*);

TEST_F(LoadedConstrix, AnOutsideProgramsSequenceThroughTheExports) {
  InstallApiPrinter();
  auto check = Get<CheckFn>("KOVADrvCheckAPIVer");
  auto enable = Get<EnableFn>("KOVADrvEnable");
  auto init = Get<InitFn>("KOVADrvInit");
  auto lastError = Get<HandleFn>("KOVADrvGetLastError");
  auto getDevmode = Get<DevmodeFn>("KOVADrvGetDevmode");
  auto save = Get<HandleFn>("KOVADrvSaveQualityData");
  auto restore = Get<HandleFn>("KOVADrvRestoreQualityData");
  auto caps = Get<CapsFn>("KOVADrvGetCaps");
  auto disable = Get<HandleFn>("KOVADrvDisable");
  ASSERT_TRUE(check && enable && init && lastError && getDevmode && save && restore && caps && disable);

  // With no version key the check answers 3. A value above the maximum answers 16, and a value
  // below it answers itself. Version 16 is written for the rest of the test.
  WriteApiVersion(-1);
  EXPECT_EQ(check(kPrinter), 3);  // no key
  WriteApiVersion(40);
  EXPECT_EQ(check(kPrinter), 16);  // above the maximum
  WriteApiVersion(2);
  EXPECT_EQ(check(kPrinter), 2);  // below: the current version follows at once
  WriteApiVersion(16);

  void* handle = enable(kPrinter);
  ASSERT_NE(handle, nullptr);
  // Before init the handle has no last error and answers -1. After init(1, &info) it answers 0.
  EXPECT_EQ(lastError(handle), -1);  // version 3 keeps no last error
  const ApiInitInfo info{0, 12};
  EXPECT_EQ(init(1, &info), 1);
  EXPECT_EQ(init(1, nullptr), 0);
  EXPECT_EQ(lastError(handle), 0);
  EXPECT_EQ(caps(handle, 0, nullptr), 64);
  std::vector<BYTE> devmode(1236);
  // Modes 1, 2 and 4 each fill 1236 bytes. Mode 0x10 answers -1 and sets the last error to 1.
  for (std::int32_t mode : {1, 2, 4}) EXPECT_EQ(getDevmode(handle, mode, devmode.data()), 1236) << mode;
  EXPECT_EQ(getDevmode(handle, 0x10, devmode.data()), -1);
  EXPECT_EQ(lastError(handle), 1);
  EXPECT_EQ(save(handle), 1);
  EXPECT_EQ(restore(handle), 1);
  // Disable answers 1 for a null handle as well as a real one.
  EXPECT_EQ(disable(handle), 1);
  EXPECT_EQ(disable(nullptr), 1);

  auto driverDevmode = Get<DriverDevmodeFn>("ExcGetDriverDevmode");
  std::vector<BYTE> ansi(1172);
  std::int32_t needed = 0;
  // A buffer of exactly 1172 bytes succeeds and reports 1172 as needed.
  EXPECT_EQ(driverDevmode(kPrinter, 1, 1172, ansi.data(), &needed), 0);
  EXPECT_EQ(needed, 1172);
  // A command-base handle: a base set, read back, and the handle given back.
  using SetBaseFn = std::int32_t (*)(void*, const char*, std::int32_t*);
  using GetBaseFn = std::int32_t (*)(void*, std::int32_t, char*, std::int32_t*);
  using FreeFn = void (*)(void*);
  void* base = Get<ExclusiveFn>("ExcGetExclusive")(kPrinter);
  ASSERT_NE(base, nullptr);
  // The four required lines plus one COPIES line.
  const std::string text =
      "@PJL SET APLPAGESIZE = A4 \r\n@PJL SET APLPAGELAYOUT = PORTRAIT \r\n@PJL SET PAPER = A4 \r\n"
      "@PJL SET TRAY = ALL \r\n@PJL SET COPIES = 2 \r\n";
  std::int32_t length = -1;
  EXPECT_EQ(Get<SetBaseFn>("ExcSetCommandBase")(base, text.c_str(), &length), 0);
  EXPECT_EQ(length, 0);
  std::vector<char> back(text.size() + 1);
  // The buffer holds exactly the text and its NUL, and the read-back must match byte for byte, so
  // the base keeps the lines as written and in order.
  EXPECT_EQ(Get<GetBaseFn>("ExcGetCommandBase")(base, static_cast<std::int32_t>(back.size()), back.data(), &length), 0);
  EXPECT_EQ(std::string(back.data()), text);
  Get<FreeFn>("ExcFreeExclusive")(base);
  // Freeing a null handle must return without harm.
  Get<FreeFn>("ExcFreeExclusive")(nullptr);
}

// A whole sequence of an outside program leaves nothing of itself in either library: at its
// last free each library's static storage is byte for byte as it was when it was mapped,
// so that the loader keeps it mapped for the next load. The interface library's last free
// comes when the spooler lets go of the reference it keeps between requests.
// The model file changes while one process keeps both libraries loaded: DocumentPropertiesW
// (through the interface library the spooler keeps) and the settings API answer what a fresh
// process answers from the file as it is now, on the same printer handle and a new one, and
// fail as a fresh process fails once the file is gone.
TEST_F(LoadedConstrix, AModelFileChangedWhileLoadedIsReadAgainByBothLibraries) {
  HANDLE printer = InstallApiPrinter();
  ASSERT_NE(printer, nullptr);
  WriteApiVersion(16);
  auto enable = Get<EnableFn>("KOVADrvEnable");
  auto getDevmode = Get<DevmodeFn>("KOVADrvGetDevmode");
  auto disable = Get<HandleFn>("KOVADrvDisable");
  ASSERT_TRUE(enable && getDevmode && disable);
  // withPaper swaps the model's default paper choice line for one naming another paper number, and
  // the assertion makes sure that line exists to replace.
  const std::string model = FixtureText(kPrinterModel);
  const std::string a4 = "*DefaultKPD_IDC_PRESET_CHOICE_PAPERSIZE: KDMPAPERSIZE_9";
  ASSERT_NE(model.find(a4), std::string::npos);
  const auto withPaper = [&](int paper) {
    std::string text = model;
    text.replace(text.find(a4), a4.size(), "*DefaultKPD_IDC_PRESET_CHOICE_PAPERSIZE: KDMPAPERSIZE_" + std::to_string(paper));
    return text;
  };
  const std::string data = root_.HostPath(kDataFile);
  // The paper each road answers: -1 for a failed call.
  const auto viaSheets = [&](HANDLE h) {
    WCHAR name[] = u"Api Sample";
    std::vector<BYTE> out(1236, 0);
    if (DocumentPropertiesW(nullptr, h, name, reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_OUT_BUFFER) != 1)
      return -1;
    return static_cast<int>(reinterpret_cast<const DEVMODEW*>(out.data())->dmPaperSize);
  };
  // Each read enables a new handle, reads mode 1 and disables it, so every answer comes from a new
  // settings-API handle in the same loaded library.
  const auto viaApi = [&] {
    void* handle = enable(kPrinter);
    if (!handle) return -1;
    std::vector<BYTE> out(1236, 0);
    const std::int32_t got = getDevmode(handle, 1, out.data());
    disable(handle);
    return got == 1236 ? static_cast<int>(reinterpret_cast<const DEVMODEW*>(out.data())->dmPaperSize) : -1;
  };
  ASSERT_EQ(viaSheets(printer), 9);
  ASSERT_EQ(viaApi(), 9);
  // The model file is changed by rename, by an in-place write, by removal and by restoring it.
  // Each step's paper is what a fresh process would answer.
  const struct {
    const char* what;
    std::function<void()> change;
    int paper;  // what a fresh process answers; -1: it fails
  } steps[] = {
      {"replaced by an editor's rename",
       [&] {
         std::ofstream(data + ".new", std::ios::binary) << withPaper(1);
         std::filesystem::rename(data + ".new", data);
       },
       1},
      {"written over in place", [&] { std::ofstream(data, std::ios::binary | std::ios::trunc) << withPaper(9); }, 9},
      {"removed", [&] { std::filesystem::remove(data); }, -1},
      {"put back", [&] { std::ofstream(data, std::ios::binary) << withPaper(1); }, 1},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    if (std::filesystem::exists(data))  // edited later than the model's cache file was written
      std::filesystem::last_write_time(data, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(2));
    EXPECT_EQ(viaSheets(printer), step.paper);
    EXPECT_EQ(viaApi(), step.paper);
    // A newly opened printer handle must agree with the one held since install.
    HANDLE reopened = Open(u"Api Sample");
    EXPECT_EQ(viaSheets(reopened), step.paper);
  }
}

TEST_F(LoadedConstrix, BothLibrariesAreLeftAsLoaded) {
  InstallApiPrinter();
  WriteApiVersion(16);
  auto enable = Get<EnableFn>("KOVADrvEnable");
  auto init = Get<InitFn>("KOVADrvInit");
  auto getDevmode = Get<DevmodeFn>("KOVADrvGetDevmode");
  using SetStatusFn = std::int32_t (*)(void*, DWORD, void*, BYTE*, std::int32_t);
  using GetStatusFn = std::int32_t (*)(void*, DWORD, void*, std::int32_t);
  auto setStatus = Get<SetStatusFn>("KOVADrvSetStatus");
  auto getStatus = Get<GetStatusFn>("KOVADrvGetStatus");
  auto disable = Get<HandleFn>("KOVADrvDisable");
  ASSERT_TRUE(enable && init && getDevmode && setStatus && getStatus && disable);
  // Two rounds, so the second runs on whatever the first left in both libraries.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    void* handle = enable(kPrinter);
    ASSERT_NE(handle, nullptr);
    const ApiInitInfo info{0, 16};
    EXPECT_EQ(init(1, &info), 1);
    std::vector<BYTE> devmode(1236);
    EXPECT_EQ(getDevmode(handle, 4, devmode.data()), 1236);
    // SetStatus with STI_COPIES and {1, 3} answers 0. GetStatus with a first element of 1 answers
    // 32 and reads 3 back in the second element.
    DWORD copies[8] = {1, 3};
    BYTE changed[64] = {};
    EXPECT_EQ(setStatus(handle, STI_COPIES, copies, changed, 0), 0);
    DWORD back[8] = {1};
    EXPECT_EQ(getStatus(handle, STI_COPIES, back, 1), 32);
    EXPECT_EQ(back[1], 3u);
    EXPECT_EQ(disable(handle), 1);
    // Releasing the spooler's kept reference is the interface library's last free. The unload
    // report must name Panelis.so, list no changed offsets and show the library kept mapped.
    plat::ui::ReleaseKeptInterfaceLibrary();
    const plat::UnloadReport panelis = plat::LastUnload();
    EXPECT_EQ(std::filesystem::path(panelis.file).filename(), "Panelis.so");
    EXPECT_EQ(panelis.changes, std::vector<std::string>()) << "offsets into Panelis.so";
    EXPECT_TRUE(panelis.kept);
  }
  // module_ is set to null so TearDown does not free the library a second time. The report then
  // covers Constrix.so's own last free.
  ASSERT_TRUE(FreeLibrary(module_));
  module_ = nullptr;
  const plat::UnloadReport constrix = plat::LastUnload();
  EXPECT_EQ(std::filesystem::path(constrix.file).filename(), "Constrix.so");
  EXPECT_EQ(constrix.changes, std::vector<std::string>()) << "offsets into Constrix.so";
  EXPECT_TRUE(constrix.kept);
}

TEST_F(LoadedConstrix, DllMainAnswersTrueForEveryReason) {
  using DllMainFn = BOOL (*)(HINSTANCE, DWORD, LPVOID);
  auto dllMain = Get<DllMainFn>("DllMain");
  ASSERT_NE(dllMain, nullptr);
  // Reasons 2 and 3 are each passed with a null reserved pointer and must answer TRUE.
  for (DWORD reason : {2u, 3u}) EXPECT_TRUE(dllMain(module_, reason, nullptr)) << reason;
}

}  // namespace
}  // namespace kovatest
