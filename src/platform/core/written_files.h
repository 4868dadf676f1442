// The record of what this process changed in the system root (plat/written_files.h): the
// file services, the INI writer and the stores note each path they change while the record
// runs. A note costs one atomic load while no record runs.
#pragma once

#include <atomic>
#include <string>

#include "win/types.h"

namespace plat::written {

namespace fast {
extern std::atomic<bool> recording;
}  // namespace fast

void NoteSlow(const std::string& hostPath);

// The file or folder `hostPath` (a host path) was created, written, cut, renamed (both its
// names) or removed by this process.
inline void Note(const std::string& hostPath) {
  if (fast::recording.load(std::memory_order_relaxed)) NoteSlow(hostPath);
}

void NoteContentSlow(const std::string& hostPath, int fd);

// The file open as `fd` under the name `hostPath` was changed in place (written, cut, its
// times set): what every other name it has in the root shows changed with it, and the record
// names those too.
inline void NoteContent(const std::string& hostPath, int fd) {
  if (fast::recording.load(std::memory_order_relaxed)) NoteContentSlow(hostPath, fd);
}

// A store replaced its file or files in the folder StoreFolder(name).
void NoteStoreFolder(const char* name);

void NoteFailureSlow(const WCHAR* name, DWORD error);

// A call on the file `name` (a Windows path as the caller gave it) failed with `error`.
inline void NoteFailure(const WCHAR* name, DWORD error) {
  if (fast::recording.load(std::memory_order_relaxed) && name && error != 0) NoteFailureSlow(name, error);
}

void NoteHostFailureSlow(const std::string& hostPath, DWORD error);

// The same for a file known by its host path.
inline void NoteHostFailure(const std::string& hostPath, DWORD error) {
  if (fast::recording.load(std::memory_order_relaxed) && error != 0) NoteHostFailureSlow(hostPath, error);
}

}  // namespace plat::written
