#include "disk_watch.h"

#include <linux/io_uring.h>
#include <poll.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <map>
#include <unordered_map>
#include <vector>

#include "plat/system.h"

namespace plat::disk {
namespace {

// Every change that can alter what a look, a folder search or a read finds; opens, reads
// and closes are left out, so that the platform's own reads never count as changes.
constexpr std::uint32_t kChanges = IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_DELETE_SELF | IN_MOVE_SELF;

// Bounded: past this many watched folders and files every watch is dropped and they are
// watched again as looks need them.
constexpr std::size_t kMostWatched = 2048;

struct Folder {
  int wd;
  std::uint64_t added;  // the count of watches added before this one
  bool file;            // a file watched for itself, not a folder
};

// A kernel ring that keeps a poll of the inotify instance armed, so that whether anything
// waits there is told by memory the kernel writes when the event is queued: the ring's
// task-run flag is set in the writer's own system call, before it returns. The ring's work
// is deferred: it runs, clearing the flag and posting the poll's completion, only when the
// thread that made the ring (its owner) enters it under the watcher's lock, after counting a
// change seen; so a thread that finds the flag clear and the completion queue empty finds
// either nothing waiting in the instance or the count already moved on. No system call is
// needed to know it. When the owner thread ends (the kernel then drops its requests), the
// ring is left and every call reads the instance again.
struct Ring {
  int fd = -1;
  void* rings = MAP_FAILED;
  std::size_t ringsSize = 0;
  void* entries = MAP_FAILED;
  std::size_t entriesSize = 0;
  std::atomic<unsigned>* sqTail = nullptr;
  std::atomic<unsigned>* sqFlags = nullptr;
  unsigned sqMask = 0;
  unsigned* sqArray = nullptr;
  std::atomic<unsigned>* cqHead = nullptr;
  std::atomic<unsigned>* cqTail = nullptr;
  unsigned cqMask = 0;
  io_uring_cqe* cqes = nullptr;
  bool armed = false;  // a poll is in the ring (written under the watcher's lock)
};

struct Watcher {
  std::mutex lock;
  int fd = -1;
  bool tried = false;
  // Read without the lock when the ring is up; changed under it.
  std::atomic<std::uint64_t> seen{0};
  Ring ring;
  std::atomic<bool> ringUp{false};
  std::uint64_t added = 0;  // watches added so far
  // The folders and files watched, by host path, with the count of watches added before
  // each, and the paths of each watch. Every entry is a watch the kernel holds: a folder
  // removed, renamed or replaced leaves the table with every folder and file under it, and
  // their watches are dropped (those of a removed folder the kernel drops itself), so that
  // the table is what the kernel counts against the user's limit. Ordered, so that a folder
  // and those under it are one run of entries. A file is watched for itself, so that a write
  // through any of its names is seen, and one watch serves each of its names looked at.
  std::map<std::string, Folder> folders;
  std::unordered_multimap<int, std::string> paths;
};

// Forgets the path of one watch; true when the watch has no other path left.
bool ForgetPathOfWatch(Watcher& w, int wd, const std::string& path) {
  auto [first, last] = w.paths.equal_range(wd);
  bool others = false;
  for (auto it = first; it != last;) {
    if (it->second == path) it = w.paths.erase(it);
    else {
      others = true;
      ++it;
    }
  }
  return !others;
}

// Forgets the folder or file at `path` and everything under it, dropping their watches
// (a file's watch once none of its names is left); `keep`: a watch the kernel gave back for
// another path, kept.
void Forget(Watcher& w, const std::string& path, int keep = -1) {
  const auto drop = [&](std::map<std::string, Folder>::iterator it) {
    const int wd = it->second.wd;
    if (ForgetPathOfWatch(w, wd, it->first) && wd != keep) ::inotify_rm_watch(w.fd, wd);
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

void DropRing(Ring& r) {
  if (r.entries != MAP_FAILED) ::munmap(r.entries, r.entriesSize);
  if (r.rings != MAP_FAILED) ::munmap(r.rings, r.ringsSize);
  if (r.fd >= 0) ::close(r.fd);
  r = Ring{};
}

int RingEnter(const Ring& r, unsigned submit, unsigned flags) {
  return static_cast<int>(::syscall(__NR_io_uring_enter, r.fd, submit, 0u, flags, nullptr, 0));
}

// Sets up the ring; false (and no ring) where the kernel has none, or refuses one.
bool MakeRing(Ring& r) {
  io_uring_params p{};
  p.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN | IORING_SETUP_TASKRUN_FLAG |
            IORING_SETUP_CQSIZE;
  p.cq_entries = 64;
  r.fd = static_cast<int>(::syscall(__NR_io_uring_setup, 2u, &p));
  if (r.fd < 0) {
    r.fd = -1;
    return false;
  }
  if (!(p.features & IORING_FEAT_SINGLE_MMAP)) {
    DropRing(r);
    return false;
  }
  r.ringsSize = std::max<std::size_t>(p.sq_off.array + p.sq_entries * sizeof(unsigned),
                                      p.cq_off.cqes + p.cq_entries * sizeof(io_uring_cqe));
  r.rings = ::mmap(nullptr, r.ringsSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, r.fd, IORING_OFF_SQ_RING);
  r.entriesSize = p.sq_entries * sizeof(io_uring_sqe);
  r.entries = ::mmap(nullptr, r.entriesSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, r.fd, IORING_OFF_SQES);
  if (r.rings == MAP_FAILED || r.entries == MAP_FAILED) {
    DropRing(r);
    return false;
  }
  char* base = static_cast<char*>(r.rings);
  r.sqTail = reinterpret_cast<std::atomic<unsigned>*>(base + p.sq_off.tail);
  r.sqFlags = reinterpret_cast<std::atomic<unsigned>*>(base + p.sq_off.flags);
  r.sqMask = *reinterpret_cast<unsigned*>(base + p.sq_off.ring_mask);
  r.sqArray = reinterpret_cast<unsigned*>(base + p.sq_off.array);
  r.cqHead = reinterpret_cast<std::atomic<unsigned>*>(base + p.cq_off.head);
  r.cqTail = reinterpret_cast<std::atomic<unsigned>*>(base + p.cq_off.tail);
  r.cqMask = *reinterpret_cast<unsigned*>(base + p.cq_off.ring_mask);
  r.cqes = reinterpret_cast<io_uring_cqe*>(base + p.cq_off.cqes);
  return true;
}

// Arms a lasting poll of the instance; false when the ring takes none.
bool ArmRing(Ring& r, int inotifyFd) {
  const unsigned tail = r.sqTail->load(std::memory_order_relaxed);
  const unsigned index = tail & r.sqMask;
  auto* e = static_cast<io_uring_sqe*>(r.entries) + index;
  std::memset(e, 0, sizeof *e);
  e->opcode = IORING_OP_POLL_ADD;
  e->fd = inotifyFd;
  e->poll32_events = POLLIN;
  e->len = IORING_POLL_ADD_MULTI;
  r.sqArray[index] = index;
  r.sqTail->store(tail + 1, std::memory_order_release);
  r.armed = RingEnter(r, 1, 0) == 1;
  return r.armed;
}

Watcher& watcher();

// Marks the thread that owns the ring; when that thread ends, the ring is left (its poll is
// dropped by the kernel with the thread's requests).
struct RingOwner {
  bool owner = false;
  ~RingOwner() {
    if (owner) watcher().ringUp.store(false, std::memory_order_release);
  }
};
thread_local RingOwner t_ringOwner;

// True when the ring tells that nothing waits in the instance: memory loads only.
bool RingQuiet(const Ring& r) {
  if (r.sqFlags->load(std::memory_order_acquire) & (IORING_SQ_TASKRUN | IORING_SQ_CQ_OVERFLOW)) return false;
  return r.cqHead->load(std::memory_order_acquire) == r.cqTail->load(std::memory_order_acquire);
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
                     x.ringUp.store(false);
                     DropRing(x.ring);
                     t_ringOwner.owner = false;  // the child's ring is made anew by its first look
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
    if (w.fd >= 0 && MakeRing(w.ring)) {
      if (ArmRing(w.ring, w.fd)) {
        t_ringOwner.owner = true;
        w.ringUp.store(true, std::memory_order_release);
      } else {
        DropRing(w.ring);
      }
    }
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
      // A folder or file gone, moved or replaced, or its watch dropped: its paths and those
      // under them may name others now, or none. A moved folder's watches follow it
      // elsewhere: dropped, so that they cost no more.
      if (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
        std::vector<std::string> names;
        for (auto [it, last] = w.paths.equal_range(e.wd); it != last; ++it) names.push_back(it->second);
        for (const std::string& name : names) Forget(w, name);
      } else if ((e.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) && e.len > 0) {
        // A name in a watched folder made, removed or moved: the folder or file it named
        // before is not the one it names now.
        const std::string path = watched->second;
        const char* name = buf + at - e.len;
        Forget(w, path + "/" + std::string(name, ::strnlen(name, e.len)));
      }
    }
  }
}

// Takes in what the ring reported, then reads the instance. What was seen is counted before
// the ring's signs are cleared: a thread that finds the ring quiet meanwhile finds the count
// moved on.
void DrainWithRing(Watcher& w) {
  Ring& r = w.ring;
  if (!t_ringOwner.owner) {
    // Only the owner runs the ring's work: another thread reads the instance, which counts
    // what waits there, and leaves the flag to the owner's next call.
    Drain(w);
    return;
  }
  ++w.seen;
  std::atomic_thread_fence(std::memory_order_seq_cst);
  // Runs the poll's pending work, so that its completions come (and those held back when the
  // completion queue was full).
  for (int round = 0; round < 8; ++round) {
    RingEnter(r, 0, IORING_ENTER_GETEVENTS);
    unsigned head = r.cqHead->load(std::memory_order_relaxed);
    const unsigned tail = r.cqTail->load(std::memory_order_acquire);
    for (; head != tail; ++head)
      if (!(r.cqes[head & r.cqMask].flags & IORING_CQE_F_MORE)) r.armed = false;  // the poll ended
    r.cqHead->store(head, std::memory_order_release);
    if (!(r.sqFlags->load(std::memory_order_acquire) & IORING_SQ_CQ_OVERFLOW)) break;
  }
  Drain(w);
  // Armed again after the read: a poll armed on a queue that holds events reports them at once.
  // A ring that takes no poll is left unused, not unmapped: a thread may be looking at it.
  if (!r.armed) {
    ++w.seen;  // the arming runs the ring's work as well
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!ArmRing(r, w.fd)) w.ringUp.store(false, std::memory_order_release);
  }
}

std::uint64_t ReadSeen() {
  Watcher& w = watcher();
  if (w.ringUp.load(std::memory_order_acquire) && RingQuiet(w.ring)) return w.seen.load(std::memory_order_acquire);
  std::lock_guard<std::mutex> g(w.lock);
  if (Ready(w) < 0) return ++w.seen;
  if (w.ringUp.load(std::memory_order_relaxed)) {
    if (!RingQuiet(w.ring)) DrainWithRing(w);
  } else {
    Drain(w);
  }
  return w.seen.load(std::memory_order_relaxed);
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

namespace {

// Adds the watch of a folder or file at `path` to the table; Added.
Watching Enter(Watcher& w, std::string path, int wd, bool file) {
  // The kernel gives a watched folder's watch back: a folder reached now under another path
  // (renamed where no watch saw it) is known under the new one only. A file's watch comes
  // back for each of its names, and serves them all.
  if (const auto other = w.paths.find(wd); other != w.paths.end() && !file) {
    const std::string old = other->second;
    Forget(w, old, wd);
  }
  w.paths.emplace(wd, path);
  w.folders.emplace(std::move(path), Folder{wd, w.added++, file});
  return Watching::Added;
}

// Watches the file at `path` for itself: what is written through any of its names, and a
// name added or taken away elsewhere (its link count), is reported. A link keeps nothing.
Watching WatchFile(Watcher& w, const std::string& path, Watching outcome) {
  const int wd = ::inotify_add_watch(w.fd, path.c_str(), kChanges | IN_DONT_FOLLOW);
  if (wd < 0) return errno == ENOENT ? outcome : Watching::Unwatchable;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    // A link, or something that is neither folder nor file: the watch goes unless it serves
    // another name.
    if (w.paths.find(wd) == w.paths.end()) ::inotify_rm_watch(w.fd, wd);
    return Watching::Unwatchable;
  }
  return Enter(w, path, wd, true);
}

}  // namespace

Watching Watch(const std::string& hostPath, std::uint64_t since) {
  const std::string drives = SystemRoot() + "/drives";  // before the lock: it may look at the disk
  Watcher& w = watcher();
  std::lock_guard<std::mutex> g(w.lock);
  if (Ready(w) < 0) return Watching::Unwatchable;
  if (hostPath.compare(0, drives.size(), drives) != 0 ||
      (hostPath.size() > drives.size() && hostPath[drives.size()] != '/'))
    return Watching::Unwatchable;
  Watching outcome = Watching::Watched;
  // The drives' folder, then each folder on the way to the path, and the path itself: a
  // folder (its entries and stamps are part of what a look at it found) or a file.
  std::size_t end = drives.size();
  for (;;) {
    std::string folder = hostPath.substr(0, end);
    const auto known = w.folders.find(folder);
    if (known != w.folders.end()) {
      if (known->second.added >= since) outcome = Watching::Added;  // by another thread, during the look
    } else {
      if (w.folders.size() >= kMostWatched) {
        ForgetAll(w);
        ++w.seen;  // what was kept under the dropped watches is seen no more
      }
      // A link is never followed: a watch on its target would stay there when the link is
      // pointed elsewhere.
      const int wd = ::inotify_add_watch(w.fd, folder.c_str(), kChanges | IN_ONLYDIR | IN_DONT_FOLLOW);
      if (wd < 0) {
        // Missing: the watch on the folder above sees it appear. Not a folder: the file at
        // the end is watched for itself; one on the way makes the path missing.
        if (errno == ENOENT) return outcome;
        if (errno != ENOTDIR) return Watching::Unwatchable;
        if (end >= hostPath.size()) return WatchFile(w, folder, outcome);
        struct stat st;
        const bool link = ::lstat(folder.c_str(), &st) != 0 || S_ISLNK(st.st_mode);
        return link ? Watching::Unwatchable : outcome;
      }
      outcome = Enter(w, std::move(folder), wd, false);
    }
    if (end >= hostPath.size()) break;
    const std::size_t next = hostPath.find('/', end + 1);
    end = next == std::string::npos ? hostPath.size() : next;
  }
  return outcome;
}

}  // namespace plat::disk
