#include "job_owner.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace plat::spooler {
namespace {

// What /proc/<pid>/stat says of a process: its state (the 3rd field: 'R', 'S', ... 'Z' for
// one that has ended and waits for its parent to reap it, 'X' for one being taken away) and
// when it started, in clock ticks after boot (the 22nd field). Empty (state 0, started 0)
// when it cannot be read (no such process, no /proc).
struct ProcessStat {
  char state = 0;
  ULONGLONG started = 0;
};

ProcessStat ReadProcessStat(DWORD pid) {
  ProcessStat stat;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::stringstream text;
  text << in.rdbuf();
  const std::string line = text.str();
  // The command name (field 2) is in parentheses and may hold spaces: count after its end.
  std::size_t at = line.rfind(')');
  if (at == std::string::npos || at + 2 >= line.size()) return stat;
  const char state = line[at + 2];
  for (int field = 2; field < 22; ++field) {
    at = line.find(' ', at + 1);
    if (at == std::string::npos) return stat;
  }
  stat.state = state;
  std::from_chars(line.data() + at + 1, line.data() + line.size(), stat.started);
  return stat;
}

}  // namespace

void OwnJob(JobSetup& job) {
  job.ownerProcess = static_cast<DWORD>(::getpid());
  job.ownerStarted = ReadProcessStat(job.ownerProcess).started;
}

bool JobLive(const JobSetup& job) {
  if (job.ownerProcess == 0) return true;
  if (::kill(static_cast<pid_t>(job.ownerProcess), 0) != 0 && errno == ESRCH) return false;
  const ProcessStat stat = ReadProcessStat(job.ownerProcess);
  // A process that has ended holds no job, also while its parent has not reaped it yet (kill
  // answers for such a zombie as for a running process).
  if (stat.state == 'Z' || stat.state == 'X') return false;
  return stat.started == 0 || job.ownerStarted == 0 || stat.started == job.ownerStarted;
}

}  // namespace plat::spooler
