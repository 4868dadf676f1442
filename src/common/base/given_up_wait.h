// A wait for another process's lock that this process gave up: its host answered an
// interrupt that came while the process changes a root by giving the wait up (the platform's
// wait fails with ERROR_CANCELLED), so that the change is put back at once. The work that
// waited never goes on without the lock: it stops there as a failed allocation stops it, and
// the export it ran under answers its failure with ERROR_CANCELLED (export_guard.h).
#pragma once

#include <exception>

class GivenUpWait : public std::exception {
 public:
  const char* what() const noexcept override { return "a wait for another process's lock was given up"; }
};
