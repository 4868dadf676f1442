// A folder's change notifications, signalled through the counters of files written,
// replaced, created or deleted and of the attribute store, and by the changes the kernel
// reports in the folders the process watches (what another program did).
#include <string>

#include "core/change_watch.h"
#include "core/disk_watch.h"
#include "core/paths.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/notify.h"

using namespace plat::changes;

namespace {

constexpr DWORD kFolderFilters = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                 FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                                 FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SECURITY;

}  // namespace

extern "C" {

HANDLE WINAPI FindFirstChangeNotificationW(LPCWSTR lpPathName, BOOL, DWORD dwNotifyFilter) {
  if (!lpPathName || dwNotifyFilter == 0 || (dwNotifyFilter & ~kFolderFilters)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const DWORD attributes = GetFileAttributesW(lpPathName);
  if (attributes == INVALID_FILE_ATTRIBUTES) return INVALID_HANDLE_VALUE;  // its last error stands
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    SetLastError(ERROR_DIRECTORY);
    return INVALID_HANDLE_VALUE;
  }
  try {
    // Another program's changes come through the kernel's reports: the folder is watched
    // for them from now on (with the folders on the way to it).
    KernelReports reports = KernelReports::Unwatchable;
    std::string host;
    plat::StatProbe probe;
    if (plat::MapPathAndStat(lpPathName, host, probe) == ERROR_SUCCESS &&
        plat::disk::Watch(host, plat::disk::Added()) != plat::disk::Watching::Unwatchable)
      reports = KernelReports::Seen;
    // Names: a file made, moved or deleted; sizes and writes: bytes written or replaced;
    // attributes and security: the attribute store.
    const bool names = dwNotifyFilter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME);
    const bool writes = dwNotifyFilter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
    const bool attributesToo = dwNotifyFilter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY);
    HANDLE h;
    if (attributesToo)
      h = NewChangeHandle(WatchKind::Folder, {Store::Files, Store::FileWrites, Store::Attributes}, dwNotifyFilter, reports);
    else if (names || writes)
      h = NewChangeHandle(WatchKind::Folder, {Store::Files, Store::FileWrites}, dwNotifyFilter, reports);
    else
      h = NewChangeHandle(WatchKind::Folder, {Store::Attributes}, dwNotifyFilter, reports);
    SetLastError(ERROR_SUCCESS);
    return h;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
}

BOOL WINAPI FindNextChangeNotification(HANDLE hChangeHandle) {
  return ResetChangeHandle(hChangeHandle, WatchKind::Folder, nullptr, nullptr) ? TRUE : FALSE;
}

BOOL WINAPI FindCloseChangeNotification(HANDLE hChangeHandle) {
  return CloseChangeHandle(hChangeHandle, WatchKind::Folder) ? TRUE : FALSE;
}

}  // extern "C"
