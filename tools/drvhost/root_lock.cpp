#include "root_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host_files.h"
#include "said_wait.h"
#include "plat/system.h"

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

// The first folder of `path` and its parents that is there (the place a new folder would be
// made in).
std::string FirstExisting(const std::string& path) {
  std::error_code ec;
  fs::path at = fs::absolute(path, ec);
  while (at.has_parent_path() && at != at.parent_path() && !fs::exists(fs::symlink_status(at, ec))) at = at.parent_path();
  return at.string();
}

// Why a new root folder cannot be made, with the place and what to do.
std::string CreateRootError(const std::string& root, const std::error_code& ec) {
  const std::string place = FirstExisting(fs::path(root).parent_path().string());
  std::string text = "cannot create the system root " + root + ": ";
  if (ec == std::errc::read_only_file_system)
    return text + place + " lies on a read-only file system, where nothing can be written; make it writable, or name "
                          "a root on a writable file system, and try again";
  if (ec == std::errc::no_space_on_device)
    return text + "there is no space left on the device that holds " + place + "; make room there and try again";
  if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted)
    return text + "permission denied in " + place + "; name a root in a folder you may write to, and try again";
  if (ec == std::errc::not_a_directory)
    return text + place + " is a file, not a folder; name a root in a folder, and try again";
  return text + FileErrorText(ec);
}

// Opens the root's lock file, read-only when it is there (a lock needs no more, and a
// read-only file system allows it), made when missing and `create` (with the root folder,
// when that is missing). -1 with `missing` set when there is none to open and none is to be
// made, or (`optional`) none can be made; -1 with the reason on a failure.
int OpenRootLock(const std::string& root, bool create, bool optional, bool& missing, std::string& error) {
  missing = false;
  const std::string path = RootLockPath(root);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) return fd;
  if (errno == ENOTDIR) {
    // A file where the root or one of its folders should be.
    struct stat st {};
    if (::stat(root.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
      error = root + " is a file, not a system root (drvhost install creates one in a new or empty folder)";
      return -1;
    }
  }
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
    error = CreateRootError(root, ec);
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
[[nodiscard]] bool IsTheRootsLock(int fd, const std::string& root) {
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::stat(RootLockPath(root).c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// Whether `path` names the file open on `fd`.
[[nodiscard]] bool Names(const std::string& path, int fd) {
  struct stat open {}, named {};
  return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

// Beside the lock, each command that holds the root or waits for it keeps a record of
// itself: ROOT/store/journal/turns/<process id>.read or .change (how it holds the root), or
// .waits-read or .waits-change while it waits for it. The record holds its turn (a number
// on the first line) and its command line, and the process keeps it locked for as long as it
// lives: a record nobody holds locked is a dead process's, and whoever finds it removes it;
// the process removes its own when it ends. A turn is one more than the highest of the
// records there when the record is made, under a lock of the records' folder, so that the
// turns follow the order in which the commands asked for the root. The records give each
// command its turn (see LockWaiting) and name, to a command that waits, the ones it waits
// for.
std::string TurnsFolder(const std::string& root) { return root + "/store/journal/turns"; }

// A turn: the order in which a command asked for the root. 0 is a record that tells none
// (counted as asking before every other).
using Turn = unsigned long long;
constexpr Turn kNoTurn = ~0ull;  // a command that keeps no record

struct OwnRecord {
  int fd = -1;
  pid_t maker = 0;
  std::string path;
  std::string root;
  RootUse use = RootUse::kRead;
  bool holds = false;
  Turn turn = kNoTurn;
};

OwnRecord& Own() {
  static OwnRecord own;
  return own;
}

void DropOwnRecord() {
  OwnRecord& own = Own();
  if (own.fd < 0 || own.maker != ::getpid()) return;
  if (Names(own.path, own.fd)) ::unlink(own.path.c_str());
  ::close(own.fd);
  own.fd = -1;
}

// Another process's record.
struct Record {
  pid_t pid = 0;
  RootUse use = RootUse::kRead;
  bool holds = false;
  Turn turn = 0;
  std::string command;
};

std::vector<Record> ReadRecords(const std::string& root);

// The turn and the command line a record's text holds ("<turn>\n<command line>").
void ParseRecordText(const std::string& text, Turn& turn, std::string& command) {
  turn = 0;
  std::size_t start = 0;
  const std::size_t line = text.find('\n');
  if (line != std::string::npos && line > 0 && line <= 20 &&
      text.find_first_not_of("0123456789") == line) {
    turn = std::strtoull(text.substr(0, line).c_str(), nullptr, 10);
    start = line + 1;
  }
  command.clear();
  for (std::size_t i = start; i < text.size(); ++i)
    command += static_cast<unsigned char>(text[i]) < 0x20 ? '?' : text[i];
}

// How long a command waits for the folder of the records before it says so: another command
// holds it only while it takes its turn, a moment as a rule.
constexpr long kTurnsFolderSayAfterMs = 1000;

// Names processes that hold or wait for the root: "process 123: drvhost upgrade ROOT P", at
// most three.
std::string NameProcesses(const std::vector<Record>& records);

// The processes that hold the lock open on `fd`, as the system tells (/proc/locks), as
// records without a turn.
std::vector<Record> LockHolderRecords(int fd) {
  std::vector<Record> holders;
  for (const pid_t pid : FileLockHolders(fd)) {
    Record r;
    r.pid = pid;
    r.command = CommandLineOf(pid);
    holders.push_back(std::move(r));
  }
  return holders;
}

// The folder of the records locked for as long as it lives (closed, it lets go): a new
// record takes its turn and is made under it. Held by another command (which takes its turn
// meanwhile), it is waited for as the root's lock is: said once the wait lasts, naming the
// holder as the system tells, said again from time to time, and an interrupt ends it.
class TurnsFolderLock {
 public:
  explicit TurnsFolderLock(const std::string& root)
      : fd_(::open(TurnsFolder(root).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0 || Take()) return;
    try {
      SaidWait wait("the turn on " + root, /*takeHeldBack=*/true);
      wait.Begin("", /*say=*/true, kTurnsFolderSayAfterMs);
      for (;;) {
        if (wait.LineDue()) wait.Remind("another drvhost command is taking its turn on " + root + Holders());
        if (const int sig = wait.Pause()) {
          Close();
          interrupted_ = true;
          wait.EndBy(sig);
          return;
        }
        if (Take()) return;
      }
    } catch (...) {
      Close();  // a constructor that throws has no destructor run
      throw;
    }
  }
  ~TurnsFolderLock() { Close(); }
  TurnsFolderLock(const TurnsFolderLock&) = delete;
  TurnsFolderLock& operator=(const TurnsFolderLock&) = delete;

  // An interrupt ended the wait (the process lives on: a handler of the signal keeps it).
  [[nodiscard]] bool Interrupted() const { return interrupted_; }

 private:
  // Locked now, or the folder cannot be locked at all (a record is then made without the
  // lock, as where none can be made); false while another process holds it.
  [[nodiscard]] bool Take() {
    for (;;) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
      if (errno == EINTR) continue;
      if (errno == EWOULDBLOCK) return false;
      Close();
      return true;
    }
  }
  std::string Holders() const {
    const std::vector<Record> holders = LockHolderRecords(fd_);
    return holders.empty() ? "" : " (" + NameProcesses(holders) + ")";
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  int fd_;
  bool interrupted_ = false;
};

const char* RecordKind(RootUse use, bool holds) {
  if (use == RootUse::kChange) return holds ? ".change" : ".waits-change";
  return holds ? ".read" : ".waits-read";
}

// Makes or renames this process's record in `root` to say how it uses the root, and whether
// it holds it yet. A root where none can be made (read-only) is used without one. False, with
// the reason, only when an interrupt ended the wait for the folder of the records (and a
// handler of it keeps the process alive).
[[nodiscard]] bool PostRecord(const std::string& root, RootUse use, bool holds, std::string& error) {
  OwnRecord& own = Own();
  std::string path = TurnsFolder(root) + "/" + std::to_string(::getpid()) + RecordKind(use, holds);
  if (own.fd >= 0 && own.maker == ::getpid() && own.root == root && Names(own.path, own.fd)) {
    if (own.path == path || ::rename(own.path.c_str(), path.c_str()) == 0) {
      own.path.swap(path);  // allocates nothing: the record stays known as it is renamed
      own.use = use;
      own.holds = holds;
      return true;
    }
  }
  DropOwnRecord();
  own.fd = -1;
  own.turn = kNoTurn;
  // Dropped as the process ends, however it ends.
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(DropOwnRecord);
  }
  if (::mkdir(TurnsFolder(root).c_str(), 0755) != 0 && errno != EEXIST) return true;
  const std::string command = CommandLineOf(::getpid());
  std::string ownRoot = root;
  // The turn is taken and the record made under the folder's lock: a command that takes a
  // later turn finds this record there.
  const TurnsFolderLock turnTaking(root);
  if (turnTaking.Interrupted()) {
    error = "interrupted while waiting for the turn on " + root + "; nothing was done";
    return false;
  }
  HoldAtStep("turns locked");
  Turn last = 0;
  for (const Record& r : ReadRecords(root)) last = std::max(last, r.turn);
  const Turn turn = last + 1;
  const std::string text = std::to_string(turn) + "\n" + command;
  // A remover of dead records may hold the file a moment: tried again then, a few times.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && Names(path, fd)) {
      // Known as this process's own before anything else can fail (nothing from here on
      // allocates), so that a command that fails from here on drops it.
      own.fd = fd;
      own.maker = ::getpid();
      own.path.swap(path);
      own.root.swap(ownRoot);
      own.use = use;
      own.holds = holds;
      // A record whose text could not be written whole tells no turn: the others count it
      // as asking first, and so does this process.
      const bool whole = ::ftruncate(fd, 0) == 0 &&
                         ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      own.turn = whole ? turn : 0;
      return true;
    }
    ::close(fd);
    const struct timespec pause {0, 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
  return true;
}

// The records of the other processes that hold the root or wait for it; a dead process's
// record is removed on the way.
std::vector<Record> ReadRecords(const std::string& root) {
  std::vector<Record> records;
  // Closed however the reading ends (memory that runs out included).
  const std::unique_ptr<DIR, int (*)(DIR*)> open(::opendir(TurnsFolder(root).c_str()), &::closedir);
  DIR* dir = open.get();
  if (!dir) return records;
  const std::string self = std::to_string(::getpid());
  // Bounded: far more than commands run side by side.
  for (int n = 0; n < 4096; ++n) {
    const struct dirent* entry = ::readdir(dir);
    if (!entry) break;
    const std::string name = entry->d_name;
    const std::size_t dot = name.find('.');
    if (dot == 0 || dot == std::string::npos || name.find_first_not_of("0123456789") != dot) continue;
    const std::string kind = name.substr(dot);
    bool holds = false;
    RootUse use = RootUse::kRead;
    if (kind == ".read" || kind == ".waits-read") use = RootUse::kRead;
    else if (kind == ".change" || kind == ".waits-change") use = RootUse::kChange;
    else continue;
    holds = kind == ".read" || kind == ".change";
    if (name.compare(0, dot, self) == 0 && Own().fd >= 0 && Own().maker == ::getpid()) continue;
    const std::string path = TurnsFolder(root) + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // Nobody holds it: its process has ended.
      if (Names(path, fd)) ::unlink(path.c_str());
      ::close(fd);
      continue;
    }
    Record record;
    record.pid = static_cast<pid_t>(std::strtol(name.substr(0, dot).c_str(), nullptr, 10));
    record.use = use;
    record.holds = holds;
    char buffer[kMaxCommandText + 32];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    ParseRecordText(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), record.turn, record.command);
    records.push_back(std::move(record));
  }
  return records;
}

std::string NameProcesses(const std::vector<Record>& records) {
  std::string text;
  std::size_t named = 0;
  for (const Record& r : records) {
    if (named == 3) {
      text += "; and " + std::to_string(records.size() - named) + " more";
      break;
    }
    text += (named++ ? "; process " : "process ") + std::to_string(r.pid) + (r.command.empty() ? "" : ": " + r.command);
  }
  return text;
}

// What a command that waits says of the ones it waits for: "another drvhost command is
// changing ROOT (process 12: drvhost upgrade ROOT P)". The ones that hold the root are named; when none that keeps a
// record does, the ones that wait for it with an earlier turn (`ahead`) are, or, while the
// lock is held by a command that keeps no record (or has just taken the lock and not yet
// said so in its record), the holders of the lock as the system tells.
std::string Awaited(int fd, const std::string& root, RootUse use, const std::vector<Record>& others,
                    const std::vector<Record>& ahead) {
  std::vector<Record> holders;
  bool changing = false;
  for (const Record& r : others) {
    if (r.holds) holders.push_back(r);
    if (r.holds && r.use == RootUse::kChange) changing = true;
  }
  const std::string command = "another drvhost command ";
  if (!holders.empty())
    return command + (changing ? "is changing " : "is using ") + root + " (" + NameProcesses(holders) + ")";
  // Held by a command that keeps no record, or by none: whether it only reads.
  bool exclusive = true;
  if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
    exclusive = false;
    ::flock(fd, LOCK_UN);
  }
  if (!exclusive && !ahead.empty()) {
    bool changes = false;
    for (const Record& r : ahead) changes = changes || r.use == RootUse::kChange;
    return command + (changes ? "waits to change " : "waits to use ") + root + " (" + NameProcesses(ahead) + ")";
  }
  const std::string text = std::string(exclusive || use == RootUse::kRead ? "is changing " : "is using ") + root;
  const std::vector<Record> lockHolders = LockHolderRecords(fd);
  if (lockHolders.empty()) return command + text;
  // A lock the system names another program for (one that locks the root's lock file itself).
  bool host = false;
  for (const Record& r : lockHolders) host = host || r.command.rfind("drvhost", 0) == 0;
  return (host ? command : "another program ") + text + " (" + NameProcesses(lockHolders) + ")";
}

// The commands that have their turn before this one (`turn`, kNoTurn when it keeps no
// record) and that it must wait for besides the holders of the lock: for a command that only
// reads, those that change the root or wait to, with an earlier turn; for one that changes
// it, those that wait for the root with an earlier turn. So commands take the root in the
// order they asked for it, and those that only read share it when their turns meet.
std::vector<Record> Ahead(const std::vector<Record>& others, RootUse use, Turn turn) {
  std::vector<Record> ahead;
  for (const Record& r : others) {
    if (r.turn >= turn && turn != kNoTurn) continue;
    if (use == RootUse::kRead ? r.use == RootUse::kChange : !r.holds) ahead.push_back(r);
  }
  return ahead;
}

// Locks `fd` the way `use` asks. When the lock is held the other way, or a command with an
// earlier turn comes first (Ahead), says so, naming the processes it waits for (once for
// each lock file), says again from time to time that it still waits, and waits; an
// interrupt ends the wait with one line saying nothing was done, and then ends the process
// as it would have. `holding`: the process holds the lock the other way (converted: a lock
// held exclusively is made shared at once; one held shared is let go first, so that two
// commands that both turn it exclusive never wait on each other, and taken again in the
// turn the command had).
[[nodiscard]] bool LockWaiting(int fd, const std::string& root, RootUse use, bool holding, std::string& error) {
  // The record of a wait that fails (an interrupt, an error, memory that runs out) goes with
  // it: only a command that holds the root, or waits for it, keeps one.
  struct DropUnlessTaken {
    bool taken = false;
    ~DropUnlessTaken() {
      if (!taken) DropOwnRecord();
    }
  } record;
  if (holding && use == RootUse::kRead) {
    // Held exclusively: made shared at once, unless another command takes the lock in the
    // moment it is let go (the file system lets go first); then waited for as below.
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
      if (!PostRecord(root, use, /*holds=*/true, error)) return false;
      record.taken = true;
      return true;
    }
    if (errno != EWOULDBLOCK) {
      error = "cannot lock " + RootLockPath(root) + ": " + LockReason(errno);
      return false;
    }
  }
  if (holding) ::flock(fd, LOCK_UN);
  if (!PostRecord(root, use, /*holds=*/false, error)) return false;
  const int how = use == RootUse::kChange ? LOCK_EX : LOCK_SH;
  static std::set<std::pair<dev_t, ino_t>> said;
  SaidWait wait("the turn on " + root, /*takeHeldBack=*/true);
  for (;;) {
    const std::vector<Record> others = ReadRecords(root);
    const OwnRecord& own = Own();
    const Turn turn = own.fd >= 0 && own.maker == ::getpid() ? own.turn : kNoTurn;
    std::vector<Record> ahead = Ahead(others, use, turn);
    // A command that keeps no record (none could be made) only waits, when it reads, for
    // the commands that change the root, as it did before turns were kept.
    if (turn == kNoTurn && use == RootUse::kChange) ahead.clear();
    if (ahead.empty()) {
      if (::flock(fd, how | LOCK_NB) == 0) {
        HoldAtStep("root locked");
        if (!PostRecord(root, use, /*holds=*/true, error)) return false;
        record.taken = true;
        HoldAtStep("turn taken");
        return true;
      }
      if (errno != EWOULDBLOCK) {
        error = "cannot lock " + RootLockPath(root) + ": " + LockReason(errno);
        return false;
      }
    }
    if (!wait.Begun()) {
      struct stat st {};
      const bool say = ::fstat(fd, &st) != 0 || said.insert({st.st_dev, st.st_ino}).second;
      wait.Begin(Awaited(fd, root, use, others, ahead), say);
    } else if (wait.LineDue()) {
      wait.Remind(Awaited(fd, root, use, others, ahead));
    }
    // Polled: a lock of the file system keeps no queue, the records do.
    if (const int sig = wait.Pause()) {
      DropOwnRecord();
      wait.EndBy(sig);
      error = "interrupted while waiting for the turn on " + root + "; nothing was done";
      return false;
    }
  }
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
    if (!LockWaiting(held.fd, root, use, /*holding=*/true, error)) {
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
    if (!LockWaiting(fd, root, use, /*holding=*/false, error)) {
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

bool HoldsARoot() { return Held().fd >= 0; }

bool HoldsRootExclusively(const std::string& root) {
  const HeldRootLock& held = Held();
  return held.fd >= 0 && held.root == root && held.use == RootUse::kChange;
}

namespace {
constinit StepWatcher g_stepWatcher = nullptr;
}  // namespace

void WatchSteps(StepWatcher watcher) { g_stepWatcher = watcher; }

void HoldAtStep(const char* step) {
  if (g_stepWatcher) g_stepWatcher(step);
  plat::HoldAtTestStep(step);
}

}  // namespace drvhost
