// The path mapping's own probe: a mapping that stats the path as written on the way, for
// the file services that need both.
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <string>

#include "win/types.h"

namespace plat {

// A stat taken while a path is mapped: found tells whether the mapped path exists (st and
// birth are its stat); when not, missing is the error a look at it answers
// (ERROR_FILE_NOT_FOUND when its folder exists, else ERROR_PATH_NOT_FOUND), or 0 when the
// look failed otherwise and the caller asks again.
struct StatProbe {
  bool found = false;
  struct stat st {};
  struct timespec birth {};
  DWORD missing = 0;
};
// MapPath that stats the path on the way (one system call when it exists as written). What
// it finds is remembered while no file or folder of the root is created, changed or
// removed, and answered again from memory.
DWORD MapPathAndStat(const WCHAR* winPath, std::string& hostPath, StatProbe& probe);

// The Windows folder, made with its missing parents when it is missing (every process of
// the root then looks at paths afresh); true when it is a folder now. A folder seen before
// answers from memory.
bool EnsureWindowsFolder(const std::u16string& winPath);

}  // namespace plat
