// drvhost: the command-line host. It creates system roots, installs printers from a sample
// folder, shows what the spooler holds, prints jobs through the rendering library as the
// graphics engine would, and decodes the block streams they write.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "commands.h"
#include "driver_lock_wait.h"
#include "held_interrupts.h"
#include "plat/system.h"
#include "root_journal.h"
#include "store_lock_wait.h"

namespace {

// Each command's usage lines and what it does.
struct CommandHelp {
  const char* name;
  const char* text;
};
constexpr CommandHelp kHelp[] = {
    {"install",
     "  install [--replace] <root folder> <printer name> <sample folder>\n"
     "      create the system root (when missing), copy the driver files that the sample\n"
     "      folder's printer.ini lists into the driver folder, and install the printer\n"
     "      as the spooler does: the interface library's driver default device-mode and\n"
     "      its initialise event; a printer of that name is refused unless --replace\n"
     "      installs it again (its stored settings start anew)\n"},
    {"event",
     "  event <root folder> <printer name> <event>\n"
     "      send a printer event to the interface library: add-connection,\n"
     "      delete-connection, initialize, delete, cache-refresh, cache-delete,\n"
     "      attributes-changed\n"},
    {"upgrade",
     "  upgrade <root folder> <printer name>\n"
     "      the driver upgrade of the printer, then its stored device-mode converted\n"},
    {"machine",
     "  machine <root folder> [windows=98|nt] [terminal-server=on|off] [administrator=on|off]\n"
     "          [user=NAME]\n"
     "      show or set the machine the root plays for every process: the Windows version\n"
     "      (on Windows 98 the installed driver files go into the system folder too, where\n"
     "      that system keeps them), the terminal-server switch, whether the user is an\n"
     "      administrator and the user the processes run as (whose profile is made)\n"},
    {"twoway",
     "  twoway <root folder> <printer name> <answers file>|off\n"
     "      give the printer a printer to ask: the two-way library that answers from a\n"
     "      file, the file's Key=Value lines as its answers, and the two-way attribute\n"},
    {"server",
     "  server <root folder> <printer name> <server folder>|off\n"
     "      give the printer a configuration server: the connector that serves the\n"
     "      folder's files, its server.ini Key=Value lines as the printer's server, and\n"
     "      the connector's switch\n"},
    {"printers",
     "  printers <root folder>\n"
     "      list every printer with its spooler record, driver record and printer data\n"},
    {"print",
     "  print <root folder> <printer name> <job file> [NAME=VALUE ...]\n"
     "      play the graphics engine for the job the file describes: load the printer's\n"
     "      rendering library, run the document and its pages with the interface library's\n"
     "      document events, report where the stream went; named settings\n"
     "      (paper=A3 copies=3 duplex=long orientation=landscape) change its device-mode\n"},
    {"caps",
     "  caps <root folder> <printer name> [DC_NAME ...]\n"
     "      the device capabilities of the printer as an application asks them from its\n"
     "      interface library (every DC_ index when none is named)\n"},
    {"api",
     "  api <root folder> <printer name> <script file>\n"
     "      play an outside program calling the settings API library, one call per line\n"},
    {"sheet",
     "  sheet <root folder> <printer name> document|device [--devmode FILE] [actions...]\n"
     "        [--out FILE] [--store] [--png FILE]\n"
     "      open the printer's document or device property sheet and play a person's\n"
     "      actions: --page ID, --click CONTROL, --select CONTROL=VALUE, --type\n"
     "      CONTROL=TEXT, --click-item CONTROL=ITEM, --dblclick-item CONTROL=ITEM,\n"
     "      --rclick-item CONTROL=ITEM, --menu ID (the next pop-up menu's pick), --focus\n"
     "      CONTROL, --paste CONTROL=TEXT, --keys CONTROL=TEXT, --answer ok|cancel|yes|no\n"
     "      (the next message box's answer), --ok, --cancel, --apply, --help CONTROL,\n"
     "      --context-menu CONTROL, --hover CONTROL[=X,Y], --wait MS, --scroll\n"
     "      CONTROL=line-up|line-down|page-up|page-down|thumb:N, --key CONTROL=up|down|space,\n"
     "      and the next file dialog's choice: --file PATH, --files A,B, --file-cancel;\n"
     "      print what each page shows, the help requests, tips, menus, boxes (a box no\n"
     "      --answer was given for takes its default button, said so) and file dialogs\n"
     "      that appeared; --out writes the device-mode the sheet returned, --store keeps\n"
     "      an accepted document sheet's result as the printer's default, --png FILE\n"
     "      pictures the sheet as shown\n"},
    {"devmode",
     "  devmode <device-mode file> [--set NAME=VALUE ...] [--out FILE]\n"
     "  devmode <root folder> <printer name> [--set NAME=VALUE ...] [--out FILE]\n"
     "      a device-mode in words (a file, or a printer's stored default): its public\n"
     "      fields and its private settings by name; --set writes a changed copy\n"},
    {"dump",
     "  dump <stream file>\n"
     "  dump <root folder> <Windows path>\n"
     "      decode a block stream: blocks, PJL text, settings record, drawing records\n"},
    {"help",
     "  help\n"
     "      show this text\n"},
};

void Usage(std::FILE* to) {
  std::fprintf(to, "usage: drvhost <command> [arguments]\n"
                   "       drvhost <command> --help   shows one command's help\n"
                   "\n"
                   "commands:\n");
  for (const CommandHelp& h : kHelp) std::fprintf(to, "%s", h.text);
  std::fprintf(to,
               "\nexit codes: 0 done, 1 failed, 2 bad arguments, 141 done, but part of the output was lost (its\n"
               "reader, such as head, closed it before the end; the command ran to its end all the same)\n");
}

// The help of one command, or null for a name that is none.
const CommandHelp* HelpOf(const std::string& command) {
  for (const CommandHelp& h : kHelp)
    if (command == h.name) return &h;
  return nullptr;
}

}  // namespace

namespace drvhost {

bool OpenExistingRoot(const std::string& folder, std::string& error, RootUse use) {
  namespace fs = std::filesystem;
  // The command's turn on the root first; what a killed command left half done is put back
  // before the root is looked at.
  if (!TakeRootTurn(folder, use, error)) return false;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    error = "the system root " + folder + " does not exist or is not a folder";
    return false;
  }
  if (!fs::is_directory(fs::path(folder) / "drives" / "c", ec)) {
    error = folder + " is not a system root (drvhost install creates one)";
    return false;
  }
  if (!plat::SetSystemRoot(folder)) {
    error = "cannot open the system root " + folder;
    return false;
  }
  plat::SweepLeftovers();  // what killed commands left staged
  return true;
}

}  // namespace drvhost

namespace {

// The commands that store through the platform as they go, without a journal (a print's
// job, a sheet's or the settings API's stores, an event's writes). The others store nothing
// but through a journal, or nothing at all.
[[nodiscard]] bool StoresAsItGoes(const char* command) {
  for (const char* storing : {"print", "sheet", "api", "event"})
    if (std::strcmp(command, storing) == 0) return true;
  return false;
}

// The line of a failure that no step of the command answered (`failure`: what went wrong,
// "the memory ran out"): what became of the root, in words had without allocating memory.
void SayUnansweredFailure(const char* command, const char* failure, bool outOfMemory) {
  const char* advice = outOfMemory ? "; free some memory and try again" : "";
  if (const char* outcome = drvhost::ChangeOutcome(failure)) {
    std::fprintf(stderr, "drvhost: %s%s\n", outcome, drvhost::ChangeWasDone() ? "" : advice);
  } else if (StoresAsItGoes(command) && drvhost::HoldsARoot()) {
    std::fprintf(stderr, "drvhost: %s; what the %s command stored before then stays as it was stored%s\n", failure,
                 command, advice);
  } else {
    std::fprintf(stderr, "drvhost: %s; nothing was changed%s\n", failure, advice);
  }
}

int RunCommand(int argc, char** argv) {
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  // "drvhost <command> --help" (or -h) shows that command's help and succeeds.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    if (const CommandHelp* help = HelpOf(command)) {
      // Its usage lines with the program's name in front, then what it does.
      std::printf("usage:\n");
      for (const char* line = help->text; *line;) {
        const char* end = std::strchr(line, '\n');
        const std::string text(line, end ? end : line + std::strlen(line));
        const bool usageLine = text.size() > 2 && text[2] != ' ';
        std::printf("%s%s\n", usageLine ? "  drvhost " : "", usageLine ? text.c_str() + 2 : text.c_str());
        line = end ? end + 1 : line + text.size();
      }
      return drvhost::kExitOk;
    }
  }
  if (command == "install") return drvhost::RunInstall(args);
  if (command == "printers") return drvhost::RunPrinters(args);
  if (command == "print") return drvhost::RunPrint(args);
  if (command == "dump") return drvhost::RunDump(args);
  if (command == "caps") return drvhost::RunCaps(args);
  if (command == "api") return drvhost::RunApi(args);
  if (command == "event") return drvhost::RunEvent(args);
  if (command == "upgrade") return drvhost::RunUpgrade(args);
  if (command == "machine") return drvhost::RunMachine(args);
  if (command == "twoway") return drvhost::RunTwoWay(args);
  if (command == "server") return drvhost::RunServer(args);
  if (command == "sheet") return drvhost::RunSheet(args);
  if (command == "devmode") return drvhost::RunDevmode(args);
  if (command == "help" || command == "--help" || command == "-h") {
    Usage(stdout);
    return drvhost::kExitOk;
  }
  std::fprintf(stderr, "drvhost: unknown command \"%s\"\n\n", command.c_str());
  Usage(stderr);
  return drvhost::kExitUsage;
}

}  // namespace

static int RunHost(int argc, char** argv) {
  drvhost::HoldAtStep("started");
  // Each output line goes out whole as it ends, so that an error written meanwhile (unbuffered)
  // lands between lines and in the order things happened, also when both go to one file.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  // Which interrupts a change holds back: those at their default now (one ignored stays so).
  drvhost::InterruptsAtDefault();
  // A wait for the driver's settings lock says whom it waits for, and an interrupt ends it.
  drvhost::TellDriverLockWaits();
  drvhost::TellStoreLockWaits();
  if (argc < 2) {
    Usage(stderr);
    return drvhost::kExitUsage;
  }
  // Every failure ends here with a sentence and exit status 1, memory that ran out included,
  // whatever allocated it: the words say what became of the root.
  try {
    return RunCommand(argc, argv);
  } catch (const std::bad_alloc&) {
    SayUnansweredFailure(argv[1], "the memory ran out", true);
  } catch (const std::exception& e) {
    SayUnansweredFailure(argv[1], e.what(), false);
  } catch (...) {
    SayUnansweredFailure(argv[1], "an unknown failure stopped the command", false);
  }
  return drvhost::kExitFailed;
}

int main(int argc, char** argv) {
  drvhost::KeepOnWhenOutputCloses();
  drvhost::FailWritesPastTheFileSizeLimit();
  const int code = RunHost(argc, argv);
  // What was written while the output's reader was gone is lost; the command itself ran on.
  std::fflush(stdout);
  if (!drvhost::OutputReaderLeft().load(std::memory_order_relaxed) || (!std::ferror(stdout) && !std::ferror(stderr)))
    return code;
  if (code != drvhost::kExitOk) {
    std::fprintf(stderr, "drvhost: part of the output was lost as well: its reader closed it before the end\n");
    return code;
  }
  std::fprintf(stderr,
               "drvhost: the command was done, but part of its output was lost: its reader closed it before "
               "the end\n");
  return drvhost::kExitOutputLost;
}
