#include "plat/system.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "machine_store.h"
#include "plat/wstr.h"
#include "root_leaving.h"
#include "store_changes.h"

namespace fs = std::filesystem;

namespace plat {
namespace {

struct State {
  std::recursive_mutex lock;
  std::atomic<bool> rootReady{false};  // root set: read without the lock
  std::string root;
  MachineSettings machine;
  // The text of the root's settings file that `machine` was last taken from or saved as
  // (empty: the root has none), and the counter mark it was last compared at.
  std::string machineText;
  std::atomic<std::uint64_t> machineRoot{0};
  std::atomic<std::uint64_t> machineCount{0};
  std::atomic<std::uint64_t> machineGeneration{0};
  // The test clock: set and moved inside the lock, read without it (the ticks are stored
  // before the clock is switched on, so a reader never sees it on with older ticks).
  std::atomic<bool> testClock{false};
  std::atomic<DWORD> testTicks{0};
  bool testTime = false;
  SYSTEMTIME testLocalTime{};
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  // Store folders made sure of in this root: each is created once, not at every call.
  std::vector<std::pair<std::string, std::string>> storeFolders;
};

State& state() {
  static State* s = new State;
  return *s;
}

void MakeSystemFolders(const std::string& root, const MachineSettings& m) {
  std::error_code ec;
  fs::create_directories(root + "/drives/c/Windows/system32/spool/DRIVERS/x64/3", ec);
  fs::create_directories(root + "/drives/c/Users/" + ToUtf8(m.userName), ec);
  fs::create_directories(root + "/drives/c/Program Files", ec);
  fs::create_directories(root + "/store", ec);
}

}  // namespace

void SetWindowsVersion(WindowsVersion v) {
  auto& m = Machine();
  m.servicePackMajor = 0;
  m.servicePackMinor = 0;
  m.csdVersion.clear();
  m.platformId = 2;
  m.productType = 1;
  switch (v) {
    case WindowsVersion::Win2000Sp4:
      m.majorVersion = 5; m.minorVersion = 0; m.buildNumber = 2195;
      m.servicePackMajor = 4; m.csdVersion = u"Service Pack 4";
      break;
    case WindowsVersion::WinXP:
      m.majorVersion = 5; m.minorVersion = 1; m.buildNumber = 2600;
      m.servicePackMajor = 3; m.csdVersion = u"Service Pack 3";
      break;
    case WindowsVersion::Server2003:
      m.majorVersion = 5; m.minorVersion = 2; m.buildNumber = 3790; m.productType = 3;
      break;
    case WindowsVersion::Vista:
      m.majorVersion = 6; m.minorVersion = 0; m.buildNumber = 6002;
      m.servicePackMajor = 2; m.csdVersion = u"Service Pack 2";
      break;
    case WindowsVersion::Win10:
      m.majorVersion = 10; m.minorVersion = 0; m.buildNumber = 19045;
      break;
  }
}

namespace {

// The root a process makes for itself when none is named (KOVA_SYSTEM_ROOT): a scratch folder
// of that process alone in the temporary folder, removed when it exits. Only by the process
// that made it: a forked child that exits leaves its parent's. Kept apart from the state,
// which is not read at exit. Its name is the maker's process id and a part made unique when
// the folder is made (mkdtemp), so that no other process, of this process namespace or of
// another that shares the folder, ever takes it for its own. The maker holds its scratch root
// locked (flock on the folder) for as long as it lives, so that a folder nobody holds, whose
// process is gone, is known as a killed process's leftover. A watcher (a shell started beside
// the maker, waiting for the end of a pipe whose only writer is the maker) removes the folder
// as soon as the maker is gone, killed too, if the folder at that path is still the one the
// maker made; one that a watcher could not take away (none could be started) the next process
// that makes a scratch root removes.
pid_t g_scratchMaker = 0;
const std::string* g_scratchRoot = nullptr;
int g_scratchLock = -1;
int g_scratchWatch = -1;  // the pipe's writing end, whose closing lets the watcher go

constexpr char kScratchPrefix[] = "kova-root-";
constexpr char kFallbackScratchFolder[] = "/tmp";

// The temporary folder: TMPDIR when it names a folder by an absolute path of a sane length,
// else /tmp.
const std::string& ScratchFolder() {
  static const std::string* const folder = [] {
    const char* named = std::getenv("TMPDIR");
    std::string path = named && named[0] == '/' && std::strlen(named) < 1024 ? named : "";
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) path = kFallbackScratchFolder;
    return new std::string(path);
  }();
  return *folder;
}

// The path of a name in a folder (which may be "/").
std::string InFolder(const std::string& folder, const std::string& name) {
  return folder + (folder.back() == '/' ? "" : "/") + name;
}

// The process id a scratch root's name gives: kova-root-<pid>-<unique part>, or
// kova-root-<pid> as earlier versions named it; 0 for any other name.
pid_t ScratchRootMaker(const std::string& name) {
  const std::size_t prefix = sizeof kScratchPrefix - 1;
  if (name.size() <= prefix || name.compare(0, prefix, kScratchPrefix) != 0) return 0;
  const std::size_t digits = name.find_first_not_of("0123456789", prefix);
  const std::size_t end = digits == std::string::npos ? name.size() : digits;
  if (end == prefix || end - prefix > 9 || (end < name.size() && name[end] != '-')) return 0;
  return static_cast<pid_t>(std::strtol(name.c_str() + prefix, nullptr, 10));
}

// Starts the watcher of the scratch root `dir`: a shell that starts, in the background, one
// that reads the pipe to its end, which comes when every copy of the pipe's writing end is
// closed (the maker's ends with it, however it ends), and then removes the folder if the
// folder at that path is still the one the maker made (the same file as the folder the watcher
// was handed open, as descriptor 4); the first shell ends at once, so that the watcher is no
// child of the maker's (it leaves no zombie). It runs in a process group of its own and
// ignores the interrupts (a Ctrl-C meant for the maker leaves it be), with its output to
// /dev/null (a pipe the maker writes to ends with the maker). No watcher (no shell) leaves the
// leftover to the next scratch root's sweep.
void WatchScratchRoot(const std::string& dir) {
  const int made = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (made < 0) return;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    ::close(made);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 3);
  posix_spawn_file_actions_adddup2(&actions, made, 4);
  for (int fd : {0, 1, 2})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, "/");
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  pid_t pid = 0;
  bool started = false;
  try {
    std::string sh = "/bin/sh", c = "-c",
                script =
                    "(trap '' INT HUP QUIT TERM PIPE; while read -r _; do :; done; "
                    "[ \"$1\" -ef /proc/self/fd/4 ] && exec /bin/rm -rf -- \"$1\") "
                    "0<&3 3<&- &",
                name = "kova-scratch-watch", folder = dir;
    char* argv[] = {sh.data(), c.data(), script.data(), name.data(), folder.data(), nullptr};
    char* envp[] = {nullptr};
    started = ::posix_spawn(&pid, sh.c_str(), &actions, &attr, argv, envp) == 0;
  } catch (...) {
    started = false;  // no memory for the watcher's words: no watcher
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[0]);
  ::close(made);
  if (started) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (!started)
    ::close(pipeFds[1]);
  else
    g_scratchWatch = pipeFds[1];
}

void RemoveScratchRoot() {
  if (!g_scratchRoot || ::getpid() != g_scratchMaker) return;
  std::error_code ec;
  try {
    fs::remove_all(*g_scratchRoot, ec);
  } catch (...) {
    // No memory to walk the folder: the watcher, let go below, takes it away.
  }
  if (g_scratchLock >= 0) ::close(g_scratchLock);
  g_scratchLock = -1;
  // The watcher, its folder gone, ends.
  if (g_scratchWatch >= 0) ::close(g_scratchWatch);
  g_scratchWatch = -1;
}

// Whether the scratch root `path` of the process `pid` is a leftover: its process is gone
// and nobody holds it locked (a process of that number in another process namespace that
// shares the folder would, and so would a forked child of a killed maker that still runs).
bool IsLeftover(const std::string& path, pid_t pid) {
  if (::kill(pid, 0) == 0 || errno != ESRCH) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool unheld = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return unheld;
}

// Removes the scratch roots that killed processes left in `folder` (their exit handler
// never ran, and no watcher took them away).
void RemoveLeftoverScratchRoots(const std::string& folder) {
  std::vector<std::pair<std::string, pid_t>> leftovers;
  {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir) return;
    while (const struct dirent* entry = ::readdir(dir.get())) {
      const std::string name = entry->d_name;
      const pid_t pid = ScratchRootMaker(name);
      if (pid > 0 && pid != ::getpid()) leftovers.emplace_back(InFolder(folder, name), pid);
    }
  }
  for (const auto& [path, pid] : leftovers) {
    std::error_code ec;
    if (IsLeftover(path, pid)) fs::remove_all(path, ec);
  }
}

// A process that made a scratch root before it was given a root of its own (a first call
// before its command line was read) takes the scratch one away at once: it is not used again,
// and a process that is killed runs no exit handler.
void LeaveScratchRoot(const std::string& newRoot) {
  if (!g_scratchRoot || ::getpid() != g_scratchMaker || newRoot == *g_scratchRoot) return;
  RemoveScratchRoot();
  delete g_scratchRoot;
  g_scratchRoot = nullptr;
}

std::mutex g_leavingLock;
std::vector<void (*)()>* g_leaving = nullptr;  // never destroyed: a root may be set during exit

}  // namespace

void AtRootLeaving(void (*hook)()) {
  std::lock_guard<std::mutex> g(g_leavingLock);
  if (!g_leaving) g_leaving = new std::vector<void (*)()>;
  for (auto known : *g_leaving)
    if (known == hook) return;
  g_leaving->push_back(hook);
}

namespace {

// Takes `hostDir` as the root (see SetSystemRoot); false, with why in `error`, when it is no
// folder and cannot be made one. Everything the new root needs is had before any of it is
// taken: a failure on the way (no memory) leaves the root as it was, never half set.
bool TakeRoot(const std::string& hostDir, std::error_code& error) {
  // What belongs to the root being left goes while it is still the root, and before the
  // state's lock is taken: a hook may run a library's detach, which calls back in here.
  std::vector<void (*)()> hooks;
  {
    std::lock_guard<std::mutex> g(g_leavingLock);
    if (g_leaving) hooks = *g_leaving;
  }
  for (auto hook : hooks) hook();
  auto& s = state();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  fs::create_directories(hostDir, error);
  std::error_code looked;
  if (!fs::is_directory(hostDir, looked)) {
    if (!error) error = looked ? looked : std::make_error_code(std::errc::not_a_directory);
    return false;
  }
  std::string root = fs::absolute(hostDir, error).lexically_normal().string();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (root.empty()) return false;
  // The root's own machine, or the defaults for a root that has none.
  const std::optional<std::string> text = machine::ReadText(root);
  MachineSettings machine = text ? machine::Parse(*text) : MachineSettings{};
  std::string machineText = text.value_or(std::string());
  MakeSystemFolders(root, machine);
  s.root.swap(root);
  s.machine = std::move(machine);
  s.machineText.swap(machineText);
  s.machineRoot.store(0, std::memory_order_release);  // compared again at the next call
  s.storeFolders.clear();
  changes::NoteNewRoot();
  s.rootReady.store(true, std::memory_order_release);
  try {
    LeaveScratchRoot(s.root);
  } catch (...) {
    // The scratch root stays to its watcher: the new root is taken all the same.
  }
  return true;
}

// A process that can have no root at all ends with a sentence that says why: a root that is
// not there is never taken for one at the machine's own root.
[[noreturn]] void NoRootAtAll(const std::string& why) {
  const std::string line = "kova: no system root can be made: " + why +
                           ". Name a folder this program can write in KOVA_SYSTEM_ROOT, or in TMPDIR for a "
                           "root of its own.\n";
  std::fflush(nullptr);
  std::size_t at = 0;
  while (at < line.size()) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + at, line.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
  ::_exit(1);
}

// Takes away a scratch folder this process made and could not take as its root.
void DropScratchFolder(const std::string& dir, int lock) {
  if (lock >= 0) ::close(lock);
  try {
    std::error_code ec;
    fs::remove_all(dir, ec);
  } catch (...) {
    // Not held any more: the next scratch root's sweep takes it away.
  }
}

// Makes this process's scratch root in the temporary folder, or, when none can be made there
// (a folder the process cannot write), in /tmp, and takes it; ends the process when neither
// takes one.
void MakeScratchRoot() {
  std::string why;
  std::vector<std::string> folders = {ScratchFolder()};
  if (folders[0] != kFallbackScratchFolder) folders.emplace_back(kFallbackScratchFolder);
  for (const std::string& folder : folders) {
    RemoveLeftoverScratchRoots(folder);
    auto dir = std::make_unique<std::string>(
        InFolder(folder, kScratchPrefix + std::to_string(::getpid()) + "-XXXXXX"));
    if (!::mkdtemp(dir->data())) {
      why += (why.empty() ? "" : "; ") + folder + ": " + std::strerror(errno);
      continue;
    }
    const int lock = ::open(dir->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lock >= 0) ::flock(lock, LOCK_EX | LOCK_NB);
    std::error_code error;
    bool taken = false;
    try {
      taken = TakeRoot(*dir, error);
    } catch (...) {
      DropScratchFolder(*dir, lock);
      throw;
    }
    if (!taken) {
      DropScratchFolder(*dir, lock);
      why += (why.empty() ? "" : "; ") + *dir + ": " + error.message();
      continue;
    }
    g_scratchMaker = ::getpid();
    g_scratchLock = lock;
    g_scratchRoot = dir.release();
    WatchScratchRoot(*g_scratchRoot);
    static const bool removedAtExit = std::atexit(RemoveScratchRoot) == 0;
    (void)removedAtExit;
    return;
  }
  NoRootAtAll(why);
}

}  // namespace

bool SetSystemRoot(const std::string& hostDir) {
  std::error_code error;
  return TakeRoot(hostDir, error);
}

const std::string& SystemRoot() {
  auto& s = state();
  // Once set, the root changes only when a test sets another one, as the callers that keep
  // the reference have always assumed.
  if (s.rootReady.load(std::memory_order_acquire)) return s.root;
  std::lock_guard<std::recursive_mutex> g(s.lock);
  if (s.rootReady.load(std::memory_order_acquire)) return s.root;
  const char* env = std::getenv("KOVA_SYSTEM_ROOT");
  if (env && *env) {
    const std::string named = env;
    std::error_code error;
    if (!TakeRoot(named, error))
      NoRootAtAll("KOVA_SYSTEM_ROOT names " + named + ": " + (error ? error.message() : "no folder"));
  } else {
    MakeScratchRoot();
  }
  return s.root;
}

std::string DriveFolder(char letter) {
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  return SystemRoot() + "/drives/" + std::string(1, letter);
}

std::string StoreFolder(const char* name) {
  auto& s = state();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  std::string dir = SystemRoot() + "/store/" + name;
  for (const auto& [known, path] : s.storeFolders)
    if (known == name) return path;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (fs::is_directory(dir, ec)) s.storeFolders.emplace_back(name, dir);
  return dir;
}

namespace {

// Takes over the root's settings when another process saved them since the last call.
void FollowMachine(State& s) {
  const changes::Mark now = changes::Current(changes::Store::Machine);
  if (now.root == s.machineRoot.load(std::memory_order_acquire) &&
      now.count == s.machineCount.load(std::memory_order_acquire))
    return;
  std::lock_guard<std::recursive_mutex> g(s.lock);
  std::string text = machine::ReadText(s.root).value_or(std::string());
  if (text != s.machineText) {
    s.machine = machine::Parse(text);
    s.machineText = std::move(text);
    s.machineGeneration.fetch_add(1, std::memory_order_acq_rel);
  }
  s.machineCount.store(now.count, std::memory_order_release);
  s.machineRoot.store(now.root, std::memory_order_release);
}

}  // namespace

MachineSettings& Machine() {
  auto& s = state();
  if (!s.rootReady.load(std::memory_order_acquire)) SystemRoot();
  FollowMachine(s);
  return s.machine;
}

bool SaveMachineSettings() {
  SystemRoot();
  auto& s = state();
  {
    std::lock_guard<std::recursive_mutex> g(s.lock);
    std::string text = machine::Format(s.machine);
    if (!machine::WriteText(s.root, text)) return false;
    s.machineText = std::move(text);
    // Compared with the file again at the next call: a save of another process that lands
    // between this write and the counter below is not passed over.
    s.machineRoot.store(0, std::memory_order_release);
  }
  changes::Bump(changes::Store::Machine);
  return true;
}

namespace machine {

std::uint64_t Generation() {
  Machine();
  return state().machineGeneration.load(std::memory_order_acquire);
}

}  // namespace machine

void ResetMachine() {
  auto& s = state();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  s.machine = MachineSettings{};
  s.testClock.store(false, std::memory_order_release);
  s.testTime = false;
}

void SetTestTickCount(DWORD ticks) {
  auto& s = state();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  s.testTicks.store(ticks, std::memory_order_release);
  s.testClock.store(true, std::memory_order_release);
}

void AdvanceTestClock(DWORD ms) {
  auto& s = state();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  if (!s.testClock.load(std::memory_order_acquire)) {
    s.testTicks.store(CurrentTickCount() + ms, std::memory_order_release);
    s.testClock.store(true, std::memory_order_release);
    return;
  }
  s.testTicks.fetch_add(ms, std::memory_order_acq_rel);
}

void SetTestLocalTime(const SYSTEMTIME& t) {
  auto& s = state();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  s.testTime = true;
  s.testLocalTime = t;
}

void UseRealClock() {
  auto& s = state();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  s.testClock.store(false, std::memory_order_release);
  s.testTime = false;
}

DWORD CurrentTickCount() {
  auto& s = state();
  if (s.testClock.load(std::memory_order_acquire)) return s.testTicks.load(std::memory_order_acquire);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<DWORD>(ms.count());
}

ULONGLONG CurrentTickCount64() {
  auto& s = state();
  if (s.testClock.load(std::memory_order_acquire)) return s.testTicks.load(std::memory_order_acquire);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<ULONGLONG>(ms.count());
}

namespace {

// The clock as a SYSTEMTIME, in UTC or local time; a test time stands for both.
SYSTEMTIME ClockTime(bool utc) {
  auto& s = state();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  if (s.testTime) return s.testLocalTime;
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  if (utc)
    gmtime_r(&t, &tm);
  else
    localtime_r(&t, &tm);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(tm.tm_year + 1900);
  st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
  st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  st.wDay = static_cast<WORD>(tm.tm_mday);
  st.wHour = static_cast<WORD>(tm.tm_hour);
  st.wMinute = static_cast<WORD>(tm.tm_min);
  st.wSecond = static_cast<WORD>(tm.tm_sec);
  st.wMilliseconds = static_cast<WORD>(ms);
  return st;
}

}  // namespace

SYSTEMTIME CurrentSystemTime() { return ClockTime(true); }
SYSTEMTIME CurrentLocalTime() { return ClockTime(false); }

std::u16string WindowsDirectory() { return u"C:\\Windows"; }
std::u16string SystemDirectory() { return u"C:\\Windows\\system32"; }
std::u16string PrinterDriverDirectory() { return u"C:\\Windows\\system32\\spool\\DRIVERS\\x64"; }
std::u16string UserProfileDirectory() { return u"C:\\Users\\" + Machine().userName; }

}  // namespace plat
