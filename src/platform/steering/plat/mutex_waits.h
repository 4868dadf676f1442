// What a thread of this process is told while it waits, without a time-out, for a named
// mutex that a thread of another process owns, so that the host can say to the person at the
// terminal whom it waits for, say again from time to time that it still waits, and let an
// interrupt end the wait (or give it up). Without hooks such a wait says nothing.
#pragma once

// Exported by the platform library (built with hidden visibility otherwise).
#pragma GCC visibility push(default)

#include <cstdint>
#include <string_view>

namespace plat {

// One such wait: the mutex's name as it was created, and the process that owns it (its id as
// the owner wrote it down when it took the mutex; 0 while that is not known).
struct NamedMutexWait {
  std::u16string_view name;
  std::uint32_t holder = 0;
};

// The host's part of the wait. `begin` once the mutex is found owned by another process
// (its answer is handed to the other two), `pause` between two looks at the mutex (it waits a
// moment; it may end the process, as an interrupt does, or answer false to give the wait up:
// the mutex is not taken and the wait fails, WAIT_FAILED with ERROR_CANCELLED), `end` once
// the wait is over, the mutex taken or the wait failed. The owner is looked at again before
// each pause. None of them may throw.
struct NamedMutexWaitHooks {
  void* (*begin)(const NamedMutexWait& wait);
  bool (*pause)(void* waiting, const NamedMutexWait& wait);
  void (*end)(void* waiting);
};

// The hooks of every later wait of this process (they must outlive it); null for none.
void SetNamedMutexWaitHooks(const NamedMutexWaitHooks* hooks);

}  // namespace plat

#pragma GCC visibility pop
