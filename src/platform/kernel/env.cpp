// The platform's process environment.
#include "win/env.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/machine_store.h"
#include "core/no_throw.h"
#include "core/paths.h"
#include "kernel/environment.h"
#include "plat/codepage.h"
#include "plat/paths.h"
#include "plat/system.h"
#include "plat/wstr.h"
#include "win/errors.h"

namespace {

// One variable. A later set of the same name in any case replaces only the value, so the name
// keeps the case of the set that first made it.
struct Variable {
  std::u16string name;
  std::u16string value;
};

struct Environment {
  std::mutex lock;
  std::string builtForRoot;  // the system root the variables were made for
  std::uint64_t builtForMachine = 0;  // and the machine settings (their generation)
  std::vector<Variable> vars;  // kept in upper-case name order, as Windows sorts its block
};

Environment& env() {
  static Environment* e = new Environment;  // never destroyed: used during exit
  return *e;
}

std::vector<Variable>::iterator FindVar(std::vector<Variable>& vars, std::u16string_view name) {
  for (auto it = vars.begin(); it != vars.end(); ++it)
    if (plat::EqualNoCase(it->name, name)) return it;
  return vars.end();
}

// Replaces the value of a name already present, whatever case the new call uses. Otherwise it
// inserts before the first name that does not compare lower, so the vector stays sorted: with OS
// and PATH present, TEMP goes after PATH and APPDATA before OS. The caller holds the lock or owns
// the vector.
void SetVarLocked(std::vector<Variable>& vars, std::u16string_view name, std::u16string_view value) {
  auto it = FindVar(vars, name);
  if (it != vars.end()) {
    it->value.assign(value);
    return;
  }
  auto pos = vars.begin();
  while (pos != vars.end() && plat::CompareNoCase(pos->name, name) < 0) ++pos;
  vars.insert(pos, Variable{std::u16string(name), std::u16string(value)});
}

// Builds the variables anew; a failure on the way (no memory) leaves them as they were.
void BuildInitialLocked(Environment& e, const std::string& root, std::uint64_t machine) {
  std::vector<Variable> vars;
  // Copied now, since a copy can throw and the swaps that commit the result at the end cannot.
  std::string forRoot = root;
  const auto& m = plat::Machine();
  const std::u16string windows = plat::WindowsDirectory();
  const std::u16string system = plat::SystemDirectory();
  const std::u16string profile = plat::UserProfileDirectory();
  const std::u16string temp = profile + u"\\AppData\\Local\\Temp";
  SetVarLocked(vars, u"PATH", system + u";" + windows);
  SetVarLocked(vars, u"SystemRoot", windows);
  SetVarLocked(vars, u"windir", windows);
  // The first two characters of the Windows folder: "C:\Windows" gives "C:".
  SetVarLocked(vars, u"SystemDrive", windows.substr(0, 2));
  SetVarLocked(vars, u"USERNAME", m.userName);
  SetVarLocked(vars, u"USERPROFILE", profile);
  SetVarLocked(vars, u"TEMP", temp);
  SetVarLocked(vars, u"TMP", temp);
  SetVarLocked(vars, u"APPDATA", profile + u"\\AppData\\Roaming");
  SetVarLocked(vars, u"LOCALAPPDATA", profile + u"\\AppData\\Local");
  SetVarLocked(vars, u"COMPUTERNAME", m.computerName);
  SetVarLocked(vars, u"OS", u"Windows_NT");
  plat::EnsureWindowsFolder(temp);
  e.vars.swap(vars);
  e.builtForRoot.swap(forRoot);
  e.builtForMachine = machine;
}

// Runs f on the variables under the lock, after rebuilding them for a new system root or
// for machine settings another process saved (another user, another computer name).
template <class F>
auto WithVars(F&& f) {
  const std::string root = plat::SystemRoot();
  const std::uint64_t machine = plat::machine::Generation();
  auto& e = env();
  std::lock_guard<std::mutex> g(e.lock);
  // A rebuild replaces the whole list, so variables the process set or removed are lost when the
  // root or the machine generation changes.
  if (e.builtForRoot != root || e.builtForMachine != machine) BuildInitialLocked(e, root, machine);
  // f runs with the lock held, and std::mutex is not recursive, so f must not call WithVars or
  // anything that does.
  return f(e.vars);
}

// The search for '=' starts at index 1, so a leading '=' is allowed: "=C:" passes, while "A=B" and
// the empty name fail.
bool ValidName(std::u16string_view name) {
  if (name.empty()) return false;
  return name.find(u'=', 1) == std::u16string_view::npos;
}

// Copies src, replacing each %NAME% whose name is set (matched without case) by its value; the
// caller holds the lock. With OS=Windows_NT, "x%os%y" gives "xWindows_NTy", and "%A%OS%" gives
// "%AWindows_NT" because the unknown A keeps its text and its closing '%' then opens OS.
std::u16string ExpandLocked(std::vector<Variable>& vars, std::u16string_view src) {
  std::u16string out;
  std::size_t i = 0;
  while (i < src.size()) {
    WCHAR c = src[i];
    if (c != u'%') {
      out.push_back(c);
      ++i;
      continue;
    }
    std::size_t close = src.find(u'%', i + 1);
    if (close == std::u16string_view::npos) {  // a lone '%' stays
      out.append(src.substr(i));
      break;
    }
    std::u16string_view name = src.substr(i + 1, close - i - 1);
    // An empty name, as in "%%", counts as unknown: the first '%' is copied and the second is
    // looked at again, so "%%" stays "%%".
    auto it = name.empty() ? vars.end() : FindVar(vars, name);
    if (it != vars.end()) {
      out += it->value;
      i = close + 1;
    } else {
      // Unknown: the text up to the second '%' stays, and that '%' may open the next name.
      out.append(src.substr(i, close - i));
      i = close;
    }
  }
  return out;
}

// Result of an ANSI call: writes bytes with a NUL when they fit.
DWORD CopyAnsiOut(const std::string& bytes, LPSTR buffer, DWORD size) {
  // Answers the size needed with the NUL when the buffer is missing or too small, else the count
  // without it: "abc" answers 4 for a size of 3, and for a size of 4 writes it with a NUL and
  // answers 3.
  if (bytes.size() >= size || !buffer) return static_cast<DWORD>(bytes.size() + 1);
  std::memcpy(buffer, bytes.data(), bytes.size());
  buffer[bytes.size()] = '\0';
  return static_cast<DWORD>(bytes.size());
}

}  // namespace

namespace plat {

// Rebuilds even when nothing changed, dropping every variable the process set. It records the
// current root and generation, so WithVars does not rebuild again until one of them changes.
void ResetEnvironment() {
  const std::string root = SystemRoot();
  const std::uint64_t machine = machine::Generation();
  auto& e = env();
  std::lock_guard<std::mutex> g(e.lock);
  BuildInitialLocked(e, root, machine);
}

bool LookupEnvironmentVariable(std::u16string_view name, std::u16string& value) {
  return WithVars([&](std::vector<Variable>& vars) {
    auto it = FindVar(vars, name);
    if (it == vars.end()) return false;
    value = it->value;
    return true;
  });
}

}  // namespace plat

extern "C" {

DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
  return plat::NoThrow<DWORD>(0, [&]() -> DWORD {
    if (!lpName) {
      SetLastError(ERROR_ENVVAR_NOT_FOUND);
      return 0;
    }
    std::u16string value;
    if (!plat::LookupEnvironmentVariable(plat::View(lpName), value)) {
      SetLastError(ERROR_ENVVAR_NOT_FOUND);
      return 0;
    }
    // value.size() >= nSize means no room for the NUL. A two-character value answers 3 and writes
    // nothing for nSize 2; for nSize 3 it is copied and 2 is answered.
    if (!lpBuffer || value.size() >= nSize) return static_cast<DWORD>(value.size() + 1);
    std::memcpy(lpBuffer, value.data(), value.size() * sizeof(WCHAR));
    lpBuffer[value.size()] = 0;
    if (value.empty()) SetLastError(ERROR_SUCCESS);  // 0 is also the failure answer
    return static_cast<DWORD>(value.size());
  });
}

DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
  return plat::NoThrow<DWORD>(0, [&]() -> DWORD {
    if (!lpName) {
      SetLastError(ERROR_ENVVAR_NOT_FOUND);
      return 0;
    }
    std::u16string value;
    if (!plat::LookupEnvironmentVariable(plat::AnsiToWide(lpName, 0), value)) {
      SetLastError(ERROR_ENVVAR_NOT_FOUND);
      return 0;
    }
    std::string bytes = plat::WideToAnsi(value, 0);
    // An empty value that fits writes just a NUL and answers 0, the same number as not-found, so
    // the error is cleared. With nSize 0, CopyAnsiOut answers 1 instead.
    if (bytes.empty() && lpBuffer && nSize > 0) SetLastError(ERROR_SUCCESS);
    return CopyAnsiOut(bytes, lpBuffer, nSize);
  });
}

BOOL WINAPI SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue) {
  return plat::NoThrow<BOOL>(FALSE, [&]() -> BOOL {
    std::u16string_view name = plat::View(lpName);
    if (!ValidName(name)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    WithVars([&](std::vector<Variable>& vars) {
      if (!lpValue) {
        auto it = FindVar(vars, name);
        if (it != vars.end()) vars.erase(it);
      } else {
        SetVarLocked(vars, name, plat::View(lpValue));
      }
      return 0;
    });
    return TRUE;
  });
}

BOOL WINAPI SetEnvironmentVariableA(LPCSTR lpName, LPCSTR lpValue) {
  return plat::NoThrow<BOOL>(FALSE, [&]() -> BOOL {
    if (!lpName) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::u16string name = plat::AnsiToWide(lpName, 0);
    if (!lpValue) return SetEnvironmentVariableW(name.c_str(), nullptr);
    std::u16string value = plat::AnsiToWide(lpValue, 0);
    return SetEnvironmentVariableW(name.c_str(), value.c_str());
  });
}

DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize) {
  return plat::NoThrow<DWORD>(0, [&]() -> DWORD {
    if (!lpSrc) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    std::u16string out = WithVars([&](std::vector<Variable>& vars) { return ExpandLocked(vars, plat::View(lpSrc)); });
    // Always answers the size needed with the NUL, and writes only when all of it fits: "%OS%"
    // with OS=Windows_NT answers 11 and writes nothing for nSize 10.
    const DWORD needed = static_cast<DWORD>(out.size() + 1);
    if (lpDst && nSize >= needed) {
      std::memcpy(lpDst, out.data(), out.size() * sizeof(WCHAR));
      lpDst[out.size()] = 0;
    }
    return needed;
  });
}

DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize) {
  return plat::NoThrow<DWORD>(0, [&]() -> DWORD {
    if (!lpSrc) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    std::u16string src = plat::AnsiToWide(lpSrc, 0);
    std::u16string out = WithVars([&](std::vector<Variable>& vars) { return ExpandLocked(vars, src); });
    std::string bytes = plat::WideToAnsi(out, 0);
    const DWORD needed = static_cast<DWORD>(bytes.size() + 1);
    if (lpDst && nSize >= needed) {
      std::memcpy(lpDst, bytes.data(), bytes.size());
      lpDst[bytes.size()] = '\0';
    }
    return needed;
  });
}

LPWSTR WINAPI GetEnvironmentStringsW() {
  return plat::NoThrow<LPWSTR>(nullptr, [&]() -> LPWSTR {
    // The block holds "NAME=value" and a NUL for each variable in the list's sorted order, then
    // one more NUL; with no variables it is a single NUL.
    std::u16string block = WithVars([](std::vector<Variable>& vars) {
      std::u16string b;
      for (const auto& v : vars) {
        b += v.name;
        b.push_back(u'=');
        b += v.value;
        b.push_back(0);
      }
      b.push_back(0);
      return b;
    });
    // A failed allocation is reported here rather than by exception. The block is made with new[],
    // so it must be freed with FreeEnvironmentStringsW, which uses delete[].
    auto* copy = new (std::nothrow) WCHAR[block.size()];
    if (!copy) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    std::memcpy(copy, block.data(), block.size() * sizeof(WCHAR));
    return copy;
  });
}

BOOL WINAPI FreeEnvironmentStringsW(LPWSTR penv) {
  // Takes only a block from GetEnvironmentStringsW. A null pointer does nothing, and the answer is
  // always TRUE.
  delete[] penv;
  return TRUE;
}

}  // extern "C"
