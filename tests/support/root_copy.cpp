#include "root_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "plat/ini_text.h"

namespace kovatest {
namespace {

namespace fs = std::filesystem;

using Identity = std::pair<dev_t, ino_t>;

std::string Failed(const std::string& what, const fs::path& path, int error) {
  return what + " " + path.string() + ": " + std::strerror(error);
}

// The host path as the platform takes a root's path: absolute, without "." or "..".
fs::path Normal(const fs::path& path) {
  std::error_code ec;
  std::string text = fs::absolute(path, ec).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// The name of a file's sharing record in the store's folder "sharing".
std::string RecordNameOf(const Identity& id) {
  char name[64];
  std::snprintf(name, sizeof name, "%llx-%llx", static_cast<unsigned long long>(id.first),
                static_cast<unsigned long long>(id.second));
  return name;
}

std::string SetTimes(const fs::path& path, const struct stat& st) {
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return Failed("cannot set the times of", path, errno);
  return "";
}

// What the copy changes of the platform's records: a file of the source by its identity and
// by its host path, with the same file in the copy.
struct Moves {
  std::map<Identity, Identity> identities;
  std::map<std::string, std::string> lockNames;
  void Note(const fs::path& fromPath, const struct stat& from, const fs::path& toPath, const struct stat& to) {
    identities[{from.st_dev, from.st_ino}] = {to.st_dev, to.st_ino};
    const std::string fromLock = plat::IniLockName(fromPath.string()), toLock = plat::IniLockName(toPath.string());
    if (fromLock != toLock) lockNames[fromLock] = toLock;
  }
};

// Renames the entries of a folder of the store by `names` (old name -> new one), by way of a
// name of their own, so that a name given up and taken in the same pass meets no other.
std::string RenameEntries(const fs::path& folder, const std::map<std::string, std::string>& names) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return "";
  std::vector<std::pair<fs::path, fs::path>> moving;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const auto found = names.find(entry.path().filename().string());
    if (found == names.end()) continue;
    const fs::path staged = folder / (found->first + ".copying");
    if (::rename(entry.path().c_str(), staged.c_str()) != 0) return Failed("cannot rename", entry.path(), errno);
    moving.emplace_back(staged, folder / found->second);
  }
  if (ec) return "cannot list " + folder.string() + ": " + ec.message();
  for (const auto& [staged, named] : moving)
    if (::rename(staged.c_str(), named.c_str()) != 0) return Failed("cannot rename", staged, errno);
  return "";
}

// The table of stored attributes names each file by its path in the root and its inode:
// "<attributes in hex> <inode in decimal> <path>". The copy's lines name the copy's inodes.
std::string MoveAttributes(const fs::path& to) {
  const fs::path table = to / "store/attributes/table";
  struct stat kept {};
  if (::lstat(table.c_str(), &kept) != 0) return errno == ENOENT ? "" : Failed("cannot read", table, errno);
  std::ifstream in(table, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) return Failed("cannot read", table, EIO);
  std::string moved, line;
  for (std::istringstream lines(text.str()); std::getline(lines, line);) {
    const std::size_t first = line.find(' ');
    const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    struct stat st {};
    if (second != std::string::npos && ::lstat((to / line.substr(second + 1)).c_str(), &st) == 0)
      line = line.substr(0, first + 1) + std::to_string(st.st_ino) + line.substr(second);
    moved += line + "\n";
  }
  std::ofstream out(table, std::ios::binary | std::ios::trunc);
  out << moved;
  out.close();
  if (!out) return Failed("cannot write", table, EIO);
  return SetTimes(table, kept);
}

// The files of the folders a copy links to instead, by their identity.
std::string LinkedFiles(const std::vector<LinkedFolder>& relinked, std::map<Identity, fs::path>& files,
                        Moves& moves) {
  for (const auto& [from, to] : relinked) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      struct stat source {}, target {};
      if (::lstat(it->path().c_str(), &source) != 0 || !S_ISREG(source.st_mode)) continue;
      const fs::path instead = to / it->path().lexically_relative(from);
      if (::lstat(instead.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) continue;
      files[{source.st_dev, source.st_ino}] = instead;
      moves.Note(Normal(it->path()), source, Normal(instead), target);
    }
    if (ec) return "cannot list " + from.string() + ": " + ec.message();
  }
  return "";
}

}  // namespace

std::string CopySystemRoot(const fs::path& fromPath, const fs::path& toPath, const std::vector<LinkedFolder>& relinked) {
  const fs::path from = Normal(fromPath), to = Normal(toPath);
  std::error_code ec;
  fs::create_directories(to, ec);
  if (ec) return "cannot make " + to.string() + ": " + ec.message();
  Moves moves;
  std::map<Identity, fs::path> linkedInstead;
  if (std::string error = LinkedFiles(relinked, linkedInstead, moves); !error.empty()) return error;
  // Folders get their times once everything in them is made, the deepest first.
  std::vector<std::pair<fs::path, struct stat>> folders;
  struct stat top {};
  if (::lstat(from.c_str(), &top) != 0) return Failed("cannot read", from, errno);
  folders.emplace_back(to, top);
  // Every entry first, to tell a file whose every name lies in the root (copied once, its
  // other names linked to the copy) from one that also has a name outside it.
  std::vector<std::pair<fs::path, struct stat>> entries;
  std::map<Identity, nlink_t> namesInRoot;
  for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) return Failed("cannot read", it->path(), errno);
    if (S_ISREG(st.st_mode)) ++namesInRoot[{st.st_dev, st.st_ino}];
    entries.emplace_back(it->path(), st);
  }
  if (ec) return "cannot list " + from.string() + ": " + ec.message();
  std::map<Identity, fs::path> copied;  // a file of the root's own by its first name's copy
  for (const auto& [source, st] : entries) {
    const fs::path target = to / source.lexically_relative(from);
    if (S_ISDIR(st.st_mode)) {
      if (::mkdir(target.c_str(), st.st_mode & 07777) != 0) return Failed("cannot make", target, errno);
      folders.emplace_back(target, st);
      continue;
    }
    if (S_ISLNK(st.st_mode)) {
      fs::copy_symlink(source, target, ec);
      if (ec) return "cannot copy the link " + source.string() + ": " + ec.message();
      if (std::string error = SetTimes(target, st); !error.empty()) return error;
      continue;
    }
    if (!S_ISREG(st.st_mode)) return "cannot copy " + source.string() + ": neither a file, a folder nor a link";
    const Identity id{st.st_dev, st.st_ino};
    const auto instead = linkedInstead.find(id);
    const auto copy = copied.find(id);
    if (instead != linkedInstead.end()) {
      if (::link(instead->second.c_str(), target.c_str()) != 0) return Failed("cannot link", target, errno);
    } else if (st.st_nlink > namesInRoot[id]) {
      if (::link(source.c_str(), target.c_str()) != 0) return Failed("cannot link", target, errno);
    } else if (copy != copied.end()) {
      if (::link(copy->second.c_str(), target.c_str()) != 0) return Failed("cannot link", target, errno);
    } else {
      fs::copy_file(source, target, ec);
      if (ec) return "cannot copy " + source.string() + ": " + ec.message();
      if (::chmod(target.c_str(), st.st_mode & 07777) != 0) return Failed("cannot set the mode of", target, errno);
      if (std::string error = SetTimes(target, st); !error.empty()) return error;
      copied.emplace(id, target);
    }
    struct stat made {};
    if (::lstat(target.c_str(), &made) != 0) return Failed("cannot read", target, errno);
    moves.Note(source, st, target, made);
  }

  std::map<std::string, std::string> records;
  for (const auto& [was, is] : moves.identities)
    if (was != is) records[RecordNameOf(was)] = RecordNameOf(is);
  if (std::string error = RenameEntries(to / "store/sharing", records); !error.empty()) return error;
  if (std::string error = RenameEntries(to / "store/profile", moves.lockNames); !error.empty()) return error;
  if (std::string error = MoveAttributes(to); !error.empty()) return error;
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
    if (std::string error = SetTimes(folder->first, folder->second); !error.empty()) return error;
  return "";
}

}  // namespace kovatest
