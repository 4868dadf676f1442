#include "store_changes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

#include "plat/system.h"
#include "written_files.h"

namespace plat::changes {

namespace fast {
std::atomic<std::uint64_t> rootGeneration{0};
std::atomic<std::uint64_t> mappedRoot{0};
std::atomic<std::atomic<std::uint64_t>*> counters{nullptr};
}  // namespace fast

namespace {

std::atomic<std::uint64_t>& g_rootGeneration = fast::rootGeneration;
// The root generation the counters belong to (0: none yet), and the counters, null when the
// current root's file could not be mapped.
std::atomic<std::uint64_t>& g_mappedRoot = fast::mappedRoot;
std::atomic<std::atomic<std::uint64_t>*>& g_counters = fast::counters;

static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "counters are shared between processes");

using fast::kSlotStride;
constexpr std::size_t kFileBytes = 4096;
static_assert(kStoreCount * kSlotStride * sizeof(std::uint64_t) <= kFileBytes);


// The counters of the current root: one mapping of the root's counter file, kept at one
// address for the life of the process. Setting another root moves the new file's mapping
// over that address in one step (the old file's mapping goes with it), so that a reader
// that loaded the address before the switch still reads mapped memory, and a process that
// switches roots many times holds one mapping.
std::mutex g_mapLock;
std::atomic<std::uint64_t>* g_region = nullptr;  // written under g_mapLock
// A counter of this process only, used when the shared file cannot be mapped: every read
// then sees a new mark, so nothing stale is ever served.
std::atomic<std::uint64_t> g_unmapped{1};

// Maps the counter file of the current root at the process's one address.
std::atomic<std::uint64_t>* MapCounterFile() {
  const std::string path = StoreFolder("changes") + "/counters";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  void* p = MAP_FAILED;
  // Growing the file is safe while another process maps it: the new bytes are zeros. Its
  // blocks are allocated before it is mapped: a page of a shared mapping that a full file
  // system cannot give would end the process at its first touch (SIGBUS), where an
  // unmapped counter only costs re-reading.
  if (::posix_fallocate(fd, 0, static_cast<off_t>(kFileBytes)) == 0)
    p = ::mmap(nullptr, kFileBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (p == MAP_FAILED) return nullptr;
  if (!g_region) {
    g_region = static_cast<std::atomic<std::uint64_t>*>(p);
    return g_region;
  }
  // Over the old mapping, which the kernel drops in the same step.
  if (::mremap(p, kFileBytes, kFileBytes, MREMAP_MAYMOVE | MREMAP_FIXED, static_cast<void*>(g_region)) == MAP_FAILED) {
    ::munmap(p, kFileBytes);
    return nullptr;
  }
  return g_region;
}

std::atomic<std::uint64_t>* MapRoot(std::uint64_t root) {
  std::lock_guard<std::mutex> g(g_mapLock);
  if (g_mappedRoot.load(std::memory_order_acquire) == root) return g_counters.load(std::memory_order_acquire);
  std::atomic<std::uint64_t>* counters = MapCounterFile();
  g_counters.store(counters, std::memory_order_release);
  g_mappedRoot.store(root, std::memory_order_release);
  return counters;
}

// The counters of the current root and its generation.
std::atomic<std::uint64_t>* CurrentCounters(std::uint64_t& root) {
  root = g_rootGeneration.load(std::memory_order_acquire);
  if (root == 0) {
    SystemRoot();  // sets up the default root
    root = g_rootGeneration.load(std::memory_order_acquire);
  }
  if (g_mappedRoot.load(std::memory_order_acquire) == root) return g_counters.load(std::memory_order_acquire);
  return MapRoot(root);
}

}  // namespace

std::uint64_t RootGeneration() { return g_rootGeneration.load(std::memory_order_acquire); }

void NoteNewRoot() { g_rootGeneration.fetch_add(1, std::memory_order_acq_rel); }

Mark CurrentAfterRootChange(Store store) {
  std::uint64_t root = 0;
  std::atomic<std::uint64_t>* counters = CurrentCounters(root);
  if (!counters) return Mark{root, g_unmapped.fetch_add(1) << 1 | 1};
  return Mark{root, counters[static_cast<unsigned>(store) * kSlotStride].load(std::memory_order_acquire) << 1};
}

Mark Bump(Store store) {
  // The stores that keep their files in a folder of their own, for the record of what this
  // process changed (a file's own writes are noted by the file services).
  switch (store) {
    case Store::MachineHive:
    case Store::UsersHive: written::NoteStoreFolder("registry"); break;
    case Store::Attributes: written::NoteStoreFolder("attributes"); break;
    case Store::Machine: written::NoteStoreFolder("machine"); break;
    default: break;
  }
  std::uint64_t root = 0;
  std::atomic<std::uint64_t>* counters = CurrentCounters(root);
  if (!counters) return Mark{root, g_unmapped.fetch_add(1) << 1 | 1};
  const std::uint64_t n = counters[static_cast<unsigned>(store) * kSlotStride].fetch_add(1) + 1;
  return Mark{root, n << 1};
}

bool IsNextMark(Mark before, Mark after) {
  // Marks of a mapped counter are even (twice the count); others never follow one another.
  return after.root == before.root && (before.count & 1) == 0 && after.count == before.count + 2;
}

}  // namespace plat::changes

namespace plat {

void NoteStoreFilesChanged() {
  for (unsigned s = 0; s < changes::kStoreCount; ++s) changes::Bump(static_cast<changes::Store>(s));
}

void NoteFilesCreated() { changes::Bump(changes::Store::Files); }

}  // namespace plat
