#include "disk_watch.h"

#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <map>
#include <unordered_map>

#include "plat/system.h"

namespace plat::disk {
namespace {

// Every change that can alter what a look, a folder search or a read finds; opens, reads
// and closes are left out, so that the platform's own reads never count as changes.
constexpr std::uint32_t kChanges = IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_DELETE_SELF | IN_MOVE_SELF;

// Bounded: past this many watched folders every watch is dropped and the folders are watched
// again as looks need them.
constexpr std::size_t kMostFolders = 2048;

struct Folder {
  int wd;
  std::uint64_t added;  // the count of watches added before this one
};

struct Watcher {
  std::mutex lock;
  int fd = -1;
  bool tried = false;
  std::uint64_t seen = 0;
  std::uint64_t added = 0;  // watches added so far
  // The folders watched, by host path, with the count of watches added before each, and the
  // path of each watch. Every entry is a watch the kernel holds: a folder removed, renamed or
  // replaced leaves the table with every folder under it, and their watches are dropped
  // (those of a removed folder the kernel drops itself), so that the table is what the
  // kernel counts against the user's limit. Ordered, so that a folder and those under it
  // are one run of entries.
  std::map<std::string, Folder> folders;
  std::unordered_map<int, std::string> paths;
};

// Forgets the folder at `path` and every folder under it, dropping their watches; `keep`: a
// watch the kernel gave back for another path, kept.
void Forget(Watcher& w, const std::string& path, int keep = -1) {
  const auto drop = [&](std::map<std::string, Folder>::iterator it) {
    const int wd = it->second.wd;
    if (wd != keep) ::inotify_rm_watch(w.fd, wd);
    w.paths.erase(wd);
    return w.folders.erase(it);
  };
  if (const auto it = w.folders.find(path); it != w.folders.end()) drop(it);
  const std::string below = path + "/";
  for (auto it = w.folders.lower_bound(below); it != w.folders.end() && it->first.compare(0, below.size(), below) == 0;)
    it = drop(it);
}

// Drops every watch.
void ForgetAll(Watcher& w) {
  for (const auto& [path, f] : w.folders) ::inotify_rm_watch(w.fd, f.wd);
  w.folders.clear();
  w.paths.clear();
}

Watcher& watcher() {
  static Watcher* w = [] {
    auto* made = new Watcher;  // never destroyed: looks may come during exit
    // A forked child shares the parent's inotify instance: reading it would take the
    // parent's events. The child starts its own at its first look.
    pthread_atfork([] { watcher().lock.lock(); }, [] { watcher().lock.unlock(); },
                   [] {
                     Watcher& x = watcher();
                     if (x.fd >= 0) ::close(x.fd);
                     x.fd = -1;
                     x.tried = false;
                     x.folders.clear();
                     x.paths.clear();
                     ++x.seen;
                     x.lock.unlock();
                   });
    return made;
  }();
  return *w;
}

// The instance, made at the first need; -1 when the system refuses one (then nothing is kept).
int Ready(Watcher& w) {
  if (!w.tried) {
    w.tried = true;
    w.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  }
  return w.fd;
}

// Reads the events waiting; any event is a change seen.
void Drain(Watcher& w) {
  alignas(inotify_event) char buf[4096];
  for (;;) {
    const ssize_t n = ::read(w.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0 && errno != EAGAIN) ++w.seen;  // unreadable: count it as a change, keep nothing
      return;
    }
    ++w.seen;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      inotify_event e;
      std::memcpy(&e, buf + at, sizeof e);
      at += static_cast<ssize_t>(sizeof e + e.len);
      if (e.mask & IN_Q_OVERFLOW) {
        // Events lost: which paths name which folders is no longer known.
        ForgetAll(w);
        continue;
      }
      const auto watched = w.paths.find(e.wd);
      if (watched == w.paths.end()) continue;  // a watch already forgotten
      std::string path = watched->second;
      // A folder gone, moved or replaced, or its watch dropped: its path and those under it
      // may name other folders now, or none. A moved folder's watches follow it elsewhere:
      // dropped, so that they cost no more.
      if (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
        Forget(w, path);
      } else if ((e.mask & IN_ISDIR) && (e.mask & (IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) && e.len > 0) {
        const char* name = buf + at - e.len;
        Forget(w, path + "/" + std::string(name, ::strnlen(name, e.len)));
      }
    }
  }
}

std::uint64_t ReadSeen() {
  Watcher& w = watcher();
  std::lock_guard<std::mutex> g(w.lock);
  if (Ready(w) < 0) return ++w.seen;
  Drain(w);
  return w.seen;
}

// The thread's open call scopes and what was seen when the outermost one began.
thread_local unsigned t_scopes = 0;
thread_local std::uint64_t t_scopeSeen = 0;

}  // namespace

std::uint64_t Seen() { return t_scopes ? t_scopeSeen : ReadSeen(); }

CallScope::CallScope() {
  if (t_scopes == 0) t_scopeSeen = ReadSeen();
  ++t_scopes;
}

CallScope::~CallScope() { --t_scopes; }

std::uint64_t Added() {
  Watcher& w = watcher();
  std::lock_guard<std::mutex> g(w.lock);
  return w.added;
}

Watching Watch(const std::string& hostPath, std::uint64_t since) {
  const std::string drives = SystemRoot() + "/drives";  // before the lock: it may look at the disk
  Watcher& w = watcher();
  std::lock_guard<std::mutex> g(w.lock);
  if (Ready(w) < 0) return Watching::Unwatchable;
  if (hostPath.compare(0, drives.size(), drives) != 0 ||
      (hostPath.size() > drives.size() && hostPath[drives.size()] != '/'))
    return Watching::Unwatchable;
  Watching outcome = Watching::Watched;
  // The drives' folder, then each folder on the way to the path, and the path itself when
  // it is a folder (its entries and stamps are part of what a look at it found).
  std::size_t end = drives.size();
  for (;;) {
    std::string folder = hostPath.substr(0, end);
    const auto known = w.folders.find(folder);
    if (known != w.folders.end()) {
      if (known->second.added >= since) outcome = Watching::Added;  // by another thread, during the look
    } else {
      if (w.folders.size() >= kMostFolders) {
        ForgetAll(w);
        ++w.seen;  // what was kept under the dropped watches is seen no more
      }
      // A link is never followed: a watch on its target would stay there when the link is
      // pointed elsewhere.
      const int wd = ::inotify_add_watch(w.fd, folder.c_str(), kChanges | IN_ONLYDIR | IN_DONT_FOLLOW);
      if (wd < 0) {
        // Missing, or not a folder: the watch on the folder above sees it appear or change;
        // but not what happens to a link's target elsewhere, on the way or at the end.
        if (errno == ENOENT) return outcome;
        if (errno != ENOTDIR) return Watching::Unwatchable;
        struct stat st;
        const bool link = ::lstat(folder.c_str(), &st) != 0 || S_ISLNK(st.st_mode);
        return link ? Watching::Unwatchable : outcome;
      }
      // The kernel gives a watched folder's watch back: a folder reached now under another
      // path (renamed where no watch saw it) is known under the new one only.
      if (const auto other = w.paths.find(wd); other != w.paths.end()) {
        const std::string old = other->second;
        Forget(w, old, wd);
      }
      w.paths[wd] = folder;
      w.folders.emplace(std::move(folder), Folder{wd, w.added++});
      outcome = Watching::Added;
    }
    if (end >= hostPath.size()) break;
    const std::size_t next = hostPath.find('/', end + 1);
    end = next == std::string::npos ? hostPath.size() : next;
  }
  return outcome;
}

}  // namespace plat::disk
