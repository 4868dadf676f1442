// What a look at a Windows path found, remembered while no call of any process of the root
// has made a name appear (a file or folder created, copied or renamed) nor written, cut,
// replaced, touched or removed a file or folder since the look began, and the kernel
// reported no such change by anyone in the folders on the path's way (disk_watch.h). A warm
// driver call asks again and again for the attributes of the same INI file, folder and model
// file, and searches the same folder for files that are not there; with this memo it answers
// from memory with two counter loads and a look at the kernel's reports.
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <string>

#include "unchanged_memo.h"
#include "win/types.h"

namespace plat::looks {

// Where the file system stood when a look began (names appearing, writes); take it before
// looking at the path.
using Marks = changes::Marks<2>;
Marks Current();

// One look: the host path the Windows path maps to, and either its stat (found) or the
// error a look at the missing path answers (missing: ERROR_FILE_NOT_FOUND when its folder
// exists, ERROR_PATH_NOT_FOUND otherwise).
struct Look {
  std::string host;
  bool found = false;
  struct stat st {};
  struct timespec birth {};
  DWORD missing = 0;
};

// The keys: a full Windows path (as FullWindowsPath gives it, case kept: two spellings
// may name two host files), or a folder search (the full folder and the name pattern).
std::u16string PathKey(const std::u16string& fullPath);
std::u16string SearchKey(const std::u16string& fullFolder, const std::u16string& pattern);

// The look remembered for the key, when nothing changed since it was taken.
bool Remembered(const std::u16string& key, Look& out);
// Remembers a look that began at `before` (at look.host: the path, or the folder searched);
// ignored when something changed meanwhile (LookAgain: its folders were only now watched).
changes::Kept Remember(const std::u16string& key, const Marks& before, const Look& look);

}  // namespace plat::looks
