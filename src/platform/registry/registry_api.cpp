// The exported registry calls.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "plat/codepage.h"
#include "plat/wstr.h"
#include "registry_internal.h"
#include "win/env.h"
#include "win/errors.h"
#include "win/registry.h"

namespace {

using plat::registry::FindKey;
using plat::registry::Key;
using plat::registry::KeyRef;
using plat::registry::Value;

constexpr LONG kOk = static_cast<LONG>(ERROR_SUCCESS);
// The limit on each path component checked by SplitSubKey, in UTF-16 units.
constexpr std::size_t kMaxKeyName = 255;
// The limit on a value name in RegSetValueExW, in UTF-16 units.
constexpr std::size_t kMaxValueName = 16383;
// The upper bound on cbData in RegSetValueExW, which is 64 MiB.
constexpr DWORD kMaxValueData = 64u * 1024 * 1024;
constexpr DWORD kErrorDatatypeMismatch = 1629;  // ERROR_DATATYPE_MISMATCH
constexpr DWORD kErrorUnsupportedType = 1630;   // ERROR_UNSUPPORTED_TYPE

LONG Err(DWORD e) { return static_cast<LONG>(e); }

// Resolves the handle and checks that it was opened with the access the call needs.
LONG ResolveFor(HKEY hKey, REGSAM need, KeyRef& ref) {
  // The access mask is tested with AND, so a handle passes when it holds any one bit of need.
  if (!plat::registry::ResolveKey(hKey, ref)) return Err(ERROR_INVALID_HANDLE);
  if (!(ref.access & need)) return Err(ERROR_ACCESS_DENIED);
  return kOk;
}

// Every exception thrown by f, whatever its type, becomes ERROR_NOT_ENOUGH_MEMORY, so no exception
// leaves an exported call wrapped in Guard.
template <class F>
LONG Guard(F f) {
  try {
    return f();
  } catch (...) {
    return Err(ERROR_NOT_ENOUGH_MEMORY);
  }
}

bool IsStringType(DWORD t) { return t == REG_SZ || t == REG_EXPAND_SZ || t == REG_MULTI_SZ; }

REGSAM Normalize(REGSAM sam) {
  // Bits outside KEY_ALL_ACCESS are dropped, and each generic right widens to its key rights.
  // KEY_READ together with GENERIC_WRITE yields KEY_READ | KEY_WRITE.
  REGSAM out = sam & KEY_ALL_ACCESS;
  if (sam & 0x02000000u) out |= KEY_ALL_ACCESS;  // MAXIMUM_ALLOWED
  if (sam & 0x80000000u) out |= KEY_READ;        // GENERIC_READ
  if (sam & 0x40000000u) out |= KEY_WRITE;       // GENERIC_WRITE
  if (sam & 0x20000000u) out |= KEY_EXECUTE;     // GENERIC_EXECUTE
  if (sam & 0x10000000u) out |= KEY_ALL_ACCESS;  // GENERIC_ALL
  return out;
}

// Splits a subkey path; a null or empty path has no components.
LONG SplitSubKey(const WCHAR* sub, std::vector<std::u16string>& out) {
  out.clear();
  std::u16string_view s = plat::View(sub);
  if (s.empty()) return kOk;
  // A leading backslash is rejected and a single trailing one is dropped. "A\B\" splits into A and
  // B, while "A\\" leaves "A\" and then fails on its empty second component.
  if (s.front() == u'\\') return Err(ERROR_BAD_PATHNAME);
  if (s.back() == u'\\') s.remove_suffix(1);
  std::size_t start = 0;
  // The test start <= size lets a final component without a separator be taken; after it, start
  // becomes size + 1 and the loop ends.
  while (start <= s.size()) {
    std::size_t sep = s.find(u'\\', start);
    if (sep == std::u16string_view::npos) sep = s.size();
    std::u16string_view name = s.substr(start, sep - start);
    if (name.empty()) return Err(ERROR_BAD_PATHNAME);
    if (name.size() > kMaxKeyName) return Err(ERROR_INVALID_PARAMETER);
    out.emplace_back(name);
    start = sep + 1;
  }
  return kOk;
}

Key& EmptyKey() {
  // The placeholder is thread-local, so one thread cannot reset it under another that is reading
  // it.
  thread_local Key empty;
  return empty;
}

// The key of a reference for reading: a predefined key not yet created reads as empty.
Key* Locate(Key& root, const KeyRef& ref, LONG& rc) {
  Key* k = FindKey(root, ref.path);
  if (k && ref.id && k->id != ref.id) k = nullptr;  // deleted, and a new key took its name
  if (k) return k;
  // An id of 0 skips the identity check. A predefined key missing from the hive reads as a freshly
  // reset empty key; any other missing key gives ERROR_KEY_DELETED. rc is written only on failure.
  if (ref.rootAlias) {
    EmptyKey() = Key{};
    return &EmptyKey();
  }
  rc = Err(ERROR_KEY_DELETED);
  return nullptr;
}

// The key of a reference for writing: a predefined key's path is created when missing.
Key* LocateForWrite(Key& root, const KeyRef& ref, bool& changed, LONG& rc) {
  Key* k = FindKey(root, ref.path);
  if (k && ref.id && k->id != ref.id) k = nullptr;
  if (k) return k;
  if (!ref.rootAlias) {
    rc = Err(ERROR_KEY_DELETED);
    return nullptr;
  }
  // Each component of the predefined key's path is added under the root with the current time, and
  // only keys whose id is still 0 get a new one.
  ULONGLONG now = plat::registry::NowFileTime();
  k = &root;
  for (const auto& name : ref.path) {
    k = k->AddChild(name, now);
    if (k->id == 0) k->id = plat::registry::NewKeyId();
  }
  // Marks the hive as modified for WriteHive, since keys were added.
  changed = true;
  return k;
}

// The size protocol of the query calls.
LONG CopyOut(DWORD type, const std::vector<BYTE>& data, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData,
             std::size_t nulSize) {
  // The type is reported even on ERROR_MORE_DATA. Without lpData the call is a size query. With
  // lpData, lpcbData must be non-null, and every caller checks this first.
  if (lpType) *lpType = type;
  DWORD size = static_cast<DWORD>(data.size());
  if (!lpData) {
    if (lpcbData) *lpcbData = size;
    return kOk;
  }
  DWORD room = *lpcbData;
  *lpcbData = size;
  if (room < size) return Err(ERROR_MORE_DATA);
  if (size) std::memcpy(lpData, data.data(), size);
  // A string stored without its terminator gets one in the caller's buffer when there is
  // room; the size answered stays the stored one.
  if (IsStringType(type) && nulSize) {
    // A 6-byte REG_SZ ending in a letter, read into 8 bytes, gets two zero bytes after the data,
    // while *lpcbData stays 6. room - size cannot wrap because room >= size here. A nulSize of 0
    // skips this step.
    bool terminated = size >= nulSize && std::all_of(data.end() - static_cast<std::ptrdiff_t>(nulSize), data.end(),
                                                     [](BYTE b) { return b == 0; });
    if (!terminated && room - size >= nulSize) std::memset(lpData + size, 0, nulSize);
  }
  return kOk;
}

LONG GetValue(HKEY hKey, const WCHAR* name, DWORD& type, std::vector<BYTE>& data) {
  KeyRef ref;
  if (const LONG denied = ResolveFor(hKey, KEY_QUERY_VALUE, ref); denied != kOk) return denied;
  std::u16string_view valueName = plat::View(name);
  // Type and data are copied out inside the read callback, so nothing refers to the hive once
  // ReadHive returns.
  return plat::registry::ReadHive(ref.hive, [&](Key& root) {
    LONG rc = kOk;
    Key* k = Locate(root, ref, rc);
    if (!k) return rc;
    Value* v = k->FindValue(valueName);
    if (!v) return Err(ERROR_FILE_NOT_FOUND);
    type = v->type;
    data = v->data;
    return kOk;
  });
}

// Code page 0 resolves to the ANSI code page. A null name becomes an empty string, so callers that
// must tell null from empty check the pointer themselves.
std::u16string AnsiName(const char* s) { return s ? plat::AnsiToWide(s, plat::ResolveCodePage(0)) : std::u16string(); }

}  // namespace

KOVA_EXPORT LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  (void)ulOptions;
  return Guard([&] {
    // The result is cleared first so that every later failure leaves a null handle.
    if (!phkResult) return Err(ERROR_INVALID_PARAMETER);
    *phkResult = nullptr;
    KeyRef base;
    // Only the base handle's validity is checked here, not its access; the new handle's access
    // comes from samDesired alone.
    if (!plat::registry::ResolveKey(hKey, base)) return Err(ERROR_INVALID_HANDLE);
    std::vector<std::u16string> comps;
    LONG rc = SplitSubKey(lpSubKey, comps);
    if (rc != kOk) return rc;
    KeyRef out;
    rc = plat::registry::ReadHive(base.hive, [&](Key& root) {
      LONG r = kOk;
      Key* k = Locate(root, base, r);
      if (!k) return r;
      out = base;
      out.access = Normalize(samDesired);
      // Walking any component ends the alias, so the new handle is bound to the key's id and to
      // the path as stored. With no components it stays a predefined alias with id 0.
      for (const auto& name : comps) {
        k = k->Child(name);
        if (!k) return Err(ERROR_FILE_NOT_FOUND);
        out.path.push_back(k->name);
        out.rootAlias = false;
      }
      out.id = out.rootAlias ? 0 : k->id;
      return kOk;
    });
    if (rc == kOk) *phkResult = plat::registry::NewKeyHandle(out);
    return rc;
  });
}

KOVA_EXPORT LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  return Guard([&] {
    std::u16string sub = AnsiName(lpSubKey);
    // A null subkey stays null rather than being passed on as an empty string.
    return RegOpenKeyExW(hKey, lpSubKey ? sub.c_str() : nullptr, ulOptions, samDesired, phkResult);
  });
}

KOVA_EXPORT LONG RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  if (!phkResult) return Err(ERROR_INVALID_PARAMETER);
  // With no subkey the caller's own handle is given back, not a new one; otherwise the key is
  // opened with KEY_ALL_ACCESS.
  if (!lpSubKey || !*lpSubKey) {
    KeyRef ref;
    if (!plat::registry::ResolveKey(hKey, ref)) return Err(ERROR_INVALID_HANDLE);
    *phkResult = hKey;
    return kOk;
  }
  return RegOpenKeyExW(hKey, lpSubKey, 0, KEY_ALL_ACCESS, phkResult);
}

KOVA_EXPORT LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                                 REGSAM samDesired, const SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                                 LPDWORD lpdwDisposition) {
  // Classes, security descriptors and volatile keys are not kept: every key persists.
  (void)Reserved;
  (void)lpClass;
  (void)dwOptions;
  (void)lpSecurityAttributes;
  return Guard([&] {
    // Unlike opening a key, creating one treats a null subkey as an invalid parameter.
    if (!phkResult || !lpSubKey) return Err(ERROR_INVALID_PARAMETER);
    *phkResult = nullptr;
    KeyRef base;
    if (!plat::registry::ResolveKey(hKey, base)) return Err(ERROR_INVALID_HANDLE);
    std::vector<std::u16string> comps;
    LONG rc = SplitSubKey(lpSubKey, comps);
    if (rc != kOk) return rc;
    KeyRef out;
    bool created = false;
    rc = plat::registry::WriteHive(base.hive, [&](Key& root, bool& changed) {
      LONG r = kOk;
      // With no components, only an existing key is opened. With components, a predefined key's
      // missing path is created first.
      Key* k = comps.empty() ? Locate(root, base, r) : LocateForWrite(root, base, changed, r);
      if (!k) return r;
      out = base;
      out.access = Normalize(samDesired);
      ULONGLONG now = plat::registry::NowFileTime();
      for (const auto& name : comps) {
        Key* child = k->Child(name);
        if (!child) {
          // KEY_CREATE_SUB_KEY on the base handle is required only when a component is missing, so
          // creating along an existing path needs no such right.
          if (!(base.access & KEY_CREATE_SUB_KEY)) return Err(ERROR_ACCESS_DENIED);
          child = k->AddChild(name, now);
          child->id = plat::registry::NewKeyId();
          created = changed = true;
        }
        k = child;
        out.path.push_back(k->name);
        out.rootAlias = false;
      }
      out.id = out.rootAlias ? 0 : k->id;
      return kOk;
    });
    if (rc != kOk) return rc;
    *phkResult = plat::registry::NewKeyHandle(out);
    // The disposition reports a new key when any component along the path was created.
    if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return kOk;
  });
}

KOVA_EXPORT LONG RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  if (!phkResult) return Err(ERROR_INVALID_PARAMETER);
  // Follows the same empty-subkey rule as RegOpenKeyW; otherwise a non-volatile key is created
  // with KEY_ALL_ACCESS.
  if (!lpSubKey || !*lpSubKey) {
    KeyRef ref;
    if (!plat::registry::ResolveKey(hKey, ref)) return Err(ERROR_INVALID_HANDLE);
    *phkResult = hKey;
    return kOk;
  }
  return RegCreateKeyExW(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, phkResult,
                         nullptr);
}

KOVA_EXPORT LONG RegCloseKey(HKEY hKey) {
  return Guard([&] {
    // Handles made by NewKeyHandle are released here.
    if (plat::registry::CloseKeyHandle(hKey)) return kOk;
    KeyRef ref;  // what is left that resolves is a predefined key: closing it does nothing
    return plat::registry::ResolveKey(hKey, ref) ? kOk : Err(ERROR_INVALID_HANDLE);
  });
}

KOVA_EXPORT LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                  LPDWORD lpcbData) {
  return Guard([&] {
    // A reserved pointer, or data without a size pointer, is refused before the value is read.
    if (lpReserved || (lpData && !lpcbData)) return Err(ERROR_INVALID_PARAMETER);
    DWORD type = 0;
    std::vector<BYTE> data;
    LONG rc = GetValue(hKey, lpValueName, type, data);
    if (rc != kOk) return rc;
    // 2 is the size of the UTF-16 terminator added to unterminated strings.
    return CopyOut(type, data, lpType, lpData, lpcbData, 2);
  });
}

KOVA_EXPORT LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                  LPDWORD lpcbData) {
  return Guard([&] {
    if (lpReserved || (lpData && !lpcbData)) return Err(ERROR_INVALID_PARAMETER);
    std::u16string name = AnsiName(lpValueName);
    DWORD type = 0;
    std::vector<BYTE> data;
    LONG rc = GetValue(hKey, name.c_str(), type, data);
    if (rc != kOk) return rc;
    if (IsStringType(type)) {
      // Stored strings are little-endian UTF-16, and an odd final byte is dropped. The ANSI bytes
      // replace the data, so sizes are reported in ANSI bytes: 'h',0,'i',0 becomes "hi" of 2
      // bytes.
      std::u16string units(data.size() / 2, u'\0');
      for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
      std::string ansi = plat::WideToAnsi(units, plat::ResolveCodePage(0));
      data.assign(ansi.begin(), ansi.end());
    }
    return CopyOut(type, data, lpType, lpData, lpcbData, 1);
  });
}

KOVA_EXPORT LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                                DWORD cbData) {
  (void)Reserved;
  return Guard([&] {
    // Null data with a nonzero size gives ERROR_NOACCESS. The size and name limits are checked
    // before the handle is resolved.
    if (!lpData && cbData) return Err(ERROR_NOACCESS);
    if (cbData > kMaxValueData) return Err(ERROR_INVALID_PARAMETER);
    std::u16string name(plat::View(lpValueName));
    if (name.size() > kMaxValueName) return Err(ERROR_INVALID_PARAMETER);
    KeyRef ref;
    if (const LONG denied = ResolveFor(hKey, KEY_SET_VALUE, ref); denied != kOk) return denied;
    std::vector<BYTE> data(lpData, lpData + cbData);
    return plat::registry::WriteHive(ref.hive, [&](Key& root, bool& changed) {
      LONG rc = kOk;
      // LocateForWrite creates a predefined key's path, so the first write under such a key
      // succeeds.
      Key* k = LocateForWrite(root, ref, changed, rc);
      if (!k) return rc;
      // An existing value is replaced in place and keeps its position. A new value goes at the
      // end, and that order is what RegEnumValueW indexes.
      if (Value* v = k->FindValue(name)) {
        v->type = dwType;
        v->data = std::move(data);
      } else {
        k->values.push_back(Value{name, dwType, std::move(data)});
      }
      // The key's write time and the hive's changed flag are updated on both paths.
      k->lastWrite = plat::registry::NowFileTime();
      changed = true;
      return kOk;
    });
  });
}

KOVA_EXPORT LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                                DWORD cbData) {
  return Guard([&] {
    if (!lpData && cbData) return Err(ERROR_NOACCESS);
    std::u16string name = AnsiName(lpValueName);
    // Only string data is re-encoded; other types and null data pass through unchanged, apart from
    // the name.
    if (!IsStringType(dwType) || !lpData) return RegSetValueExW(hKey, name.c_str(), Reserved, dwType, lpData, cbData);
    std::u16string wide =
        plat::AnsiToWide(std::string_view(reinterpret_cast<const char*>(lpData), cbData), plat::ResolveCodePage(0));
    std::vector<BYTE> bytes;
    for (char16_t c : wide) {
      bytes.push_back(static_cast<BYTE>(c & 0xFF));
      bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    return RegSetValueExW(hKey, name.c_str(), Reserved, dwType, bytes.data(), static_cast<DWORD>(bytes.size()));
  });
}

KOVA_EXPORT LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  return Guard([&] {
    KeyRef ref;
    if (const LONG denied = ResolveFor(hKey, KEY_SET_VALUE, ref); denied != kOk) return denied;
    std::u16string_view name = plat::View(lpValueName);
    return plat::registry::WriteHive(ref.hive, [&](Key& root, bool& changed) {
      LONG rc = kOk;
      // Locate is used rather than LocateForWrite, so for a missing predefined key the empty
      // placeholder is searched and the call ends in ERROR_FILE_NOT_FOUND.
      Key* k = Locate(root, ref, rc);
      if (!k) return rc;
      // Value names are matched without regard to case.
      auto it = std::find_if(k->values.begin(), k->values.end(),
                             [&](const Value& v) { return plat::EqualNoCase(v.name, name); });
      if (it == k->values.end()) return Err(ERROR_FILE_NOT_FOUND);
      k->values.erase(it);
      k->lastWrite = plat::registry::NowFileTime();
      changed = true;
      return kOk;
    });
  });
}

KOVA_EXPORT LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  return Guard([&] {
    if (!lpSubKey) return Err(ERROR_INVALID_PARAMETER);
    KeyRef ref;
    if (!plat::registry::ResolveKey(hKey, ref)) return Err(ERROR_INVALID_HANDLE);
    std::vector<std::u16string> comps;
    LONG rc = SplitSubKey(lpSubKey, comps);
    if (rc != kOk) return rc;
    if (comps.empty() && ref.rootAlias) return Err(ERROR_ACCESS_DENIED);  // a predefined key stays
    // The target is the handle's path plus the subkey components. Its last name is split off so
    // that its parent can be looked up.
    std::vector<std::u16string> path = ref.path;
    path.insert(path.end(), comps.begin(), comps.end());
    // An empty full path would be the hive root itself, which is refused.
    if (path.empty()) return Err(ERROR_ACCESS_DENIED);
    std::u16string last = path.back();
    path.pop_back();
    return plat::registry::WriteHive(ref.hive, [&](Key& root, bool& changed) {
      Key* parent = FindKey(root, path);
      Key* k = parent ? parent->Child(last) : nullptr;
      // The id check applies only when the target is the handle's own key.
      if (k && comps.empty() && ref.id && k->id != ref.id) k = nullptr;
      if (!k) return Err(comps.empty() ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND);
      // Keys that have subkeys are refused, so a tree must be deleted leaf first.
      if (!k->subkeys.empty()) return Err(ERROR_ACCESS_DENIED);
      // The subkeys container is keyed by the upper-case name, so the name is converted before
      // erasing.
      parent->subkeys.erase(plat::UpperCase(last));
      parent->lastWrite = plat::registry::NowFileTime();
      changed = true;
      return kOk;
    });
  });
}

KOVA_EXPORT LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                               LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  return Guard([&] {
    if (!lpName || !lpcchName || lpReserved) return Err(ERROR_INVALID_PARAMETER);
    KeyRef ref;
    if (const LONG denied = ResolveFor(hKey, KEY_ENUMERATE_SUB_KEYS, ref); denied != kOk) return denied;
    return plat::registry::ReadHive(ref.hive, [&](Key& root) {
      LONG rc = kOk;
      Key* k = Locate(root, ref, rc);
      if (!k) return rc;
      // dwIndex counts along the subkeys container's iteration order, advancing from its start on
      // each call.
      if (dwIndex >= k->subkeys.size()) return Err(ERROR_NO_MORE_ITEMS);
      auto it = k->subkeys.begin();
      std::advance(it, dwIndex);
      const Key& child = *it->second;
      // On input *lpcchName counts the NUL; on output it does not. A name of 3 characters needs 4
      // and answers 3.
      if (child.name.size() + 1 > *lpcchName) return Err(ERROR_MORE_DATA);
      plat::CopyWithNul(child.name, lpName);
      *lpcchName = static_cast<DWORD>(child.name.size());
      // No class is kept, so the class comes back empty with a length of 0.
      if (lpClass && lpcchClass && *lpcchClass) lpClass[0] = 0;
      if (lpcchClass) *lpcchClass = 0;
      if (lpftLastWriteTime) {
        // The 64-bit write time is split into the FILETIME's low and high halves.
        lpftLastWriteTime->dwLowDateTime = static_cast<DWORD>(child.lastWrite);
        lpftLastWriteTime->dwHighDateTime = static_cast<DWORD>(child.lastWrite >> 32);
      }
      return kOk;
    });
  });
}

KOVA_EXPORT LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                               LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  return Guard([&] {
    if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData)) return Err(ERROR_INVALID_PARAMETER);
    KeyRef ref;
    if (const LONG denied = ResolveFor(hKey, KEY_QUERY_VALUE, ref); denied != kOk) return denied;
    return plat::registry::ReadHive(ref.hive, [&](Key& root) {
      LONG rc = kOk;
      Key* k = Locate(root, ref, rc);
      if (!k) return rc;
      if (dwIndex >= k->values.size()) return Err(ERROR_NO_MORE_ITEMS);
      // Values are indexed in vector order, which is the insertion order kept by RegSetValueExW.
      const Value& v = k->values[dwIndex];
      if (v.name.size() + 1 > *lpcchValueName) return Err(ERROR_MORE_DATA);
      plat::CopyWithNul(v.name, lpValueName);
      *lpcchValueName = static_cast<DWORD>(v.name.size());
      // The name and the data follow separate protocols, and a name that does not fit fails with
      // ERROR_MORE_DATA before any data is copied.
      return CopyOut(v.type, v.data, lpType, lpData, lpcbData, 2);
    });
  });
}

KOVA_EXPORT LONG RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                  LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                  LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                  LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
  return Guard([&] {
    if (lpReserved) return Err(ERROR_INVALID_PARAMETER);
    KeyRef ref;
    // Needs KEY_QUERY_VALUE. Name maxima are in characters without the NUL and data maxima are in
    // bytes, both found by scanning the subkeys and values. Class and security-descriptor sizes
    // are always 0.
    if (const LONG denied = ResolveFor(hKey, KEY_QUERY_VALUE, ref); denied != kOk) return denied;
    return plat::registry::ReadHive(ref.hive, [&](Key& root) {
      LONG rc = kOk;
      Key* k = Locate(root, ref, rc);
      if (!k) return rc;
      std::size_t maxSub = 0, maxName = 0, maxData = 0;
      for (const auto& [upper, child] : k->subkeys) maxSub = std::max(maxSub, child->name.size());
      for (const auto& v : k->values) {
        maxName = std::max(maxName, v.name.size());
        maxData = std::max(maxData, v.data.size());
      }
      if (lpClass && lpcchClass && *lpcchClass) lpClass[0] = 0;
      if (lpcchClass) *lpcchClass = 0;
      if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(k->subkeys.size());
      if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = static_cast<DWORD>(maxSub);
      if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
      if (lpcValues) *lpcValues = static_cast<DWORD>(k->values.size());
      if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = static_cast<DWORD>(maxName);
      if (lpcbMaxValueLen) *lpcbMaxValueLen = static_cast<DWORD>(maxData);
      if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
      if (lpftLastWriteTime) {
        lpftLastWriteTime->dwLowDateTime = static_cast<DWORD>(k->lastWrite);
        lpftLastWriteTime->dwHighDateTime = static_cast<DWORD>(k->lastWrite >> 32);
      }
      return kOk;
    });
  });
}

namespace {

DWORD TypeFlag(DWORD type) {
  switch (type) {
    case REG_NONE: return RRF_RT_REG_NONE;
    case REG_SZ: return RRF_RT_REG_SZ;
    case REG_EXPAND_SZ: return RRF_RT_REG_EXPAND_SZ;
    case REG_BINARY: return RRF_RT_REG_BINARY;
    case REG_DWORD: return RRF_RT_REG_DWORD;
    case REG_MULTI_SZ: return RRF_RT_REG_MULTI_SZ;
    case REG_QWORD: return RRF_RT_REG_QWORD;
    // Unknown types map to 0, which no filter in GetValueFiltered accepts.
    default: return 0;
  }
}

std::u16string Units(const std::vector<BYTE>& data) {
  // Converts little-endian byte pairs to units, ignoring an odd final byte; UnitBytes below does
  // the reverse.
  std::u16string u(data.size() / 2, u'\0');
  for (std::size_t i = 0; i < u.size(); ++i) u[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  return u;
}

std::vector<BYTE> UnitBytes(std::u16string_view u) {
  std::vector<BYTE> out;
  for (char16_t c : u) {
    out.push_back(static_cast<BYTE>(c & 0xFF));
    out.push_back(static_cast<BYTE>(c >> 8));
  }
  return out;
}

LONG GetValueFiltered(HKEY hkey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD dwFlags, LPDWORD pdwType, PVOID pvData,
                      LPDWORD pcbData) {
  DWORD accepted = dwFlags & RRF_RT_ANY;
  // Only the RRF_RT_ type bits of dwFlags form the filter, and an empty filter is invalid.
  if ((pvData && !pcbData) || accepted == 0) return Err(ERROR_INVALID_PARAMETER);
  // Asking for REG_EXPAND_SZ alone requires RRF_NOEXPAND, because expansion turns the value into
  // REG_SZ and it could then never match.
  if (accepted == RRF_RT_REG_EXPAND_SZ && !(dwFlags & RRF_NOEXPAND)) return Err(ERROR_INVALID_PARAMETER);
  HKEY key = hkey;
  bool opened = false;
  if (lpSubKey && *lpSubKey) {
    // The subkey is opened only for querying and is closed right after the value is fetched,
    // before any filtering.
    LONG rc = RegOpenKeyExW(hkey, lpSubKey, 0, KEY_QUERY_VALUE, &key);
    if (rc != kOk) return rc;
    opened = true;
  }
  DWORD type = 0;
  std::vector<BYTE> data;
  LONG rc = GetValue(key, lpValue, type, data);
  if (opened) RegCloseKey(key);
  if (rc != kOk) return rc;

  if (type == REG_EXPAND_SZ && !(dwFlags & RRF_NOEXPAND)) {
    std::u16string text = Units(data);
    // The text is cut at its first NUL. find returns npos when there is none, so min keeps the
    // full length.
    text.resize(std::min(text.size(), text.find(u'\0')));
    // The first call measures the expanded size, NUL included. The buffer is at least one unit
    // long, so data() is usable even when the measure is 0.
    DWORD need = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    std::u16string expanded(need ? need : 1, u'\0');
    if (need) ExpandEnvironmentStringsW(text.c_str(), expanded.data(), need);
    expanded.resize(std::min(expanded.size(), expanded.find(u'\0')));
    data = UnitBytes(expanded);
    // Expanded text is reported and filtered as REG_SZ.
    type = REG_SZ;
  }
  DWORD flag = TypeFlag(type);
  if (!(accepted & flag)) return Err(kErrorUnsupportedType);
  // REG_BINARY passes an RRF_RT_DWORD or RRF_RT_QWORD filter only when the filter is exactly that
  // value and the data is 4 or 8 bytes.
  if (type == REG_BINARY && accepted == RRF_RT_DWORD && data.size() != 4) return Err(kErrorDatatypeMismatch);
  if (type == REG_BINARY && accepted == RRF_RT_QWORD && data.size() != 8) return Err(kErrorDatatypeMismatch);
  if (IsStringType(type)) {
    // Terminated as the caller expects: one NUL, two for a list.
    if (data.size() % 2) data.pop_back();
    std::u16string u = Units(data);
    // For a list stored as a, NUL, b with no terminator, a NUL is appended. The last two units are
    // then b and NUL, so a second NUL follows, giving a, NUL, b, NUL, NUL.
    if (u.empty() || u.back() != 0) u.push_back(0);
    // A list ends in two NULs; a list of nothing is a single one.
    if (type == REG_MULTI_SZ && u.size() >= 2 && u[u.size() - 2] != 0) u.push_back(0);
    data = UnitBytes(u);
  }
  // nulSize is 0 because the strings are already terminated here.
  return CopyOut(type, data, pdwType, static_cast<LPBYTE>(pvData), pcbData, 0);
}

}  // namespace

KOVA_EXPORT LONG RegGetValueW(HKEY hkey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD dwFlags, LPDWORD pdwType,
                              PVOID pvData, LPDWORD pcbData) {
  return Guard([&] {
    // The room is read before the call because CopyOut overwrites *pcbData with the needed size.
    DWORD room = pcbData ? *pcbData : 0;
    LONG rc = GetValueFiltered(hkey, lpSubKey, lpValue, dwFlags, pdwType, pvData, pcbData);
    // On any failure with RRF_ZEROONFAILURE, the caller's whole original buffer is zeroed. With
    // room 16 and 20 bytes needed, the call fails with ERROR_MORE_DATA, *pcbData becomes 20 and
    // all 16 bytes are cleared.
    if (rc != kOk && (dwFlags & RRF_ZEROONFAILURE) && pvData && room) std::memset(pvData, 0, room);
    return rc;
  });
}
