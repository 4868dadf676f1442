// INI texts joined outside the profile calls (a tool that merges a settings file before it
// places it), read and written as the profile calls read and write a file.
#pragma once

// Exported by the platform library (built with hidden visibility otherwise).
#pragma GCC visibility push(default)

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The text `base` followed by every section of `other` whose name `base` does not hold, with
// the sections and their names as the profile calls find them in the machine's ANSI code page:
// every section of `base` and every section added reads from the result as it read from its
// own text, each added line keeping its bytes. Nothing when either text is UTF-16 (either byte
// order): the two are not joined line by line.
std::optional<std::string> AddMissingIniSections(std::string_view base, std::string_view other);

// The name of the writer lock the profile calls keep for the INI file at the host path
// `host` in the store's folder "profile" (a hash of the path, letters folded): what a tool
// that copies a root renames along with the file.
std::string IniLockName(std::string_view host);

}  // namespace plat

#pragma GCC visibility pop
