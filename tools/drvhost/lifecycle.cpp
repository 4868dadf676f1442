// The spooler's calls about a printer's life, made through the printer's interface
// library: the driver default and the initialise event of a new printer (drvhost install),
// the other printer events (drvhost event) and the driver upgrade (drvhost upgrade).
#include <sys/statvfs.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "command_arguments.h"
#include "held_interrupts.h"
#include "commands.h"
#include "host_files.h"
#include "host_text.h"
#include "interface_library.h"
#include "plat/written_files.h"
#include "root_changes.h"
#include "root_journal.h"
#include "win/devmode.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/printer_interface.h"
#include "win/spool.h"

namespace drvhost {
namespace {

using ConvertDevModeFn = BOOL (*)(LPWSTR, PDEVMODEW, PDEVMODEW, PLONG, DWORD);
using PrinterEventFn = BOOL (*)(LPWSTR, int, DWORD, LPARAM);
using UpgradePrinterFn = BOOL (*)(DWORD, LPBYTE);

constexpr DWORD kDriverDefault = 4;  // CDM_DRIVER_DEFAULT
constexpr DWORD kConvert = 1;        // CDM_CONVERT

struct EventName {
  const char* name;
  int event;
};
constexpr EventName kEvents[] = {
    {"add-connection", PRINTER_EVENT_ADD_CONNECTION}, {"delete-connection", PRINTER_EVENT_DELETE_CONNECTION},
    {"initialize", PRINTER_EVENT_INITIALIZE},         {"delete", PRINTER_EVENT_DELETE},
    {"cache-refresh", PRINTER_EVENT_CACHE_REFRESH},   {"cache-delete", PRINTER_EVENT_CACHE_DELETE},
    {"attributes-changed", PRINTER_EVENT_ATTRIBUTES_CHANGED},
};

HANDLE OpenAdministered(const std::u16string& name) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  std::u16string copy = name;
  if (!OpenPrinterW(copy.data(), &printer, &defaults)) return nullptr;
  return printer;
}

[[nodiscard]] bool StoreDevmode(HANDLE printer, std::vector<BYTE>& devmode) {
  PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(devmode.data())};
  return SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info), 0) != FALSE;
}

// The driver's default device-mode through DrvConvertDevMode: the size first, then the
// device-mode. Empty with a message when the library refuses.
std::vector<BYTE> DriverDefault(ConvertDevModeFn convert, std::u16string name) {
  LONG size = 0;
  if (convert(name.data(), nullptr, nullptr, &size, kDriverDefault) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      size <= 0) {
    std::fprintf(stderr, "drvhost: the interface library gave no size for the driver default (%s)\n",
                 ErrorText(GetLastError()).c_str());
    return {};
  }
  std::vector<BYTE> devmode(static_cast<std::size_t>(size));
  if (!convert(name.data(), nullptr, reinterpret_cast<PDEVMODEW>(devmode.data()), &size, kDriverDefault)) {
    std::fprintf(stderr, "drvhost: the interface library refused the driver default (%s)\n",
        ErrorText(GetLastError()).c_str());
    return {};
  }
  return devmode;
}

// The place and what to do when a file system the root lies on, or one mounted below it, is
// read-only or has no room left: a driver that fails on such a place may give another error
// than the full or read-only disk it met. Empty when every one of them takes writes.
std::string FullOrReadOnlyPlace(const std::string& root) {
  std::error_code ec;
  const std::string top = std::filesystem::absolute(root, ec).lexically_normal().string();
  std::vector<std::string> places{top};
  // The mount table read whole first: a table that cannot be read names no place below the
  // root (this is a hint), a table cut by memory that ran out is never taken for the whole.
  std::string table, unread;
  if (!ReadInputFile("/proc/self/mountinfo", "mount table", kMaxTextFile, table, unread)) table.clear();
  TextStream mounts(std::move(table), "read mount table");
  for (std::string line; places.size() < 256 && std::getline(mounts, line);) {
    // The fifth field is the mount point, with a space, tab, line end or backslash as \ooo.
    TextStream fields(line, "read mount table line");
    std::string field, point;
    for (int i = 0; i < 5 && fields >> field; ++i) point = field;
    std::string mountPoint;
    for (std::size_t i = 0; i < point.size(); ++i) {
      const std::string code = point.substr(i + 1, 3);
      if (point[i] == '\\' && code.size() == 3 && code.find_first_not_of("01234567") == std::string::npos) {
        mountPoint += static_cast<char>(std::stoi(code, nullptr, 8));
        i += 3;
      } else {
        mountPoint += point[i];
      }
    }
    if (mountPoint.size() > top.size() && mountPoint.compare(0, top.size(), top) == 0 && mountPoint[top.size()] == '/')
      places.push_back(mountPoint);
  }
  for (const std::string& place : places) {
    struct statvfs disk {};
    if (::statvfs(place.c_str(), &disk) != 0) continue;
    if (disk.f_flag & ST_RDONLY) return PlaceError(ERROR_WRITE_PROTECT, root);
    if (disk.f_blocks > 0 && disk.f_bavail == 0) return PlaceError(ERROR_DISK_FULL, root);
  }
  return "";
}

}  // namespace

bool SpoolerSetsUpPrinter(const std::u16string& name) {
  HANDLE printer = OpenAdministered(name);
  if (!printer) {
    std::fprintf(stderr, "drvhost: cannot open the new printer (%s)\n", ErrorText(GetLastError()).c_str());
    return false;
  }
  bool ok = false;
  {
    InterfaceLibrary library(printer);
    auto convert = library.Get<ConvertDevModeFn>("DrvConvertDevMode");
    auto event = library.Get<PrinterEventFn>("DrvPrinterEvent");
    if (!convert || !event) {
      std::printf("interface library not loadable (%s): the printer keeps no driver defaults\n",
                  library.Missing().c_str());
      ClosePrinter(printer);
      return true;
    }
    // The first driver default of a new printer creates its stored settings; the answer
    // becomes the printer's default device-mode before the initialise event, unless the
    // printer was added with a device-mode of its own.
    const bool added = !StoredDevmode(printer).empty();
    std::vector<BYTE> devmode = DriverDefault(convert, name);
    if (!devmode.empty()) {
      std::printf("driver default device-mode: %zu bytes, %s\n", devmode.size(),
                  added ? "the printer keeps its own" : "stored");
      ok = added || StoreDevmode(printer, devmode);
      if (!ok) std::fprintf(stderr, "drvhost: cannot store the default device-mode (%s)\n",
          ErrorText(GetLastError()).c_str());
    }
    if (ok) {
      std::u16string copy = name;
      ok = event(copy.data(), PRINTER_EVENT_INITIALIZE, 0, 0) != FALSE;
      std::printf("printer event initialize: %s\n", ok ? "done" : "failed");
    }
  }
  ClosePrinter(printer);
  return ok;
}

int RunEvent(const std::vector<std::string>& args) {
  if (const std::string wrong = PositionalArgumentsError(args, {"root folder", "printer name", "event"}, false);
      !wrong.empty()) {
    std::fprintf(stderr, "drvhost: %s\nusage: drvhost event <root folder> <printer name> <event>\n", wrong.c_str());
    return kExitUsage;
  }
  int code = -1;
  for (const auto& e : kEvents)
    if (args[2] == e.name) code = e.event;
  if (code < 0) {
    std::string names;
    for (const auto& e : kEvents) names += (names.empty() ? "" : ", ") + std::string(e.name);
    std::fprintf(stderr, "drvhost: unknown printer event \"%s\" (the events: %s)\n", args[2].c_str(), names.c_str());
    return kExitUsage;
  }
  std::string error;
  if (!OpenExistingRoot(args[0], error)) {
    std::fprintf(stderr, "drvhost: %s\n", error.c_str());
    return kExitFailed;
  }
  const std::u16string name = U16(args[1]);
  HANDLE printer = OpenAdministered(name);
  if (!printer) {
    std::fprintf(stderr, "drvhost: %s\n", PrinterOpenError(args[1], args[0], GetLastError()).c_str());
    return kExitFailed;
  }
  int rc = kExitFailed;
  {
    InterfaceLibrary library(printer);
    auto event = library.Get<PrinterEventFn>("DrvPrinterEvent");
    if (!event) {
      std::fprintf(stderr, "drvhost: cannot load DrvPrinterEvent of the interface library %s (%s)\n",
                   U8(library.path()).c_str(), library.Missing().c_str());
    } else {
      std::u16string copy = name;
      // What a failed event leaves is told by the root's files, taken before it runs, and by
      // the platform's record of the files this process changes from here on.
      plat::StartWrittenRecord();
      const RootContent before = RootContent::Take(args[0]);
      const BOOL result = event(copy.data(), code, 0, 0);
      const DWORD failure = result ? ERROR_SUCCESS : GetLastError();
      std::printf("printer event %s: %s\n", args[2].c_str(), result ? "TRUE" : "FALSE");
      if (!result) {
        // Why, and where a full or read-only root refused what the event writes. An error
        // that does not name the full or read-only place (a step that met a file another
        // refused write left missing) is not given as the cause: the place leads, with the
        // library's own answer after it.
        const std::string place = PlaceError(failure, args[0]);
        const std::string refused = place.empty() ? FullOrReadOnlyPlace(args[0]) : "";
        const std::string cause = !refused.empty() ? ": " + refused + " (the library answered " + ErrorText(failure) + ")"
                                  : "(" + ErrorText(failure) + ")" + (place.empty() ? "" : ": " + place);
        // What the event stored before it failed stays, said as the root holds it.
        const std::vector<std::string> stored =
            RootContent::Take(args[0]).ChangedSince(before, plat::WrittenSinceStart());
        const std::string left = stored.empty() ? "nothing of it was stored"
                                                : "what it stored before it failed stays: " + JoinedList(stored);
        std::fprintf(stderr, "drvhost: the interface library failed the printer event %s of \"%s\"%s%s; %s\n",
                     args[2].c_str(), args[1].c_str(), refused.empty() ? " " : "", cause.c_str(), left.c_str());
      }
      rc = result ? kExitOk : kExitFailed;
    }
  }
  ClosePrinter(printer);
  return rc;
}

int RunUpgrade(const std::vector<std::string>& args) {
  if (const std::string wrong = PositionalArgumentsError(args, {"root folder", "printer name"}, false); !wrong.empty()) {
    std::fprintf(stderr, "drvhost: %s\nusage: drvhost upgrade <root folder> <printer name>\n", wrong.c_str());
    return kExitUsage;
  }
  std::string error;
  // The upgrade reads the stored device-mode and stores it converted: no other command runs
  // on the root meanwhile.
  if (!OpenExistingRoot(args[0], error, RootUse::kChange)) {
    std::fprintf(stderr, "drvhost: %s\n", error.c_str());
    return kExitFailed;
  }
  const std::u16string name = U16(args[1]);
  HANDLE printer = OpenAdministered(name);
  if (!printer) {
    std::fprintf(stderr, "drvhost: %s\n", PrinterOpenError(args[1], args[0], GetLastError()).c_str());
    return kExitFailed;
  }
  // From here on an interrupt waits until the upgrade is done whole or undone.
  HeldInterrupts interrupts;
  // What the driver's upgrade writes (its INI files, printer data) and the stored device-mode
  // are written down first: a failed or killed upgrade leaves the printer as it was.
  RootJournal journal;
  const std::string command = "upgrade of the printer \"" + args[1] + "\"";
  if (!journal.Begin(args[0], command, false, error) ||
      !journal.KeepRootState(error)) {
    ClosePrinter(printer);
    std::fprintf(stderr, "drvhost: %s; nothing was changed\n", error.c_str());
    return kExitFailed;
  }
  int rc = kExitFailed;
  // What failed, said once the journal has put the printer back, with what became of it.
  std::vector<std::string> failures;
  {
    InterfaceLibrary library(printer);
    auto upgrade = library.Get<UpgradePrinterFn>("DrvUpgradePrinter");
    auto convert = library.Get<ConvertDevModeFn>("DrvConvertDevMode");
    if (!upgrade || !convert) {
      failures.push_back("cannot load the upgrade exports of the interface library " + U8(library.path()) + " (" +
                         library.Missing() + ")");
    } else {
      std::u16string copy = name;
      std::u16string oldDir;
      DRIVER_UPGRADE_INFO_1W info{copy.data(), oldDir.data()};
      const BOOL upgraded = upgrade(1, reinterpret_cast<LPBYTE>(&info));
      std::printf("driver upgrade: %s\n", upgraded ? "TRUE" : "FALSE");
      journal.Step("driver upgraded");
      if (!upgraded) {
        const DWORD failure = GetLastError();
        std::string place = PlaceError(failure, args[0]);
        if (place.empty()) place = FullOrReadOnlyPlace(args[0]);
        failures.push_back("the driver upgrade failed" + (place.empty() ? " (" + ErrorText(failure) + ")" : ": " + place));
      }
      bool converted = true;
      std::vector<BYTE> stored = StoredDevmode(printer);
      if (!stored.empty()) {
        // The stored device-mode is brought to the new driver as the spooler does after
        // an upgrade: the output is first the driver's default (its sizes and version,
        // which the conversion keeps), then the stored settings are converted into it.
        std::vector<BYTE> out = DriverDefault(convert, copy);
        LONG size = static_cast<LONG>(out.size());
        converted = out.size() >= sizeof(DEVMODEW) && convert(copy.data(), reinterpret_cast<PDEVMODEW>(stored.data()),
                                            reinterpret_cast<PDEVMODEW>(out.data()), &size, kConvert);
        // The outcome is said once: converted and stored, or why not.
        if (converted) HoldAtStep("device-mode converted");
        if (!converted) {
          failures.push_back("the interface library did not convert the stored device-mode (" +
                             ErrorText(GetLastError()) + ")");
        } else if (!StoreDevmode(printer, out)) {
          const DWORD error = GetLastError();
          const std::string place = PlaceError(error, args[0]);
          failures.push_back("cannot store the converted device-mode: " + (place.empty() ? ErrorText(error) : place));
          converted = false;
        } else {
          std::printf("stored device-mode converted: TRUE\n");
        }
      }
      rc = upgraded && converted ? kExitOk : kExitFailed;
    }
  }
  ClosePrinter(printer);
  const bool interrupted = rc == kExitOk && interrupts.Came();
  if (rc == kExitOk && !interrupted) {
    if (!journal.Commit(error)) {
      std::fprintf(stderr, "drvhost: %s\n", error.c_str());
      return kExitFailed;
    }
  } else {
    // A failed or interrupted upgrade is undone: its last line says the printer is as it was,
    // or why it could not all be put back yet.
    const std::string leftAsItWas = "the printer \"" + args[1] + "\" was left as it was before the upgrade";
    const bool undone = journal.Undo(error);
    if (interrupted) failures.push_back("interrupted");
    if (failures.empty()) failures.push_back("the upgrade failed");
    for (std::size_t i = 0; i < failures.size(); ++i)
      std::fprintf(stderr, "drvhost: %s%s\n", failures[i].c_str(),
                   undone && i + 1 == failures.size() ? ("; " + leftAsItWas).c_str() : "");
    if (!undone) std::fprintf(stderr, "drvhost: %s\n", error.c_str());
    return kExitFailed;
  }
  if (rc == kExitOk) interrupts.Settle(command);
  return rc;
}

}  // namespace drvhost
