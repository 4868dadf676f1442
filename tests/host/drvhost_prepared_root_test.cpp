// An install into a root prepared before its first install (its drives hold only what a
// person put there, the system install INI of a batch install; no store yet) that fails on
// its way, with an allocation of the driver's or of the host's failing (the allocation-failure
// build of drvhost) at points spread over the command: the root is as it was, to the folder,
// so that the line that says so is true; no store, no lock, no empty folder is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "allocation_faults.h"
#include "fault_host_run.h"
#include "host_fixture.h"

namespace kovatest {
namespace drvhost_prepared_root_test {
namespace {

namespace fs = std::filesystem;

class DrvhostPreparedRootTest : public HostTest {};

// Every entry below the folder (folders with a slash after them), with each file's bytes.
std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> entries;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
    const std::string below = fs::relative(e.path(), folder).string();
    entries.insert(e.is_directory() ? below + "/" : below + " = " + Slurp(e.path()));
  }
  return entries;
}

TEST_F(DrvhostPreparedRootTest, AFailedInstallLeavesThePreparedRootAsItWas) {
  ASSERT_TRUE(fs::exists(kFaultHost)) << "the allocation-failure build of drvhost is not built: " << kFaultHost;
  const fs::path root = dir_ / "root";
  const auto prepare = [&] {
    fs::remove_all(root);
    fs::create_directories(root / "drives/c/Windows/system32");
    std::ofstream(root / "drives/c/Windows/system32/KOVA.ini", std::ios::binary) << "[Install]\r\nBatch=1\r\n";
  };
  const std::vector<std::string> args{"install", root.string(), "P", kSamples};
  prepare();
  const std::set<std::string> before = Entries(root);
  // The driver's allocations over the whole install, then the host's from its start.
  const struct {
    const char* what;
    std::vector<std::string> env;
  } roads[] = {{"the driver's", {}}, {"the host's", {"KOVA_TEST_FAIL_ALLOCATION_AFTER_STEP=started"}}};
  for (const auto& road : roads) {
    SCOPED_TRACE(road.what);
    std::vector<std::string> env = road.env;
    env.push_back("KOVA_TEST_FAIL_ALLOCATION=0");
    prepare();
    const FaultRun sound = RunFaultHost(args, env, dir_);
    ASSERT_EQ(sound.exitCode, 0) << sound.err;
    ASSERT_GT(sound.counted, 50);
    int failed = 0;
    for (long k : AllocationsToFail(sound.counted, 0, 6)) {
      SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(sound.counted));
      prepare();
      env.back() = "KOVA_TEST_FAIL_ALLOCATION=" + std::to_string(k);
      const FaultRun run = RunFaultHost(args, env, dir_);
      if (run.exitCode == 0) continue;
      ++failed;
      EXPECT_EQ(run.exitCode, 1) << run.err;
      EXPECT_EQ(Entries(root), before) << run.err;
    }
    EXPECT_GT(failed, 0);
  }
}

}  // namespace
}  // namespace drvhost_prepared_root_test
}  // namespace kovatest
