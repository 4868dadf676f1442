// A process that names no root (KOVA_SYSTEM_ROOT unset) works in a scratch root of its own,
// /tmp/kova-root-<its process id>, and takes it away when it exits: a test program run test
// by test leaves no folder behind for each of its processes.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plat/system.h"
#include "test_root.h"

extern char** environ;

namespace scratch_root_test {
namespace {

constexpr char kChildFlag[] = "KOVA_TEST_SCRATCH_ROOT_OUT";

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Run again as a process of its own (this program, this test alone), without a named root:
// the child writes the root it was given, and whether it existed then, into the file its
// parent named.
TEST(ScratchRoot, AProcessWithoutANamedRootTakesItsOwnAwayWhenItExits) {
  if (const char* out = std::getenv(kChildFlag)) {
    const std::string root = plat::SystemRoot();
    std::ofstream(out) << root << "\n" << (Exists(root + "/store") ? "there" : "missing") << "\n";
    return;
  }
  kovatest::TempRoot scratch;  // a folder for the child's answer
  const std::string answer = scratch.Host() + "/answer.txt";
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("KOVA_SYSTEM_ROOT=", 0) != 0 && std::string(*e).rfind("GTEST_", 0) != 0)
      env.push_back(*e);
  env.push_back(std::string(kChildFlag) + "=" + answer);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  std::string filter = "--gtest_filter=ScratchRoot.AProcessWithoutANamedRootTakesItsOwnAwayWhenItExits";
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(::posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::ifstream in(answer);
  std::string root, there;
  std::getline(in, root);
  std::getline(in, there);
  EXPECT_EQ(root, "/tmp/kova-root-" + std::to_string(child));
  EXPECT_EQ(there, "there") << "the child worked in its root";
  EXPECT_FALSE(Exists(root)) << root << " was left behind";
}

}  // namespace
}  // namespace scratch_root_test
