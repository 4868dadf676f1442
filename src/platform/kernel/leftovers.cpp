#include "kernel/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/step_holds.h"
#include "kernel/files_internal.h"
#include "plat/paths.h"
#include "plat/system.h"

namespace plat::leftovers {
namespace {

constexpr std::size_t kStemChars = 3 + 12;  // "~kv" and twelve hex digits
constexpr std::size_t kMostRecordBytes = 4 << 20;

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Whether `name` is a staging name; `pid`, when not 0, is the process whose it must be.
bool IsStagingName(const std::string& name, bool folder, unsigned long pid) {
  if (name.size() != kStemChars + (folder ? 0 : 4)) return false;
  if (name[0] != '~' || (name[1] | 0x20) != 'k' || (name[2] | 0x20) != 'v') return false;
  for (std::size_t i = 3; i < kStemChars; ++i)
    if (!IsHex(name[i])) return false;
  if (!folder && !(name[kStemChars] == '.' && (name[kStemChars + 1] | 0x20) == 't' &&
                   (name[kStemChars + 2] | 0x20) == 'm' && (name[kStemChars + 3] | 0x20) == 'p'))
    return false;
  return pid == 0 || std::strtoul(name.substr(3, 8).c_str(), nullptr, 16) == (pid & 0xFFFFFFFFul);
}

std::string NameOf(const std::string& host) {
  const std::size_t slash = host.rfind('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

// Removes a staged file, or a staged folder with the files in it, with what the platform
// keeps for them.
void RemoveStaged(const std::string& host, bool folder) {
  struct stat st {};
  if (::lstat(host.c_str(), &st) != 0) return;
  if (!folder) {
    if (S_ISREG(st.st_mode)) RemoveHostFile(host);
    return;
  }
  if (!S_ISDIR(st.st_mode)) return;
  std::vector<std::string> names;
  if (const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(host.c_str()), &::closedir); dir) {
    while (const dirent* e = ::readdir(dir.get()))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  }
  for (const std::string& name : names) RemoveHostFile(host + "/" + name);
  if (::rmdir(host.c_str()) == 0) NoteRemoved(host);
}

// Whether a path of a record's line stays below the root.
bool StaysBelow(const std::string& relative) {
  return !(relative.empty() || relative[0] == '/' || relative == ".." || relative.find("/../") != std::string::npos ||
      relative.rfind("../", 0) == 0 || (relative.size() >= 3 && relative.compare(relative.size() - 3, 3, "/..") == 0));
}

// The INI staging files of the process `pid` in `folder` that no live writer holds.
void RemoveIniStaging(const std::string& folder, unsigned long pid) {
  const std::string prefix = std::string(kIniStagingPrefix) + std::to_string(pid) + "-";
  std::vector<std::string> names;
  {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir) return;
    // Bounded: far more than a process stages at once.
    for (int n = 0; n < 65536; ++n) {
      const dirent* e = ::readdir(dir.get());
      if (!e) break;
      if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) names.emplace_back(e->d_name);
    }
  }
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) RemoveHostFile(path);
    ::close(fd);
  }
}

// Which folder a made folder is: its device and inode, and its time of birth where the file
// system keeps one ("<dev>:<ino>:<sec>.<nsec>", hex), so that a folder removed and made again
// under the same name (perhaps with the same inode) is not taken for it.
std::string FolderIdentity(const std::string& host) {
  struct statx st {};
  if (::statx(AT_FDCWD, host.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_TYPE | STATX_BTIME, &st) != 0 ||
      !S_ISDIR(st.stx_mode))
    return {};
  char text[96];
  std::snprintf(text, sizeof text, "%x.%x:%llx:%llx.%x", st.stx_dev_major, st.stx_dev_minor,
                static_cast<unsigned long long>(st.stx_ino),
                (st.stx_mask & STATX_BTIME) ? static_cast<unsigned long long>(st.stx_btime.tv_sec) : 0ull,
                (st.stx_mask & STATX_BTIME) ? st.stx_btime.tv_nsec : 0u);
  return text;
}

// The process whose record `path` is ("<pid>-<nonce>"); 0 when the name tells none.
unsigned long RecordProcess(const std::string& path) {
  const std::string name = NameOf(path);
  const std::size_t dash = name.find('-');
  if (dash == 0 || dash == std::string::npos || dash > 10 || name.find_first_not_of("0123456789") != dash) return 0;
  return std::strtoul(name.substr(0, dash).c_str(), nullptr, 10);
}

// Removes what a record lists and the record itself; `fd` holds its lock. Names of the
// process `spared` (not 0) stay: that process lives, and a name of its number that a
// process gone before it listed may be one it made since. `killed`: the record's process
// ended without clearing it, so the folders made for it go again where they are empty.
void ClearRecord(int fd, const std::string& path, unsigned long spared, bool killed) {
  struct stat held {};
  if (::fstat(fd, &held) != 0 || held.st_nlink == 0 || held.st_size > static_cast<off_t>(kMostRecordBytes)) return;
  std::string text(static_cast<std::size_t>(held.st_size), '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  const std::string& root = SystemRoot();
  const unsigned long process = RecordProcess(path);
  std::vector<std::pair<std::string, std::string>> made;  // identity and path
  // Each line: a kind ("F ", "D ", "I " or "M " with the folder's identity) and the path
  // below the root; a line not whole is left out.
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = text.substr(at, end - at);
    if (line.size() < 3 || line[1] != ' ') continue;
    const std::string relative = line.substr(2);
    if (line[0] == 'M') {
      // "<identity> <path>"
      const std::size_t space = relative.find(' ');
      if (space != std::string::npos && space > 0 && StaysBelow(relative.substr(space + 1)))
        made.emplace_back(relative.substr(0, space), relative.substr(space + 1));
      continue;
    }
    if (!StaysBelow(relative)) continue;
    if (line[0] == 'I') {
      if (process != 0 && process != spared) RemoveIniStaging(root + "/" + relative, process);
      continue;
    }
    if (line[0] != 'F' && line[0] != 'D') continue;
    const bool folder = line[0] == 'D';
    const std::string name = NameOf(relative);
    if (!IsStagingName(name, folder, 0) || (spared && IsStagingName(name, folder, spared))) continue;
    RemoveStaged(root + "/" + relative, folder);
  }
  // Only an empty folder goes: one that holds what a store kept, or what another process
  // put there, stays.
  if (killed)
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
      const std::string host = root + "/" + it->second;
      if (FolderIdentity(host) == it->first && ::rmdir(host.c_str()) == 0) NoteRemoved(host);
    }
  ::unlink(path.c_str());
}

// Clears the records of processes that are gone, sparing the names of `spared` (not 0).
void SweepStaging(unsigned long spared) {
  const std::string folder = SystemRoot() + "/store/staging";  // looked into, never made here
  std::vector<std::string> names;
  if (const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir); dir) {
    while (const dirent* e = ::readdir(dir.get()))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
  }
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ClearRecord(fd, path, spared, /*killed=*/true);
    ::close(fd);
  }
}

// This process's record.
struct OwnRecord {
  std::mutex lock;
  int fd = -1;
  pid_t pid = 0;
  std::string path;
  unsigned made = 0;  // staging names listed
  std::vector<std::string> iniFolders;  // folders listed for INI staging
};

OwnRecord& Own() {
  static OwnRecord* own = new OwnRecord;  // used until the process ends
  return *own;
}

// A process that ends removes what it staged and did not commit, and its record.
void ClearOwnAtExit() {
  OwnRecord& own = Own();
  std::lock_guard<std::mutex> g(own.lock);
  if (own.fd < 0 || own.pid != ::getpid()) return;
  // An exit handler throws nothing (the process would end aborted): without the memory to
  // read the record, what it lists and the record stay, and the next process that sweeps
  // the staging clears them as those of a process gone, once the lock goes with the close.
  try {
    ClearRecord(own.fd, own.path, 0, /*killed=*/false);
  } catch (const std::bad_alloc&) {
  }
  ::close(own.fd);
  own.fd = -1;
}

// Makes the record of this process, locked, and takes it; false when none can be made.
bool MakeOwnRecord(OwnRecord& own) {
  if (own.fd >= 0 && own.pid == ::getpid()) return true;
  if (own.fd >= 0) ::close(own.fd);  // a forked child's copy of its parent's record
  own.fd = -1;
  own.iniFolders.clear();
  SweepStaging(static_cast<unsigned long>(::getpid()));
  const std::string folder = StoreFolder("staging");
  for (int tries = 0; tries < 10; ++tries) {
    unsigned long long nonce = 0;
    if (::getrandom(&nonce, sizeof nonce, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof nonce))
      nonce = static_cast<unsigned long long>(::getpid()) * 2654435761u + static_cast<unsigned>(tries);
    char name[64];
    std::snprintf(name, sizeof name, "/%ld-%016llx", static_cast<long>(::getpid()), nonce);
    const std::string path = folder + name;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    // A sweep that took the new record between its making and its lock removed it: made again.
    struct stat held {};
    if (::fstat(fd, &held) != 0 || held.st_nlink == 0) {
      ::close(fd);
      continue;
    }
    static const bool registered = std::atexit(ClearOwnAtExit) == 0;
    (void)registered;
    own.fd = fd;
    own.pid = ::getpid();
    own.path = path;
    return true;
  }
  return false;
}

}  // namespace

namespace {

// The path of `host` below the root, or empty when it lies outside it.
std::string BelowRoot(const std::string& host) {
  const std::string& root = SystemRoot();
  if (host.size() <= root.size() + 1 || host.compare(0, root.size(), root) != 0 || host[root.size()] != '/') return {};
  return host.substr(root.size() + 1);
}

// Adds a line to this process's record (made when it has none); false when it could not.
bool List(OwnRecord& own, char kind, const std::string& relative) {
  if (!MakeOwnRecord(own)) return false;
  const std::string line = std::string(1, kind) + " " + relative + "\n";
  return ::write(own.fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

}  // namespace

void NoteMade(const std::string& host, bool folder) {
  const std::string relative = BelowRoot(host);
  if (relative.empty()) return;
  if (!IsStagingName(NameOf(host), folder, static_cast<unsigned long>(::getpid()))) {
    if (!folder) return;
    const std::string identity = FolderIdentity(host);
    if (identity.empty()) return;
    OwnRecord& own = Own();
    std::lock_guard<std::mutex> g(own.lock);
    List(own, 'M', identity + " " + relative);
    return;
  }
  unsigned made = 0;
  {
    OwnRecord& own = Own();
    std::lock_guard<std::mutex> g(own.lock);
    if (!List(own, folder ? 'D' : 'F', relative)) return;
    made = ++own.made;
  }
  if (holds::Armed()) holds::HoldAtStep("staged " + std::to_string(made));
}

void NoteIniStaging(const std::string& folder) {
  const std::string relative = BelowRoot(folder);
  if (relative.empty()) return;
  OwnRecord& own = Own();
  std::lock_guard<std::mutex> g(own.lock);
  if (own.fd >= 0 && own.pid == ::getpid())
    for (const std::string& listed : own.iniFolders)
      if (listed == relative) return;
  if (List(own, 'I', relative)) own.iniFolders.push_back(relative);
}

}  // namespace plat::leftovers

namespace plat {

void SweepLeftovers() {
  leftovers::SweepStaging(0);
}

}  // namespace plat
