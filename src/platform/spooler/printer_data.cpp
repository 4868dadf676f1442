// Printer data: GetPrinterDataW/ExW, SetPrinterDataW/ExW, DeletePrinterDataW/ExW,
// EnumPrinterDataW. Values keep their type and exact bytes; names and keys are matched
// without regard to case.
#include <algorithm>

#include "plat/system.h"
#include "plat/wstr.h"
#include "spooler_calls.h"

namespace plat::spooler {
namespace {

// A caller's name: not null, not empty, at most limit characters.
bool NameArg(const WCHAR* s, std::size_t limit, std::u16string& out) {
  // At most limit + 1 characters are read, so an unterminated over-long name is not read further.
  // For example, with limit 3, "abcd" fails at its fourth character.
  if (!s || !*s) return false;
  std::size_t n = 0;
  while (s[n]) {
    if (++n > limit) return false;
  }
  out.assign(s, n);
  return true;
}

// The same, seen where it stands.
bool NameArg(const WCHAR* s, std::size_t limit, std::u16string_view& out) {
  // The view points into the caller's memory, so it is valid only during the call.
  if (!s || !*s) return false;
  std::size_t n = 0;
  while (s[n]) {
    if (++n > limit) return false;
  }
  out = std::u16string_view(s, n);
  return true;
}

// The driver-data key is matched without regard to case.
bool IsDriverDataKey(std::u16string_view key) { return EqualNoCase(key, SPLDS_DRIVER_DATA_KEY); }

// Values the local print server answers for a server handle.
std::vector<DataValue> ServerValues() {
  // These values are built fresh on each call. GetValue serves them only under the driver-data
  // key.
  return {DwordValue(u"MajorVersion", 3), DwordValue(u"MinorVersion", 0), StringValue(u"Architecture", u"x64"),
          StringValue(u"DefaultSpoolDirectory", SystemDirectory() + u"\\spool\\PRINTERS"),
          StringValue(u"DNSMachineName", Machine().computerName)};
}

// Copies a found value into the caller's buffer under the size protocol.
DWORD AnswerValue(const DataValue& v, LPDWORD pType, LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded) {
  *pcbNeeded = static_cast<DWORD>(v.bytes.size());
  // The needed size and the type are written even when the buffer is too small, so the caller
  // learns what to allocate.
  if (pType) *pType = v.type;
  // The size test comes before the pData test, so a size query with nSize 0 and a null pData gets
  // ERROR_MORE_DATA. A value with no bytes succeeds with a null pData.
  if (nSize < v.bytes.size()) return ERROR_MORE_DATA;
  if (!v.bytes.empty()) {
    if (!pData) return ERROR_INVALID_PARAMETER;
    std::memcpy(pData, v.bytes.data(), v.bytes.size());
  }
  return ERROR_SUCCESS;
}

DWORD GetValue(HANDLE h, const WCHAR* key, const WCHAR* name, LPDWORD pType, LPBYTE pData, DWORD nSize,
               LPDWORD pcbNeeded) {
  auto handle = LookupPrinterHandle(h);
  if (!handle) return ERROR_INVALID_HANDLE;
  // *pcbNeeded is zeroed early, so each failure after this point reports 0.
  if (!pcbNeeded) return RPC_X_NULL_REF_POINTER;
  *pcbNeeded = 0;
  std::u16string_view keyName, valueName;
  if (!NameArg(key, kMaxKeyName, keyName) || !NameArg(name, kMaxValueName, valueName)) return ERROR_INVALID_PARAMETER;
  if (handle->server) {
    auto values = ServerValues();
    // On a server handle only the driver-data key has values; any other key gives
    // ERROR_FILE_NOT_FOUND.
    const DataValue* v = IsDriverDataKey(keyName) ? FindValue(values, SPLDS_DRIVER_DATA_KEY, valueName) : nullptr;
    return v ? AnswerValue(*v, pType, pData, nSize, pcbNeeded) : ERROR_FILE_NOT_FOUND;
  }
  auto record = store::LoadPrinter(handle->name);
  if (!record) return ERROR_INVALID_PRINTER_NAME;
  // A stored value wins. The DsSpooler values are built from the record only when no stored value
  // matches.
  if (const DataValue* v = record->FindData(keyName, valueName))
    return AnswerValue(*v, pType, pData, nSize, pcbNeeded);
  if (EqualNoCase(keyName, SPLDS_SPOOLER_KEY)) {
    auto built = BuildDsSpoolerValues(*record);
    if (const DataValue* v = FindValue(built, SPLDS_SPOOLER_KEY, valueName))
      return AnswerValue(*v, pType, pData, nSize, pcbNeeded);
  }
  return ERROR_FILE_NOT_FOUND;
}

DWORD SetValue(HANDLE h, const WCHAR* key, const WCHAR* name, DWORD type, const BYTE* data, DWORD cbData) {
  auto handle = LookupPrinterHandle(h);
  if (!handle) return ERROR_INVALID_HANDLE;
  DataValue v;
  if (!NameArg(key, kMaxKeyName, v.key) || !NameArg(name, kMaxValueName, v.name)) return ERROR_INVALID_PARAMETER;
  // A null data pointer is allowed only with zero bytes, and sizes above kMaxValueBytes are
  // refused.
  if ((!data && cbData) || cbData > kMaxValueBytes) return ERROR_INVALID_PARAMETER;
  // Server handles are refused before the admin check, whatever their rights.
  if (handle->server) return ERROR_ACCESS_DENIED;  // the server's values are its own
  if (!handle->CanAdminister()) return ERROR_ACCESS_DENIED;
  // Any spelling of the driver-data key is stored in one form.
  if (IsDriverDataKey(v.key)) v.key = SPLDS_DRIVER_DATA_KEY;
  v.type = type;
  // With cbData 0 the value is stored with its type and no bytes.
  if (cbData) v.bytes.assign(data, data + cbData);
  return store::SetPrinterValue(handle->name, v);
}

DWORD DeleteValue(HANDLE h, const WCHAR* key, const WCHAR* name) {
  auto handle = LookupPrinterHandle(h);
  if (!handle) return ERROR_INVALID_HANDLE;
  std::u16string keyName, valueName;
  if (!NameArg(key, kMaxKeyName, keyName) || !NameArg(name, kMaxValueName, valueName)) return ERROR_INVALID_PARAMETER;
  // Deleting follows the same access rules as setting.
  if (handle->server || !handle->CanAdminister()) return ERROR_ACCESS_DENIED;
  return store::DeletePrinterValue(handle->name, keyName, valueName);
}

// Sets the error code as the last error as well, as callers of these calls may read either.
DWORD Answer(DWORD rc) {
  SetLastError(rc);
  return rc;
}

}  // namespace
}  // namespace plat::spooler

using namespace plat::spooler;

// Each non-Ex call is its Ex call with the key fixed to the driver-data key.
KOVA_EXPORT DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                         LPDWORD pcbNeeded) {
  return Answer(GuardCode([&] { return GetValue(hPrinter, SPLDS_DRIVER_DATA_KEY, pValueName, pType, pData, nSize, pcbNeeded); }));
}

KOVA_EXPORT DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                                           LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded) {
  return Answer(GuardCode([&] { return GetValue(hPrinter, pKeyName, pValueName, pType, pData, nSize, pcbNeeded); }));
}

KOVA_EXPORT DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
  return Answer(GuardCode([&] { return SetValue(hPrinter, SPLDS_DRIVER_DATA_KEY, pValueName, Type, pData, cbData); }));
}

KOVA_EXPORT DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                                           LPBYTE pData, DWORD cbData) {
  return Answer(GuardCode([&] { return SetValue(hPrinter, pKeyName, pValueName, Type, pData, cbData); }));
}

KOVA_EXPORT DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName) {
  return Answer(GuardCode([&] { return DeleteValue(hPrinter, SPLDS_DRIVER_DATA_KEY, pValueName); }));
}

KOVA_EXPORT DWORD WINAPI DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName) {
  return Answer(GuardCode([&] { return DeleteValue(hPrinter, pKeyName, pValueName); }));
}

KOVA_EXPORT DWORD WINAPI EnumPrinterDataW(HANDLE hPrinter, DWORD dwIndex, LPWSTR pValueName, DWORD cbValueName,
                                          LPDWORD pcbValueName, LPDWORD pType, LPBYTE pData, DWORD cbData,
                                          LPDWORD pcbData) {
  // Only values under the driver-data key are enumerated, in the record's order, and dwIndex picks
  // one of them.
  return Answer(GuardCode([&]() -> DWORD {
    DWORD error = 0;
    auto record = RecordOf(hPrinter, &error);
    if (!record) return error;
    // The data is optional: with pData null only the name is asked for (and pcbData may be null).
    if (!pcbValueName || (pData && !pcbData)) return RPC_X_NULL_REF_POINTER;
    std::vector<const DataValue*> values;
    for (const auto& v : record->data)
      if (IsDriverDataKey(v.key)) values.push_back(&v);
    // When both sizes are 0, dwIndex is ignored. The largest name in bytes, NUL included, and the
    // largest data are reported; for example, names "A" and "Paper" give 12, which is 2 * (5 + 1).
    if (cbValueName == 0 && cbData == 0) {  // the sizes a caller needs for any value
      if (values.empty()) return ERROR_NO_MORE_ITEMS;
      std::size_t name = 0, data = 0;
      for (const auto* v : values) {
        name = std::max(name, 2 * (v->name.size() + 1));
        data = std::max(data, v->bytes.size());
      }
      *pcbValueName = static_cast<DWORD>(name);
      if (pcbData) *pcbData = static_cast<DWORD>(data);
      return ERROR_SUCCESS;
    }
    // An index past the last value ends the enumeration with ERROR_NO_MORE_ITEMS.
    if (dwIndex >= values.size()) return ERROR_NO_MORE_ITEMS;
    const DataValue& v = *values[dwIndex];
    const std::size_t nameBytes = 2 * (v.name.size() + 1);
    *pcbValueName = static_cast<DWORD>(nameBytes);
    if (pcbData) *pcbData = static_cast<DWORD>(v.bytes.size());
    if (pType) *pType = v.type;
    // The sizes and the type are written before this check, so a too-small call still says what to
    // allocate. With a null pData, only the name size is checked.
    if (cbValueName < nameBytes || (pData && cbData < v.bytes.size())) return ERROR_MORE_DATA;
    // A null name buffer is caught only once both sizes fit.
    if (!pValueName) return ERROR_INVALID_PARAMETER;
    // nameBytes counts the NUL, so the terminator is copied too.
    std::memcpy(pValueName, v.name.c_str(), nameBytes);
    if (pData && !v.bytes.empty()) std::memcpy(pData, v.bytes.data(), v.bytes.size());
    return ERROR_SUCCESS;
  }));
}
