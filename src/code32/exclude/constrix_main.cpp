// The 25 exports of Constrix.so. Each forwards its arguments unchanged, in the same order,
// to the body of the same role, through the guard that keeps any exception inside: the
// export answers its failure value (an item-API handle's last error becomes 100, as for a
// buffer that cannot be allocated).
#include "api_frame.h"
#include "base/export_guard.h"
#include "command_base_exports.h"
#include "devmode_exports.h"
#include "module_start.h"

namespace {

// An item-API call on a handle: -1 and last error 100 when its body throws.
template <class Body>
std::int32_t GuardApi(DriverContext* handle, Body&& body) noexcept {
  // The body runs once, and its answer passes through unchanged.
  try {
    return body();
  } catch (...) {
    // The error goes on the handle the call was given. That is why the item-API exports use
    // GuardApi rather than GuardExport.
    SetApiError(handle, API_INTERNAL);
    return -1;
  }
}

}  // namespace

// The loader's entry. It answers FALSE when DoDllMain throws, and the lambda captures the
// arguments by reference.
KOVA_EXPORT [[nodiscard]] BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  return GuardExport<BOOL>(FALSE, [&] { return DoDllMain(module, reason, reserved); });
}

// Has no result, so an exception is only swallowed and the caller gets no sign of it.
KOVA_EXPORT void WINAPI ExcFreeExclusive(ExcBaseRecord* handle) {
  GuardExportVoid([&] { DoExcFreeExclusive(handle); });
}

// The command-base reads answer -1 on an exception, and length keeps whatever the body wrote
// before it threw.
KOVA_EXPORT std::int32_t WINAPI ExcGetCommandBase(ExcBaseRecord* handle, std::int32_t size, char* buffer,
                                                  std::int32_t* length) {
  return GuardExport<std::int32_t>(-1, [&] { return DoExcGetCommandBase(handle, size, buffer, length); });
}

KOVA_EXPORT std::int32_t WINAPI ExcGetCommandChange(ExcBaseRecord* handle, std::int32_t size, char* buffer,
                                                    std::int32_t* length) {
  return GuardExport<std::int32_t>(-1, [&] { return DoExcGetCommandChange(handle, size, buffer, length); });
}

KOVA_EXPORT std::int32_t WINAPI ExcGetCommandValue(ExcBaseRecord* handle, const char* item, std::int32_t onlySettable,
                                                   std::int32_t size, char* buffer, std::int32_t* length) {
  return GuardExport<std::int32_t>(-1, [&] {
    return DoExcGetCommandValue(handle, item, onlySettable, size, buffer, length);
  });
}

// Works from a printer name rather than a handle, so there is no handle to carry an error.
KOVA_EXPORT std::int32_t WINAPI ExcGetDriverDevmode(const char* printerName, std::int32_t mode, std::int32_t size,
                                                    BYTE* devmode, std::int32_t* needed) {
  return GuardExport<std::int32_t>(-1, [&] { return DoGetDriverDevmode(printerName, mode, size, devmode, needed); });
}

// Answers a null handle when DoExcGetExclusive throws.
KOVA_EXPORT ExcBaseRecord* WINAPI ExcGetExclusive(const char* printerName) {
  return GuardExport<ExcBaseRecord*>(nullptr, [&] { return DoExcGetExclusive(printerName); });
}

KOVA_EXPORT std::int32_t WINAPI ExcGetIniFileName(const char* printerName, std::int32_t size, char* buffer,
                                                  std::int32_t* needed) {
  return GuardExport<std::int32_t>(-1, [&] { return DoExcGetIniFileName(printerName, size, buffer, needed); });
}

KOVA_EXPORT std::int32_t WINAPI ExcGetPrinterOption(ExcBaseRecord* handle, const char* item, std::int32_t size,
                                                    char* buffer, std::int32_t* needed) {
  return GuardExport<std::int32_t>(-1, [&] { return DoExcGetPrinterOption(handle, item, size, buffer, needed); });
}

KOVA_EXPORT std::int32_t WINAPI ExcGetPrinterValue(ExcBaseRecord* handle, const char* item, std::int32_t size,
                                                   char* buffer, std::int32_t* needed) {
  return GuardExport<std::int32_t>(-1, [&] { return DoExcGetPrinterValue(handle, item, size, buffer, needed); });
}

KOVA_EXPORT std::int32_t WINAPI ExcGetWaterMarkList(ExcBaseRecord* handle, std::int32_t kind, std::int32_t size,
                                                    char* buffer, std::int32_t* length) {
  return GuardExport<std::int32_t>(-1, [&] { return DoExcGetWaterMarkList(handle, kind, size, buffer, length); });
}

KOVA_EXPORT std::int32_t WINAPI ExcSetCommandBase(ExcBaseRecord* handle, const char* text,
                                                  std::int32_t* changeLength) {
  return GuardExport<std::int32_t>(-1, [&] { return DoExcSetCommandBase(handle, text, changeLength); });
}

KOVA_EXPORT std::int32_t WINAPI ExcUpdateCommand(ExcBaseRecord* handle, const char* line, std::int32_t* changeLength) {
  return GuardExport<std::int32_t>(-1, [&] { return DoExcUpdateCommand(handle, line, changeLength); });
}

// Unlike the other exports, this one fails with 0 rather than -1.
KOVA_EXPORT std::int32_t WINAPI KOVADrvCheckAPIVer(const char* printerName) {
  return GuardExport<std::int32_t>(0, [&] { return DoCheckApiVersion(printerName); });
}

KOVA_EXPORT std::int32_t WINAPI KOVADrvDisable(DriverContext* handle) {
  return GuardApi(handle, [&] { return DoDisable(handle); });
}

// A null context on an exception, like a failed DoEnable.
KOVA_EXPORT DriverContext* WINAPI KOVADrvEnable(const char* printerName) {
  return GuardExport<DriverContext*>(nullptr, [&] { return DoEnable(printerName); });
}

KOVA_EXPORT std::int32_t WINAPI KOVADrvGetCaps(DriverContext* handle, DWORD id, void* buffer) {
  return GuardApi(handle, [&] { return DoGetCaps(handle, id, buffer); });
}

KOVA_EXPORT std::int32_t WINAPI KOVADrvGetDevmode(DriverContext* handle, std::int32_t mode, DEVMODEW* out) {
  return GuardApi(handle, [&] { return DoGetDevmode(handle, mode, out); });
}

// The trailing unnamed parameter is accepted for the signature but not forwarded.
KOVA_EXPORT std::int32_t WINAPI KOVADrvGetDevmodeEx(DriverContext* handle, std::int32_t mode, DEVMODEW* out,
                                                    const DEVMODEW* in, void*) {
  return GuardApi(handle, [&] { return DoGetDevmodeEx(handle, mode, out, in); });
}

// Guarded like the others, so an exception here overwrites the last error with API_INTERNAL.
KOVA_EXPORT std::int32_t WINAPI KOVADrvGetLastError(DriverContext* handle) {
  return GuardApi(handle, [&] { return DoGetLastError(handle); });
}

KOVA_EXPORT std::int32_t WINAPI KOVADrvGetStatus(DriverContext* handle, DWORD id, void* record,
                                                 std::int32_t callerKind) {
  return GuardApi(handle, [&] { return DoGetStatus(handle, id, record, callerKind); });
}

// No handle exists yet, so the plain guard gives -1 with no error recorded.
KOVA_EXPORT std::int32_t WINAPI KOVADrvInit(std::int32_t flag, const ApiInitInfo* info) {
  return GuardExport<std::int32_t>(-1, [&] { return DoInit(flag, info); });
}

KOVA_EXPORT std::int32_t WINAPI KOVADrvRestoreQualityData(DriverContext* handle) {
  return GuardApi(handle, [&] { return DoRestoreQualityData(handle); });
}

KOVA_EXPORT std::int32_t WINAPI KOVADrvSaveQualityData(DriverContext* handle) {
  return GuardApi(handle, [&] { return DoSaveQualityData(handle); });
}

KOVA_EXPORT std::int32_t WINAPI KOVADrvSetStatus(DriverContext* handle, DWORD id, void* record, BYTE* changed,
                                                 std::int32_t mode) {
  return GuardApi(handle, [&] { return DoSetStatus(handle, id, record, changed, mode); });
}
