// System folders, user name and computer name.
#include <cstring>
#include <string>

#include "core/no_throw.h"
#include "plat/codepage.h"
#include "plat/system.h"
#include "win/kernel.h"

namespace {

// The directory size protocol: length without the NUL when it fits, else the size needed
// including the NUL (the buffer left alone).
UINT CopyOutW(const std::u16string& s, LPWSTR buf, UINT size) {
  // The test is size <= length because the buffer must also hold the NUL. For a 10-character path,
  // a size of 10 answers 11 and leaves the buffer untouched, while a size of 11 copies 10
  // characters plus the NUL and answers 10.
  if (!buf || size <= s.size()) return static_cast<UINT>(s.size() + 1);
  std::memcpy(buf, s.data(), s.size() * sizeof(WCHAR));
  buf[s.size()] = 0;
  return static_cast<UINT>(s.size());
}

UINT CopyOutA(const std::u16string& s, LPSTR buf, UINT size) {
  // The text is converted before it is measured, so every count below is in bytes of the ANSI code
  // page rather than in UTF-16 units.
  const std::string a = plat::WideToAnsi(s, CP_ACP);
  if (!buf || size <= a.size()) return static_cast<UINT>(a.size() + 1);
  std::memcpy(buf, a.data(), a.size());
  buf[a.size()] = 0;
  return static_cast<UINT>(a.size());
}

// A folder's answer; 0 with ERROR_NOT_ENOUGH_MEMORY when its text could not be made.
template <class Answer>
UINT Directory(const Answer& answer) {
  // Any exception thrown while the answer builds or copies its text makes the call return 0
  // instead of propagating.
  return plat::NoThrow<UINT>(0, answer);
}

}  // namespace

extern "C" {

UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  return Directory([&] { return CopyOutW(plat::SystemDirectory(), lpBuffer, uSize); });
}
UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
  return Directory([&] { return CopyOutA(plat::SystemDirectory(), lpBuffer, uSize); });
}
UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  return Directory([&] { return CopyOutW(plat::WindowsDirectory(), lpBuffer, uSize); });
}
UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
  return Directory([&] { return CopyOutA(plat::WindowsDirectory(), lpBuffer, uSize); });
}
// Answers the same folder as GetWindowsDirectoryW.
UINT WINAPI GetSystemWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  return Directory([&] { return CopyOutW(plat::WindowsDirectory(), lpBuffer, uSize); });
}

// The count in *pcbBuffer is in characters and includes the NUL, both when the call fails and when
// it succeeds. For a 3-character name it must be at least 4, and it comes back as 4.
BOOL WINAPI GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) {
  return plat::NoThrow<BOOL>(FALSE, [&]() -> BOOL {
    if (!pcbBuffer) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    const std::u16string& name = plat::Machine().userName;
    const DWORD need = static_cast<DWORD>(name.size() + 1);
    if (!lpBuffer || *pcbBuffer < need) {
      *pcbBuffer = need;
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    std::memcpy(lpBuffer, name.c_str(), need * sizeof(WCHAR));
    *pcbBuffer = need;
    return TRUE;
  });
}

BOOL WINAPI GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer) {
  return plat::NoThrow<BOOL>(FALSE, [&]() -> BOOL {
    if (!pcbBuffer) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // The name is converted before it is measured, so need counts ANSI bytes and its NUL.
    const std::string name = plat::WideToAnsi(plat::Machine().userName, CP_ACP);
    const DWORD need = static_cast<DWORD>(name.size() + 1);
    if (!lpBuffer || *pcbBuffer < need) {
      *pcbBuffer = need;
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    std::memcpy(lpBuffer, name.c_str(), need);
    *pcbBuffer = need;
    return TRUE;
  });
}

// Unlike the user-name calls, *nSize comes back without the NUL on success but with it on failure.
// For a 4-character name, a size of 4 fails and 5 is written back; a size of 5 copies five units
// and answers 4.
BOOL WINAPI GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize) {
  return plat::NoThrow<BOOL>(FALSE, [&]() -> BOOL {
    if (!nSize) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    const std::u16string name = plat::Machine().computerName;
    if (!lpBuffer || *nSize <= name.size()) {
      *nSize = static_cast<DWORD>(name.size() + 1);
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return FALSE;
    }
    std::memcpy(lpBuffer, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    *nSize = static_cast<DWORD>(name.size());
    return TRUE;
  });
}

BOOL WINAPI GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize) {
  return plat::NoThrow<BOOL>(FALSE, [&]() -> BOOL {
    if (!nSize) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // The size counts bytes of the converted name, so it can differ from the UTF-16 length.
    const std::string name = plat::WideToAnsi(plat::Machine().computerName, CP_ACP);
    if (!lpBuffer || *nSize <= name.size()) {
      *nSize = static_cast<DWORD>(name.size() + 1);
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return FALSE;
    }
    std::memcpy(lpBuffer, name.c_str(), name.size() + 1);
    *nSize = static_cast<DWORD>(name.size());
    return TRUE;
  });
}

}  // extern "C"
