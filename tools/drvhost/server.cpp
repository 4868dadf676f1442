// drvhost server: gives a printer of a system root a configuration server. The connector
// that serves from a server folder (Srvbidi, built with the project) goes into the root's
// system folder with its switch on; the given folder's "server.ini" Key=Value lines (Type,
// Printer, Data.<value>, DevmodeSize, Fail) become the printer's section of the connector's
// Srvbidi.ini, and every other file of the folder becomes a file of the server. "off"
// removes the printer's section and turns the switch off.
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "command_arguments.h"
#include "commands.h"
#include "held_interrupts.h"
#include "host_files.h"
#include "host_text.h"
#include "outside_setup.h"
#include "plat/paths.h"
#include "root_journal.h"
#include "staged_files.h"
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

// The most files a server folder may give (it holds a few: INI files and device-modes).
constexpr std::size_t kMostServerFiles = 256;

// The connector's switch; the registry's error when it cannot be set.
LONG SetSwitch(DWORD value) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSwitchKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueExW(key, kSwitch, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
  return rc;
}

// A folder this command made, removed again (when empty) unless the command succeeds.
struct NewFolder {
  fs::path path;
  bool made = false;
  ~NewFolder() {
    std::error_code ignored;
    if (made) fs::remove(path, ignored);
  }
};

}  // namespace

int RunServer(const std::vector<std::string>& args) {
  if (const std::string wrong = PositionalArgumentsError(args, {"root folder", "printer name", "server folder (or off)"},
                                                       false);
      !wrong.empty()) {
    std::fprintf(stderr, "drvhost: %s\nusage: drvhost server <root folder> <printer name> <server folder>|off\n",
                 wrong.c_str());
    return kExitUsage;
  }
  std::string error;
  if (!OpenExistingRoot(args[0], error, RootUse::kChange) || !PrinterInstalled(args[1], args[0], error)) {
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
  StagedFiles files;  // the connector and the server's files
  std::string hostServer;
  if (!off) {
    const fs::path source(args[2]);
    std::error_code ec;
    if (!fs::is_directory(source, ec)) {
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
    hostServer = HostFolder(serverFolder);
    if (hostSystem.empty() || hostServer.empty()) {
      std::fprintf(stderr, "drvhost: cannot map the system or the server folder\n");
      return kExitFailed;
    }
    files.Add(connector, fs::path(hostSystem) / "Srvbidi.so", false);
    // The folder's files, listed whole before any is copied.
    std::size_t count = 0;
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code kind;
      if (!it->is_regular_file(kind) || it->path().filename() == kServerIni) continue;
      if (++count > kMostServerFiles) {
        std::fprintf(stderr, "drvhost: the server folder %s holds more than %zu files; a server gives a few\n",
                     args[2].c_str(), kMostServerFiles);
        return kExitFailed;
      }
      files.Add(it->path(), fs::path(hostServer) / it->path().filename(), false);
    }
    if (ec) {
      std::fprintf(stderr, "drvhost: cannot list the server folder %s: %s\n", args[2].c_str(), FileErrorText(ec).c_str());
      return kExitFailed;
    }
  }
  // From here on an interrupt waits until the printer's server is set up whole or left as it
  // was. What the command changes is written down first (the connector, the server's folder,
  // the registry), so that a kill leaves the root as it was; every file and record written
  // is put back when a later step fails.
  HeldInterrupts interrupts;
  const std::string iniFile = HostFolder(serverIni);
  RootJournal journal;
  const bool begun = BeginChange(journal, files, args[0], "server of \"" + args[1] + "\"", error);
  if (!begun || !journal.KeepFile(iniFile, error) || (!hostServer.empty() && !journal.KeepFolder(hostServer, error)) ||
      !journal.KeepFolder((fs::path(args[0]) / "store/registry").string(), error)) {
    std::fprintf(stderr, "drvhost: %s; nothing was changed\n", (begun ? WithPlace(error, args[0]) : error).c_str());
    return kExitFailed;
  }
  NewFolder folder{hostServer};
  if (!off) {
    std::error_code ec;
    folder.made = fs::create_directory(hostServer, ec);
    if (ec) error = "cannot make the folder " + hostServer + ": " + FileErrorText(ec);
    if (ec || !files.Place(error)) {
      std::fprintf(stderr, "drvhost: cannot copy the server's files (%s); nothing was changed\n",
                   WithPlace(error, args[0]).c_str());
      return kExitFailed;
    }
    journal.Step("server files placed");
  }
  const KeptFile before(iniFile);
  if (!WriteSetupSection(serverIni, printer, lines, "server settings", args[0], files, before, interrupts, journal,
                         "server"))
    return kExitFailed;
  // The switch last: the connector serves nothing until it is on.
  if (const LONG rc = SetSwitch(off ? 0 : 1); rc != ERROR_SUCCESS) {
    PutBackSetup(files, before, "server settings file");
    const std::string place = PlaceError(static_cast<DWORD>(rc), args[0]);
    std::fprintf(stderr, "drvhost: cannot set the connector's switch in the registry (%s); the printer's server was "
                 "left as it was\n", (place.empty() ? ErrorText(static_cast<DWORD>(rc)) : place).c_str());
    return kExitFailed;
  }
  journal.Step("switch set");
  // What stays is kept before the commit, which nothing after it undoes.
  files.Keep();
  folder.made = false;
  const std::string done = "server of \"" + args[1] + "\"";
  if (!journal.Commit(error)) {
    std::fprintf(stderr, "drvhost: %s\n", error.c_str());
    return kExitFailed;
  }
  interrupts.Settle(done);
  if (off) {
    std::printf("printer \"%s\": no configuration server\n", args[1].c_str());
  } else {
    std::printf("printer \"%s\": configuration server Srvbidi.dll with %zu settings in %s\n", args[1].c_str(),
                lines.size(), U8(serverIni).c_str());
  }
  return kExitOk;
}

}  // namespace drvhost
