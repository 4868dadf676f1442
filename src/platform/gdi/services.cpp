// Engine services around the driver: resources of driver modules, local time, printer
// output and printer data, code pages, memory.
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "gdi_internal.h"
#include "plat/engine.h"
#include "plat/system.h"
#include "plat/wstr.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/resources.h"
#include "win/security.h"
#include "win/spool.h"

namespace plat {
namespace {

// Resource tables keyed by module handle, with one mutex guarding the map; EngFindResource checks
// this map before it falls back to a module's own resources.
struct ResourceRegistry {
  std::mutex lock;
  std::map<HMODULE, std::vector<EngineResource>> tables;
};

ResourceRegistry& Registry() {
  // Allocated on first use and never deleted, so the registry stays usable even while static
  // objects are being destroyed at exit.
  static ResourceRegistry* r = new ResourceRegistry;
  return *r;
}

}  // namespace

// All input is checked before the lock is taken. A null table with a count of 0 registers an empty
// table, after which EngFindResource answers "type not found" for that module rather than
// searching the module's own resources.
bool RegisterEngineResources(HMODULE module, const EngineResource* table, std::size_t count) {
  if (!module || (!table && count != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    // An entry may have null data only when its size is 0.
    if (!table[i].data && table[i].size != 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
  }
  std::lock_guard<std::mutex> g(Registry().lock);
  // Replaces any table registered earlier for the same module; it does not merge with it.
  Registry().tables[module].assign(table, table + count);
  return true;
}

bool UnregisterEngineResources(HMODULE module) {
  std::lock_guard<std::mutex> g(Registry().lock);
  // True only when the module had a table to remove.
  return Registry().tables.erase(module) != 0;
}

}  // namespace plat

// Converts the caller's ENGRESOURCE entries into EngineResource records and hands them to
// RegisterEngineResources, which does the remaining checks.
BOOL WINAPI EngRegisterModuleResources(HMODULE hModule, const ENGRESOURCE* pTable, ULONG cEntries) {
  std::vector<plat::EngineResource> table;
  table.reserve(cEntries);
  // The pTable guard keeps the loop from reading through a null table. The null-with-count case is
  // rejected just below, after the loop.
  for (ULONG i = 0; pTable && i < cEntries; ++i) {
    table.push_back({pTable[i].iType, pTable[i].iName, pTable[i].pvData, pTable[i].cjSize});
  }
  if (!pTable && cEntries != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // With no entries, table.data() may be null; RegisterEngineResources accepts that when the count
  // is 0.
  return plat::RegisterEngineResources(hModule, table.data(), table.size()) ? TRUE : FALSE;
}

BOOL WINAPI EngUnregisterModuleResources(HMODULE hModule) {
  return plat::UnregisterEngineResources(hModule) ? TRUE : FALSE;
}

namespace {

// The port file of a printer handle: PRINTER_INFO_2's port name.
bool PortOf(HANDLE printer, std::u16string& port) {
  // The first call only asks for the size of the level-2 data.
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  // A size below the struct's own size means the query failed or returned nothing usable.
  if (needed < sizeof(PRINTER_INFO_2W)) return false;
  std::vector<BYTE> buf(needed);
  if (!GetPrinterW(printer, 2, buf.data(), needed, &needed)) return false;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  // A missing or empty port name counts as no port.
  if (!info->pPortName || !info->pPortName[0]) return false;
  port = info->pPortName;
  return true;
}

// Creates the folder of a port file when it is missing (a file port acts as a local file).
// False, with the error of the level that could not be made, when one is neither made nor
// there already.
[[nodiscard]] bool EnsureParentFolder(const std::u16string& path) {
  const std::size_t cut = path.find_last_of(u'\\');
  // A path with no backslash, or one only at the drive root, needs no folder. For example,
  // "C:\out.prn" gives cut 2 and returns true at once.
  if (cut == std::u16string::npos || cut < 3) return true;
  std::u16string parent = path.substr(0, cut);
  // Create each missing level from the drive down.
  for (std::size_t pos = 3; pos <= parent.size(); ++pos) {
    // Each backslash, and the end of the parent, marks one level. Starting at 3 skips the drive
    // root. For "C:\a\b\f.prn" the parent is "C:\a\b", so "C:\a" is made at pos 4 and then
    // "C:\a\b" at pos 6.
    if (pos == parent.size() || parent[pos] == u'\\') {
      const std::u16string part = parent.substr(0, pos);
      // A level that already exists is fine; any other failure stops here, with CreateDirectoryW's
      // error left as the last error.
      if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
  }
  return true;
}

}  // namespace

using plat::gdi::NoThrow;

extern "C" {

// Looks in the table registered for the module first. Only a module with no registered table is
// searched through the platform resource calls.
PVOID WINAPI EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize) {
  return NoThrow<PVOID>(nullptr, [&]() -> PVOID {
    // The size is cleared first, so every failure path reports 0.
    if (pulSize) *pulSize = 0;
    // Both ids must fit in a WORD, because they go through MAKEINTRESOURCEW below.
    if (!h || iName <= 0 || iName > 0xFFFF || iType <= 0 || iType > 0xFFFF) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    const HMODULE module = static_cast<HMODULE>(h);
    {
      auto& reg = plat::Registry();
      std::lock_guard<std::mutex> g(reg.lock);
      auto it = reg.tables.find(module);
      if (it != reg.tables.end()) {
        bool typeSeen = false;
        for (const auto& r : it->second) {
          if (r.type != iType) continue;
          typeSeen = true;
          // typeSeen records that the type matched while the id did not, which picks the error
          // reported below.
          if (r.id != iName) continue;
          if (pulSize) *pulSize = r.size;
          return const_cast<void*>(r.data);
        }
        // A registered table is final for its module: a miss here does not fall back to the
        // module's own resources.
        SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
      }
    }
    HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(static_cast<WORD>(iName)),
                              MAKEINTRESOURCEW(static_cast<WORD>(iType)));
    // A failed lookup or load keeps whatever error the resource calls set.
    if (!res) return nullptr;
    HGLOBAL data = LoadResource(module, res);
    void* p = data ? LockResource(data) : nullptr;
    if (!p) return nullptr;
    if (pulSize) *pulSize = SizeofResource(module, res);
    return p;
  });
}

void WINAPI EngQueryLocalTime(PENG_TIME_FIELDS ptf) {
  // A null output is ignored; the fields are copied from the engine's local time without
  // conversion.
  if (!ptf) return;
  const SYSTEMTIME t = plat::CurrentLocalTime();
  ptf->usYear = t.wYear;
  ptf->usMonth = t.wMonth;
  ptf->usDay = t.wDay;
  ptf->usHour = t.wHour;
  ptf->usMinute = t.wMinute;
  ptf->usSecond = t.wSecond;
  ptf->usMilliseconds = t.wMilliseconds;
  ptf->usWeekday = t.wDayOfWeek;
}

BOOL WINAPI EngWritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  return NoThrow<BOOL>(FALSE, [&]() -> BOOL {
    // The count is zeroed first, so every failure reports 0 bytes written.
    if (pcWritten) *pcWritten = 0;
    if (!pcWritten || (!pBuf && cbBuf != 0)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::u16string port;
    // A handle whose printer data has no port name is reported as an invalid handle.
    if (!PortOf(hPrinter, port)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (!EnsureParentFolder(port)) return FALSE;
    // The port is opened as a plain file on every call. OPEN_ALWAYS creates it when missing, and
    // the seek to the end makes each call append to what earlier calls wrote.
    HANDLE f = CreateFileW(port.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE) return FALSE;
    SetFilePointer(f, 0, nullptr, FILE_END);
    DWORD written = 0;
    // For a zero-byte request nothing is written, but the file is still created or opened.
    const BOOL ok = cbBuf == 0 ? TRUE : WriteFile(f, pBuf, cbBuf, &written, nullptr);
    // The write's error is saved before CloseHandle, which could overwrite it.
    const DWORD err = GetLastError();
    CloseHandle(f);
    *pcWritten = written;
    if (!ok) SetLastError(err);
    return ok;
  });
}

DWORD WINAPI EngGetPrinterData(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                               LPDWORD pcbNeeded) {
  return GetPrinterDataW(hPrinter, pValueName, pType, pData, nSize, pcbNeeded);
}

DWORD WINAPI EngSetPrinterData(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
  return SetPrinterDataW(hPrinter, pValueName, Type, pData, cbData);
}

void WINAPI EngGetCurrentCodePage(PUSHORT OemCodePage, PUSHORT AnsiCodePage) {
  // Each code page is narrowed to 16 bits.
  if (OemCodePage) *OemCodePage = static_cast<USHORT>(GetOEMCP());
  if (AnsiCodePage) *AnsiCodePage = static_cast<USHORT>(GetACP());
}

void WINAPI EngMultiByteToUnicodeN(LPWSTR UnicodeString, ULONG MaxBytesInUnicodeString, ULONG* BytesInUnicodeString,
                                   PCHAR MultiByteString, ULONG BytesInMultiByteString) {
  if (BytesInUnicodeString) *BytesInUnicodeString = 0;
  // With a null output buffer, or null input and a nonzero length, nothing is converted and the
  // count stays 0.
  if (!UnicodeString || (!MultiByteString && BytesInMultiByteString != 0)) return;
  RtlMultiByteToUnicodeN(UnicodeString, MaxBytesInUnicodeString, BytesInUnicodeString, MultiByteString,
                         BytesInMultiByteString);
}

void WINAPI EngUnicodeToMultiByteN(PCHAR MultiByteString, ULONG MaxBytesInMultiByteString,
                                   ULONG* BytesInMultiByteString, LPWSTR UnicodeString, ULONG BytesInUnicodeString) {
  if (BytesInMultiByteString) *BytesInMultiByteString = 0;
  if (!MultiByteString || (!UnicodeString && BytesInUnicodeString != 0)) return;
  RtlUnicodeToMultiByteN(MultiByteString, MaxBytesInMultiByteString, BytesInMultiByteString, UnicodeString,
                         BytesInUnicodeString);
}

PVOID WINAPI EngAllocMem(ULONG Flags, ULONG MemSize, ULONG /*Tag*/) {
  // A request for 0 bytes allocates 1, so a successful call never returns null. The tag is not
  // used.
  const std::size_t n = MemSize == 0 ? 1 : MemSize;
  // With FL_ZERO_MEMORY set, calloc returns zeroed memory; otherwise the contents are left
  // uninitialised.
  void* p = (Flags & FL_ZERO_MEMORY) ? std::calloc(1, n) : std::malloc(n);
  if (!p) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return p;
}

// Frees memory from EngAllocMem, which uses the C heap.
void WINAPI EngFreeMem(PVOID Mem) { std::free(Mem); }

}  // extern "C"
