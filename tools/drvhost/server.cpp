// drvhost server: gives a printer of a system root a configuration server. The connector
// that serves from a server folder (Srvbidi, built with the project) goes into the root's
// system folder with its switch on; the given folder's "server.ini" Key=Value lines (Type,
// Printer, Data.<value>, DevmodeSize, Fail) become the printer's section of the connector's
// Srvbidi.ini, and every other file of the folder becomes a file of the server. "off"
// removes the printer's section and turns the switch off.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "commands.h"
#include "host_text.h"
#include "outside_setup.h"
#include "plat/paths.h"
#include "plat/system.h"
#include "plat/wstr.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/profile.h"
#include "win/registry.h"

namespace fs = std::filesystem;

namespace drvhost {
namespace {

constexpr char16_t kSwitchKey[] = u"Software\\VANTE\\Halden Print Core";
constexpr char16_t kSwitch[] = u"RMBIDI_FLG";
constexpr char kServerIni[] = "server.ini";

bool SetSwitch(DWORD value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSwitchKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const bool ok = RegSetValueExW(key, kSwitch, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
                  ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

}  // namespace

int RunServer(const std::vector<std::string>& args) {
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: drvhost server <root folder> <printer name> <server folder>|off\n");
    return kExitUsage;
  }
  std::string error;
  if (!OpenExistingRoot(args[0], error) || !PrinterInstalled(args[1], args[0], error)) {
    std::fprintf(stderr, "drvhost: %s\n", error.c_str());
    return kExitFailed;
  }
  const std::u16string printer = U16(args[1]);
  const bool off = args[2] == "off";
  WCHAR windows[MAX_PATH] = {};
  const UINT w = GetWindowsDirectoryW(windows, MAX_PATH);
  const std::u16string serverFolder = std::u16string(windows, w) + u"\\Srvbidi";
  const std::u16string serverIni = serverFolder + u"\\Srvbidi.ini";

  KeyValueLines lines;
  if (!off) {
    const fs::path source(args[2]);
    if (!fs::is_directory(source)) {
      std::fprintf(stderr, "drvhost: %s is not a server folder with a %s\n", args[2].c_str(), kServerIni);
      return kExitFailed;
    }
    if (const int read = ReadKeyValueLines(source / kServerIni, "server settings file", lines); read != kExitOk) return read;
    const fs::path connector = BuiltOutsideLibrary("srvbidi/Srvbidi.so");
    if (connector.empty()) {
      std::fprintf(stderr, "drvhost: the connector Srvbidi.so is not built\n");
      return kExitFailed;
    }
    WCHAR system[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    const std::string hostSystem = HostFolder(std::u16string(system, n));
    CreateDirectoryW(serverFolder.c_str(), nullptr);
    const std::string hostServer = HostFolder(serverFolder);
    if (hostSystem.empty() || hostServer.empty()) {
      std::fprintf(stderr, "drvhost: cannot map the system or the server folder\n");
      return kExitFailed;
    }
    std::error_code ec;
    fs::copy_file(connector, fs::path(hostSystem) / "Srvbidi.so", fs::copy_options::overwrite_existing, ec);
    for (const fs::directory_entry& entry : fs::directory_iterator(source, ec)) {
      if (ec || !entry.is_regular_file() || entry.path().filename() == kServerIni) continue;
      fs::copy_file(entry.path(), fs::path(hostServer) / entry.path().filename(), fs::copy_options::overwrite_existing,
                    ec);
    }
    if (ec) {
      std::fprintf(stderr, "drvhost: cannot copy the server's files: %s\n", ec.message().c_str());
      return kExitFailed;
    }
    plat::NoteFilesCreated();
  }

  if (!WritePrinterSection(serverIni, printer, lines, "server")) return kExitFailed;
  if (!SetSwitch(off ? 0 : 1)) {
    std::fprintf(stderr, "drvhost: cannot set the connector's switch\n");
    return kExitFailed;
  }
  if (off) {
    std::printf("printer \"%s\": no configuration server\n", args[1].c_str());
  } else {
    std::printf("printer \"%s\": configuration server Srvbidi.dll with %zu settings in %s\n", args[1].c_str(),
                lines.size(), U8(serverIni).c_str());
  }
  return kExitOk;
}

}  // namespace drvhost
