// The one way every deliverable loads and binds the job-control library: the library is
// loaded, its two exports looked up and its operation table asked for the caller's versions.
// A table that lacks an operation the version it was handed out for has is refused, so that
// every holder of a bound table may call each operation of its version without a check.
#pragma once

#include <span>

#include "outside/job_control_library.h"
#include "win/types.h"

// Where the library is loaded from: its bare file name (the loader's search order) or the
// system directory.
enum class JobControlSource { BareName, SystemDirectory };

// The main versions from the newest down, as the context binding and the document start ask.
inline constexpr WORD kJobControlAllVersions[] = {JC_VERSION_105, JC_VERSION_104, JC_VERSION_103, JC_VERSION_102,
                                                  JC_VERSION_101};

// A bound library: its module, both exports, the main table and the version it came with.
struct BoundJobControl {
  HMODULE module = nullptr;
  JCGetInterfaceProc get = nullptr;
  JCDisposeInterfaceProc dispose = nullptr;
  const JobControlInterface* table = nullptr;
  WORD version = 0;
};

// True when the table holds every operation of the version: slots 0 and 2-8 from 0x101,
// slot 10 (the per-user read) from 0x103, slots 11 and 12 (the handle mode and the extended
// read) from 0x105.
[[nodiscard]] bool HasJobControlOperations(const JobControlInterface* table, WORD version);

// Loads the library, looks up JCGetInterface and JCDisposeInterface and asks the versions
// in order; the first answer 0 with a table wins. 0 with *bound filled, or job control is
// absent and nothing stays loaded: the loader's error for a missing library, the lookup's
// (else ERROR_PROC_NOT_FOUND) for a missing export, the last answer when no version was
// given, ERROR_PROC_NOT_FOUND when the table that was given lacks an operation of its
// version (the table is disposed of again).
[[nodiscard]] DWORD BindJobControlLibrary(JobControlSource source, std::span<const WORD> versions, BoundJobControl* bound);
// Disposes of the main table and frees the library; *bound is emptied. Accepts an empty one.
void ReleaseJobControlLibrary(BoundJobControl* bound);

// The library bound for one call and everything it handed out, given back when the holder
// goes, also when the call ends with an exception: the main table, then the conversion table
// when one was asked for, then the library.
class OneShotLibrary {
 public:
  OneShotLibrary() = default;
  ~OneShotLibrary();
  OneShotLibrary(const OneShotLibrary&) = delete;
  OneShotLibrary& operator=(const OneShotLibrary&) = delete;

  // BindJobControlLibrary's answer (0 when bound); a holder binds once.
  [[nodiscard]] DWORD Bind(JobControlSource source, std::span<const WORD> versions);
  // The conversion table (AskJobControlConversion), kept by the holder; null without one.
  const JobControlConversion* AskConversion();
  const JobControlInterface* Table() const { return bound_.table; }
  WORD Version() const { return bound_.version; }

 private:
  BoundJobControl bound_;
  const JobControlConversion* conversion_ = nullptr;
};

// The conversion table (version 0x181) of a bound library when it holds all four operations;
// null otherwise (a table without them is disposed of again). The caller disposes of it.
const JobControlConversion* AskJobControlConversion(const BoundJobControl& bound);
