// A folder's entries as the host lists them. The standard library's folder iterators end the
// process (std::terminate) when memory runs out while they step, since that happens inside
// calls that may not throw; this listing reads the folder with the system's calls and
// throws std::bad_alloc as any other allocation does, so that a command that runs out of
// memory while it lists a folder ends with a sentence like any other failure.
#pragma once

#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace drvhost {

struct FolderEntry {
  enum class Kind { kFile, kFolder, kLink, kOther };
  std::string name;  // the name in the folder, without "." and ".."
  Kind kind = Kind::kOther;  // as the entry itself is, or what it links to (`followLinks`)
  bool link = false;         // the entry itself is a link
};

// Every entry of `folder`, in the order the system gives them. With `followLinks`, a link is
// given as what it names (kOther when that is missing), else as a link. False with `ec` set
// when the folder cannot be opened or read (no_such_file_or_directory, not_a_directory...);
// an entry that goes while it is looked at is left out.
[[nodiscard]] bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries, std::error_code& ec,
                bool followLinks = false);

// An entry below a folder, by its path below it ("a/b.txt").
struct TreeEntry {
  std::string path;
  FolderEntry::Kind kind = FolderEntry::Kind::kOther;
};

// Every entry below `top` (not `top` itself), each folder before what it holds. A folder
// (never a link to one) is entered unless `enter` answers false for its path below `top`;
// `followLinks` as for ListFolder. False with `ec` set when a folder cannot be read (`top`
// missing included), with what was listed up to there; a folder below `top` that went
// meanwhile is passed over, and so, with `passUnreadable`, is one that may not be read.
[[nodiscard]] bool ListTree(const std::string& top, std::vector<TreeEntry>& entries, std::error_code& ec, bool followLinks = false,
              const std::function<bool(const std::string& path)>& enter = nullptr, bool passUnreadable = false);

}  // namespace drvhost
