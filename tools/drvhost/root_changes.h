// What a command stored in a root, told by the root's files: their content is taken before
// the command and compared after it, for the files the command changed itself (the
// platform's record of what this process wrote: other commands store beside it under the
// shared lock, and their files are theirs to name). The platform's own book-keeping
// (change counters, locks, sharing marks, the journal) is left out, and so are differences
// that hold nothing (a registry key's time of last write, a file's inode in the table of
// attributes, a printer record's lines written again with the values they had).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace drvhost {

class RootContent {
 public:
  // The root's stored files as they are now.
  static RootContent Take(const std::string& root);
  // What differs from `before` among the files `written` names (paths in the root, a folder
  // for everything below it: plat::WrittenSinceStart), one entry a file: a drive's file by
  // its path on the drive ("C:\_kova\Dorvale.ini"), another by its path in the root.
  // A root that could not be listed whole, before or after, adds an entry that says so: what
  // is unlisted may have changed too.
  std::vector<std::string> ChangedSince(const RootContent& before, const std::vector<std::string>& written) const;

 private:
  std::map<std::string, std::string> files_;  // path in the root -> what it holds
  std::string unread_;                        // why the root could not be listed whole, if so
};

// The entries joined for a message: "A, B and C".
std::string JoinedList(const std::vector<std::string>& items);

}  // namespace drvhost
