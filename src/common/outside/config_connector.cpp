// The configuration-server connector: its session (one per operation, bound to the library
// for that operation only), the server type, the server's device-mode and printer data.
#include "outside/config_connector.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/build_switches.h"
#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/file_names.h"
#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "base/system_checks.h"
#include "base/wide_text.h"
#include "context/preset_apply.h"
#include "context/quality_apply.h"
#include "fields/devmode_header.h"
#include "fields/help_file_name.h"
#include "fields/product_record.h"
#include "outside/bidi_cache.h"
#include "outside/config_connector_abi.h"
#include "stored/device_settings.h"
#include "stored/paths_and_names.h"
#include "stored/preset_list.h"
#include "stored/printer_data.h"
#include "stored/quality_list.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/registry.h"
#include "win/spool.h"

struct ConfigServerSession {
  FARPROC exports[15] = {};
  HMODULE module = nullptr;
  BYTE type = 0;
  bool connectAllowed = false;
  WCHAR serverPrinter[MAX_PATH] = {};
  char serverPrinterAnsi[MAX_PATH] = {};
  BYTE answer[kServerAnswerBytes] = {};
  BYTE block[514] = {};
  DWORD connection = 0;
  OSVERSIONINFOW version = {};
  char sourceAnsi[MAX_PATH] = {};
  char destinationAnsi[MAX_PATH] = {};
  // While set, the printer-data values fetched from the server are kept here instead of
  // being written: a fetch writes them only after its last step that can fail.
  struct HeldValue {
    std::u16string name;
    DWORD type;
    std::vector<BYTE> bytes;
  };
  bool holdWrites = false;
  std::vector<HeldValue> held;

  ConfigServerSession() = default;
  ConfigServerSession(const ConfigServerSession&) = delete;
  ConfigServerSession& operator=(const ConfigServerSession&) = delete;
  ~ConfigServerSession() {
    if (connection && exports[9]) ProcCast<RMPrintConfigDisConnectProc>(exports[9])(connection, block, type);
    if (module) FreeLibrary(module);
  }
  template <class F>
  F Export(int index) const {
    return ProcCast<F>(exports[index]);
  }
};

namespace {

[[nodiscard]] bool FullBuild() { return IsBuildFeatureEnabled(7) != 0; }

// The library's path in the system directory; false when it does not fit.
[[nodiscard]] bool LibraryPath(WCHAR* path, DWORD capacity) {
  const WCHAR* name = FullBuild() ? kConnectorLibrary : kConnectorLibraryBasic;
  const UINT n = GetSystemDirectoryW(path, capacity);
  DWORD nameLength = 0;
  while (name[nameLength]) ++nameLength;
  if (n == 0 || n + 1 + nameLength + 1 > capacity) return false;
  path[n] = u'\\';
  for (DWORD i = 0; i <= nameLength; ++i) path[n + 1 + i] = name[i];
  return true;
}

[[nodiscard]] bool ConnectorEnabled() {
  DWORD value = 0;
  DWORD size = sizeof value;
  const WCHAR* name = FullBuild() ? kConnectorSwitch : kConnectorSwitchBasic;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kConnectorSwitchKey, name, RRF_RT_ANY, nullptr, &value, &size) != ERROR_SUCCESS ||
      size != sizeof value || value != 1)
    return false;
  WCHAR path[MAX_PATH] = {};
  if (!LibraryPath(path, MAX_PATH)) return false;
  // The library exists when the loader finds a file that serves its name (its entry point
  // is not run for this look).
  HMODULE module = LoadLibraryExW(path, nullptr, DONT_RESOLVE_DLL_REFERENCES);
  if (!module) return false;
  FreeLibrary(module);
  return true;
}

// Loads the library and takes its exports: all 15 for the full binding, all but three for
// the basic one.
[[nodiscard]] bool Bind(ConfigServerSession* s, bool full) {
  WCHAR path[MAX_PATH] = {};
  if (!LibraryPath(path, MAX_PATH)) return false;
  s->module = LoadLibraryW(path);
  if (!s->module) return false;
  for (int i = 0; i < 15; ++i) {
    s->exports[i] = GetProcAddress(s->module, kConnectorExports[i]);
    const bool optional = !full && (i == kConnectorSetDevmode || i == kConnectorSaveDevmodeClear || i == kConnectorConnectEx);
    if (!s->exports[i] && !optional) return false;
  }
  return true;
}

// The server type and the server's name for the printer; false when there is no server (a
// type other than 17, 18 or 19). Type 19 is kept as 17 without leave to connect.
[[nodiscard]] bool AskServerType(ConfigServerSession* s, const WCHAR* printer) {
  const DWORD answer = s->Export<RMGetServerTypeProc>(14)(printer, kServerNameBytes, kServerAnswerBytes,
                                                         s->serverPrinter, s->answer);
  // The name's buffer need not end inside its 520 bytes: it ends at 259 characters.
  s->serverPrinter[MAX_PATH - 1] = 0;
  s->type = static_cast<BYTE>(answer & 0xFF);
  s->connectAllowed = s->type == kServerTypeFetch || s->type == kServerTypeDevmode;
  if (s->type == kServerTypeNoConnect) s->type = kServerTypeFetch;
  WideCharToMultiByte(CP_ACP, 0, s->serverPrinter, -1, s->serverPrinterAnsi, MAX_PATH, nullptr, nullptr);
  s->serverPrinterAnsi[MAX_PATH - 1] = 0;
  return s->type == kServerTypeFetch || s->type == kServerTypeDevmode;
}

// The value, 0 when it is not there; false when it could not be read (its error the last
// error).
[[nodiscard]] bool ReadDword(HANDLE printer, const char16_t* name, DWORD* value) {
  *value = 0;
  if (!printer) return true;
  DWORD read = 0;
  const ReadAnswer answer = ReadPrinterDataChecked(printer, name, &read, sizeof read, nullptr, nullptr);
  if (answer == ReadAnswer::kFailed) return false;
  if (answer == ReadAnswer::kValue) *value = read;
  return true;
}

}  // namespace

int IsConnectorEnabled(DriverContext*) { return ConnectorEnabled() ? 1 : 0; }

int IsConnectorAvailable(DriverContext* context) { return IsConnectorAvailableFor(context, nullptr); }

int IsConnectorAvailableFor(DriverContext* context, const DRIVER_INFO_3W* driverInfo) {
  // The switch is asked first: a registry value is a cheaper look than the terminal-server
  // test, which loads and calls its library, and where the connector is switched off (the
  // usual case) the test's answer cannot change the outcome. Neither look changes anything.
  return context && IsConnectorEnabled(context) && IsTerminalServerFor(context->hPrinter, driverInfo) ? 1 : 0;
}

int GetConfigConnectorState(DriverContext* context) {
  if (!IsConnectorAvailable(context)) return 0;
  // A mark that could not be read starts no fetch that would write over the printer's data.
  DWORD connection = 0;
  if (!ReadDword(context->hPrinter, u"ZeviveConnection", &connection)) return 0;
  return connection == 1 ? 1 : 2;
}

int CheckConfigServer(DriverContext* context) {
  if (!context || !ConnectorEnabled()) return 0;
  const WCHAR* printer = GetPrinterDisplayName(context);
  ConfigServerSession s;
  if (!printer || !Bind(&s, true) || !AskServerType(&s, printer) || !s.connectAllowed) return 0;
  return s.Export<RMSaveInformationClearProc>(12)(printer, s.type) == 0 ? 1 : 0;
}

BOOL GetConfigServerType(HANDLE, const WCHAR* printerName, BYTE* type) {
  if (type) *type = 0;
  if (!printerName || !ConnectorEnabled()) return FALSE;
  ConfigServerSession s;
  if (!Bind(&s, true)) return FALSE;
  const DWORD answer = s.Export<RMGetServerTypeProc>(14)(printerName, kServerNameBytes, kServerAnswerBytes,
                                                        s.serverPrinter, s.answer);
  if (type) *type = static_cast<BYTE>(answer & 0xFF);
  return TRUE;
}

BOOL GetServerDevmode(DriverContext* context, BYTE* buffer, BYTE* serverType) {
  if (serverType) *serverType = 0;
  if (!buffer || !IsConnectorAvailable(context)) return FALSE;
  const WCHAR* printer = GetPrinterDisplayName(context);
  ConfigServerSession s;
  if (!printer || !Bind(&s, true)) return FALSE;
  const bool known = AskServerType(&s, printer);
  if (serverType) *serverType = s.type;
  if (!known || s.type != kServerTypeDevmode || !s.connectAllowed) return FALSE;
  DWORD out = 0;
  if (s.Export<RMPrintConfigConnectExProc>(kConnectorConnectEx)(s.type, &s.connection, s.block, s.answer, &out) != 0)
    return FALSE;
  DWORD size = 0;
  if (s.Export<RMDevmodeSizeProc>(5)(s.connection, s.type, s.serverPrinterAnsi, &size) != 0) return FALSE;
  // A device-mode of any other size is not one of this driver.
  if (size != GetTotalDevmodeSize()) return FALSE;
  return s.Export<RMDevmodeProc>(4)(s.connection, s.type, s.serverPrinterAnsi, size, buffer) == 0 ? TRUE : FALSE;
}

BOOL CopyServerPrinterData(HANDLE printer, const WCHAR* valueName, DWORD* type, BYTE* buffer, DWORD size,
                           DWORD* needed, DWORD registryType, void* server) {
  auto* s = static_cast<ConfigServerSession*>(server);
  if (!s || !s->module || !valueName || !s->exports[2] || !s->exports[3]) return FALSE;
  char value[MAX_PATH] = {};
  WideCharToMultiByte(CP_ACP, 0, valueName, -1, value, MAX_PATH, nullptr, nullptr);
  value[MAX_PATH - 1] = 0;
  DWORD serverSize = 0;
  if (s->Export<RMGetPrinterDataSizeProc>(3)(s->connection, s->type, s->serverPrinterAnsi, "PrinterDriverData", value,
                                             &serverSize) != 0)
    return FALSE;
  // The size is compared before anything is allocated or copied: a value of another size is
  // not this setting's.
  if (serverSize != size || serverSize == 0) return FALSE;
  std::vector<BYTE> bytes(serverSize, 0);
  if (s->Export<RMGetPrinterDataProc>(2)(s->connection, s->type, s->serverPrinterAnsi, "PrinterDriverData", value,
                                         serverSize, bytes.data()) != 0)
    return FALSE;
  if (s->holdWrites) {
    s->held.push_back({valueName, registryType, bytes});
  } else if (printer) {
    const DWORD rc = SetPrinterDataW(printer, const_cast<LPWSTR>(valueName), registryType, bytes.data(), serverSize);
    if (rc != ERROR_SUCCESS) {
      SetLastError(rc);
      return FALSE;
    }
  }
  if (buffer) std::memcpy(buffer, bytes.data(), serverSize);
  if (type) *type = registryType;
  if (needed) *needed = serverSize;
  return TRUE;
}

// ---- the fetch ------------------------------------------------------------------------------

ScopedDisplayName::ScopedDisplayName(DriverContext* context, const WCHAR* name) {
  if (!context || !context->work || !name) return;
  GetPrinterDisplayName(context);
  work_ = context->work;
  CopyWide(saved_, kSavedChars, work_->printerName);
  CopyWide(work_->printerName, kSavedChars, name);
}

ScopedDisplayName::~ScopedDisplayName() {
  if (work_) CopyWide(work_->printerName, kSavedChars, saved_);
}

namespace {

// Formats a path: "%%" stands for "%" and "%ws" for arg. False when the result does not fit
// capacity characters with its NUL (the buffer is then empty).
[[nodiscard]] bool FormatPath(WCHAR* out, DWORD capacity, const WCHAR* format, const WCHAR* arg) {
  if (!out || capacity == 0) return false;
  DWORD n = 0;
  auto put = [&](WCHAR c) {
    if (n + 1 >= capacity) return false;
    out[n++] = c;
    return true;
  };
  bool ok = format != nullptr;
  for (const WCHAR* p = format; ok && p && *p; ++p) {
    if (p[0] == u'%' && p[1] == u'%') {
      ok = put(u'%');
      ++p;
    } else if (p[0] == u'%' && p[1] == u'w' && p[2] == u's') {
      for (const WCHAR* a = arg; ok && a && *a; ++a) ok = put(*a);
      p += 2;
    } else {
      ok = put(*p);
    }
  }
  out[ok ? n : 0] = 0;
  return ok;
}

[[nodiscard]] bool Append(WCHAR* out, DWORD capacity, const WCHAR* tail) {
  const std::size_t n = WideLength(out);
  const std::size_t t = WideLength(tail);
  if (n + t + 1 > capacity) return false;
  for (std::size_t i = 0; i <= t; ++i) out[n + i] = tail[i];
  return true;
}

// The part after the last "\" (the whole text when there is none).
const WCHAR* FilePart(const WCHAR* path) {
  const WCHAR* part = path;
  for (const WCHAR* p = path; p && *p; ++p)
    if (*p == u'\\') part = p + 1;
  return part;
}

[[nodiscard]] bool ToAnsi(const WCHAR* text, char* out, int capacity) {
  if (!text) return false;
  if (WideCharToMultiByte(CP_ACP, 0, text, -1, out, capacity, nullptr, nullptr) == 0) {
    out[0] = 0;
    return false;
  }
  return true;
}

// A destination with its leading "%SystemDrive%" replaced by the drive of the Windows
// folder; false when it does not fit.
[[nodiscard]] bool ResolveSystemDrive(const WCHAR* path, WCHAR* out, DWORD capacity) {
  static constexpr WCHAR kDrive[] = u"%SystemDrive%";
  if (!StartsWithNoCase(path, kDrive)) {
    out[0] = 0;
    return Append(out, capacity, path);
  }
  WCHAR windows[MAX_PATH] = {};
  if (GetWindowsDirectoryW(windows, MAX_PATH) < 2) return false;
  windows[2] = 0;
  out[0] = 0;
  return Append(out, capacity, windows) && Append(out, capacity, path + WideLength(kDrive));
}

struct ServerFileRow {
  const WCHAR* name;
  const WCHAR* sourceNew;   // OS major version above 4
  const WCHAR* sourceOld;   // major version 4 or less
  const WCHAR* sourceOld9x; // major version 4 or less, platform id 1
  int (*handler)(const WCHAR* path, const WCHAR* serverPrinter, DriverContext* context);
};

const ServerFileRow kServerFiles[] = {
    {u"Fennicb.ini", u"%%SystemDrive%%\\_kova\\%ws", u"%%SystemRoot%%\\%ws", u"%%SystemRoot%%\\%ws",
     ApplyServerBidiCache},
};
constexpr WCHAR kCacheRowName[] = u"Fennicb.ini";

const WCHAR* SourceFormat(const ConfigServerSession* s, const ServerFileRow& row) {
  if (s->version.dwMajorVersion > 4) return row.sourceNew;
  return s->version.dwPlatformId == 1 ? row.sourceOld9x : row.sourceOld;
}

// The mark that has the presets refreshed from what was fetched, in printer data and the
// per-printer INI; false with the failing write's error.
[[nodiscard]] bool MarkPresetRefresh(DriverContext* context) {
  const DWORD one = 1;
  if (!SetPrinterDataBinary(context->hPrinter, &one, sizeof one, u"PresetRefresh", 0)) return false;
  const WCHAR* ini = GetUserIniPath(context);
  return !ini || !ini[0] || WriteIniString(GetPrinterSectionName(context), u"PresetRefresh", u"1", ini);
}

[[nodiscard]] bool WriteDword(HANDLE printer, const char16_t* name, DWORD value) {
  return SetPrinterDataBinary(printer, &value, sizeof value, name, 0) != FALSE;
}

// The per-printer INI's file name (after the last "\"), or null.
const WCHAR* UserIniName(DriverContext* context) {
  const WCHAR* ini = GetUserIniPath(context);
  const WCHAR* name = ini ? FilePart(ini) : nullptr;
  return name && name[0] ? name : nullptr;
}

// The local folder text the connector writes into: "%SystemDrive%\_kova\<name>\".
[[nodiscard]] bool LocalFolder(DriverContext* context, WCHAR* out, DWORD capacity) {
  WCHAR name[MAX_PATH] = {};
  if (!GetSanitisedPrinterName(context, name, MAX_PATH) || !Append(name, MAX_PATH, u"\\")) return false;
  return FormatPath(out, capacity, u"%%SystemDrive%%\\_kova\\%ws", name);
}

// Creates the settings root and the printer's server folder in it.
[[nodiscard]] bool CreateServerFolder(DriverContext* context, WCHAR* folder, DWORD capacity) {
  // False with the failing call's error; folders that are there already count as made.
  return CreateSettingsRootForPrinter(context) && GetServerFolder(context, folder, capacity) &&
         CreateDirectoryOk(folder);
}

// The fetched files of a list ("Count"/PresetList<n> or "QualityCount"/QualityList<n>) of
// the server printer's section of the server folder INI, each to the local folder.
[[nodiscard]] bool CopyServerList(ConfigServerSession* s, const WCHAR* serverIni, const WCHAR* local, bool presets) {
  // A count or an entry that could not be read fails the copy: the list is not taken for
  // shorter than it is.
  INT raw = 0;
  if (!ReadIniIntChecked(s->serverPrinter, presets ? u"Count" : u"QualityCount", 0, serverIni, &raw)) return false;
  const INT limit = presets ? kMaxPresets : kMaxQualityEntries;
  const INT count = raw < 0 ? 0 : (raw > limit ? limit : raw);
  for (INT i = 0; i < count; ++i) {
    WCHAR key[kPresetKeyChars] = {};
    if (presets)
      MakePresetKey(key, i, PRESET_KEY_FILE);
    else
      MakeQualityKey(key, i);
    WCHAR source[MAX_PATH] = {};
    if (!ReadIniStringChecked(s->serverPrinter, key, u"", source, MAX_PATH, serverIni)) return false;
    const DWORD length = static_cast<DWORD>(std::char_traits<WCHAR>::length(source));
    const WCHAR* name = FilePart(source);
    if (!name[0]) return false;
    // The file keeps its name in the printer's folder: a name that is not a plain file name,
    // or an entry cut to the buffer, is refused and the entry skipped.
    WCHAR destination[MAX_PATH] = {};
    CopyWide(destination, MAX_PATH, local);
    if (length + 1 >= MAX_PATH || !IsPlainFileName(name) || !Append(destination, MAX_PATH, name)) continue;
    if (!CopyServerFile(s, source, destination, name)) return false;
  }
  return true;
}

// The fetch both features share after the connection: the printer-side settings from the
// server, read into the context with the printer-data values held in the session. The
// context's printer-side settings as they were go to saved, for a fetch that fails later.
void ReadServerSettings(ConfigServerSession* s, DriverContext* context, std::vector<BYTE>* saved) {
  const BYTE* area = GetArea2(context);
  if (area) saved->assign(area, area + GetArea2Size());
  s->holdWrites = true;
  LoadDeviceSettings(context->hPrinter, context, 2, DSL_FROM_SERVER, s);
  s->holdWrites = false;
}

// A printer-data value as it was before a fetch wrote over it.
struct FormerValue {
  std::u16string name;
  bool present = false;
  DWORD type = 0;
  std::vector<BYTE> bytes;
};

// The value as it is, or not there; the read's error when it could not be read (a value
// that could not be read is not taken for one to delete on a put-back).
[[nodiscard]] DWORD ReadFormerValue(HANDLE printer, const std::u16string& name, FormerValue* former) {
  former->name = name;
  DWORD needed = 0;
  BYTE probe = 0;
  const DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(name.c_str()), &former->type, &probe, 0, &needed);
  if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) return ERROR_SUCCESS;
  if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return rc;
  former->bytes.resize(needed);
  if (needed != 0) {
    const DWORD read = GetPrinterDataW(printer, const_cast<LPWSTR>(name.c_str()), &former->type,
                                       former->bytes.data(), needed, &needed);
    if (read != ERROR_SUCCESS) return read;
  }
  former->present = true;
  return ERROR_SUCCESS;
}

// The end of a fetch. Success: the held values are written to printer data and the presets
// marked for refresh. Failure: the context's printer-side settings are put back; printer
// data was never written. A held value that cannot be written puts back the values written
// before it and the context's settings, and fails the fetch with the write's error.
[[nodiscard]] bool EndServerSettings(ConfigServerSession* s, DriverContext* context, bool ok, const std::vector<BYTE>& saved) {
  const auto putBackSettings = [&] {
    BYTE* area = GetArea2(context);
    if (area && saved.size() == GetArea2Size()) std::memcpy(area, saved.data(), saved.size());
    s->held.clear();
  };
  if (!ok) {
    putBackSettings();
    return false;
  }
  std::vector<FormerValue> written;
  for (const ConfigServerSession::HeldValue& value : s->held) {
    written.emplace_back();
    DWORD rc = ReadFormerValue(context->hPrinter, value.name, &written.back());
    if (rc == ERROR_SUCCESS)
      rc = SetPrinterDataW(context->hPrinter, const_cast<LPWSTR>(value.name.c_str()), value.type,
                           const_cast<BYTE*>(value.bytes.data()), static_cast<DWORD>(value.bytes.size()));
    if (rc == ERROR_SUCCESS) continue;
    written.pop_back();
    for (auto former = written.rbegin(); former != written.rend(); ++former) {
      LPWSTR name = const_cast<LPWSTR>(former->name.c_str());
      if (former->present)
        DropAnswer(SetPrinterDataW(context->hPrinter, name, former->type, former->bytes.data(),
                                   static_cast<DWORD>(former->bytes.size())),
                   "a put-back on a fetch that fails with the write's own error");
      else
        DropAnswer(DeletePrinterDataW(context->hPrinter, name), "a put-back on a fetch that fails with the write's own error");
    }
    putBackSettings();
    SetLastError(rc);
    return false;
  }
  s->held.clear();
  // The values are written; a mark that could not be written fails the fetch with its error
  // (the presets are then not refreshed from it).
  return MarkPresetRefresh(context);
}

// Binds, asks the server type and clears the server's saved information; false when there
// is no server, the clear fails or the server may not be connected to.
[[nodiscard]] bool OpenServer(ConfigServerSession* s, DriverContext* context, bool full) {
  const WCHAR* printer = GetPrinterDisplayName(context);
  if (!printer || !printer[0] || !Bind(s, full) || !AskServerType(s, printer)) return false;
  if (s->Export<RMSaveInformationClearProc>(12)(printer, s->type) != 0) return false;
  return s->connectAllowed;
}

// Runs each row's handler on its copy in the local folder (drive resolved).
void RunServerFileHandlers(const WCHAR* local, const WCHAR* serverPrinter, DriverContext* context) {
  for (const ServerFileRow& row : kServerFiles) {
    WCHAR destination[MAX_PATH] = {};
    WCHAR resolved[MAX_PATH] = {};
    CopyWide(destination, MAX_PATH, local);
    if (!Append(destination, MAX_PATH, row.name) || !ResolveSystemDrive(destination, resolved, MAX_PATH)) continue;
    row.handler(resolved, serverPrinter, context);
  }
}

}  // namespace

BOOL GetSanitisedPrinterName(DriverContext* context, WCHAR* buffer, DWORD capacity) {
  if (!buffer || capacity == 0) return FALSE;
  buffer[0] = 0;
  const WCHAR* name = context ? GetPrinterDisplayName(context) : nullptr;
  if (!name || !name[0]) return FALSE;
  DWORD n = 0;
  for (const WCHAR* p = name; *p; ++p) {
    if (*p == u'"' || *p == u'*' || *p == u'/' || *p == u'<' || *p == u'>' || *p == u'?' || *p == u'\\' ||
        *p == u'|')
      continue;
    if (n + 1 >= capacity || n + 1 >= MAX_PATH) {
      buffer[0] = 0;
      return FALSE;
    }
    buffer[n++] = *p;
  }
  buffer[n] = 0;
  return n > 0 ? TRUE : FALSE;
}

BOOL GetServerFolder(DriverContext* context, WCHAR* buffer, DWORD capacity) {
  WCHAR name[MAX_PATH] = {};
  if (!buffer || capacity == 0 || !GetSanitisedPrinterName(context, name, MAX_PATH)) return FALSE;
  buffer[0] = 0;
  if (!GetSettingsRoot(buffer, capacity, context) || !Append(buffer, capacity, u"\\") ||
      !Append(buffer, capacity, name)) {
    buffer[0] = 0;
    return FALSE;
  }
  return TRUE;
}

BOOL GetServerFolderIni(DriverContext* context, WCHAR* buffer, DWORD capacity) {
  const WCHAR* ini = UserIniName(context);
  if (!ini || !GetServerFolder(context, buffer, capacity) || !Append(buffer, capacity, u"\\") ||
      !Append(buffer, capacity, ini)) {
    if (buffer && capacity) buffer[0] = 0;
    return FALSE;
  }
  return TRUE;
}

BOOL GetServerPrinterName(DriverContext* context, WCHAR* buffer, DWORD capacity) {
  if (!buffer || capacity == 0) return FALSE;
  buffer[0] = 0;
  const WCHAR* printer = context ? GetPrinterDisplayName(context) : nullptr;
  ConfigServerSession s;
  if (!printer || !printer[0] || !Bind(&s, true) || !AskServerType(&s, printer)) return FALSE;
  if (!s.serverPrinter[0] || WideLength(s.serverPrinter) + 1 > capacity) return FALSE;
  CopyWide(buffer, capacity, s.serverPrinter);
  return TRUE;
}

int RunServerFileHandlersInServerFolder(DriverContext* context, const WCHAR* serverPrinter) {
  WCHAR local[MAX_PATH] = {};
  if (!context || !serverPrinter || !LocalFolder(context, local, MAX_PATH)) return 0;
  RunServerFileHandlers(local, serverPrinter, context);
  return 1;
}

BOOL CopyServerFile(ConfigServerSession* s, const WCHAR* source, const WCHAR* destination, const WCHAR* fileName) {
  if (!s || !s->module || !source || !destination || !fileName) return FALSE;
  if (!ToAnsi(source, s->sourceAnsi, MAX_PATH) || !ToAnsi(destination, s->destinationAnsi, MAX_PATH)) return FALSE;
  DWORD size = 0;
  const char* name = StartsWithNoCase(source, u"%Driver%") ? s->serverPrinterAnsi : nullptr;
  if (s->Export<RMRegFileGetSizeProc>(0)(s->connection, s->type, s->sourceAnsi, 1, name, &size) != 0) return FALSE;
  if (size != 0)
    return s->Export<RMGetDataFileProc>(8)(s->connection, s->type, s->sourceAnsi, s->destinationAnsi, 0, 0, size) == 0
               ? TRUE
               : FALSE;
  if (!StartsWithNoCase(fileName, kCacheRowName)) return TRUE;
  // An empty cache on the server: the local copy is emptied too.
  WCHAR local[MAX_PATH] = {};
  if (!ResolveSystemDrive(destination, local, MAX_PATH)) return FALSE;
  // The create below empties the file whatever these leave, and fails with its own error when
  // it cannot.
  DropAnswer(SetFileAttributesW(local, FILE_ATTRIBUTE_NORMAL), "the create below answers for the file");
  DropAnswer(DeleteFileW(local), "the create below answers for the file");
  HANDLE file = CreateFileW(local, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  CloseHandle(file);
  return TRUE;
}

BOOL CopyServerPrinterFiles(ConfigServerSession* s, DriverContext* context) {
  if (!s || !context) return FALSE;
  WCHAR folder[MAX_PATH] = {};
  WCHAR local[MAX_PATH] = {};
  if (!CreateServerFolder(context, folder, MAX_PATH) || !LocalFolder(context, local, MAX_PATH)) return FALSE;
  const WCHAR* cacheFormat = nullptr;
  for (const ServerFileRow& row : kServerFiles) {
    WCHAR source[MAX_PATH] = {};
    WCHAR destination[MAX_PATH] = {};
    CopyWide(destination, MAX_PATH, local);
    if (!FormatPath(source, MAX_PATH, SourceFormat(s, row), row.name) ||
        !Append(destination, MAX_PATH, row.name) || !CopyServerFile(s, source, destination, row.name))
      return FALSE;
    if (WideEquals(row.name, kCacheRowName)) cacheFormat = SourceFormat(s, row);
  }
  // The per-printer INI, from where the cache comes from.
  const WCHAR* ini = UserIniName(context);
  WCHAR source[MAX_PATH] = {};
  WCHAR destination[MAX_PATH] = {};
  CopyWide(destination, MAX_PATH, local);
  if (!ini || !cacheFormat || !FormatPath(source, MAX_PATH, cacheFormat, ini) ||
      !Append(destination, MAX_PATH, ini) || !CopyServerFile(s, source, destination, ini))
    return FALSE;
  WCHAR serverIni[MAX_PATH] = {};
  if (!GetServerFolderIni(context, serverIni, MAX_PATH)) return FALSE;
  return CopyServerList(s, serverIni, local, true) && CopyServerList(s, serverIni, local, false) ? TRUE : FALSE;
}

int ApplyServerBidiCache(const WCHAR* path, const WCHAR* serverPrinter, DriverContext* context) {
  if (!path || !serverPrinter || !context || !context->work) return 1;
  // A flag that could not be read neither clears the printer's cache nor loads over it.
  INT flag = 7;
  if (!ReadIniIntChecked(serverPrinter, u"BidiFlag", 7, path, &flag)) return 0;
  if (flag == 7) {
    ClearBidiCacheIni(context);
    return 1;
  }
  {
    ScopedDisplayName server(context, serverPrinter);
    LoadBidiCacheFile(path, context);
  }
  // A cache that could not be saved marks nothing: the presets are not refreshed from it.
  if (!SaveBidiCacheIni(context)) return 0;
  return MarkPresetRefresh(context) ? 1 : 0;
}

int SyncFromConfigServer(DriverContext* context) {
  const int state = GetConfigConnectorState(context);
  if (state != 2) return state == 1 ? 1 : 0;
  ConfigServerSession s;
  if (!OpenServer(&s, context, false)) return 0;
  if (s.Export<RMPrintConfigConnectProc>(10)(s.type, &s.connection, s.block) != 0) {
    s.connection = 0;
    return 0;
  }
  if (s.Export<RMClientOSTypeProc>(13)(s.connection, s.type, &s.version) != 0) return 0;
  WCHAR folder[MAX_PATH] = {};
  WCHAR kova[MAX_PATH] = {};
  if (!CreateSettingsRootForPrinter(context) || !GetSettingsRoot(folder, MAX_PATH, context) ||
      !FormatPath(kova, MAX_PATH, u"%ws\\kova", folder) || !CreateDirectoryOk(kova))
    return 0;
  static constexpr WCHAR kLocal[] = u"%SystemDrive%\\_kova\\kova\\";
  bool ok = true;
  for (const ServerFileRow& row : kServerFiles) {
    WCHAR source[MAX_PATH] = {};
    WCHAR destination[MAX_PATH] = {};
    ok = FormatPath(source, MAX_PATH, SourceFormat(&s, row), row.name) &&
         FormatPath(destination, MAX_PATH, u"%%SystemDrive%%\\_kova\\kova\\%ws", row.name) &&
         CopyServerFile(&s, source, destination, row.name);
    if (!ok) break;
  }
  std::vector<BYTE> saved;
  const bool fetched = ok;
  if (ok) ReadServerSettings(&s, context, &saved);
  const DWORD connection = s.connection;
  s.connection = 0;
  s.Export<RMPrintConfigDisConnectProc>(9)(connection, s.block, s.type);
  if (fetched && !EndServerSettings(&s, context, ok, saved)) ok = false;
  if (!ok) return 0;
  RunServerFileHandlers(kLocal, s.serverPrinter, context);
  return WriteDword(context->hPrinter, u"ZeviveConnection", 1) ? 1 : 0;
}

int SyncFromConfigServerEx(DriverContext* context) {
  const int state = GetConfigConnectorState(context);
  if (state != 2) return state == 1 ? 1 : 0;
  ConfigServerSession s;
  if (!OpenServer(&s, context, true)) return 0;
  DWORD out = 0;
  if (s.Export<RMPrintConfigConnectExProc>(kConnectorConnectEx)(s.type, &s.connection, s.block, s.answer, &out) !=
      0) {
    s.connection = 0;
    return 0;
  }
  bool ok = s.Export<RMClientOSTypeProc>(13)(s.connection, s.type, &s.version) == 0 &&
            CopyServerPrinterFiles(&s, context);
  std::vector<BYTE> saved;
  const bool fetched = ok;
  if (ok) ReadServerSettings(&s, context, &saved);
  const DWORD connection = s.connection;
  s.connection = 0;
  if (s.Export<RMPrintConfigDisConnectProc>(9)(connection, s.block, s.type) != 0) ok = false;
  // The interface library in the driver directory (which ends with its "\"), handed to the
  // server for its device-mode: the last step that can fail.
  WCHAR library[MAX_PATH] = {};
  const WCHAR* directory = GetDriverDirectory(context);
  ok = ok && directory && directory[0] && FormatPath(library, MAX_PATH, u"%ws", directory) &&
       Append(library, MAX_PATH, kInterfaceLibrary) &&
       s.Export<RMSetDevmodeProc>(kConnectorSetDevmode)(s.type, GetPrinterDisplayName(context), library,
                                                        "DrvConvertDevMode", 0, 0) == 0;
  if (fetched && !EndServerSettings(&s, context, ok, saved)) ok = false;
  if (!ok) return 0;
  WCHAR serverIni[MAX_PATH] = {};
  if (GetServerFolderIni(context, serverIni, MAX_PATH) && !WriteIniString(u"zevive", u"ZeviveFlg", u"1", serverIni))
    return 0;
  return WriteDword(context->hPrinter, u"ZeviveConnection", 1) && WriteDword(context->hPrinter, u"ZeviveIni", 1) ? 1
                                                                                                                  : 0;
}
