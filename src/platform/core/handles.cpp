/*
 * Keeps one table for the whole process that maps handle values to shared kernel objects, guarded
 * by a single mutex. New handle values are given out upward from a fixed start. Insertion can
 * reuse a freed value the caller names, and lookups copy the shared pointer out while holding the
 * lock. PollHandles resolves every handle before it asks any object. CloseHandle takes the entry
 * out, and the table's reference is dropped only after the lock is released.
 */
#include "core/handles.h"

#include <mutex>
#include <utility>

#include "core/address_table.h"
#include "win/sync.h"

namespace plat {
namespace {

// New values start here and grow by the step, so each is a nonzero multiple of 4 and never null or
// -1; the third fresh handle, for example, is 0x1008.
constexpr std::uintptr_t kFirstHandle = 0x1000;
constexpr std::uintptr_t kHandleStep = 4;

struct Table {
  std::mutex lock;
  AddressTable<std::shared_ptr<KernelObject>> objects;
  // Only grows, so every aligned value from the start up to it was given out once.
  std::uintptr_t next = kFirstHandle;
};

Table& table() {
  static Table* t = new Table;  // never destroyed: handles may be closed during exit
  return *t;
}

}  // namespace

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) { return InsertHandlePreferring(std::move(object), nullptr); }

HANDLE InsertHandlePreferring(std::shared_ptr<KernelObject> object, HANDLE preferred) {
  if (!object) return nullptr;
  auto& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  const auto want = reinterpret_cast<std::uintptr_t>(preferred);
  // The preferred value is taken only when it lies in that range, is aligned and no object holds
  // it now; null is below the start and so always gets a fresh value.
  if (want >= kFirstHandle && want < t.next && want % kHandleStep == 0 && !t.objects.Find(want)) {
    t.objects.Insert(want, std::move(object));
    return preferred;
  }
  std::uintptr_t h = t.next;
  t.objects.Insert(h, std::move(object));
  t.next += kHandleStep;
  return reinterpret_cast<HANDLE>(h);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE h) {
  auto& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  const auto* object = t.objects.Find(reinterpret_cast<std::uintptr_t>(h));
  return object ? *object : nullptr;
}

void LookupHandles(const HANDLE* handles, std::size_t count, std::shared_ptr<KernelObject>* objects) {
  auto& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  for (std::size_t i = 0; i < count; ++i) {
    const auto* object = t.objects.Find(reinterpret_cast<std::uintptr_t>(handles[i]));
    objects[i] = object ? *object : nullptr;
  }
}

bool PollHandles(const HANDLE* handles, std::size_t count, DWORD* answer) {
  auto& t = table();
  Waitable* waitables[MAXIMUM_WAIT_OBJECTS];
  if (count > MAXIMUM_WAIT_OBJECTS) return false;
  std::lock_guard<std::mutex> g(t.lock);
  // Every handle is known before any object is asked, as in a wait that takes them out.
  for (std::size_t i = 0; i < count; ++i) {
    const auto* object = t.objects.Find(reinterpret_cast<std::uintptr_t>(handles[i]));
    // A handle not in the table, or an object that cannot be waited on, fails the whole poll
    // before any object is polled.
    waitables[i] = object && *object ? (*object)->AsWaitable() : nullptr;
    if (!waitables[i]) return false;
  }
  // Polled in index order, so the lowest signalled index wins; one object that cannot poll makes
  // the answer false, even after earlier ones timed out.
  for (std::size_t i = 0; i < count; ++i) {
    DWORD one = WAIT_TIMEOUT;
    if (!waitables[i]->Poll(&one)) return false;
    if (one == WAIT_OBJECT_0) {
      *answer = WAIT_OBJECT_0 + static_cast<DWORD>(i);
      return true;
    }
  }
  *answer = WAIT_TIMEOUT;
  return true;
}

bool RemoveHandle(HANDLE h) {
  std::shared_ptr<KernelObject> keep;  // destroyed outside the lock
  auto& t = table();
  {
    std::lock_guard<std::mutex> g(t.lock);
    // Erase hands the table's reference to keep, so that reference is released only after this
    // block has dropped the lock.
    if (!t.objects.Erase(reinterpret_cast<std::uintptr_t>(h), &keep)) return false;
  }
  return true;
}

std::size_t OpenHandleCount() {
  auto& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  return t.objects.size();
}

}  // namespace plat

#include "win/errors.h"

extern "C" BOOL CloseHandle(HANDLE h) {
  // The pseudo handles of the current process (-1) and thread (-2) need no closing.
  auto value = reinterpret_cast<LONG_PTR>(h);
  if (value == -1 || value == -2) return TRUE;
  // Any other value not in the table, including null, fails with ERROR_INVALID_HANDLE.
  if (!plat::RemoveHandle(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
