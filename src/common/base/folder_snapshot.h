// What folders hold, listed once and then asked many times: an install step checks the
// thousands of files a package may list, mostly in one folder, and each look at a missing
// name costs a walk of the file system.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/read_answer.h"
#include "win/types.h"

class FolderSnapshot {
 public:
  // As LookAtFile (the file there, not there, or a look that failed with its error as the
  // last error), answered from one listing of the path's folder, taken the first time the
  // folder is asked about. Names compare without regard to the case of ASCII letters, as the
  // file layer compares them. A path the listing cannot answer exactly (not "X:\..." plain
  // ASCII names, "." or ".." parts, names ending in a dot or space, too long) and a path
  // given to Forget are looked up on disk. A listing that runs out of memory throws to the
  // caller (the folder is then looked up on disk the next time).
  [[nodiscard]] ReadAnswer Look(const WCHAR* path);
  // The step wrote, copied or deleted this path: it is looked up on disk from now on. A path
  // the snapshot cannot place drops every listing.
  void Forget(const WCHAR* path);

 private:
  struct Folder {
    bool listed = false;  // false: the folder could not be listed; its names are looked up on disk
    std::unordered_set<std::u16string> names;
  };
  [[nodiscard]] bool List(const std::u16string& folder, Folder& into);

  std::unordered_map<std::u16string, Folder> folders_;
  std::unordered_set<std::u16string> forgotten_;
  bool onDisk_ = false;  // a Forget could not be remembered: every path is looked up on disk
};
