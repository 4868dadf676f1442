// The export table of Panelis.so and the library loaded as the spooler loads it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "build_paths.h"
#include "dynamic_symbols.h"
#include "panelis_fixture.h"
#include "win/gdi.h"
#include "win/loader.h"
#include "win/printer_interface.h"

namespace kovatest {
namespace {

// Set equality: every listed name must be defined, and no other name may be exported.
TEST(PanelisExports, ExactlyTheTwelveInterfaceExports) {
  const std::set<std::string> expected = {"DllMain",
                                          "DrvDevicePropertySheets",
                                          "DrvDocumentEvent",
                                          "DrvDocumentPropertySheets",
                                          "DrvConvertDevMode",
                                          "DevQueryPrintEx",
                                          "DrvUpgradePrinter",
                                          "DrvPrinterEvent",
                                          "DrvDeviceCapabilities",
                                          "DrvDocumentProperties",
                                          "DrvAdvancedDocumentProperties",
                                          "PrinterProperties"};
  EXPECT_EQ(DefinedDynamicSymbols(kovatest::BuiltFile("Panelis")), expected);
}

// The interface library calls the platform through its Windows API only.
TEST(PanelisExports, ImportsNoneOfThePlatformsOwnNames) {
  const std::string text = ImportedNamesText(kovatest::BuiltFile("Panelis"));
  // GetLastError must appear, so an empty listing cannot pass the check below.
  ASSERT_NE(text.find("GetLastError"), std::string::npos) << "nm listed no imports";
  // No import name may contain the platform namespace prefix.
  EXPECT_EQ(text.find("plat::"), std::string::npos) << text;
}

class LoadedPanelis : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    // The built library is copied into the driver folder as Panelis.so. The load below uses the
    // .dll name and must still find it.
    std::filesystem::copy_file(kovatest::BuiltFile("Panelis"), root_.HostPath(u"C:\\drv") + "/Panelis.so",
                               std::filesystem::copy_options::overwrite_existing);
    module_ = LoadLibraryW(u"C:\\drv\\Panelis.dll");
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_) {
      EXPECT_TRUE(FreeLibrary(module_));
    }
    SamplePrinterTest::TearDown();
  }
  // The export is cast through a plain function pointer type to the signature asked for. A missing
  // export comes back null, which each caller checks or calls.
  template <typename F>
  F Get(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
  }
  HMODULE module_ = nullptr;
};

TEST_F(LoadedPanelis, DllMainAnswersTrueForEveryReason) {
  using DllMainFn = BOOL (*)(HINSTANCE, DWORD, LPVOID);
  auto dllMain = Get<DllMainFn>("DllMain");
  ASSERT_NE(dllMain, nullptr);
  // Each of the three reasons passed must answer TRUE.
  for (DWORD reason : {2u, 3u, 7u}) EXPECT_TRUE(dllMain(module_, reason, nullptr)) << reason;
}

TEST_F(LoadedPanelis, SizeQueriesAndCapabilitiesThroughTheExports) {
  HANDLE printer = Install(u"Sample");
  using DocProps = LONG (*)(HWND, HANDLE, LPWSTR, PDEVMODEW, PDEVMODEW, DWORD);
  using AdvProps = LONG (*)(HWND, HANDLE, LPWSTR, PDEVMODEW, PDEVMODEW);
  using Sheets = LONG (*)(PPROPSHEETUI_INFO, LPARAM);
  using Caps = DWORD (*)(HANDLE, LPWSTR, WORD, PVOID, PDEVMODEW);
  using QueryPrint = BOOL (*)(PDEVQUERYPRINT_INFO);
  using DocEvent = int (*)(HANDLE, HDC, int, ULONG, PVOID, ULONG, PVOID);
  // fMode 0: the size, without touching the printer or an output.
  EXPECT_EQ(Get<DocProps>("DrvDocumentProperties")(nullptr, nullptr, nullptr, nullptr, nullptr, 0), 1236);
  // With a printer but no input or output mode, the answer is still the size, 1236.
  EXPECT_EQ(Get<AdvProps>("DrvAdvancedDocumentProperties")(nullptr, printer, nullptr, nullptr, nullptr), 1236);
  DEVMODEW out{};
  // fMode 0 with an output mode set. The call answers 1236 and also stores it in the header's
  // cbOut.
  DOCUMENTPROPERTYHEADER header{sizeof(DOCUMENTPROPERTYHEADER), 0, printer, nullptr, nullptr, &out, 0, 0};
  EXPECT_EQ(Get<Sheets>("DrvDocumentPropertySheets")(nullptr, reinterpret_cast<LPARAM>(&header)), 1236);
  EXPECT_EQ(header.cbOut, 1236u);
  // An lParam of 0 gives -1 from both property-sheet exports.
  EXPECT_EQ(Get<Sheets>("DrvDocumentPropertySheets")(nullptr, 0), -1);
  EXPECT_EQ(Get<Sheets>("DrvDevicePropertySheets")(nullptr, 0), -1);

  auto caps = Get<Caps>("DrvDeviceCapabilities");
  // DC_SIZE answers 220 and DC_COPIES answers 999. DC_PAPERS only has to list at least one paper.
  EXPECT_EQ(caps(printer, nullptr, DC_SIZE, nullptr, nullptr), 220u);
  EXPECT_EQ(caps(printer, nullptr, DC_COPIES, nullptr, nullptr), 999u);
  EXPECT_GT(caps(printer, nullptr, DC_PAPERS, nullptr, nullptr), 0u);
  // A null query block answers FALSE.
  EXPECT_FALSE(Get<QueryPrint>("DevQueryPrintEx")(nullptr));
  // ENDDOC answers 0 and STARTPAGE answers 1 for the same printer.
  EXPECT_EQ(Get<DocEvent>("DrvDocumentEvent")(printer, nullptr, DOCUMENTEVENT_ENDDOC, 0, nullptr, 0, nullptr), 0);
  EXPECT_EQ(Get<DocEvent>("DrvDocumentEvent")(printer, nullptr, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr), 1);
}

}  // namespace
}  // namespace kovatest
