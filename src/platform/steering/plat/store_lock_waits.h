// What a thread of this process is told while it waits for one of the platform's own lock
// files (the locks a writer of the root's store holds a moment: the spooler's store, the
// table of file attributes, a registry hive, the writer lock of an INI file) that another
// process holds, so that the host can say to the person at the terminal what it waits for
// and whom, say again from time to time that it still waits, and let an interrupt end the
// wait. Without hooks such a wait blocks and says nothing.
#pragma once

// Exported by the platform library (built with hidden visibility otherwise).
#pragma GCC visibility push(default)

#include <string_view>

namespace plat {

// Which of the platform's locks is waited for.
enum class StoreLockKind {
  kSpoolerStore,  // the spooler's printers, drivers and forms
  kAttributes,    // the table of file attributes
  kRegistryHive,  // a registry hive: `name` is the hive's ("HKEY_LOCAL_MACHINE")
  kIniFile,       // an INI file's writer lock: `name` is the INI file's host path
};

// One such wait: the lock, and its lock file open (`fd`), whose holders are the processes
// the system lists as holding a lock on that file.
struct StoreLockWait {
  StoreLockKind kind = StoreLockKind::kSpoolerStore;
  std::string_view name;
  int fd = -1;
};

// The host's part of the wait. `begin` once the lock is found held by another process (its
// answer is handed to the other two), `pause` between two tries of the lock (it waits a
// moment; it may end the process, as an interrupt does, or answer false to give the wait up:
// the lock is not taken and the call that wanted it fails with ERROR_CANCELLED), `end` once
// the wait is over, the lock taken or the wait failed. None of them may throw.
struct StoreLockWaitHooks {
  void* (*begin)(const StoreLockWait& wait);
  bool (*pause)(void* waiting, const StoreLockWait& wait);
  void (*end)(void* waiting);
};

// The hooks of every later wait of this process (they must outlive it); null for none.
void SetStoreLockWaitHooks(const StoreLockWaitHooks* hooks);

}  // namespace plat

#pragma GCC visibility pop
