// Mutexes. Inside the process a mutex is a state with an owner thread, a recursion count
// and a condition variable for waiting threads. A named mutex also has a lock file in the
// store folder "mutex" of the system root, shared by every process of that root:
//
//   byte 0  held (write lock) by the process while one of its threads owns the mutex
//   byte 1  read-locked by every process that has the mutex open (existence test)
//   byte 2  write-locked briefly while a process creates or opens the mutex
//
// The locks are open-file-description locks, released by the kernel when a process dies.
// While the mutex is owned the file holds an "owned" marker, cleared on release; an owner
// that finds the marker still set took over from an owner that died: WAIT_ABANDONED.
// Each process maps the marker shared, so reading and writing it under the ownership lock
// takes no system call (the pages are the file's own: other processes see the writes, and a
// marker left by a process that died stays); where the mapping fails it is read and written
// through the file.
// An owner thread that ends while holding mutexes abandons them the same way.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core/handles.h"
#include "plat/codepage.h"
#include "plat/mutex_waits.h"
#include "plat/system.h"
#include "plat/wstr.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/security.h"
#include "win/sync.h"

namespace {

using Clock = std::chrono::steady_clock;

// Bumped in a forked child: states inherited from the parent belong to the parent.
std::atomic<unsigned> g_generation{0};

struct Marker {
  char tag[4];
  std::uint32_t owned;
  std::uint32_t pid;
  std::uint32_t tid;
};
static_assert(sizeof(Marker) == 16);

struct MutexState {
  std::mutex m;
  std::condition_variable cv;
  DWORD owner = 0;  // owning thread id; 0 when free in this process
  DWORD recursion = 0;
  bool takingFile = false;  // a thread of this process is taking the file lock
  bool abandoned = false;   // the owner thread ended while holding it
  std::string path;         // lock file of a named mutex; empty for an unnamed one
  std::u16string name;      // the name it was created or opened by
  int fd = -1;
  Marker* marker = nullptr;  // the lock file's marker mapped shared; null: through the file
  const unsigned generation = g_generation.load();

  ~MutexState() {
    if (generation != g_generation.load()) return;
    if (marker) ::munmap(marker, sizeof(Marker));
    if (fd >= 0) ::close(fd);
  }
  bool Current() const { return generation == g_generation.load(); }
};

bool ReadOwnedMarker(int fd) {
  Marker mk{};
  if (::pread(fd, &mk, sizeof mk, 0) != static_cast<ssize_t>(sizeof mk)) return false;
  return std::memcmp(mk.tag, "KMX", 4) == 0 && mk.owned != 0;
}

// The process id, asked of the kernel once per thread and again only in a forked child (a
// new generation).
std::uint32_t ThisProcessId() {
  thread_local unsigned generation = 0;
  thread_local std::uint32_t pid = 0;
  if (pid == 0 || generation != g_generation.load()) {
    generation = g_generation.load();
    pid = static_cast<std::uint32_t>(::getpid());
  }
  return pid;
}

Marker MakeMarker(bool owned) {
  return Marker{{'K', 'M', 'X', 0}, owned ? 1u : 0u, owned ? ThisProcessId() : 0u,
                owned ? GetCurrentThreadId() : 0u};
}

void WriteMarker(int fd, bool owned) {
  const Marker mk = MakeMarker(owned);
  ssize_t n = ::pwrite(fd, &mk, sizeof mk, 0);
  (void)n;
}

// The marker of a mutex whose ownership byte the caller holds.
bool ReadOwnedMarker(const MutexState& s) {
  if (!s.marker) return ReadOwnedMarker(s.fd);
  Marker mk;
  std::memcpy(&mk, s.marker, sizeof mk);
  return std::memcmp(mk.tag, "KMX", 4) == 0 && mk.owned != 0;
}

void WriteMarker(MutexState& s, bool owned) {
  if (!s.marker) return WriteMarker(s.fd, owned);
  const Marker mk = MakeMarker(owned);
  std::memcpy(s.marker, &mk, sizeof mk);
}

// Maps the marker of a lock file at least a marker long; null when it cannot be mapped.
Marker* MapMarker(int fd) {
  struct stat st{};
  if (::fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(sizeof(Marker))) return nullptr;
  void* p = ::mmap(nullptr, sizeof(Marker), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : static_cast<Marker*>(p);
}

int RangeLock(int fd, short type, off_t start, bool wait) {
  struct flock fl{};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = 1;
  for (;;) {
    if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return 0;
    if (errno == EINTR) continue;
    return errno;
  }
}

// True when another open file description holds a lock on the byte that conflicts with a
// write lock (for byte 1: another process has the mutex open).
bool RangeLockedElsewhere(int fd, off_t start) {
  struct flock fl{};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = 1;
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

// What the host is told while a thread waits for a mutex another process owns.
std::atomic<const plat::NamedMutexWaitHooks*> g_waitHooks{nullptr};

// The process that owns the mutex, as its marker says; 0 when the marker names none (its
// owner is taking or letting go of it this moment).
std::uint32_t OwnerProcess(const MutexState& s) {
  Marker mk{};
  if (s.marker) std::memcpy(&mk, s.marker, sizeof mk);
  else if (::pread(s.fd, &mk, sizeof mk, 0) != static_cast<ssize_t>(sizeof mk)) return 0;
  return std::memcmp(mk.tag, "KMX", 4) == 0 && mk.owned != 0 ? mk.pid : 0;
}

// What TakeFileLock answers when the host's hooks gave the wait up.
constexpr int kWaitGivenUp = 2;

// Waits for the ownership byte that another process holds, telling the host's hooks: a
// look at the byte after each of their pauses. 0 taken, -1 failed, kWaitGivenUp given up.
int TakeFileLockTold(const MutexState& s, const plat::NamedMutexWaitHooks& hooks) {
  plat::NamedMutexWait wait;
  wait.name = s.name;
  wait.holder = OwnerProcess(s);
  struct Told {
    const plat::NamedMutexWaitHooks& hooks;
    void* waiting;
    ~Told() { hooks.end(waiting); }
  } told{hooks, hooks.begin(wait)};
  for (;;) {
    if (!hooks.pause(told.waiting, wait)) return kWaitGivenUp;
    const int err = RangeLock(s.fd, F_WRLCK, 0, false);
    if (err == 0) return 0;
    if (err != EAGAIN && err != EACCES) return -1;
    wait.holder = OwnerProcess(s);
  }
}

// Takes the ownership byte: 0 taken, 1 timed out, -1 failed. A wait without time-out for
// a byte another process holds is told to the host when it has asked for that, and may be
// given up by it (kWaitGivenUp).
int TakeFileLock(const MutexState& s, DWORD ms, Clock::time_point deadline) {
  const int fd = s.fd;
  if (ms == INFINITE) {
    const plat::NamedMutexWaitHooks* hooks = g_waitHooks.load();
    if (!hooks) return RangeLock(fd, F_WRLCK, 0, true) == 0 ? 0 : -1;
    const int err = RangeLock(fd, F_WRLCK, 0, false);
    if (err == 0) return 0;
    if (err != EAGAIN && err != EACCES) return -1;
    return TakeFileLockTold(s, *hooks);
  }
  auto pause = std::chrono::microseconds(500);
  for (;;) {
    const int err = RangeLock(fd, F_WRLCK, 0, false);
    if (err == 0) return 0;
    if (err != EAGAIN && err != EACCES) return -1;
    const auto now = Clock::now();
    if (now >= deadline) return 1;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(10));
  }
}

void DropFileLock(int fd) { RangeLock(fd, F_UNLCK, 0, false); }

// ---- mutexes owned by the calling thread: abandoned when the thread ends ----------------

void AbandonOnThreadExit(const std::shared_ptr<MutexState>& s, DWORD tid) {
  if (!s->Current()) return;
  {
    std::lock_guard<std::mutex> g(s->m);
    if (s->owner != tid) return;
    s->owner = 0;
    s->recursion = 0;
    s->abandoned = true;
    if (s->fd >= 0) DropFileLock(s->fd);  // the marker stays set: other processes see it
  }
  s->cv.notify_all();
}

struct OwnedList {
  std::vector<std::shared_ptr<MutexState>> items;
  ~OwnedList() {
    const DWORD tid = GetCurrentThreadId();
    for (auto& s : items) AbandonOnThreadExit(s, tid);
  }
};

OwnedList& Owned() {
  thread_local OwnedList list;
  return list;
}

void NoteOwned(const std::shared_ptr<MutexState>& s) { Owned().items.push_back(s); }

void NoteReleased(const MutexState* s) {
  auto& v = Owned().items;
  v.erase(std::remove_if(v.begin(), v.end(), [s](const auto& p) { return p.get() == s; }), v.end());
}

// ---- waiting and releasing --------------------------------------------------------------

DWORD Acquire(const std::shared_ptr<MutexState>& s, DWORD ms) {
  if (!s->Current()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  const DWORD me = GetCurrentThreadId();
  const auto deadline = ms == INFINITE ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(ms);
  // Room in the thread's list of owned mutexes first: once taken, nothing may fail.
  auto& owned = Owned().items;
  owned.reserve(owned.size() + 1);
  std::unique_lock<std::mutex> lk(s->m);
  if (s->owner == me) {
    if (s->recursion == 0x7FFFFFFF) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);  // the recursion limit of a mutant
      return WAIT_FAILED;
    }
    ++s->recursion;
    return WAIT_OBJECT_0;
  }
  auto available = [&] { return s->owner == 0 && !s->takingFile; };
  if (ms == INFINITE) {
    s->cv.wait(lk, available);
  } else if (!s->cv.wait_until(lk, deadline, available)) {
    return WAIT_TIMEOUT;
  }
  bool abandoned = false;
  if (s->fd >= 0) {
    s->takingFile = true;
    lk.unlock();
    const int r = TakeFileLock(*s, ms, deadline);
    lk.lock();
    s->takingFile = false;
    if (r != 0) {
      lk.unlock();
      s->cv.notify_all();
      if (r == 1) return WAIT_TIMEOUT;
      SetLastError(r == kWaitGivenUp ? ERROR_CANCELLED : ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    abandoned = ReadOwnedMarker(*s);
    WriteMarker(*s, true);
  }
  if (s->abandoned) {
    abandoned = true;
    s->abandoned = false;
  }
  s->owner = me;
  s->recursion = 1;
  lk.unlock();
  NoteOwned(s);
  return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

BOOL Release(const std::shared_ptr<MutexState>& s) {
  if (!s->Current()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const DWORD me = GetCurrentThreadId();
  {
    std::lock_guard<std::mutex> g(s->m);
    if (s->owner != me) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
    if (--s->recursion > 0) return TRUE;
    if (s->fd >= 0) {
      WriteMarker(*s, false);
      DropFileLock(s->fd);
    }
    s->owner = 0;
  }
  s->cv.notify_all();
  NoteReleased(s.get());
  return TRUE;
}

class MutexObject final : public plat::KernelObject, public plat::Waitable {
 public:
  plat::Waitable* AsWaitable() override { return this; }
  explicit MutexObject(std::shared_ptr<MutexState> s) : state(std::move(s)) {}
  plat::ObjectKind Kind() const override { return plat::ObjectKind::Mutex; }
  DWORD Wait(DWORD ms) override { return Acquire(state, ms); }
  std::shared_ptr<MutexState> state;
};

// ---- names ----------------------------------------------------------------------------------

struct Registry {
  std::mutex lock;
  std::map<std::string, std::weak_ptr<MutexState>> byPath;
};

Registry& registry() {
  static Registry* r = [] {
    auto* reg = new Registry;  // never destroyed: handles may be closed during exit
    pthread_atfork([] { registry().lock.lock(); }, [] { registry().lock.unlock(); },
                   [] {
                     // Only the forking thread lives on in the child; it holds the lock.
                     auto& x = registry();
                     x.byPath.clear();
                     x.lock.unlock();
                     g_generation.fetch_add(1);
                   });
    return reg;
  }();
  return *r;
}

std::uint64_t Fnv1a(const std::string& s) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

// The lock file of a mutex name. Names are case-sensitive; "Global\" and "Local\" choose
// the namespace (no prefix: Local); any other backslash is a path that does not exist.
DWORD LockFilePath(std::u16string_view name, std::string& path) {
  if (name.size() >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  std::string ns = "Local";
  const auto slash = name.find(u'\\');
  if (slash != std::u16string_view::npos) {
    const std::u16string_view prefix = name.substr(0, slash);
    if (plat::EqualNoCase(prefix, u"Global"))
      ns = "Global";
    else if (!plat::EqualNoCase(prefix, u"Local"))
      return ERROR_PATH_NOT_FOUND;
    name = name.substr(slash + 1);
    if (name.find(u'\\') != std::u16string_view::npos) return ERROR_PATH_NOT_FOUND;
  }
  const std::string utf8 = plat::ToUtf8(name);
  std::string file;
  for (unsigned char c : utf8) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-' ||
        c == '.') {
      file.push_back(static_cast<char>(c));
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      file.push_back('%');
      file.push_back(kHex[c >> 4]);
      file.push_back(kHex[c & 15]);
    }
  }
  if (file.size() > 160) {
    char hash[20];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(utf8)));
    file = file.substr(0, 120) + "~" + hash;
  }
  path = plat::StoreFolder("mutex") + "/" + ns + "-" + file + ".lock";
  return ERROR_SUCCESS;
}

// Finds or makes the state of a named mutex. create: make it when nobody has it open.
// *existed: some thread of some process had it open. Errors are returned.
//
// Everything that can fail for want of memory (the state, its registry entry) comes before
// the lock file is opened, and the state owns the file from its open on: a failure at any
// step leaves no descriptor, no mapping and no registered name.
//
// A root that takes no write (a read-only file system) can hold no lock file: there the
// mutex works between the threads of this process only. Nobody can write the root's files,
// which is what the mutex keeps in order.
DWORD OpenNamed(std::u16string_view name, bool create, std::shared_ptr<MutexState>& out, bool& existed) {
  std::string path;
  if (DWORD err = LockFilePath(name, path)) return err;
  auto& reg = registry();
  std::lock_guard<std::mutex> g(reg.lock);
  auto it = reg.byPath.find(path);
  if (it != reg.byPath.end()) {
    if (auto alive = it->second.lock()) {
      out = alive;
      existed = true;
      return ERROR_SUCCESS;
    }
    reg.byPath.erase(it);
  }
  auto s = std::make_shared<MutexState>();
  s->path = path;
  s->name.assign(name.data(), name.size());
  it = reg.byPath.emplace(path, std::weak_ptr<MutexState>()).first;
  // The entry holds the state once it is whole; until then a failure takes the entry back.
  auto unregistered = [&](DWORD err) {
    reg.byPath.erase(it);
    return err;
  };
  s->fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
  if (s->fd < 0) {
    // Refused, or its folder could not be made: a root that takes no write.
    const bool noWrite = errno == EROFS || errno == EACCES || errno == EPERM ||
                         (errno == ENOENT && ::access(plat::SystemRoot().c_str(), W_OK) != 0);
    if (create && noWrite) {
      existed = false;
      it->second = s;
      out = std::move(s);
      return ERROR_SUCCESS;
    }
    return unregistered(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
  }
  const int fd = s->fd;
  if (RangeLock(fd, F_WRLCK, 2, true) != 0) return unregistered(ERROR_ACCESS_DENIED);
  existed = RangeLockedElsewhere(fd, 1);
  if (!existed && !create) return unregistered(ERROR_FILE_NOT_FOUND);
  if (RangeLock(fd, F_RDLCK, 1, false) != 0) return unregistered(ERROR_ACCESS_DENIED);
  // Nobody else has it open, so nobody owns it: a marker left by a process that died
  // belongs to an object that no longer exists.
  if (!existed) WriteMarker(fd, false);
  s->marker = MapMarker(fd);
  RangeLock(fd, F_UNLCK, 2, false);
  it->second = s;
  out = std::move(s);
  return ERROR_SUCCESS;
}

HANDLE CreateMutexCommon(LPSECURITY_ATTRIBUTES sa, BOOL initialOwner, std::u16string_view name) {
  if (sa && sa->lpSecurityDescriptor && !IsValidSecurityDescriptor(sa->lpSecurityDescriptor)) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return nullptr;
  }
  std::shared_ptr<MutexState> s;
  bool existed = false;
  if (!name.empty()) {
    if (DWORD err = OpenNamed(name, true, s, existed)) {
      SetLastError(err);
      return nullptr;
    }
  } else {
    s = std::make_shared<MutexState>();
  }
  // A failure from here on drops the state, which closes its file and unmaps its marker.
  auto object = std::make_shared<MutexObject>(s);
  const bool own = initialOwner && !existed;
  if (own && Acquire(s, INFINITE) == WAIT_FAILED) return nullptr;  // its last error stands
  HANDLE h = nullptr;
  try {
    h = plat::InsertHandle(object);
  } catch (...) {
    if (own) Release(s);
    throw;
  }
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

}  // namespace

namespace plat {

void SetNamedMutexWaitHooks(const NamedMutexWaitHooks* hooks) { g_waitHooks.store(hooks); }

}  // namespace plat

extern "C" {

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName) {
  try {
    return CreateMutexCommon(lpMutexAttributes, bInitialOwner, plat::View(lpName));
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName) {
  try {
    const std::u16string name = lpName ? plat::AnsiToWide(lpName, CP_ACP) : std::u16string();
    return CreateMutexCommon(lpMutexAttributes, bInitialOwner, name);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HANDLE WINAPI OpenMutexW(DWORD, BOOL, LPCWSTR lpName) {
  if (!lpName || !*lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    std::shared_ptr<MutexState> s;
    bool existed = false;
    if (DWORD err = OpenNamed(plat::View(lpName), false, s, existed)) {
      SetLastError(err);
      return nullptr;
    }
    return plat::InsertHandle(std::make_shared<MutexObject>(s));
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
  auto obj = plat::LookupHandleAs<MutexObject>(hMutex, plat::ObjectKind::Mutex);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return Release(obj->state);
}

DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
  if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  if (bWaitAll) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return WAIT_FAILED;
  }
  // A look without time at objects that answer it under the table's lock takes none out.
  if (DWORD answer = WAIT_FAILED; dwMilliseconds == 0 && plat::PollHandles(lpHandles, nCount, &answer)) return answer;
  // The objects are held for the call's length; only as many as were asked are made and
  // ended (a wait of a few handles, the usual one, does not build and end the whole array).
  struct HeldObjects {
    using Object = std::shared_ptr<plat::KernelObject>;
    alignas(Object) unsigned char storage[MAXIMUM_WAIT_OBJECTS * sizeof(Object)];
    DWORD count;
    explicit HeldObjects(DWORD n) : count(n) {
      for (DWORD i = 0; i < n; ++i) new (storage + i * sizeof(Object)) Object();
    }
    ~HeldObjects() {
      for (DWORD i = 0; i < count; ++i) std::destroy_at(&at()[i]);
    }
    Object* at() { return std::launder(reinterpret_cast<Object*>(storage)); }
  } held(nCount);
  std::shared_ptr<plat::KernelObject>* objects = held.at();
  plat::Waitable* waitables[MAXIMUM_WAIT_OBJECTS];
  plat::LookupHandles(lpHandles, nCount, objects);
  for (DWORD i = 0; i < nCount; ++i) {
    waitables[i] = objects[i] ? objects[i]->AsWaitable() : nullptr;
    if (!waitables[i]) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
  }
  try {
    // Each object is asked without waiting, in the array's order; a wait with time looks
    // again every millisecond until one is signalled or the time is over.
    std::chrono::steady_clock::time_point deadline{};
    for (bool first = true;; first = false) {
      for (DWORD i = 0; i < nCount; ++i) {
        const DWORD answer = waitables[i]->Wait(0);
        if (answer == WAIT_OBJECT_0 || answer == WAIT_ABANDONED) return answer + i;
        if (answer == WAIT_FAILED) return WAIT_FAILED;
      }
      if (dwMilliseconds == 0) return WAIT_TIMEOUT;
      if (first) deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMilliseconds);
      else if (dwMilliseconds != INFINITE && std::chrono::steady_clock::now() >= deadline) return WAIT_TIMEOUT;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return WAIT_FAILED;
  }
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  if (DWORD answer = WAIT_FAILED; dwMilliseconds == 0 && plat::PollHandles(&hHandle, 1, &answer)) return answer;
  auto obj = plat::LookupHandle(hHandle);
  auto* waitable = obj ? obj->AsWaitable() : nullptr;
  if (!waitable) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  try {
    return waitable->Wait(dwMilliseconds);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return WAIT_FAILED;
  }
}

}  // extern "C"
