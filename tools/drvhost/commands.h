// The host's commands. Each answers the process exit code: 0 done, 1 failed, 2 bad arguments.
#pragma once

#include <string>
#include <vector>

#include "root_lock.h"

namespace drvhost {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// Done, but part of the output was lost: its reader closed it before the end. The status a
// shell gives a writer that a closed pipe ends (128 + SIGPIPE), which is what a person who
// pipes into `head` expects; here the command has run to its end first.
constexpr int kExitOutputLost = 141;

// drvhost install [--replace] <root folder> <printer name> <sample folder>
int RunInstall(const std::vector<std::string>& args);
// drvhost printers <root folder>
int RunPrinters(const std::vector<std::string>& args);
// drvhost print <root folder> <printer name> <job file>
int RunPrint(const std::vector<std::string>& args);
// drvhost caps <root folder> <printer name> [DC_NAME ...]
int RunCaps(const std::vector<std::string>& args);
// drvhost api <root folder> <printer name> <script file>
int RunApi(const std::vector<std::string>& args);
// drvhost sheet <root folder> <printer name> document|device [--devmode FILE] [actions...]
// [--out FILE]
int RunSheet(const std::vector<std::string>& args);
// drvhost devmode <device-mode file> | <root folder> <printer name> [--set NAME=VALUE ...] [--out FILE]
int RunDevmode(const std::vector<std::string>& args);
// drvhost dump <stream file> | drvhost dump <root folder> <Windows path>
int RunDump(const std::vector<std::string>& args);

// drvhost twoway <root folder> <printer name> <answers file>|off
int RunTwoWay(const std::vector<std::string>& args);
// drvhost server <root folder> <printer name> <server folder>|off
int RunServer(const std::vector<std::string>& args);
// drvhost machine <root folder> [windows=98|nt] [terminal-server=on|off] [administrator=on|off]
// [user=NAME]
int RunMachine(const std::vector<std::string>& args);
// On a root whose machine is Windows 9x, the driver files of the driver folder are also put
// where such a machine keeps them, its system folder (the driver looks there for its second
// model INI). Nothing to do on another machine. False with the reason when a file cannot be
// placed. A settings file the printers share there that could not take the shipped file's
// sections is left as it was, and named in `left` (when given) with the reason.
struct LeftFile;
[[nodiscard]] bool PlaceDriverFilesForWin9x(std::string& error, std::vector<LeftFile>* left = nullptr);
// drvhost event <root folder> <printer name> <event>
int RunEvent(const std::vector<std::string>& args);
// drvhost upgrade <root folder> <printer name>
int RunUpgrade(const std::vector<std::string>& args);
// After the printer was added: its interface library's driver default (which sets up the
// printer's stored settings and is stored as the printer's device-mode) and the
// initialise event.
[[nodiscard]] bool SpoolerSetsUpPrinter(const std::u16string& name);

// Opens an existing system root for a command; false with a message when the folder is
// missing or is not a system root. The command's turn on the root is taken first, the
// root's lock held as `use` says until the process ends, and what a killed command left
// half done in it is put back (TakeRootTurn, root_journal.h), one line saying so; false
// with the reason when that cannot be done.
[[nodiscard]] bool OpenExistingRoot(const std::string& folder, std::string& error, RootUse use = RootUse::kRead);
// Whether the open root has the printer; false with the reason and the way to list and add
// printers (the sentence of PrinterOpenError) otherwise.
[[nodiscard]] bool PrinterInstalled(const std::string& printer, const std::string& root, std::string& error);

}  // namespace drvhost
