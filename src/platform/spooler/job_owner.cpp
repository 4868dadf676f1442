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

// When a process started, in clock ticks after boot (the 22nd field of /proc/<pid>/stat),
// or 0 when it cannot be read (no such process, no /proc).
ULONGLONG ProcessStarted(DWORD pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::stringstream text;
  text << in.rdbuf();
  const std::string stat = text.str();
  // The command name (field 2) is in parentheses and may hold spaces: count after its end.
  std::size_t at = stat.rfind(')');
  if (at == std::string::npos) return 0;
  for (int field = 2; field < 22; ++field) {
    at = stat.find(' ', at + 1);
    if (at == std::string::npos) return 0;
  }
  ULONGLONG started = 0;
  const char* begin = stat.data() + at + 1;
  std::from_chars(begin, stat.data() + stat.size(), started);
  return started;
}

}  // namespace

void OwnJob(JobSetup& job) {
  job.ownerProcess = static_cast<DWORD>(::getpid());
  job.ownerStarted = ProcessStarted(job.ownerProcess);
}

bool JobLive(const JobSetup& job) {
  if (job.ownerProcess == 0) return true;
  if (::kill(static_cast<pid_t>(job.ownerProcess), 0) != 0 && errno == ESRCH) return false;
  const ULONGLONG started = ProcessStarted(job.ownerProcess);
  return started == 0 || job.ownerStarted == 0 || started == job.ownerStarted;
}

}  // namespace plat::spooler
