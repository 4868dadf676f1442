// What `drvhost twoway` and `drvhost server` share when they put a simulated outside
// library into a system root: finding the library built beside the host, reading a
// "Key=Value" settings file and writing it as one printer's section of an INI file.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace drvhost {

using KeyValueLines = std::vector<std::pair<std::u16string, std::u16string>>;

// <build>/tools/outside/<relative> as built beside this host, or empty when it is not built.
std::filesystem::path BuiltOutsideLibrary(const char* relative);

// A Windows folder of the root mapped to the host; empty when it cannot be.
std::string HostFolder(const std::u16string& windowsPath);

// Reads the Key=Value lines of `file`, skipping empty lines, comments (';', '#') and
// section heads. Answers kExitOk, kExitFailed when the file cannot be read (or is no
// regular file), or kExitUsage for a line that is not Key=Value or holds a NUL character
// (which the INI line written from it could not hold); the reason goes to stderr,
// naming the file as "the <what> <file>".
int ReadKeyValueLines(const std::filesystem::path& file, const std::string& what, KeyValueLines& lines);

// Replaces the printer's section of `ini` with `lines`; false with the reason (naming `what`,
// and a full or read-only `root`) when the section cannot be written. The caller puts the
// file back.
[[nodiscard]] bool WritePrinterSection(const std::u16string& ini, const std::u16string& printer, const KeyValueLines& lines,
                         const char* what, const std::string& root, std::string& error);

class HeldInterrupts;
class KeptFile;
class RootJournal;
class StagedFiles;

// Puts back what a command that sets up an outside library for a printer wrote: the files it
// placed, and the INI file (`what`) whose printer section it rewrote; said when the INI
// cannot be put back.
void PutBackSetup(StagedFiles& files, const KeptFile& ini, const char* what);

// Writes the printer's section of `ini` (WritePrinterSection) as the step before the
// command's switch, and looks whether an interrupt came meanwhile. False on a failure or an
// interrupt, with everything put back (PutBackSetup) and the reason said: "...; the
// printer's <setUp> was left as it was".
[[nodiscard]] bool WriteSetupSection(const std::u16string& ini, const std::u16string& printer, const KeyValueLines& lines,
                       const char* what, const std::string& root, StagedFiles& files, const KeptFile& kept,
                       const HeldInterrupts& interrupts, RootJournal& journal, const char* setUp);

}  // namespace drvhost
