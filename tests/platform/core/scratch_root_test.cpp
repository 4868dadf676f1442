// A process that names no root (KOVA_SYSTEM_ROOT unset) works in a scratch root of its own,
// /tmp/kova-root-<its process id>, and takes it away when it exits: a test program run test
// by test leaves no folder behind for each of its processes, nor does one that took a root of
// its own after a first call and was then killed.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// In the child, before its first call: a folder of its own scratch root's name that an earlier
// process of the same number left (killed before this mend, say) is not the child's, and the
// platform leaves such a folder alone; it goes first, so the child makes its own.
void RemoveFolderOfAnEarlierProcess() {
  std::error_code ec;
  std::filesystem::remove_all("/tmp/kova-root-" + std::to_string(::getpid()), ec);
}

// Runs this program again as a process of its own, this test alone, without a named root and
// with `kChildFlag` naming the file the child answers in; answers the child's pid and the two
// lines it wrote, the root it was given and a second word.
struct ChildAnswer {
  pid_t pid = 0;
  std::string root, word;
};
ChildAnswer RunAlone(const std::string& test, const std::string& answer) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("KOVA_SYSTEM_ROOT=", 0) != 0 && std::string(*e).rfind("GTEST_", 0) != 0)
      env.push_back(*e);
  env.push_back(std::string(kChildFlag) + "=" + answer);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  std::string filter = "--gtest_filter=ScratchRoot." + test;
  char* argv[] = {self.data(), filter.data(), nullptr};
  ChildAnswer result;
  pid_t child = 0;
  EXPECT_EQ(::posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
  if (child <= 0) return result;
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  result.pid = child;
  std::ifstream in(answer);
  std::getline(in, result.root);
  std::getline(in, result.word);
  return result;
}

// The child writes the root it was given, and whether it existed then.
TEST(ScratchRoot, AProcessWithoutANamedRootTakesItsOwnAwayWhenItExits) {
  if (const char* out = std::getenv(kChildFlag)) {
    RemoveFolderOfAnEarlierProcess();
    const std::string root = plat::SystemRoot();
    std::ofstream(out) << root << "\n" << (Exists(root + "/store") ? "there" : "missing") << "\n";
    return;
  }
  kovatest::TempRoot scratch;  // a folder for the child's answer
  const ChildAnswer child = RunAlone("AProcessWithoutANamedRootTakesItsOwnAwayWhenItExits",
                                     scratch.Host() + "/answer.txt");
  ASSERT_NE(child.pid, 0);
  EXPECT_EQ(child.root, "/tmp/kova-root-" + std::to_string(child.pid));
  EXPECT_EQ(child.word, "there") << "the child worked in its root";
  EXPECT_FALSE(Exists(child.root)) << child.root << " was left behind";
}

// A process whose first call came before it took a root of its own (as the host does before it
// reads its command line) and which then ends without its exit handlers (killed, or _exit after
// a forced failure): the scratch root went when the named one was taken.
TEST(ScratchRoot, AScratchRootGoesWhenANamedRootIsTakenEvenIfTheProcessIsThenKilled) {
  if (const char* out = std::getenv(kChildFlag)) {
    RemoveFolderOfAnEarlierProcess();
    const std::string scratch = plat::SystemRoot();
    const std::string named = std::string(out) + ".root";
    const bool taken = plat::SetSystemRoot(named);
    std::ofstream(out) << scratch << "\n" << (taken && plat::SystemRoot() != scratch ? "moved" : "stayed") << "\n";
    std::fflush(nullptr);
    ::_exit(0);
  }
  kovatest::TempRoot scratch;
  const ChildAnswer child = RunAlone("AScratchRootGoesWhenANamedRootIsTakenEvenIfTheProcessIsThenKilled",
                                     scratch.Host() + "/answer.txt");
  ASSERT_NE(child.pid, 0);
  EXPECT_EQ(child.root, "/tmp/kova-root-" + std::to_string(child.pid));
  EXPECT_EQ(child.word, "moved");
  EXPECT_FALSE(Exists(child.root)) << child.root << " was left behind";
  EXPECT_TRUE(Exists(scratch.Host() + "/answer.txt.root/store")) << "the named root is the one kept";
}

// A process that ends without its exit handlers (as a killed one does) leaves its scratch
// root; the next process that makes a scratch root takes it away, as its process is gone.
TEST(ScratchRoot, AKilledProcessesScratchRootGoesWithTheNextScratchRoot) {
  if (const char* out = std::getenv(kChildFlag)) {
    RemoveFolderOfAnEarlierProcess();
    const std::string root = plat::SystemRoot();
    std::ofstream(out) << root << "\n" << (Exists(root + "/store") ? "there" : "missing") << "\n";
    std::fflush(nullptr);
    ::_exit(0);
  }
  kovatest::TempRoot scratch;
  const ChildAnswer first =
      RunAlone("AKilledProcessesScratchRootGoesWithTheNextScratchRoot", scratch.Host() + "/first.txt");
  ASSERT_NE(first.pid, 0);
  EXPECT_EQ(first.word, "there");
  EXPECT_TRUE(Exists(first.root)) << "left as a killed process leaves it";
  const ChildAnswer second =
      RunAlone("AKilledProcessesScratchRootGoesWithTheNextScratchRoot", scratch.Host() + "/second.txt");
  ASSERT_NE(second.pid, 0);
  EXPECT_EQ(second.word, "there");
  EXPECT_FALSE(Exists(first.root)) << first.root << " outlived its process";
  std::error_code ec;
  std::filesystem::remove_all(second.root, ec);
}

}  // namespace
}  // namespace scratch_root_test
