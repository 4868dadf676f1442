// Change counters of the platform's stores (registry hives, spooler, attribute table) and
// of the file system's names (bumped whenever a call makes a file or folder appear),
// shared by every process of a system root through one small file mapped once per process.
// A writer bumps its store's counter after it replaced the store's file, while it still
// holds the store's lock; a reader keeps what it parsed for as long as the counter and the
// root stay the same, so a warm call costs one atomic load and no system call.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace plat::changes {

// FileWrites: a file's bytes were written, cut or replaced (WriteFile, SetEndOfFile, an open
// that truncates, a writable view or a mapping that grows the file, an INI write, a move
// over a file), its times set, or a file or folder was removed. Machine: the root's machine
// settings were saved. Sharing: an open took a file in a way that keeps others from reading
// it (delete access, or reading not shared).
enum class Store : unsigned {
  MachineHive = 0, UsersHive = 1, Spooler = 2, Attributes = 3, Files = 4, FileWrites = 5, Machine = 6, Sharing = 7
};
constexpr unsigned kStoreCount = 8;

// Where a store stood when it was read: the root it belongs to and its counter.
struct Mark {
  std::uint64_t root = 0;
  std::uint64_t count = 0;
  bool operator==(const Mark&) const = default;
};

// A mark that never equals a current one: what a cache holds before its first read.
constexpr Mark kNeverRead{0, 0};

// The counters of the root last mapped (store_changes.cpp), read here so that a warm look
// at a store is a few loads without a call.
namespace fast {
// The counter file: one 64-bit counter per store, each on its own cache line.
constexpr std::size_t kSlotStride = 64 / sizeof(std::uint64_t);
extern std::atomic<std::uint64_t> rootGeneration;
extern std::atomic<std::uint64_t> mappedRoot;
extern std::atomic<std::atomic<std::uint64_t>*> counters;
}  // namespace fast

// Current's road when the root was set since the counters were mapped, or never mapped.
Mark CurrentAfterRootChange(Store store);

// The store's current mark. Take it before reading the store's files: a write that lands
// during the read then shows as a newer mark on the next call.
inline Mark Current(Store store) {
  const std::uint64_t root = fast::rootGeneration.load(std::memory_order_acquire);
  if (root != 0 && fast::mappedRoot.load(std::memory_order_acquire) == root) {
    if (std::atomic<std::uint64_t>* c = fast::counters.load(std::memory_order_acquire))
      return Mark{root, c[static_cast<unsigned>(store) * fast::kSlotStride].load(std::memory_order_acquire) << 1};
  }
  return CurrentAfterRootChange(store);
}
// Bumps the store's counter (the caller holds the store's lock and has replaced the file)
// and answers the new mark.
Mark Bump(Store store);

// Whether `after`, answered by Bump, is the very next mark after `before`: no other write
// came between.
bool IsNextMark(Mark before, Mark after);

// Generation of the system root: changes whenever the root is set again.
std::uint64_t RootGeneration();
void NoteNewRoot();

}  // namespace plat::changes
