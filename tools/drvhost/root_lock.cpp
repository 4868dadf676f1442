#include "root_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "host_files.h"

namespace fs = std::filesystem;

namespace drvhost {
namespace {

// The lock this process holds (one root a process).
struct HeldRootLock {
  int fd = -1;
  std::string root;
  RootUse use = RootUse::kRead;
  bool madeRoot = false;  // the root folder was made to hold the lock
};

HeldRootLock& Held() {
  static HeldRootLock held;
  return held;
}

std::string RootLockPath(const std::string& root) { return root + "/store/journal/lock"; }

std::string LockReason(int error) { return FileErrorText(std::error_code(error, std::generic_category())); }

// Opens the root's lock file, read-only when it is there (a lock needs no more, and a
// read-only file system allows it), made when missing and `create` (with the root folder,
// when that is missing). -1 with `missing` set when there is none to open and none is to be
// made, or (`optional`) none can be made; -1 with the reason on a failure.
int OpenRootLock(const std::string& root, bool create, bool optional, bool& missing, std::string& error) {
  missing = false;
  const std::string path = RootLockPath(root);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) return fd;
  if (errno != ENOENT) {
    error = "cannot open the lock " + path + ": " + LockReason(errno);
    return -1;
  }
  if (!create) {
    missing = true;
    return -1;
  }
  std::error_code ec;
  missing = optional;
  // Of two commands that make the root folder at once, one makes it.
  fs::create_directories(fs::path(root).parent_path(), ec);
  if (!ec && fs::create_directory(root, ec)) Held().madeRoot = true;
  if (ec) {
    error = "cannot create the system root " + root + ": " + FileErrorText(ec);
    return -1;
  }
  fs::create_directories(fs::path(path).parent_path(), ec);
  if (ec) {
    error = "cannot make the folder " + fs::path(path).parent_path().string() + ": " + FileErrorText(ec);
    return -1;
  }
  fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    missing = false;
    return fd;
  }
  error = "cannot open the lock " + path + ": " + LockReason(errno);
  return -1;
}

// Whether the lock held on `fd` is the one the root names now.
bool IsTheRootsLock(int fd, const std::string& root) {
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::stat(RootLockPath(root).c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// Locks `fd` the way `use` asks; when another command holds it, says so (once for each lock
// file) and waits, with held-back interrupts let in, so that an interrupt ends the wait.
bool LockWaiting(int fd, const std::string& root, RootUse use, std::string& error) {
  const int how = use == RootUse::kChange ? LOCK_EX : LOCK_SH;
  if (::flock(fd, how | LOCK_NB) == 0) return true;
  if (errno != EWOULDBLOCK) {
    error = "cannot lock " + RootLockPath(root) + ": " + LockReason(errno);
    return false;
  }
  // Whether the holders only read: then a shared lock can be had at once.
  const bool changing = use == RootUse::kRead || ::flock(fd, LOCK_SH | LOCK_NB) != 0;
  static std::set<std::pair<dev_t, ino_t>> said;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || said.insert({st.st_dev, st.st_ino}).second)
    std::fprintf(stderr, "drvhost: another drvhost command is %s %s; waiting for it to end\n",
                 changing ? "changing" : "using", root.c_str());
  sigset_t interrupts, before;
  sigemptyset(&interrupts);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&interrupts, sig);
  const bool unblocked = ::sigprocmask(SIG_UNBLOCK, &interrupts, &before) == 0;
  int locked;
  while ((locked = ::flock(fd, how)) != 0 && errno == EINTR) {
  }
  const int failed = errno;
  if (unblocked) ::sigprocmask(SIG_SETMASK, &before, nullptr);
  if (locked == 0) return true;
  error = "cannot lock " + RootLockPath(root) + ": " + LockReason(failed);
  return false;
}

}  // namespace

bool LockRoot(const std::string& root, RootUse use, bool create, std::string& error) {
  HeldRootLock& held = Held();
  if (held.fd >= 0 && held.root == root && !IsTheRootsLock(held.fd, root)) {
    // The root was removed (a killed install's root undone) or its lock file replaced.
    ::close(held.fd);
    held.fd = -1;
  }
  if (held.fd >= 0 && held.root == root) {
    if (held.use == use) return true;
    // Converted: the lock is let go and taken again the other way, so that two commands
    // that both turn shared into exclusive never wait on each other.
    if (!LockWaiting(held.fd, root, use, error)) {
      ::close(held.fd);
      held.fd = -1;
      return false;
    }
    if (IsTheRootsLock(held.fd, root)) {
      held.use = use;
      return true;
    }
    ::close(held.fd);
    held.fd = -1;
  } else if (held.fd >= 0) {
    ::close(held.fd);
    held.fd = -1;
  }
  for (;;) {
    bool missing = false;
    // A root a command that only reads cannot write to is read unlocked.
    const int fd = OpenRootLock(root, create, use == RootUse::kRead, missing, error);
    if (fd < 0) return missing;
    if (!LockWaiting(fd, root, use, error)) {
      ::close(fd);
      return false;
    }
    if (IsTheRootsLock(fd, root)) {
      held.fd = fd;
      held.root = root;
      held.use = use;
      return true;
    }
    ::close(fd);
  }
}

bool MadeRootFolder() { return Held().madeRoot; }

bool HoldsRootExclusively(const std::string& root) {
  const HeldRootLock& held = Held();
  return held.fd >= 0 && held.root == root && held.use == RootUse::kChange;
}

void HoldAtStep(const char* step) {
  static const char* const name = std::getenv("KOVA_TEST_HOLD_AT_STEP");
  static const char* const file = std::getenv("KOVA_TEST_HOLD_FILE");
  static bool held = false;
  if (held || !name || !file || std::strcmp(name, step) != 0) return;
  held = true;
  const std::string text = std::string(step) + "\n" + std::to_string(::getpid()) + "\n";
  // Written whole under another name first, so that the test never reads half of it.
  const std::string staged = std::string(file) + ".new";
  if (std::FILE* f = std::fopen(staged.c_str(), "w")) {
    std::fputs(text.c_str(), f);
    std::fclose(f);
    ::rename(staged.c_str(), file);
  }
  // Bounded, so that a test that never lets go cannot keep the process for ever.
  const struct timespec pause {0, 5 * 1000 * 1000};
  for (int i = 0; i < 12000 && ::access(file, F_OK) == 0; ++i) ::nanosleep(&pause, nullptr);
}

}  // namespace drvhost
