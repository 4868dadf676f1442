// One handle space for every object the platform hands out: files, find searches,
// mappings, mutexes, registry keys, printers, modules, tokens.
#pragma once

#include <cstddef>
#include <memory>

#include "plat/system.h"
#include "win/types.h"

namespace plat {

enum class ObjectKind { File, Find, Mapping, Mutex, Event, Key, Printer, Module, Token, Other };

// Kernel objects that WaitForSingleObject can wait on implement this beside KernelObject.
class Waitable {
 public:
  virtual ~Waitable() = default;
  // One of the WAIT_ answers; sets the last error for WAIT_FAILED.
  virtual DWORD Wait(DWORD milliseconds) = 0;
  // A wait without time answered while the handle table is locked (PollHandles): true with
  // WAIT_OBJECT_0 or WAIT_TIMEOUT for an object whose look neither blocks nor reaches the
  // handle table; false for the others, which are waited for the usual way.
  virtual bool Poll(DWORD* answer) {
    (void)answer;
    return false;
  }
};

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  virtual ObjectKind Kind() const = 0;
  // The object as something a wait can be made on; null for the others.
  virtual Waitable* AsWaitable() { return nullptr; }
};

// Adds an object and returns its new handle (never null, never INVALID_HANDLE_VALUE).
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
// As InsertHandle, but under `preferred` when that is a handle given out before and now
// closed (no object holds it): the value a freed handle had comes back, as a Windows
// allocator gives a freed block back to the next request of its size.
HANDLE InsertHandlePreferring(std::shared_ptr<KernelObject> object, HANDLE preferred);
// The object behind a handle, or null for an unknown handle.
std::shared_ptr<KernelObject> LookupHandle(HANDLE h);
// The objects behind `count` handles, under one look at the table (null for an unknown one).
void LookupHandles(const HANDLE* handles, std::size_t count, std::shared_ptr<KernelObject>* objects);
// A wait without time on `count` handles under one look at the table, their objects asked
// through Poll in order: true with WAIT_OBJECT_0 + the first signalled one's index, or
// WAIT_TIMEOUT; false when a handle is unknown or an object cannot be polled so (the caller
// then waits the usual way, which tells the error).
bool PollHandles(const HANDLE* handles, std::size_t count, DWORD* answer);
// The object when it is of the kind asked for; null otherwise.
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE h, ObjectKind kind) {
  auto obj = LookupHandle(h);
  if (!obj || obj->Kind() != kind) return nullptr;
  return std::static_pointer_cast<T>(std::move(obj));
}
// Removes a handle; false when it was unknown. The object lives on while others use it.
bool RemoveHandle(HANDLE h);

}  // namespace plat
