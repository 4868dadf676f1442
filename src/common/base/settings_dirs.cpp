#include "base/settings_dirs.h"

#include <cstring>

#include "base/bidi_cache_path.h"
#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/install_scope.h"
#include "base/memory.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/spooler_info.h"
#include "base/system_checks.h"
#include "base/wide_text.h"
#include "field_ids.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/registry.h"
#include "win/security.h"
#include "win/spool.h"

namespace {

// Copies a text when it fits (length + 1 <= size); its length, else 0 and an empty buffer.
DWORD CopyIfFits(WCHAR* buffer, DWORD size, const WCHAR* text) {
  if (!buffer || size == 0) return 0;
  const DWORD n = static_cast<DWORD>(WideLength(text));
  if (n + 1 > size) {
    buffer[0] = 0;
    return 0;
  }
  std::memmove(buffer, text, (n + 1) * sizeof(WCHAR));
  return n;
}

// Appends "\" (unless the text ends with one) and a word; false when it would not fit.
[[nodiscard]] bool AppendComponent(WCHAR* text, DWORD size, const WCHAR* word) {
  DWORD n = static_cast<DWORD>(WideLength(text));
  const bool slash = n == 0 || text[n - 1] != u'\\';
  const DWORD wordLen = static_cast<DWORD>(WideLength(word));
  if (n + (slash ? 1 : 0) + wordLen + 1 > size) return false;
  if (slash) text[n++] = u'\\';
  std::memcpy(text + n, word, (wordLen + 1) * sizeof(WCHAR));
  return true;
}

// Whether the path is there: 1, 0 when it is not, -1 with the look's error when the look
// failed (which is not a path that is not there).
int PathFound(const WCHAR* path) {
  const ReadAnswer look = LookAtFile(path, nullptr);
  return look == ReadAnswer::kValue ? 1 : look == ReadAnswer::kNotThere ? 0 : -1;
}

// ResolvePrinterDataPath of "%USERPROFILE%" asks for the user data directory, whose
// profile fallback asks for the settings root again; a nested call stops there.
thread_local int g_resolveDepth = 0;

// Whether the printer is a connection, for the settings root: 1 or 0, or -1 with the read's
// error when the printer's record could not be read (a root chosen from it would be a guess).
// No printer (or a handle that names none) is not a connection.
int ConnectionOfHandle(HANDLE printer) {
  if (!printer) return 0;
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  if (!info) {
    const DWORD error = GetLastError();
    return error == ERROR_INVALID_HANDLE || error == ERROR_INVALID_PRINTER_NAME ? 0 : -1;
  }
  const int connection = info->pServerName ? 1 : 0;
  FreeMem(info);
  return connection;
}

// The same for a context, as IsPrinterConnection keeps it; a record that could not be read
// keeps nothing.
int ConnectionOfContext(DriverContext* context) {
  if (!context || !context->work) return 0;
  if (context->work->connectionState == 0) {
    auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(context->hPrinter, 2));
    if (!info) {
      const DWORD error = GetLastError();
      if (error != ERROR_INVALID_HANDLE && error != ERROR_INVALID_PRINTER_NAME) return -1;
    } else {
      DropAnswer(CachePrinterInfo(info, context),
                 "only the facts asked for here are wanted, and they are kept; a name whose parts could not be read is not kept and is read again when asked");
      FreeMem(info);
    }
  }
  return IsPrinterConnection(context) ? 1 : 0;
}

// Connection test of the "For" variants: the record's pServerName; without a record the
// context's copy, else the context's kept answer.
int ConnectionFor(DriverContext* context, const PRINTER_INFO_2W* info) {
  if (info) return info->pServerName ? 1 : 0;
  if (context && context->work && context->work->printerInfo) return context->work->printerInfo->pServerName ? 1 : 0;
  return ConnectionOfContext(context);
}

// Steps 2 and 3 of the settings root: the registry value, else the default root.
DWORD RegistryOrDefaultRoot(WCHAR* buffer, DWORD size) {
  buffer[0] = 0;
  const ReadAnswer configured =
      ReadHklmValueChecked(kDriverRegistryKey, kSettingsRootRegistryValue, buffer, size * sizeof(WCHAR), nullptr, nullptr);
  if (configured == ReadAnswer::kValue) {
    buffer[size - 1] = 0;
    if (buffer[0]) return static_cast<DWORD>(WideLength(buffer));
  } else if (configured == ReadAnswer::kFailed && GetLastError() != ERROR_MORE_DATA) {
    // A root that could not be read is not the default one: what would be stored there
    // belongs elsewhere. (A value too long for a path is no root and leaves the default.)
    buffer[0] = 0;
    return 0;
  }
  buffer[0] = 0;
  return GetDefaultSettingsRoot(buffer, size);
}

// The settings root; the printer-data step uses the given record (useRecord) or the
// handle form.
// connection: 1, 0, or -1 when it could not be told (no root then: 0, the error kept).
DWORD SettingsRoot(WCHAR* buffer, DWORD size, HANDLE printer, int connection, bool useRecord,
                   const PRINTER_INFO_2W* info) {
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  if (connection < 0) return 0;
  if (connection > 0) {
    const int found = useRecord ? ResolvePrinterDataPath(printer, kSettingsRootClientValue, buffer, size, info)
                                : ResolvePrinterDataPathByHandle(printer, kSettingsRootClientValue, buffer, size);
    if (found == 1) return static_cast<DWORD>(WideLength(buffer));
    // A connection's root that could not be resolved (its value unread, no room to work) is
    // not the registry's or the default root: what would be saved or loaded there belongs to
    // the printer's own folder. 0 with the failure's error.
    if (found == -1) {
      buffer[0] = 0;
      return 0;
    }
  }
  return RegistryOrDefaultRoot(buffer, size);
}

// The profile directory through UserEnv.dll; false when it cannot be read.
[[nodiscard]] bool ReadProfileDirectory(WCHAR* buffer, DWORD size) {
  HMODULE userenv = LoadLibraryW(u"UserEnv.dll");
  if (!userenv) return false;
  HANDLE token = nullptr;
  bool haveToken = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token) != FALSE;
  if (!haveToken && GetLastError() == ERROR_NO_TOKEN)
    haveToken = OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) != FALSE;
  bool ok = false;
  using Fn = BOOL(WINAPI*)(HANDLE, LPWSTR, LPDWORD);
  Fn fn = ProcCast<Fn>(GetProcAddress(userenv, "GetUserProfileDirectoryW"));
  if (haveToken && fn) {
    DWORD chars = size;
    ok = fn(token, buffer, &chars) != FALSE;
  }
  if (haveToken) CloseHandle(token);
  FreeLibrary(userenv);
  if (!ok && size) buffer[0] = 0;
  return ok;
}

DWORD ProfileDir(WCHAR* buffer, DWORD size, HANDLE printer, const PRINTER_INFO_2W* info, bool useRecord,
                 bool fallback) {
  if (!buffer || size == 0) return 0;
  if (ReadProfileDirectory(buffer, size)) return static_cast<DWORD>(WideLength(buffer));
  if (!fallback) return 0;
  return useRecord ? GetSettingsRootForPrinterFor(buffer, size, printer, info)
                   : GetSettingsRootForPrinter(buffer, size, printer);
}

// The per-user directory from the profile directory.
DWORD UserDirFromProfile(WCHAR* buffer, DWORD size, HANDLE printer, const PRINTER_INFO_2W* info, bool useRecord) {
  if (!buffer || size == 0) return 0;
  WCHAR profile[MAX_PATH] = {};
  if (!ProfileDir(profile, MAX_PATH, printer, info, useRecord, true)) {
    buffer[0] = 0;
    return 0;
  }
  WCHAR result[MAX_PATH] = {};
  if (IsNt5OrLater()) {
    if (!CopyIfFits(result, MAX_PATH, profile) || !AppendComponent(result, MAX_PATH, kSettingsDirWord)) {
      buffer[0] = 0;
      return 0;
    }
  } else {
    const WCHAR* last = profile;
    for (const WCHAR* p = profile; *p; ++p)
      if (*p == u'\\') last = p + 1;
    const UINT n = GetSystemDirectoryW(result, MAX_PATH);
    if (n == 0 || n >= MAX_PATH || !AppendComponent(result, MAX_PATH, u"vante") ||
        !AppendComponent(result, MAX_PATH, kSettingsDirWord) || !AppendComponent(result, MAX_PATH, last)) {
      buffer[0] = 0;
      return 0;
    }
  }
  return CopyIfFits(buffer, size, result);
}

DWORD UserSettingsDir(WCHAR* buffer, DWORD size, DriverContext* context, const PRINTER_INFO_2W* info,
                      bool useRecord) {
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  if (context && context->work) {
    const WCHAR* ini = context->work->userIniPath;
    if (ini[0] && ini[1] == u':') {
      DWORD cut = 0;
      for (DWORD i = 0; ini[i]; ++i)
        if (ini[i] == u'\\') cut = i;
      if (cut + 1 > size) return 0;
      std::memmove(buffer, ini, cut * sizeof(WCHAR));
      buffer[cut] = 0;
      return cut;
    }
  }
  return UserDirFromProfile(buffer, size, context ? context->hPrinter : nullptr, info, useRecord);
}

[[nodiscard]] bool ApplyDescriptor(const WCHAR* path, SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR descriptor,
                     int onlyTheDirectory) {
  SetFileSecurityW(path, what, descriptor);
  if (onlyTheDirectory) return true;
  WCHAR pattern[MAX_PATH];
  if (!CopyIfFits(pattern, MAX_PATH, path) || !AppendComponent(pattern, MAX_PATH, u"*.*")) return true;
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(pattern, &data);
  if (h == INVALID_HANDLE_VALUE) return true;
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;  // also "." and ".."
    WCHAR file[MAX_PATH];
    if (!CopyIfFits(file, MAX_PATH, path) || !AppendComponent(file, MAX_PATH, data.cFileName)) continue;
    SetFileSecurityW(file, what, descriptor);  // a file that refuses is skipped
  } while (FindNextFileW(h, &data));
  FindClose(h);
  return true;
}

[[nodiscard]] bool IsDotName(const WCHAR* name) {
  return name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0));
}

}  // namespace

DWORD GetDefaultSettingsRoot(WCHAR* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  WCHAR system[MAX_PATH];
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  if (n < 3 || n >= MAX_PATH) return 0;
  constexpr DWORD wordLen = sizeof kSettingsDirWord / sizeof(WCHAR) - 1;
  if (3 + wordLen + 1 > size) return 0;
  std::memcpy(buffer, system, 3 * sizeof(WCHAR));
  std::memcpy(buffer + 3, kSettingsDirWord, (wordLen + 1) * sizeof(WCHAR));
  return 3 + wordLen;
}

DWORD GetSettingsRoot(WCHAR* buffer, DWORD size, DriverContext* context) {
  return SettingsRoot(buffer, size, context ? context->hPrinter : nullptr, ConnectionOfContext(context), false,
                      nullptr);
}

DWORD GetSettingsRootFor(DriverContext* context, WCHAR* buffer, DWORD size, const PRINTER_INFO_2W* info) {
  return SettingsRoot(buffer, size, context ? context->hPrinter : nullptr, ConnectionFor(context, info), true, info);
}

DWORD GetSettingsRootForPrinter(WCHAR* buffer, DWORD size, HANDLE printer) {
  return SettingsRoot(buffer, size, printer, ConnectionOfHandle(printer), false, nullptr);
}

DWORD GetSettingsRootForPrinterFor(WCHAR* buffer, DWORD size, HANDLE printer, const PRINTER_INFO_2W* info) {
  const int connection = info ? (info->pServerName ? 1 : 0) : ConnectionOfHandle(printer);
  return SettingsRoot(buffer, size, printer, connection, true, info);
}

DWORD GetSettingsDir(WCHAR* buffer, DWORD size, DriverContext* context) {
  if (IsNt5OrLater()) return GetSettingsRoot(buffer, size, context);
  if (!buffer || size == 0) return 0;
  const UINT n = GetSystemDirectoryW(buffer, size);
  return n < size ? n : (buffer[0] = 0, 0);
}

DWORD GetSettingsDirFor(DriverContext* context, WCHAR* buffer, DWORD size, const PRINTER_INFO_2W* info) {
  if (IsNt5OrLater()) return GetSettingsRootFor(context, buffer, size, info);
  if (!buffer || size == 0) return 0;
  const UINT n = GetSystemDirectoryW(buffer, size);
  return n < size ? n : (buffer[0] = 0, 0);
}

DWORD GetSettingsRootOrSystemDir(WCHAR* buffer, DWORD size, HANDLE printer) {
  if (IsNt5OrLater()) return GetSettingsRootForPrinter(buffer, size, printer);
  if (!buffer || size == 0) return 0;
  const UINT n = GetSystemDirectoryW(buffer, size);
  return n < size ? n : (buffer[0] = 0, 0);
}

DWORD GetSettingsRootOrSystemDirFor(WCHAR* buffer, DWORD size, HANDLE printer, const PRINTER_INFO_2W* info) {
  if (IsNt5OrLater()) return GetSettingsRootForPrinterFor(buffer, size, printer, info);
  if (!buffer || size == 0) return 0;
  const UINT n = GetSystemDirectoryW(buffer, size);
  return n < size ? n : (buffer[0] = 0, 0);
}

DWORD GetUserSettingsDir(WCHAR* buffer, DWORD size, DriverContext* context) {
  return UserSettingsDir(buffer, size, context, nullptr, false);
}

DWORD GetUserSettingsDirFor(WCHAR* buffer, DWORD size, DriverContext* context, const PRINTER_INFO_2W* info) {
  return UserSettingsDir(buffer, size, context, info, true);
}

DWORD GetUserDataDir(WCHAR* buffer, DWORD size, HANDLE printer) {
  return UserDirFromProfile(buffer, size, printer, nullptr, false);
}

DWORD GetUserDataDirFor(WCHAR* buffer, DWORD size, HANDLE printer, const PRINTER_INFO_2W* info) {
  return UserDirFromProfile(buffer, size, printer, info, true);
}

DWORD GetUserProfileDir(WCHAR* buffer, DWORD size, HANDLE printer) {
  return ProfileDir(buffer, size, printer, nullptr, false, true);
}

DWORD GetUserProfileDirFor(WCHAR* buffer, DWORD size, HANDLE printer, const PRINTER_INFO_2W* info) {
  return ProfileDir(buffer, size, printer, info, true, true);
}

DWORD GetUserProfileDirNoFallback(WCHAR* buffer, DWORD size, HANDLE printer, const PRINTER_INFO_2W* info) {
  return ProfileDir(buffer, size, printer, info, true, false);
}

namespace {
int ResolvePath(HANDLE printer, const WCHAR* valueName, WCHAR* buffer, DWORD size, const PRINTER_INFO_2W* info,
                bool useRecord) {
  if (!buffer || size == 0) return 0;
  auto* value = static_cast<WCHAR*>(AllocMem((MAX_PATH + 1) * sizeof(WCHAR)));
  auto* path = static_cast<WCHAR*>(AllocMem(MAX_PATH * sizeof(WCHAR)));
  int answer = 0;
  ReadAnswer read = ReadAnswer::kFailed;
  if (!value || !path) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    answer = -1;
  } else if ((read = ReadPrinterDataChecked(printer, valueName, value, MAX_PATH * sizeof(WCHAR), nullptr, nullptr)) ==
             ReadAnswer::kFailed) {
    // A value that could not be read is not a value that is not there: -1 with the read's
    // error. (One too long for a path is no directory: 0, as one that is not there.)
    if (GetLastError() != ERROR_MORE_DATA) answer = -1;
  } else if (read == ReadAnswer::kValue && (value[MAX_PATH] = 0, value[0])) {
    const DWORD valueLen = static_cast<DWORD>(WideLength(value));
    constexpr WCHAR kSystemRoot[] = u"%SYSTEMROOT%";
    if (StartsWithNoCase(value, kSystemRoot)) {
      const WCHAR* rest = value + (sizeof kSystemRoot / sizeof(WCHAR) - 1);
      const UINT n = GetWindowsDirectoryW(path, MAX_PATH);
      const DWORD total = n + static_cast<DWORD>(WideLength(rest));
      if (n == 0) {
        answer = -1;  // the Windows directory could not be read
      } else if (n < MAX_PATH && total + 47 < MAX_PATH) {
        std::memcpy(path + n, rest, (WideLength(rest) + 1) * sizeof(WCHAR));
        answer = PathFound(path);
        if (answer == 1 && !AppendComponent(path, MAX_PATH, kSettingsDirWord)) answer = 0;
      }
    } else if (StartsWithNoCase(value, u"%USERPROFILE%")) {
      // Asked again by the profile's fallback to the settings root: not usable there, so
      // that the fallback takes the registry's or the default root.
      if (g_resolveDepth == 0) {
        ++g_resolveDepth;
        SetLastError(ERROR_SUCCESS);
        const DWORD n = useRecord ? GetUserDataDirFor(path, MAX_PATH, printer, info)
                                  : GetUserDataDir(path, MAX_PATH, printer);
        --g_resolveDepth;
        if (n == 0) {
          if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_PATH_NOT_FOUND);
          answer = -1;
        } else if (n + 41 < MAX_PATH) {
          answer = 1;
        }
      }
    } else if (valueLen + 47 < MAX_PATH) {
      std::memcpy(path, value, (valueLen + 1) * sizeof(WCHAR));
      answer = PathFound(path);
      if (answer == 1 && !AppendComponent(path, MAX_PATH, kSettingsDirWord)) answer = 0;
    }
    // A path that does not fit the caller's buffer is not copied, and is not reported as
    // found either.
    if (answer == 1 && !CopyIfFits(buffer, size, path)) answer = 0;
  }
  const DWORD error = GetLastError();
  FreeMem(value);
  FreeMem(path);
  SetLastError(error);
  return answer;
}
}  // namespace

int ResolvePrinterDataPath(HANDLE printer, const WCHAR* valueName, WCHAR* buffer, DWORD size,
                           const PRINTER_INFO_2W* info) {
  return ResolvePath(printer, valueName, buffer, size, info, true);
}

int ResolvePrinterDataPathByHandle(HANDLE printer, const WCHAR* valueName, WCHAR* buffer, DWORD size) {
  return ResolvePath(printer, valueName, buffer, size, nullptr, false);
}

BOOL GetLocalAppDataLowDir(WCHAR* buffer, DWORD size) {
  if (!buffer || size == 0) return FALSE;
  HMODULE shell = LoadLibraryW(u"shell32.dll");
  HMODULE ole = LoadLibraryW(u"ole32.dll");
  BOOL ok = FALSE;
  if (shell && ole) {
    using GetPathFn = HRESULT(WINAPI*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);
    using FreeFn = void(WINAPI*)(LPVOID);
    auto getPath = ProcCast<GetPathFn>(GetProcAddress(shell, "SHGetKnownFolderPath"));
    auto freeMem = ProcCast<FreeFn>(GetProcAddress(ole, "CoTaskMemFree"));
    if (getPath && freeMem) {
      PWSTR path = nullptr;
      if (getPath(FOLDERID_LocalAppDataLow, 0, nullptr, &path) >= 0 && path && WideLength(path) < size) {
        std::memcpy(buffer, path, (WideLength(path) + 1) * sizeof(WCHAR));
        ok = TRUE;
      }
      if (path) freeMem(path);
    }
  }
  if (shell) FreeLibrary(shell);
  if (ole) FreeLibrary(ole);
  return ok;
}

BOOL CreateSettingsRoot(HANDLE printer) {
  WCHAR root[MAX_PATH];
  if (!GetSettingsRootForPrinter(root, MAX_PATH, printer)) return FALSE;
  const BOOL created = CreateDirectoryOk(root);
  const DWORD error = GetLastError();
  DropAnswer(SetFileAttributesW(root, FILE_ATTRIBUTE_HIDDEN), "the folder's hidden mark and rights are best-effort: the folder is made either way, and a write that rights refuse later fails with its own error");
  DropAnswer(SetAdministratorsOwner(root, 1), "the folder's hidden mark and rights are best-effort: the folder is made either way, and a write that rights refuse later fails with its own error");
  DropAnswer(SetEveryoneDacl(root, 1), "the folder's hidden mark and rights are best-effort: the folder is made either way, and a write that rights refuse later fails with its own error");
  SetLastError(error);
  return created;
}

BOOL CreateSettingsRootForPrinter(DriverContext* context) {
  return CreateSettingsRoot(context ? context->hPrinter : nullptr);
}

BOOL RemoveSettingsRoot(HANDLE printer) {
  // The default root is shared by every printer of the machine: only the printer's own
  // folder in it goes. Its name is the printer's name with the characters a folder name
  // cannot hold replaced by '_'.
  WCHAR name[261] = {};
  if (!GetPrinterNameCopyFor(printer, name, 261, nullptr) || !name[0]) return FALSE;
  for (WCHAR* p = name; *p; ++p)
    if (*p == u'\\' || *p == u'/' || *p == u':' || *p == u'*' || *p == u'?' || *p == u'"' || *p == u'<' ||
        *p == u'>' || *p == u'|')
      *p = u'_';
  if ((name[0] == u'.' && name[1] == 0) || (name[0] == u'.' && name[1] == u'.' && name[2] == 0)) return FALSE;
  WCHAR folder[MAX_PATH];
  if (!GetDefaultSettingsRoot(folder, MAX_PATH) || !AppendComponent(folder, MAX_PATH, name)) return FALSE;
  // A look that failed is not a folder that is gone: nothing is removed, and the look's
  // error is the answer's.
  const ReadAnswer look = LookAtFile(folder, nullptr);
  if (look == ReadAnswer::kNotThere) return TRUE;
  if (look == ReadAnswer::kFailed) return FALSE;
  if (!DeleteDirectoryContents(folder)) return FALSE;
  return RemoveDirectoryW(folder);
}

BOOL DeleteDirectoryContents(const WCHAR* directory) {
  if (!directory || !directory[0]) return FALSE;
  WCHAR pattern[MAX_PATH];
  if (!CopyIfFits(pattern, MAX_PATH, directory) || !AppendComponent(pattern, MAX_PATH, u"*.*")) return FALSE;
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(pattern, &data);
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  DWORD error = ERROR_SUCCESS;
  do {
    if (IsDotName(data.cFileName)) continue;
    WCHAR entry[MAX_PATH];
    if (!CopyIfFits(entry, MAX_PATH, directory) || !AppendComponent(entry, MAX_PATH, data.cFileName)) continue;
    // An entry that cannot go is left and the walk goes on; the first failure's error is
    // the answer's.
    const bool gone = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                          ? DeleteDirectoryContents(entry) && RemoveDirectoryW(entry)
                          : DeleteFileW(entry) != FALSE;
    if (!gone && error == ERROR_SUCCESS) error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
  } while (FindNextFileW(h, &data));
  FindClose(h);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

void PrepareSettingsDirs(DriverContext* context) {
  if (!IsNt5OrLater()) {
    CreateBidiCacheIni(context);
    return;
  }
  WCHAR root[MAX_PATH];
  if (!GetSettingsRoot(root, MAX_PATH, context)) return;
  DropAnswer(SetAdministratorsOwner(root, 0), "the folder's hidden mark and rights are best-effort: nothing stored depends on them, and a write that rights refuse later fails with its own error");
  DropAnswer(SetEveryoneDacl(root, 0), "the folder's hidden mark and rights are best-effort: nothing stored depends on them, and a write that rights refuse later fails with its own error");
}

BOOL SetAdministratorsOwner(const WCHAR* path, int onlyTheDirectory) {
  if (!path) return FALSE;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                &admins))
    return FALSE;
  SECURITY_DESCRIPTOR descriptor{};
  BOOL ok = InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
            SetSecurityDescriptorOwner(&descriptor, admins, FALSE);
  if (ok)
    DropAnswer(ApplyDescriptor(path, OWNER_SECURITY_INFORMATION, &descriptor, onlyTheDirectory),
               "the owner is best-effort: a file that refuses it keeps its own (the answer says the descriptor "
               "was built)");
  FreeSid(admins);
  return ok;
}

BOOL SetEveryoneDacl(const WCHAR* path, int onlyTheDirectory) {
  if (!path) return FALSE;
  PSECURITY_DESCRIPTOR descriptor = BuildEveryoneDescriptor();
  if (!descriptor) return FALSE;
  DropAnswer(ApplyDescriptor(path, DACL_SECURITY_INFORMATION, descriptor, onlyTheDirectory),
             "the rights are best-effort: a file that refuses them keeps its own (the answer says the "
             "descriptor was built)");
  FreeEveryoneDescriptor(descriptor);
  return TRUE;
}

PSECURITY_DESCRIPTOR BuildEveryoneDescriptor() {
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone)) return nullptr;
  const DWORD aceSize = GetLengthSid(everyone) + 8;
  const DWORD aclSize = aceSize + 8;
  auto* acl = static_cast<PACL>(AllocMem(aclSize));
  auto* descriptor = static_cast<SECURITY_DESCRIPTOR*>(AllocMem(sizeof(SECURITY_DESCRIPTOR)));
  bool ok = acl && descriptor && InitializeAcl(acl, aclSize, ACL_REVISION) &&
            AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS,
                                  everyone) &&
            InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION) &&
            SetSecurityDescriptorDacl(descriptor, TRUE, acl, FALSE);
  FreeSid(everyone);
  if (!ok) {
    FreeMem(acl);
    FreeMem(descriptor);
    return nullptr;
  }
  return descriptor;
}

void FreeEveryoneDescriptor(PSECURITY_DESCRIPTOR descriptor) {
  if (!descriptor) return;
  BOOL present = FALSE, defaulted = FALSE;
  PACL acl = nullptr;
  if (GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted) && present) FreeMem(acl);
  FreeMem(descriptor);
}

// An existing file gets a DACL of one entry giving Everyone full access; a missing one is
// made with that descriptor and holds CR LF.
void CreateBidiCacheIni(DriverContext* context) {
  WCHAR path[MAX_PATH] = {};
  if (!context || !GetBidiCachePath(context, path, MAX_PATH)) return;
  PSECURITY_DESCRIPTOR descriptor = BuildEveryoneDescriptor();
  if (!descriptor) return;
  // A cache whose look failed may be there: it is neither made anew (over its keys) nor
  // given the rights.
  const ReadAnswer look = LookAtFile(path, nullptr);
  if (look == ReadAnswer::kValue) {
    SetFileSecurityW(path, DACL_SECURITY_INFORMATION, descriptor);
  } else if (look == ReadAnswer::kNotThere) {
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, &attributes, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      DropAnswer(WriteFile(file, "\r\n", 2, &written, nullptr),
                 "the line break only starts the file; a cache left empty is still one the profile writes fill");
      CloseHandle(file);
    }
  }
  FreeEveryoneDescriptor(descriptor);
}
