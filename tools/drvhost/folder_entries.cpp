/*
 * Lists a folder's entries with open, fdopendir and readdir, and walks a tree by calling that
 * listing recursively. ListFolder turns the descriptor into a directory stream owned by
 * OpenFolderStream, so every return closes it. It sorts each entry by d_type, falling back to
 * fstatat when the file system gives no type. ListBelow builds each path below top, adds it, then
 * enters real folders, never links. Errors come back through std::error_code.
 */
#include "folder_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace drvhost {
namespace {

// The open folder, closed however the listing ends.
class OpenFolderStream {
 public:
  explicit OpenFolderStream(DIR* dir) : dir_(dir) {}
  // closedir also closes the descriptor that fdopendir took over, so nothing closes fd separately
  // once the stream exists.
  ~OpenFolderStream() {
    if (dir_) ::closedir(dir_);
  }
  OpenFolderStream(const OpenFolderStream&) = delete;
  OpenFolderStream& operator=(const OpenFolderStream&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

FolderEntry::Kind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return FolderEntry::Kind::kFile;
  if (S_ISDIR(mode)) return FolderEntry::Kind::kFolder;
  if (S_ISLNK(mode)) return FolderEntry::Kind::kLink;
  return FolderEntry::Kind::kOther;
}

}  // namespace

bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries, std::error_code& ec, bool followLinks) {
  ec.clear();
  entries.clear();
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    ec.assign(errno, std::generic_category());
    return false;
  }
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ec.assign(errno, std::generic_category());
    ::close(fd);
    return false;
  }
  const OpenFolderStream open(dir);
  for (;;) {
    // readdir gives null both at the end and on failure; errno is zeroed first so only a set errno
    // marks a failure.
    errno = 0;
    const dirent* entry = ::readdir(open.get());
    if (!entry) {
      if (errno != 0) {
        ec.assign(errno, std::generic_category());
        return false;
      }
      return true;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    FolderEntry::Kind kind = FolderEntry::Kind::kOther;
    switch (entry->d_type) {
      case DT_REG: kind = FolderEntry::Kind::kFile; break;
      case DT_DIR: kind = FolderEntry::Kind::kFolder; break;
      case DT_LNK: kind = FolderEntry::Kind::kLink; break;
      case DT_UNKNOWN: {
        // A file system that does not say: the entry itself is looked at.
        struct stat st {};
        // Not following here keeps a link as kLink; it is followed below only when followLinks
        // asks.
        if (::fstatat(::dirfd(open.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
          if (errno == ENOENT) continue;  // gone meanwhile
          ec.assign(errno, std::generic_category());
          return false;
        }
        kind = KindOfMode(st.st_mode);
        break;
      }
      default: break;
    }
    const bool link = kind == FolderEntry::Kind::kLink;
    if (link && followLinks) {
      struct stat st {};
      // A link whose target is missing fails fstatat and becomes kOther, while link stays true.
      kind = ::fstatat(::dirfd(open.get()), entry->d_name, &st, 0) == 0 ? KindOfMode(st.st_mode)
                                                                         : FolderEntry::Kind::kOther;
    }
    entries.push_back({entry->d_name, kind, link});
  }
}

namespace {

[[nodiscard]] bool ListBelow(const std::string& top, const std::string& below, std::vector<TreeEntry>& entries, std::error_code& ec,
               bool followLinks, const std::function<bool(const std::string&)>& enter, bool passUnreadable) {
  std::vector<FolderEntry> listed;
  if (!ListFolder(below.empty() ? top : top + "/" + below, listed, ec, followLinks)) {
    // Only folders below top are passed over; top itself missing or unreadable always fails, since
    // below is empty for it.
    if (!below.empty() && (ec == std::errc::no_such_file_or_directory ||
                           (passUnreadable && ec == std::errc::permission_denied))) {
      ec.clear();
      return true;
    }
    return false;
  }
  for (const FolderEntry& entry : listed) {
    // Below "a", the entry "b.txt" gives "a/b.txt"; at top level the path is the bare name.
    std::string path = below.empty() ? entry.name : below + "/" + entry.name;
    const bool folder = entry.kind == FolderEntry::Kind::kFolder && !entry.link;
    entries.push_back({path, entry.kind});
    // A null enter enters every real folder; a failure deep down returns false at once, keeping
    // what was listed so far.
    if (folder && (!enter || enter(path)) &&
        !ListBelow(top, path, entries, ec, followLinks, enter, passUnreadable))
      return false;
  }
  return true;
}

}  // namespace

bool ListTree(const std::string& top, std::vector<TreeEntry>& entries, std::error_code& ec, bool followLinks,
              const std::function<bool(const std::string& path)>& enter, bool passUnreadable) {
  entries.clear();
  ec.clear();
  return ListBelow(top, "", entries, ec, followLinks, enter, passUnreadable);
}

}  // namespace drvhost
