// The Win32 resource calls over the resource tables of loaded modules.
#include <cstring>

#include "plat/codepage.h"
#include "plat/rc_script.h"
#include "win/errors.h"
#include "win/resources.h"

namespace {

using plat::ResId;
using plat::ResourceEntry;
using plat::ResourceTable;

// String tables are resource type 6, and each of their entries is a block of sixteen strings;
// FindString reads one string from such a block, and FindResourceExW keeps this type off the file
// look-up.
constexpr WORD kStringType = 6;
constexpr DWORD kErrorResourceEnumUserStop = 15106;  // ERROR_RESOURCE_ENUM_USER_STOP

// The module's table, or null with the error set. With dataFiles, for a look-up of a
// resource that may come from a file: a changed file is seen (once per module load).
std::shared_ptr<const ResourceTable> TableOf(HMODULE module, bool dataFiles = false) {
  // ModuleResources reports through known whether it tracks the module at all, so an unknown
  // handle (ERROR_MOD_NOT_FOUND) is told apart from a tracked module whose table is missing or
  // empty (ERROR_RESOURCE_DATA_NOT_FOUND).
  bool known = false;
  auto table = plat::ModuleResources(module, &known, dataFiles);
  if (!known) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (!table || table->Empty()) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return table;
}

// The first pass over the entries only chooses the error. No entry of the type gives
// ERROR_RESOURCE_TYPE_NOT_FOUND, and the type without the name gives
// ERROR_RESOURCE_NAME_NOT_FOUND. Only when both exist is the language asked for, and a miss then
// gives ERROR_RESOURCE_LANG_NOT_FOUND.
const ResourceEntry* Find(const ResourceTable& table, const ResId& type, const ResId& name, bool anyLanguage,
                          LANGID lang) {
  bool typeSeen = false, nameSeen = false;
  for (const auto& e : table.Entries()) {
    if (!(e.type == type)) continue;
    typeSeen = true;
    if (e.name == name) nameSeen = true;
  }
  if (!typeSeen) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  if (!nameSeen) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // With anyLanguage the table's preference order picks among the languages. Otherwise only an
  // entry in exactly lang counts.
  const ResourceEntry* e = anyLanguage ? table.FindDefault(type, name) : table.Find(type, name, lang);
  if (!e) SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
  return e;
}

// The string uID of the module: its text inside the resource (not NUL-terminated) and
// length; false when the module is unknown or has no such string.
bool FindString(HINSTANCE module, UINT uID, const WCHAR*& text, std::size_t& length,
                std::shared_ptr<const ResourceTable>& keep) {
  text = nullptr;
  length = 0;
  keep = TableOf(module);
  // String ids are 16-bit, so a larger uID cannot name a string.
  if (!keep || uID > 0xFFFF) return false;
  // String id uID sits in block (uID >> 4) + 1, at slot uID & 15. For example, id 37 is slot 5 of
  // block 3, since 37 >> 4 is 2, plus 1, and 37 & 15 is 5.
  const ResourceEntry* e = keep->FindDefault(ResId::Int(kStringType), ResId::Int(static_cast<WORD>((uID >> 4) + 1)));
  if (!e) return false;
  const std::vector<BYTE>& d = e->data;
  std::size_t off = 0;
  // Each slot is a little-endian 16-bit character count followed by that many UTF-16 units. The
  // loop steps over the earlier slots to reach the wanted one, and gives false if the block's
  // bytes end early.
  for (UINT i = 0; i <= (uID & 15); ++i) {
    if (off + 2 > d.size()) return false;
    const std::size_t len = static_cast<std::size_t>(d[off] | (d[off + 1] << 8));
    if (off + 2 + len * 2 > d.size()) return false;
    if (i == (uID & 15)) {
      text = reinterpret_cast<const WCHAR*>(d.data() + off + 2);
      length = len;
      // An empty slot counts as no string.
      return len > 0;
    }
    off += 2 + len * 2;
  }
  return false;
}

}  // namespace

extern "C" {

// With nBufferMax 0, lpBuffer is taken as the place for a pointer to the text inside the resource,
// and the full length is returned. Otherwise the text is copied with a NUL, and the number of
// characters copied is returned.
int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int nBufferMax) {
  if (!lpBuffer || nBufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const WCHAR* text = nullptr;
  std::size_t length = 0;
  std::shared_ptr<const ResourceTable> keep;
  bool found = false;
  try {
    found = FindString(hInstance, uID, text, length, keep);
  } catch (...) {
    // The module's table could not be looked at: no string, as the system answers.
    if (nBufferMax == 0) *reinterpret_cast<const WCHAR**>(lpBuffer) = nullptr;
    else lpBuffer[0] = 0;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  if (nBufferMax == 0) {
    // The caller receives a pointer to the text itself.
    *reinterpret_cast<const WCHAR**>(lpBuffer) = found ? text : nullptr;
    return found ? static_cast<int>(length) : 0;
  }
  if (!found) {
    lpBuffer[0] = 0;
    return 0;
  }
  // Up to nBufferMax - 1 units are copied so the NUL fits. For example, a 10-character string into
  // a buffer of 4 copies 3 and returns 3, and a 3-character string into the same buffer copies
  // whole.
  const std::size_t n = length < static_cast<std::size_t>(nBufferMax) ? length : static_cast<std::size_t>(nBufferMax) - 1;
  std::memcpy(lpBuffer, text, n * sizeof(WCHAR));
  lpBuffer[n] = 0;
  return static_cast<int>(n);
}

// Unlike the wide call, nBufferMax 0 is refused here, because there is no pointer form of the
// answer. The conversion to bytes may throw, which the catch turns into an empty string and
// ERROR_NOT_ENOUGH_MEMORY.
int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int nBufferMax) {
  if (!lpBuffer || nBufferMax <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  try {
    const WCHAR* text = nullptr;
    std::size_t length = 0;
    std::shared_ptr<const ResourceTable> keep;
    if (!FindString(hInstance, uID, text, length, keep)) {
      lpBuffer[0] = '\0';
      return 0;
    }
    const std::string bytes = plat::WideToAnsi(std::u16string_view(text, length), 0);
    std::size_t n = bytes.size();
    if (n >= static_cast<std::size_t>(nBufferMax)) {
      n = static_cast<std::size_t>(nBufferMax) - 1;
      // Leave out a lead byte whose trail byte does not fit.
      const UINT cp = plat::ResolveCodePage(0);
      // The scan starts at the first byte because a trail byte can have a lead byte's value; only
      // stepping over whole characters from the start shows where each one begins. For example,
      // with n 5 and a lead byte at index 4, the loop breaks at i 4, so n becomes 4.
      std::size_t i = 0;
      while (i < n) {
        if (plat::IsLeadByte(cp, static_cast<BYTE>(bytes[i]))) {
          if (i + 1 >= n) break;
          i += 2;
        } else {
          ++i;
        }
      }
      n = i;
    }
    std::memcpy(lpBuffer, bytes.data(), n);
    lpBuffer[n] = '\0';
    return static_cast<int>(n);
  } catch (...) {
    lpBuffer[0] = '\0';
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

// Language 0 asks for any language, chosen by the table's preference order. The HRSRC returned is
// the entry's own address in the table, which LoadResource and SizeofResource read back.
HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage) {
  ResId type, name;
  if (!ResId::FromPointer(lpType, type) || !ResId::FromPointer(lpName, name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A string table never comes from a file.
  auto table = TableOf(hModule, !(type == ResId::Int(kStringType)));
  if (!table) return nullptr;
  const ResourceEntry* e = Find(*table, type, name, wLanguage == 0, wLanguage);
  return e ? const_cast<ResourceEntry*>(e) : nullptr;
}

// FindResourceW takes the name before the type, the reverse of FindResourceExW, so the arguments
// swap here.
HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
  return FindResourceExW(hModule, lpType, lpName, 0);
}

// The HGLOBAL is the address of the entry's bytes, taken only after the module is shown to own the
// entry. An empty resource gets a static two-zero buffer, so a success is never null.
HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
  auto table = TableOf(hModule);
  if (!table) return nullptr;
  if (!hResInfo || !plat::ModuleOwnsResource(hModule, hResInfo)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  auto* e = static_cast<const ResourceEntry*>(hResInfo);
  static const BYTE kEmpty[2] = {0, 0};
  const void* p = e->data.empty() ? static_cast<const void*>(kEmpty) : e->data.data();
  return const_cast<void*>(p);
}

// LoadResource already returns the data's address, so locking hands it back unchanged.
LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }

DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  auto table = TableOf(hModule);
  if (!table) return 0;
  if (!hResInfo || !plat::ModuleOwnsResource(hModule, hResInfo)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // The size is that of the entry's byte vector, so an empty resource gives 0 although
  // LoadResource returned a non-null pointer.
  return static_cast<DWORD>(static_cast<const ResourceEntry*>(hResInfo)->data.size());
}

// Nothing is allocated per load, so there is nothing to free; FALSE is returned.
BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }

BOOL WINAPI EnumResourceNamesW(HMODULE hModule, LPCWSTR lpType, ENUMRESNAMEPROCW lpEnumFunc, LONG_PTR lParam) {
  ResId type;
  if (!lpEnumFunc || !ResId::FromPointer(lpType, type)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto table = TableOf(hModule);
  if (!table) return FALSE;
  // Each name once, in script order (a name in several languages is reported once).
  std::vector<const ResId*> names;
  for (const auto& e : table->Entries()) {
    if (!(e.type == type)) continue;
    bool seen = false;
    for (auto* n : names)
      if (*n == e.name) seen = true;
    if (!seen) names.push_back(&e.name);
  }
  // A type with no entries fails here, before any callback is made.
  if (names.empty()) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  for (const ResId* n : names) {
    // Integer ids go back as MAKEINTRESOURCEW values. String names point at the table's
    // upper-cased copy, so the callback sees the name upper-cased.
    LPWSTR name = n->isInt ? MAKEINTRESOURCEW(n->id) : const_cast<LPWSTR>(n->name.c_str());
    if (!lpEnumFunc(hModule, lpType, name, lParam)) {
      // A callback that returns FALSE stops the enumeration with ERROR_RESOURCE_ENUM_USER_STOP.
      SetLastError(kErrorResourceEnumUserStop);
      return FALSE;
    }
  }
  return TRUE;
}

}  // extern "C"
