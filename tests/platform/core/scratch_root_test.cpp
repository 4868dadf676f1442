// A process that names no root (KOVA_SYSTEM_ROOT unset) works in a scratch root of its own,
// <temporary folder>/kova-root-<its process id> (TMPDIR when it names a folder, else /tmp),
// and takes it away when it exits: a test program run test by test leaves no folder behind
// for each of its processes, nor does one that took a root of its own after a first call, nor
// one that is killed (its watcher takes the folder away once it is gone).
#include <gtest/gtest.h>
#include <signal.h>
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
  const std::string own = "/kova-root-" + std::to_string(::getpid());
  std::filesystem::remove_all("/tmp" + own, ec);
  if (const char* tmp = std::getenv("TMPDIR"); tmp && tmp[0] == '/') std::filesystem::remove_all(tmp + own, ec);
}

// Runs this program again as a process of its own, this test alone, without a named root,
// with `kChildFlag` naming the file the child answers in and TMPDIR as `tmpdir` says (left out
// when null); answers the child's pid, how it ended and the two lines it wrote, the root it
// was given and a second word.
struct ChildAnswer {
  pid_t pid = 0;
  int status = -1;
  std::string root, word;
};
ChildAnswer RunAlone(const std::string& test, const std::string& answer, const char* tmpdir) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("KOVA_SYSTEM_ROOT=", 0) != 0 && std::string(*e).rfind("GTEST_", 0) != 0 &&
        std::string(*e).rfind("TMPDIR=", 0) != 0)
      env.push_back(*e);
  env.push_back(std::string(kChildFlag) + "=" + answer);
  if (tmpdir) env.push_back(std::string("TMPDIR=") + tmpdir);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  std::string filter = "--gtest_filter=ScratchRoot." + test;
  char* argv[] = {self.data(), filter.data(), nullptr};
  ChildAnswer result;
  pid_t child = 0;
  // With its signals at their defaults, whatever this program was started with.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  EXPECT_EQ(::posix_spawn(&child, "/proc/self/exe", nullptr, &attr, argv, envp.data()), 0);
  posix_spawnattr_destroy(&attr);
  if (child <= 0) return result;
  EXPECT_EQ(::waitpid(child, &result.status, 0), child);
  result.pid = child;
  std::ifstream in(answer);
  std::getline(in, result.root);
  std::getline(in, result.word);
  return result;
}

bool ExitedWell(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// Whether `path` is gone within a bound a busy machine keeps (five minutes), looked at every
// 10 ms: what removes it runs beside the test.
bool GoneSoon(const std::string& path) {
  for (int i = 0; i < 30000 && Exists(path); ++i) ::usleep(10000);
  return !Exists(path);
}

// The child writes the root it was given, and whether it existed then. The root lies in the
// folder TMPDIR names; in /tmp without TMPDIR, or when it names no folder by an absolute path.
TEST(ScratchRoot, AProcessWithoutANamedRootTakesItsOwnAwayWhenItExits) {
  if (const char* out = std::getenv(kChildFlag)) {
    RemoveFolderOfAnEarlierProcess();
    const std::string root = plat::SystemRoot();
    std::ofstream(out) << root << "\n" << (Exists(root + "/store") ? "there" : "missing") << "\n";
    return;
  }
  kovatest::TempRoot scratch;  // a folder for the child's answer and its temporary folder
  const std::string tmp = scratch.Host() + "/tmp";
  std::filesystem::create_directories(tmp);
  const std::string slashed = tmp + "/", missing = scratch.Host() + "/missing";
  const struct {
    const char* what;
    const char* tmpdir;
    std::string folder;
  } rows[] = {
      {"TMPDIR a folder", tmp.c_str(), tmp},
      {"TMPDIR a folder, with a slash after it", slashed.c_str(), tmp},
      {"no TMPDIR", nullptr, "/tmp"},
      {"TMPDIR empty", "", "/tmp"},
      {"TMPDIR a relative path", "tmp", "/tmp"},
      {"TMPDIR a folder that is missing", missing.c_str(), "/tmp"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const ChildAnswer child =
        RunAlone("AProcessWithoutANamedRootTakesItsOwnAwayWhenItExits", scratch.Host() + "/answer.txt", row.tmpdir);
    ASSERT_NE(child.pid, 0);
    EXPECT_TRUE(ExitedWell(child.status)) << child.status;
    EXPECT_EQ(child.root, row.folder + "/kova-root-" + std::to_string(child.pid));
    EXPECT_EQ(child.word, "there") << "the child worked in its root";
    EXPECT_FALSE(Exists(child.root)) << child.root << " was left behind";
  }
  EXPECT_FALSE(Exists(missing));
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
  const std::string tmp = scratch.Host() + "/tmp";
  std::filesystem::create_directories(tmp);
  const ChildAnswer child = RunAlone("AScratchRootGoesWhenANamedRootIsTakenEvenIfTheProcessIsThenKilled",
                                     scratch.Host() + "/answer.txt", tmp.c_str());
  ASSERT_NE(child.pid, 0);
  EXPECT_TRUE(ExitedWell(child.status)) << child.status;
  EXPECT_EQ(child.root, tmp + "/kova-root-" + std::to_string(child.pid));
  EXPECT_EQ(child.word, "moved");
  EXPECT_FALSE(Exists(child.root)) << child.root << " was left behind";
  EXPECT_TRUE(Exists(scratch.Host() + "/answer.txt.root/store")) << "the named root is the one kept";
}

// A process that is killed (its exit handlers never run) leaves no scratch root: it goes once
// its process is gone, before any other process makes one.
TEST(ScratchRoot, AKilledProcessesScratchRootGoesWithIt) {
  if (const char* out = std::getenv(kChildFlag)) {
    RemoveFolderOfAnEarlierProcess();
    const std::string root = plat::SystemRoot();
    std::ofstream(out) << root << "\n" << (Exists(root + "/store") ? "there" : "missing") << "\n";
    std::fflush(nullptr);
    ::raise(SIGKILL);
  }
  kovatest::TempRoot scratch;
  const std::string tmp = scratch.Host() + "/tmp";
  std::filesystem::create_directories(tmp);
  const ChildAnswer killed =
      RunAlone("AKilledProcessesScratchRootGoesWithIt", scratch.Host() + "/answer.txt", tmp.c_str());
  ASSERT_NE(killed.pid, 0);
  EXPECT_TRUE(WIFSIGNALED(killed.status) && WTERMSIG(killed.status) == SIGKILL) << killed.status;
  EXPECT_EQ(killed.root, tmp + "/kova-root-" + std::to_string(killed.pid));
  EXPECT_EQ(killed.word, "there");
  EXPECT_TRUE(GoneSoon(killed.root)) << killed.root << " outlived its process";
}

// A scratch root that a killed process left without its watcher (one that could not be
// started) goes with the next process that makes a scratch root in the same temporary folder.
TEST(ScratchRoot, ALeftoverScratchRootGoesWithTheNextScratchRoot) {
  if (const char* out = std::getenv(kChildFlag)) {
    RemoveFolderOfAnEarlierProcess();
    const std::string root = plat::SystemRoot();
    std::ofstream(out) << root << "\n" << (Exists(root + "/store") ? "there" : "missing") << "\n";
    return;
  }
  kovatest::TempRoot scratch;
  const std::string tmp = scratch.Host() + "/tmp";
  std::filesystem::create_directories(tmp);
  // The leftover of a process that is gone: a child of this test, ended and reaped.
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string leftover = tmp + "/kova-root-" + std::to_string(gone);
  std::filesystem::create_directories(leftover + "/store");
  const ChildAnswer next =
      RunAlone("ALeftoverScratchRootGoesWithTheNextScratchRoot", scratch.Host() + "/answer.txt", tmp.c_str());
  ASSERT_NE(next.pid, 0);
  EXPECT_TRUE(ExitedWell(next.status)) << next.status;
  EXPECT_EQ(next.word, "there");
  EXPECT_FALSE(Exists(leftover)) << leftover << " outlived its process";
}

}  // namespace
}  // namespace scratch_root_test
