/*
 * Shared steps for setting up a simulated outside library for a printer in a system root. They
 * find the library under the host's build tree, read a Key=Value file into pairs, and replace one
 * printer's section of an INI file with those pairs. WriteSetupSection ties the write to the
 * command's undo. It records the write in the journal, and after a failed write or an interrupt
 * that came meanwhile it undoes the staged files and puts the kept INI file back.
 */
#include "outside_setup.h"

#include <cstdio>
#include <sstream>

#include "base/ini_files.h"
#include "commands.h"
#include "host_files.h"
#include "host_text.h"
#include "held_interrupts.h"
#include "plat/paths.h"
#include "root_journal.h"
#include "staged_files.h"
#include "win/errors.h"
#include "win/profile.h"

namespace fs = std::filesystem;

namespace drvhost {

// The host's own path comes from /proc/self/exe, and three folders up from it is taken as the
// build folder. A failed link read or anything but a regular file yields an empty path.
fs::path BuiltOutsideLibrary(const char* relative) {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const fs::path file = exe.parent_path().parent_path().parent_path() / "tools/outside" / relative;
  return fs::is_regular_file(file, ec) ? file : fs::path();
}

std::string HostFolder(const std::u16string& windowsPath) {
  std::string host;
  return plat::MapPath(windowsPath.c_str(), host) == ERROR_SUCCESS ? host : std::string();
}

int ReadKeyValueLines(const fs::path& file, const std::string& what, KeyValueLines& lines) {
  const std::string shown = "the " + what + " " + file.string();
  std::string text, error;
  if (!ReadInputFile(file.string(), what, kMaxTextFile, text, error)) {
    std::fprintf(stderr, "drvhost: %s\n", error.c_str());
    return kExitFailed;
  }
  TextStream in(std::move(text), "read key-value lines");
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // The carriage return of a CRLF line end is dropped so that it does not end up in the value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A value is written as an INI line, which ends at a NUL: what follows one would be lost.
    if (line.find('\0') != std::string::npos) {
      std::fprintf(stderr, "drvhost: line %d of %s holds a NUL character, which an INI value cannot hold (the rest "
                   "of the line would be lost); remove it\n", number, shown.c_str());
      return kExitUsage;
    }
    // Only lines starting with these marks are skipped. Keys and values are not trimmed, and a
    // comment mark after text stays in the value.
    if (line.empty() || line[0] == ';' || line[0] == '#' || line[0] == '[') continue;
    const std::size_t eq = line.find('=');
    // An empty key is refused as well as a line with no '='. The value may be empty and may itself
    // hold '=', since the split is at the first one.
    if (eq == std::string::npos || eq == 0) {
      std::fprintf(stderr, "drvhost: not a Key=Value line in %s: %s\n", shown.c_str(), Excerpt(line, 60).c_str());
      return kExitUsage;
    }
    lines.emplace_back(U16(line.substr(0, eq)), U16(line.substr(eq + 1)));
  }
  return kExitOk;
}

bool WritePrinterSection(const std::u16string& ini, const std::u16string& printer, const KeyValueLines& lines,
                         const char* what, const std::string& root, std::string& error) {
  // A section that is not there is no failure to remove; one that could not be read is not
  // taken for one that is not there (its old keys would stay beside the new ones).
  std::vector<WCHAR> keys(4);
  // Only whether the key list's first character is nonzero is looked at, so a small buffer is
  // enough.
  bool ok = ReadIniStringChecked(printer.c_str(), nullptr, u"", keys.data(), 4, ini.c_str());
  const bool there = ok && keys[0] != 0;
  // Removing a section that is not there may fail without harm; the same failure on a section that
  // exists stops the write.
  ok = ok && (WritePrivateProfileStringW(printer.c_str(), nullptr, nullptr, ini.c_str()) || !there);
  for (std::size_t i = 0; ok && i < lines.size(); ++i)
    ok = WritePrivateProfileStringW(printer.c_str(), lines[i].first.c_str(), lines[i].second.c_str(), ini.c_str());
  if (ok) return true;
  // The reason is taken from GetLastError of the failing call. PlaceError's wording about the root
  // is preferred, and the general error text is used when it has none.
  const DWORD why = GetLastError();
  const std::string place = PlaceError(why, root);
  error = std::string("cannot write the ") + what + " into " + U8(ini) + " (" + (place.empty() ? ErrorText(why) : place) +
          ")";
  return false;
}

void PutBackSetup(StagedFiles& files, const KeptFile& ini, const char* what) {
  // The staged files are undone first, then the INI file is restored; a failed restore is only
  // reported.
  files.Undo();
  std::string why;
  if (!ini.PutBack(why)) std::fprintf(stderr, "drvhost: the %s could not be put back: %s\n", what, why.c_str());
}

bool WriteSetupSection(const std::u16string& ini, const std::u16string& printer, const KeyValueLines& lines,
                       const char* what, const std::string& root, StagedFiles& files, const KeptFile& kept,
                       const HeldInterrupts& interrupts, RootJournal& journal, const char* setUp) {
  std::string error;
  const bool written = WritePrinterSection(ini, printer, lines, what, root, error);
  if (written) journal.Step("section written");
  // The interrupt is looked at after the write, so even a successful write is undone when an
  // interrupt came during it, and the message then says "interrupted".
  if (written && !interrupts.Came()) return true;
  PutBackSetup(files, kept, (std::string(what) + " file").c_str());
  std::fprintf(stderr, "drvhost: %s; the printer's %s was left as it was\n", written ? "interrupted" : error.c_str(),
               setUp);
  return false;
}

}  // namespace drvhost
