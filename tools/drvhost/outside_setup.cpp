#include "outside_setup.h"

#include <cstdio>
#include <sstream>

#include "commands.h"
#include "host_files.h"
#include "host_text.h"
#include "plat/paths.h"
#include "win/errors.h"
#include "win/profile.h"

namespace fs = std::filesystem;

namespace drvhost {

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
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A value is written as an INI line, which ends at a NUL: what follows one would be lost.
    if (line.find('\0') != std::string::npos) {
      std::fprintf(stderr, "drvhost: line %d of %s holds a NUL character, which an INI value cannot hold (the rest "
                   "of the line would be lost); remove it\n", number, shown.c_str());
      return kExitUsage;
    }
    if (line.empty() || line[0] == ';' || line[0] == '#' || line[0] == '[') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) {
      std::fprintf(stderr, "drvhost: not a Key=Value line in %s: %s\n", shown.c_str(), Excerpt(line, 60).c_str());
      return kExitUsage;
    }
    lines.emplace_back(U16(line.substr(0, eq)), U16(line.substr(eq + 1)));
  }
  return kExitOk;
}

bool WritePrinterSection(const std::u16string& ini, const std::u16string& printer, const KeyValueLines& lines,
                         const char* what) {
  WritePrivateProfileStringW(printer.c_str(), nullptr, nullptr, ini.c_str());
  for (const auto& [key, value] : lines) {
    if (!WritePrivateProfileStringW(printer.c_str(), key.c_str(), value.c_str(), ini.c_str())) {
      std::fprintf(stderr, "drvhost: cannot write the %s into %s\n", what, U8(ini).c_str());
      return false;
    }
  }
  return true;
}

}  // namespace drvhost
