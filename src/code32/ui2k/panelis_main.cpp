// The twelve exports of Panelis.so. Each forwards its arguments unchanged, in the same
// order, to the body of the same role, through the guard that keeps any exception inside
// (the export then answers its failure value, the last error ERROR_NOT_ENOUGH_MEMORY).
#include "base/export_guard.h"
#include "device_capabilities.h"
#include "document_events.h"
#include "entry_frame.h"
#include "form_check.h"
#include "printer_lifecycle.h"
#include "sheet_entry_bodies.h"
#include "win/printer_interface.h"

// FALSE is the failure answer here and in every other BOOL export. For a process attach, a FALSE
// from DllMain makes the load of the module fail.
KOVA_EXPORT [[nodiscard]] BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  return GuardExport<BOOL>(FALSE, [&] { return DoDllMain(module, reason, reserved); });
}

// -1 is the failure answer of each LONG export (this one, 523, 551 and 556), so a caller cannot
// tell a caught exception from a -1 that the body answers itself.
KOVA_EXPORT LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  return GuardExport<LONG>(-1, [&] { return DoDevicePropertySheets(info, lParam); });
}

KOVA_EXPORT int WINAPI DrvDocumentEvent(HANDLE printer, HDC dc, int event, ULONG inputSize, PVOID input,
                                        ULONG outputSize, PVOID output) {
  // DOCUMENTEVENT_FAILURE is the document-event failure answer, and the event is handed on as
  // ULONG. A negative event keeps its bits and becomes a large value, for example -1 becomes
  // 0xFFFFFFFF, so the body must not test for signed values.
  return GuardExport<int>(DOCUMENTEVENT_FAILURE, [&] {
    return DoDocumentEvent(printer, dc, static_cast<ULONG>(event), inputSize, input, outputSize, output);
  });
}

KOVA_EXPORT LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  return GuardExport<LONG>(-1, [&] { return DoDocumentPropertySheets(info, lParam); });
}

KOVA_EXPORT [[nodiscard]] BOOL WINAPI DrvConvertDevMode(LPWSTR printerName, PDEVMODEW input, PDEVMODEW output, PLONG size,
                                          DWORD mode) {
  // size is handed on as the pointer itself; the guard does not read or reset it, so a body
  // stopped by an exception can leave it half updated.
  return GuardExport<BOOL>(FALSE, [&] { return DoConvertDevMode(printerName, input, output, size, mode); });
}

KOVA_EXPORT [[nodiscard]] BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO info) {
  return GuardExport<BOOL>(FALSE, [&] { return DoDevQueryPrintEx(info); });
}

KOVA_EXPORT [[nodiscard]] BOOL WINAPI DrvUpgradePrinter(DWORD level, LPBYTE data) {
  return GuardExport<BOOL>(FALSE, [&] { return DoUpgradePrinter(level, data); });
}

KOVA_EXPORT [[nodiscard]] BOOL WINAPI DrvPrinterEvent(LPWSTR printerName, int event, DWORD flags, LPARAM lParam) {
  return GuardExport<BOOL>(FALSE, [&] { return DoPrinterEvent(printerName, event, flags, lParam); });
}

KOVA_EXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD capability, PVOID output,
                                               PDEVMODEW devmode) {
  // The failure value is static_cast<DWORD>(-1), that is 0xFFFFFFFF, the error answer that
  // device-capability callers test for. The untyped output buffer reaches the body typed as
  // LPWSTR, whatever the capability asks for.
  return GuardExport<DWORD>(static_cast<DWORD>(-1), [&] {
    return DoDeviceCapabilities(printer, deviceName, capability, static_cast<LPWSTR>(output), devmode);
  });
}

KOVA_EXPORT LONG WINAPI DrvDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW output,
                                              PDEVMODEW input, DWORD mode) {
  return GuardExport<LONG>(-1, [&] { return DoDocumentProperties(window, printer, deviceName, output, input, mode); });
}

KOVA_EXPORT LONG WINAPI DrvAdvancedDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName,
                                                      PDEVMODEW output, PDEVMODEW input) {
  return GuardExport<LONG>(-1,
                           [&] { return DoAdvancedDocumentProperties(window, printer, deviceName, output, input); });
}

KOVA_EXPORT [[nodiscard]] BOOL WINAPI PrinterProperties(HWND window, HANDLE printer) {
  return GuardExport<BOOL>(FALSE, [&] { return DoPrinterProperties(window, printer); });
}
