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
#include <mutex>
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
// which is not read at exit. The maker holds its scratch root locked (flock on the folder) for
// as long as it lives, so that a folder nobody holds, whose process is gone, is known as a
// killed process's leftover. A watcher (a shell started beside the maker, waiting for the end
// of a pipe whose only writer is the maker) removes the folder as soon as the maker is gone,
// killed too; one that a watcher could not take away (none could be started) the next process
// that makes a scratch root removes.
pid_t g_scratchMaker = 0;
const std::string* g_scratchRoot = nullptr;
int g_scratchLock = -1;
int g_scratchWatch = -1;  // the pipe's writing end, whose closing lets the watcher go

constexpr char kScratchPrefix[] = "kova-root-";

// The temporary folder: TMPDIR when it names a folder by an absolute path of a sane length,
// else /tmp.
const std::string& ScratchFolder() {
  static const std::string* const folder = [] {
    const char* named = std::getenv("TMPDIR");
    std::string path = named && named[0] == '/' && std::strlen(named) < 1024 ? named : "";
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) path = "/tmp";
    return new std::string(path);
  }();
  return *folder;
}

// The path of a name in the temporary folder (which may be "/").
std::string InScratchFolder(const std::string& name) {
  const std::string& folder = ScratchFolder();
  return folder + (folder.back() == '/' ? "" : "/") + name;
}

std::string ScratchRootOf(pid_t pid) { return InScratchFolder(kScratchPrefix + std::to_string(pid)); }

// Starts the watcher of the scratch root `dir`: a shell that starts, in the background, one
// that reads the pipe to its end, which comes when every copy of the pipe's writing end is
// closed (the maker's ends with it, however it ends), and then removes the folder; the first
// shell ends at once, so that the watcher is no child of the maker's (it leaves no zombie).
// It runs in a process group of its own and ignores the interrupts (a Ctrl-C meant for the
// maker leaves it be), with its output to /dev/null (a pipe the maker writes to ends with the
// maker). No watcher (no shell) leaves the leftover to the next scratch root's sweep.
void WatchScratchRoot(const std::string& dir) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 3);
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
  std::string sh = "/bin/sh", c = "-c",
              script =
                  "(trap '' INT HUP QUIT TERM PIPE; while read -r _; do :; done; exec /bin/rm -rf -- \"$1\") "
                  "0<&3 3<&- &",
              name = "kova-scratch-watch", folder = dir;
  char* argv[] = {sh.data(), c.data(), script.data(), name.data(), folder.data(), nullptr};
  char* envp[] = {nullptr};
  pid_t pid = 0;
  const bool started = ::posix_spawn(&pid, sh.c_str(), &actions, &attr, argv, envp) == 0;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[0]);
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
  fs::remove_all(*g_scratchRoot, ec);
  if (g_scratchLock >= 0) ::close(g_scratchLock);
  g_scratchLock = -1;
  // The watcher, its folder gone, ends.
  if (g_scratchWatch >= 0) ::close(g_scratchWatch);
  g_scratchWatch = -1;
}

// Whether the scratch root `path` of the process `pid` is a leftover: its process is gone
// and nobody holds it locked (a process of that number in another process namespace that
// shares the folder would).
bool IsLeftover(const std::string& path, pid_t pid) {
  if (::kill(pid, 0) == 0 || errno != ESRCH) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool unheld = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return unheld;
}

// Removes the scratch roots that killed processes left (their exit handler never ran).
void RemoveLeftoverScratchRoots() {
  DIR* dir = ::opendir(ScratchFolder().c_str());
  if (!dir) return;
  std::vector<std::pair<std::string, pid_t>> leftovers;
  const std::size_t prefix = sizeof kScratchPrefix - 1;
  while (const struct dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() <= prefix || name.size() > prefix + 9 || name.compare(0, prefix, kScratchPrefix) != 0 ||
        name.find_first_not_of("0123456789", prefix) != std::string::npos)
      continue;
    const auto pid = static_cast<pid_t>(std::strtol(name.c_str() + prefix, nullptr, 10));
    if (pid > 0 && pid != ::getpid()) leftovers.emplace_back(InScratchFolder(name), pid);
  }
  ::closedir(dir);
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

bool SetSystemRoot(const std::string& hostDir) {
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
  std::error_code ec;
  fs::create_directories(hostDir, ec);
  if (!fs::is_directory(hostDir, ec)) return false;
  s.root = fs::absolute(hostDir, ec).lexically_normal().string();
  while (s.root.size() > 1 && s.root.back() == '/') s.root.pop_back();
  // The root's own machine, or the defaults for a root that has none.
  const std::optional<std::string> text = machine::ReadText(s.root);
  s.machine = text ? machine::Parse(*text) : MachineSettings{};
  s.machineText = text.value_or(std::string());
  s.machineRoot.store(0, std::memory_order_release);  // compared again at the next call
  s.storeFolders.clear();
  MakeSystemFolders(s.root, s.machine);
  changes::NoteNewRoot();
  s.rootReady.store(true, std::memory_order_release);
  LeaveScratchRoot(s.root);
  return true;
}

const std::string& SystemRoot() {
  auto& s = state();
  // Once set, the root changes only when a test sets another one, as the callers that keep
  // the reference have always assumed.
  if (s.rootReady.load(std::memory_order_acquire)) return s.root;
  std::lock_guard<std::recursive_mutex> g(s.lock);
  if (s.root.empty()) {
    const char* env = std::getenv("KOVA_SYSTEM_ROOT");
    if (env && *env) {
      SetSystemRoot(env);
    } else {
      RemoveLeftoverScratchRoots();
      const std::string dir = ScratchRootOf(::getpid());
      std::error_code ec;
      // A folder of that name that an earlier process of the same number left goes first;
      // one that a process of another process namespace holds is not ours.
      if (fs::exists(dir, ec)) {
        const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) fs::remove_all(dir, ec);
        if (fd >= 0) ::close(fd);
      }
      const bool made = !fs::exists(dir, ec) && !ec && fs::create_directory(dir, ec);
      int lock = -1;
      if (made) {
        lock = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (lock >= 0) ::flock(lock, LOCK_EX | LOCK_NB);
      }
      SetSystemRoot(dir);
      if (made && !g_scratchRoot) {
        g_scratchRoot = new std::string(dir);
        g_scratchMaker = ::getpid();
        g_scratchLock = lock;
        WatchScratchRoot(dir);
        std::atexit(RemoveScratchRoot);
      } else if (lock >= 0) {
        ::close(lock);
      }
    }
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
