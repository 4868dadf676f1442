// What the change notifications share: waitable objects whose signal comes from the
// stores' change counters (store_changes.h), checked when they are waited for.
#pragma once

#include <initializer_list>

#include "core/store_changes.h"
#include "win/types.h"

namespace plat::changes {

// A new notification handle that is signalled once any of the stores moved past the
// mark it holds, and stays signalled until ResetChangeHandle; kind tells the closing
// functions apart (a folder's and a printer's notifications).
enum class WatchKind { Folder, Printer };
// What else signals it: nothing; any change the kernel reported to this process since
// (disk_watch.h: a change another program made in a folder the process watches); or, for
// a folder no watch can be had on, anything at all (it is signalled from the start).
enum class KernelReports { None, Seen, Unwatchable };
HANDLE NewChangeHandle(WatchKind kind, std::initializer_list<Store> stores, DWORD filter,
                       KernelReports reports = KernelReports::None);
// Takes the current marks: the handle fires at the next change. False (last error set)
// when the handle is not one of that kind; *fired tells whether it had fired.
bool ResetChangeHandle(HANDLE h, WatchKind kind, bool* fired, DWORD* filter);
// Closes a notification handle of that kind; false (last error set) otherwise.
bool CloseChangeHandle(HANDLE h, WatchKind kind);

// Sets the event (made by CreateEventW) at the first wait that finds the store moved past
// since; the request ends then. False when the handle is not an event.
bool SetEventOnChange(HANDLE event, Store store, Mark since);

}  // namespace plat::changes
