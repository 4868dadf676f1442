// The path mapping's own probe: a mapping that stats the path as written on the way, for
// the file services that need both.
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <string>

#include "win/types.h"

namespace plat {

// A stat taken while a path is mapped: found tells whether the mapped path could be
// stat'ed there; when not, the caller asks again (the path may still exist under another
// case, or be a link whose target is gone).
struct StatProbe {
  bool found = false;
  struct stat st {};
  struct timespec birth {};
};
// MapPath that stats the path as written on the way (one system call when it exists).
DWORD MapPathAndStat(const WCHAR* winPath, std::string& hostPath, StatProbe& probe);

}  // namespace plat
