// drvhost twoway: gives a printer of a system root a printer to talk to. The two-way
// library that answers from a file (Bidiman4NT, built with the project) goes into the
// root's system folder, the answers file's "Key=Value" lines become the printer's section
// of Bidiman4NT.ini in the Windows folder, and the printer gets the two-way attribute. "off"
// removes the printer's answers and the attribute.
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "command_arguments.h"
#include "commands.h"
#include "host_files.h"
#include "held_interrupts.h"
#include "host_text.h"
#include "outside_setup.h"
#include "plat/paths.h"
#include "root_journal.h"
#include "staged_files.h"
#include "plat/system.h"
#include "plat/wstr.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/profile.h"
#include "win/spool.h"

namespace fs = std::filesystem;

namespace drvhost {
namespace {

std::u16string WindowsFolderFile(const char16_t* name) {
  WCHAR folder[MAX_PATH] = {};
  const UINT n = GetWindowsDirectoryW(folder, MAX_PATH);
  return std::u16string(folder, n) + u"\\" + name;
}

// The printer's two-way attribute on or off; false when the spooler refuses, with its error.
[[nodiscard]] bool SetTwoWayAttribute(const std::u16string& printer, bool on, DWORD& error) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  error = ERROR_SUCCESS;
  if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &h, &access)) {
    error = GetLastError();
    return false;
  }
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed ? needed : 1);
  bool ok = needed && GetPrinterW(h, 2, buffer.data(), needed, &needed);
  if (ok) {
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    info->Attributes = on ? (info->Attributes | PRINTER_ATTRIBUTE_ENABLE_BIDI)
                          : (info->Attributes & ~static_cast<DWORD>(PRINTER_ATTRIBUTE_ENABLE_BIDI));
    ok = SetPrinterW(h, 2, buffer.data(), 0) != FALSE;
  }
  if (!ok) error = GetLastError();
  ClosePrinter(h);
  return ok;
}

}  // namespace

int RunTwoWay(const std::vector<std::string>& args) {
  if (const std::string wrong = PositionalArgumentsError(args, {"root folder", "printer name", "answers file (or off)"},
                                                       false);
      !wrong.empty()) {
    std::fprintf(stderr, "drvhost: %s\nusage: drvhost twoway <root folder> <printer name> <answers file>|off\n",
                 wrong.c_str());
    return kExitUsage;
  }
  std::string error;
  if (!OpenExistingRoot(args[0], error, RootUse::kChange) || !PrinterInstalled(args[1], args[0], error)) {
    std::fprintf(stderr, "drvhost: %s\n", error.c_str());
    return kExitFailed;
  }
  const std::u16string printer = U16(args[1]);
  const std::u16string answers = WindowsFolderFile(u"Bidiman4NT.ini");
  const bool off = args[2] == "off";

  KeyValueLines lines;
  StagedFiles files;  // the two-way library into the system folder
  if (!off) {
    if (const int read = ReadKeyValueLines(args[2], "answers file", lines); read != kExitOk)
      return read;
    const fs::path library = BuiltOutsideLibrary("bidiman/Bidiman4NT.so");
    if (library.empty()) {
      std::fprintf(stderr, "drvhost: the two-way library Bidiman4NT.so is not built\n");
      return kExitFailed;
    }
    WCHAR system[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    const std::string hostSystem = HostFolder(std::u16string(system, n));
    if (hostSystem.empty()) {
      std::fprintf(stderr, "drvhost: cannot map the system folder\n");
      return kExitFailed;
    }
    files.Add(library, fs::path(hostSystem) / "Bidiman4NT.so", false);
  }
  // From here on an interrupt waits until the printer's two-way set-up is made whole or left
  // as it was. What the command changes is written down first (the library, the answers, the
  // spooler's records), so that a kill leaves the root as it was; every file and record
  // written is put back when a later step fails.
  HeldInterrupts interrupts;
  const std::string answersFile = HostFolder(answers);
  RootJournal journal;
  const bool begun = BeginChange(journal, files, args[0], "twoway of \"" + args[1] + "\"", error);
  if (!begun || !journal.KeepFile(answersFile, error) ||
      !journal.KeepFolder((fs::path(args[0]) / "store/spooler").string(), error)) {
    std::fprintf(stderr, "drvhost: %s; nothing was changed\n", (begun ? WithPlace(error, args[0]) : error).c_str());
    return kExitFailed;
  }
  if (!files.Place(error)) {
    std::fprintf(stderr, "drvhost: cannot copy the two-way library into %s (%s); nothing was changed\n",
                 args[0].c_str(), WithPlace(error, args[0]).c_str());
    return kExitFailed;
  }
  const KeptFile before(answersFile);
  if (!WriteSetupSection(answers, printer, lines, "answers", args[0], files, before, interrupts, journal,
                         "two-way set-up"))
    return kExitFailed;
  // The attribute last: the spooler's record is the switch.
  if (DWORD refused = ERROR_SUCCESS; !SetTwoWayAttribute(printer, !off, refused)) {
    PutBackSetup(files, before, "answers file");
    const std::string place = PlaceError(refused, args[0]);
    std::fprintf(stderr, "drvhost: the spooler refused the two-way attribute of \"%s\" (%s); the answers were left as "
                 "they were\n", args[1].c_str(), (place.empty() ? ErrorText(refused) : place).c_str());
    return kExitFailed;
  }
  journal.Step("attribute set");
  // What stays is kept before the commit, which nothing after it undoes.
  files.Keep();
  const std::string done = "twoway of \"" + args[1] + "\"";
  if (!journal.Commit(error)) {
    std::fprintf(stderr, "drvhost: %s\n", error.c_str());
    return kExitFailed;
  }
  interrupts.Settle(done);
  if (off) {
    std::printf("printer \"%s\": no two-way answers\n", args[1].c_str());
  } else {
    std::printf("printer \"%s\": two-way library Bidiman4NT.dll with %zu answers in %s\n", args[1].c_str(),
                lines.size(), U8(answers).c_str());
  }
  return kExitOk;
}

}  // namespace drvhost
