// A command run by the tests' allocation-failure build of drvhost (drvhost_faults, see
// tests/fault_host/allocation_fault_arming.cpp), armed by the environment the test gives: its
// exit code, its output, and the allocations it counted.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "started_processes.h"

namespace kovatest {

inline const std::string kFaultHost = BuiltFile("drvhost_faults");

struct FaultRun {
  int exitCode = -1;
  std::string out, err;
  long counted = 0;
  long countedAtLoad = 0;  // the platform's, before the program's own static objects (no step)
  long passes = 0;  // passes of the last step named to arm at, once the steps before it passed
};

// `env` arms the failure (KOVA_TEST_FAIL_ALLOCATION=k, ...); the count file and the outputs are
// made in `folder` and removed again.
inline FaultRun RunFaultHost(const std::vector<std::string>& args, std::vector<std::string> env,
                             const std::filesystem::path& folder) {
  const std::filesystem::path out = folder / "fault-out.txt", err = folder / "fault-err.txt",
                              count = folder / "fault-count.txt";
  std::vector<std::string> argv{kFaultHost};
  argv.insert(argv.end(), args.begin(), args.end());
  env.push_back("KOVA_TEST_ALLOCATION_COUNT=" + count.string());
  const int status = RunCommand(argv, out.string(), err.string(), env);
  FaultRun r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = Slurp(out);
  r.err = Slurp(err);
  if (std::FILE* file = std::fopen(count.string().c_str(), "r")) {
    int fired = 0, began = 0;
    const int read = std::fscanf(file, "%ld %d %d %ld %ld", &r.counted, &fired, &began, &r.countedAtLoad, &r.passes);
    if (read < 2) r.counted = 0;
    if (read < 4) r.countedAtLoad = 0;
    if (read < 5) r.passes = 0;
    std::fclose(file);
  }
  for (const std::filesystem::path& p : {out, err, count}) std::filesystem::remove(p);
  return r;
}

}  // namespace kovatest
