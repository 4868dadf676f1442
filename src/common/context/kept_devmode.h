// The kept outcome of a context's default device-mode build.
//
// Taking a cached context again rebuilds its settings from the defaults. When the printer
// has no stored device-mode of its own, that build depends on the context's own tables,
// the model and product (what the kept field defaults are made from), the printer's
// records and data, the registry and the INI files. The outcome of the whole build (the
// buffer, the change marks of the fields it wrote, the change flags and the dirty word it
// left) is kept per context and copied back while no change notification fired for the
// printer, the registry hives or the folders of the INI files, and the caller, creation
// mode, administrator test and user are those of the kept build.
#pragma once

#include "win/spool.h"
#include "win/types.h"

struct DriverContext;
struct KeptDevmode;

// Copies the kept outcome into the context's settings buffer when it still holds; true
// when it did. `bytes`: how much of the buffer is copied (the whole buffer for a new build's
// buffer; the device-mode part for a cached context's own buffer, whose areas 2 and 3
// carry over). Only the rebuild of a cached context (refresh 1) is kept and served.
[[nodiscard]] bool ReplayKeptDevmode(DriverContext* context, WORD mode, const PRINTER_INFO_2W* printerInfo, DWORD refresh,
                       DWORD bytes);

// A full build of the default device-mode between construction and Finish. The
// notifications are reset before the build reads anything, so that a change made while
// it runs shows at the next take. The outcome is kept when the build took the defaults
// (not a stored device-mode) and its field pass could be kept.
class KeptDevmodeBuild {
 public:
  KeptDevmodeBuild(DriverContext* context, WORD mode, const PRINTER_INFO_2W* printerInfo, DWORD refresh);
  ~KeptDevmodeBuild();
  KeptDevmodeBuild(const KeptDevmodeBuild&) = delete;
  KeptDevmodeBuild& operator=(const KeptDevmodeBuild&) = delete;
  // tookDefaults: the build made the settings from the defaults.
  void Finish(bool tookDefaults);

 private:
  struct State;
  State* state_;
};

// A zero-filled buffer of `size` bytes that the context keeps for its rebuilds, or null (no
// memory). It is lent until ReturnBuildBuffer, which is told how many leading bytes the
// build may have written and clears those only; a buffer never given back is cleared whole
// at its next lending.
BYTE* BorrowBuildBuffer(DriverContext* context, DWORD size);
void ReturnBuildBuffer(DriverContext* context, DWORD writtenBytes);

void FreeKeptDevmode(KeptDevmode* kept);
// The context holds a kept outcome (for tests and diagnostics; whether it still serves is
// decided at the next take).
[[nodiscard]] bool HasKeptDevmode(const DriverContext* context);
