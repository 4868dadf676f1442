// The process a spooler job belongs to: a job is the spooler's while the process that added
// it runs; one whose process has ended (killed, interrupted) is gone.
#pragma once

#include "plat/spooler_setup.h"

namespace plat::spooler {

// Fills the job's owner with the calling process.
void OwnJob(JobSetup& job);
// Whether the process that added the job still runs: the same process id, started at the same
// time (a later process that got the id is not the owner), and not ended (one that has ended,
// not yet reaped by its parent, holds no job). A job without an owner (a record
// written by hand) is taken as live.
bool JobLive(const JobSetup& job);

}  // namespace plat::spooler
