// The item masks, events and module event of the job-control binding, which moves the job
// items (user code, owner, passwords, telephone data, authentication data, the driver's
// identity and language) between a context's settings and the job-control library.
#pragma once

#include "base/spooler_info.h"
#include "win/types.h"

struct DriverContext;
struct JobControlInterface;

// Item mask bits (JCI_* of fields/field_job_items.h) of the driver's own identity: the
// driver name, its version and the language.
constexpr DWORD JCI_DRIVER_NAME = 0x100;
constexpr DWORD JCI_DRIVER_VERSION = 0x200;
constexpr DWORD JCI_LANGUAGE = 0x400;

// The events of the dispatcher. The high word tells how the event treats the binding:
// 1 binds and opens, 2 closes and unbinds, 3 is self-contained, 0 works inside an open pair.
// Binds and opens nest: an event sent inside an open pair reuses the binding and its
// handle, and only the outermost close closes the handle and unloads the library.
constexpr DWORD JCEV_READ = 0x00100;
constexpr DWORD JCEV_WRITE = 0x00200;
constexpr DWORD JCEV_RESET = 0x00400;
constexpr DWORD JCEV_OPEN = 0x10004;
constexpr DWORD JCEV_CLOSE = 0x20008;
constexpr DWORD JCEV_START = 0x30001;
constexpr DWORD JCEV_READ_MASK = 0x30040;
constexpr DWORD JCEV_WRITE_MASK = 0x30080;

// The block of module event 57: the driver-version text (item 257) before it is sent; a
// module may change it in place.
struct JobControlTextBlock {
  WCHAR* text;
  DWORD chars;  // capacity, terminator included
};
