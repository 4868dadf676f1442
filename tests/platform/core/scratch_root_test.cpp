// A process that names no root (KOVA_SYSTEM_ROOT unset) works in a scratch root of its own,
// <temporary folder>/kova-root-<its process id>-<a unique part> (TMPDIR when it names a folder
// it can write, else /tmp), and takes it away when it exits: a test program run test by test
// leaves no folder behind for each of its processes, nor does one that took a root of its own
// after a first call, nor one that is killed (its watcher takes the folder away once it is
// gone). A scratch root is its maker's alone: a later process given the same process id makes
// its own. A process that can have no root at all ends with a sentence, and never works in
// the machine's own root.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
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
#include "small_file_system.h"
#include "started_processes.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/registry.h"

extern char** environ;

namespace scratch_root_test {
namespace {

constexpr char kChildFlag[] = "KOVA_TEST_SCRATCH_ROOT_OUT";

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// What a run of this program (one test alone, as a process of its own) said: how it ended,
// what it wrote on descriptor 3 and on its error output.
struct SelfRun {
  pid_t pid = 0;
  int status = -1;
  std::string answer, errors;
};

std::string ReadToEnd(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// Runs this program again with the test `test` alone, without a named root or TMPDIR (nor the
// test framework's variables) unless `set` names them, its output to /dev/null; `keep` is a
// descriptor it gets as descriptor 5 (-1: none), closed here once the child has it when
// `handOver`. Works without files of its own: the folders around may be read-only.
SelfRun RunSelf(const std::string& test, const std::vector<std::string>& set, int keep = -1, bool handOver = false) {
  SelfRun run;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("KOVA_", 0) != 0 && entry.rfind("GTEST_", 0) != 0 && entry.rfind("TMPDIR=", 0) != 0)
      env.push_back(entry);
  }
  env.insert(env.end(), set.begin(), set.end());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe", filter = "--gtest_filter=ScratchRoot." + test;
  char* argv[] = {self.data(), filter.data(), nullptr};
  int answer[2], errors[2];
  if (::pipe2(answer, O_CLOEXEC) != 0) return run;
  if (::pipe2(errors, O_CLOEXEC) != 0) {
    ::close(answer[0]);
    ::close(answer[1]);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
  posix_spawn_file_actions_adddup2(&actions, answer[1], 3);
  if (keep >= 0) posix_spawn_file_actions_adddup2(&actions, keep, 5);
  // With its signals at their defaults, whatever this program was started with.
  const kovatest::DefaultSignals signals;
  const bool started = ::posix_spawn(&run.pid, self.c_str(), &actions, signals.get(), argv, envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (handOver && keep >= 0) ::close(keep);
  ::close(answer[1]);
  ::close(errors[1]);
  run.answer = ReadToEnd(answer[0]);
  run.errors = ReadToEnd(errors[0]);
  if (!started) {
    run.pid = 0;
    return run;
  }
  while (::waitpid(run.pid, &run.status, 0) < 0 && errno == EINTR) {
  }
  return run;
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
  std::vector<std::string> set = {std::string(kChildFlag) + "=" + answer};
  if (tmpdir) set.push_back(std::string("TMPDIR=") + tmpdir);
  const SelfRun run = RunSelf(test, set);
  EXPECT_NE(run.pid, 0) << "the child could not be started";
  ChildAnswer result;
  result.pid = run.pid;
  result.status = run.status;
  std::ifstream in(answer);
  std::getline(in, result.root);
  std::getline(in, result.word);
  return result;
}

bool ExitedWell(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// Whether `root` is a scratch root of the process `pid` in `folder`:
// <folder>/kova-root-<pid>-<six characters>.
bool IsScratchRootOf(const std::string& root, const std::string& folder, pid_t pid) {
  const std::string start = folder + "/kova-root-" + std::to_string(pid) + "-";
  return root.size() == start.size() + 6 && root.compare(0, start.size(), start) == 0 &&
         root.find('/', start.size()) == std::string::npos;
}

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
    EXPECT_TRUE(IsScratchRootOf(child.root, row.folder, child.pid)) << child.root;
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
  EXPECT_TRUE(IsScratchRootOf(child.root, tmp, child.pid)) << child.root;
  EXPECT_EQ(child.word, "moved");
  EXPECT_FALSE(Exists(child.root)) << child.root << " was left behind";
  EXPECT_TRUE(Exists(scratch.Host() + "/answer.txt.root/store")) << "the named root is the one kept";
}

// A process that is killed (its exit handlers never run) leaves no scratch root: it goes once
// its process is gone, before any other process makes one.
TEST(ScratchRoot, AKilledProcessesScratchRootGoesWithIt) {
  if (const char* out = std::getenv(kChildFlag)) {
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
  EXPECT_TRUE(IsScratchRootOf(killed.root, tmp, killed.pid)) << killed.root;
  EXPECT_EQ(killed.word, "there");
  EXPECT_TRUE(GoneSoon(killed.root)) << killed.root << " outlived its process";
}

// A scratch root that a killed process left without its watcher (one that could not be
// started) goes with the next process that makes a scratch root in the same temporary folder.
TEST(ScratchRoot, ALeftoverScratchRootGoesWithTheNextScratchRoot) {
  if (const char* out = std::getenv(kChildFlag)) {
    const std::string root = plat::SystemRoot();
    std::ofstream(out) << root << "\n" << (Exists(root + "/store") ? "there" : "missing") << "\n";
    return;
  }
  kovatest::TempRoot scratch;
  const std::string tmp = scratch.Host() + "/tmp";
  std::filesystem::create_directories(tmp);
  // The leftovers of a process that is gone (a child of this test, ended and reaped), named
  // as scratch roots are named, and as earlier versions named them.
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string leftovers[] = {tmp + "/kova-root-" + std::to_string(gone) + "-Ab12Cd",
                                   tmp + "/kova-root-" + std::to_string(gone)};
  for (const std::string& leftover : leftovers) std::filesystem::create_directories(leftover + "/store");
  const ChildAnswer next =
      RunAlone("ALeftoverScratchRootGoesWithTheNextScratchRoot", scratch.Host() + "/answer.txt", tmp.c_str());
  ASSERT_NE(next.pid, 0);
  EXPECT_TRUE(ExitedWell(next.status)) << next.status;
  EXPECT_EQ(next.word, "there");
  for (const std::string& leftover : leftovers) EXPECT_FALSE(Exists(leftover)) << leftover << " outlived its process";
}

// Writes the child's answer on descriptor 3.
void Answer(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const ssize_t n = ::write(3, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
}

// What a process that can write nothing in its temporary folder is given: a scratch root in
// /tmp when TMPDIR names a folder it cannot write; when /tmp cannot be written either, or the
// root it names cannot be made, it ends at its first call with a sentence that says why. It is
// never given an empty root (whose drive C: would be /drives/c at the machine's own root).
// Each row runs with one folder bound read-only over itself, in a user and mount namespace of
// its own (the run skips where the machine has none).
TEST(ScratchRoot, AProcessThatCannotWriteItsTemporaryFolderWorksInTmpOrEndsWithASentence) {
  if (std::getenv("KOVA_TEST_SCRATCH_READ_ONLY")) {
    // A first call, then a file written on drive C: and a registry key made: where they land.
    const std::string root = plat::SystemRoot();
    if (root.empty()) return Answer("empty root\n");  // nothing more: it would be written at /
    std::string said = root + "\n" + plat::DriveFolder('C') + "\n";
    HKEY key = nullptr;
    const LONG made = RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\KovaScratch", 0, nullptr, 0, KEY_ALL_ACCESS,
                                      nullptr, &key, nullptr);
    if (made == ERROR_SUCCESS) RegCloseKey(key);
    said += std::string(made == ERROR_SUCCESS ? "key made" : "no key") + "\n";
    said += Exists(root + "/store/registry/users.reg") ? "hive in root\n" : "no hive in root\n";
    return Answer(said);
  }
  kovatest::TempRoot scratch;
  const std::string tmp = scratch.Host() + "/tmp", locked = scratch.Host() + "/locked";
  std::filesystem::create_directories(tmp);
  std::filesystem::create_directories(locked);
  const std::string outside[] = {"/drives", "/store"};
  for (const std::string& path : outside) ASSERT_FALSE(Exists(path)) << path << " was there before the test";
  const struct Row {
    const char* what;
    std::vector<std::string> readOnly;  // the folders bound read-only
    std::vector<std::string> set;
    bool ends;  // with a sentence, not with a root
    std::string named;  // what the sentence names
  } rows[] = {
      {"TMPDIR read-only", {tmp}, {"TMPDIR=" + tmp}, false, ""},
      // Both, wherever the test's own temporary folder lies (under /tmp or elsewhere).
      {"TMPDIR and /tmp read-only", {"/tmp", tmp}, {"TMPDIR=" + tmp}, true, "/tmp"},
      {"the named root in a read-only folder", {locked}, {"KOVA_SYSTEM_ROOT=" + locked + "/root"}, true,
       locked + "/root"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const kovatest::SmallFileSystemRun run =
        kovatest::RunOnSmallFileSystem(row.readOnly.front(), {.boundReadOnly = true}, [&]() -> std::string {
          for (std::size_t i = 1; i < row.readOnly.size(); ++i)
            if (std::string why = kovatest::BindReadOnlyInStep(row.readOnly[i]); !why.empty())
              return "not run: " + why + "\n";
          const SelfRun child = RunSelf("AProcessThatCannotWriteItsTemporaryFolderWorksInTmpOrEndsWithASentence",
                                        [&] {
                                          std::vector<std::string> set = row.set;
                                          set.push_back("KOVA_TEST_SCRATCH_READ_ONLY=1");
                                          return set;
                                        }());
          const std::string root = child.answer.substr(0, child.answer.find('\n'));
          return std::to_string(child.pid) + "\n" + std::to_string(child.status) + "\n" + child.answer + "--\n" +
                 child.errors + "--\n" + (!root.empty() && root[0] == '/' && Exists(root) ? "left" : "gone") + "\n";
        });
    if (!run.ran && !run.skipped.empty()) GTEST_SKIP() << run.skipped;
    ASSERT_TRUE(run.ran) << run.failed;
    ASSERT_NE(run.answer.rfind("not run: ", 0), 0u) << run.answer;
    std::istringstream said(run.answer);
    std::string pid, status;
    std::getline(said, pid);
    std::getline(said, status);
    std::string answer, errors, line;
    while (std::getline(said, line) && line != "--") answer += line + "\n";
    while (std::getline(said, line) && line != "--") errors += line + "\n";
    std::string left;
    std::getline(said, left);
    SCOPED_TRACE("answer:\n" + answer + "errors:\n" + errors);
    if (row.ends) {
      EXPECT_EQ(status, std::to_string(1 << 8)) << "it did not end with status 1";
      EXPECT_EQ(answer, "");
      EXPECT_EQ(errors.rfind("kova: no system root can be made: ", 0), 0u);
      EXPECT_NE(errors.find(row.named), std::string::npos);
    } else {
      EXPECT_EQ(status, "0");
      std::istringstream lines(answer);
      std::string root, drive, key, hive;
      std::getline(lines, root);
      std::getline(lines, drive);
      std::getline(lines, key);
      std::getline(lines, hive);
      EXPECT_TRUE(IsScratchRootOf(root, "/tmp", static_cast<pid_t>(std::stol(pid)))) << root;
      EXPECT_EQ(drive, root + "/drives/c");
      EXPECT_EQ(key, "key made");
      EXPECT_EQ(hive, "hive in root");
      EXPECT_EQ(left, "gone") << "the scratch root outlived its process";
    }
  }
  for (const std::string& path : outside) EXPECT_FALSE(Exists(path)) << path << " was made at the machine's root";
}

bool WriteProcFile(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return ::close(fd) == 0 && ok;
}

// In the first process of a new process namespace (its init, with /proc of its own): program
// A makes its scratch root, forks a child that holds what A held (the folder's lock, the
// watcher's pipe) and is killed; program B is then given A's process id, takes its root and
// lets A's child end, whereupon A's watcher takes A's folder away. What B said, or why the
// run could not be made.
std::string ReusedProcessId(const std::string& tmp) {
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
    return std::string("skip: no /proc of its own: ") + std::strerror(errno);
  int hold[2];
  if (::pipe2(hold, O_CLOEXEC) != 0) return "no pipe";
  const std::string test = "AProgramGivenAKilledOnesProcessIdMakesARootOfItsOwn";
  const SelfRun a = RunSelf(test, {"TMPDIR=" + tmp, "KOVA_TEST_SCRATCH_PID=killed"}, hold[0], true);
  const std::string aRoot = a.answer.substr(0, a.answer.find('\n'));
  if (!WIFSIGNALED(a.status) || aRoot.empty()) return "A ended with " + std::to_string(a.status) + ": " + a.errors;
  if (!WriteProcFile("/proc/sys/kernel/ns_last_pid", std::to_string(a.pid - 1)))
    return std::string("skip: no process id can be chosen: ") + std::strerror(errno);
  const SelfRun b =
      RunSelf(test, {"TMPDIR=" + tmp, "KOVA_TEST_SCRATCH_PID=later", "KOVA_TEST_SCRATCH_OTHER=" + aRoot}, hold[1], true);
  if (b.pid != a.pid) return "B was given process id " + std::to_string(b.pid) + ", not A's " + std::to_string(a.pid);
  return "A " + aRoot + "\nB " + b.answer + "status " + std::to_string(b.status) + "\n" + b.errors;
}

// A program given the process id of a killed one (a process namespace gives it again) makes
// a scratch root of its own, never the killed one's that the killed one's forked child still
// holds, and keeps it when that child ends and the killed one's watcher takes the killed one's
// folder away. Run in a user, process and mount namespace of its own (the test skips where the
// machine has none).
TEST(ScratchRoot, AProgramGivenAKilledOnesProcessIdMakesARootOfItsOwn) {
  if (const char* role = std::getenv("KOVA_TEST_SCRATCH_PID")) {
    if (std::string(role) == "later") ::fcntl(5, F_SETFD, FD_CLOEXEC);  // not for its watcher
    const std::string root = plat::SystemRoot();
    if (std::string(role) == "killed") {
      const pid_t child = ::fork();
      if (child == 0) {
        for (int fd : {1, 2, 3}) ::close(fd);
        char c;
        while (::read(5, &c, 1) != 0 && errno == EINTR) {
        }
        ::_exit(0);
      }
      ::close(5);
      Answer(root + "\n");
      ::raise(SIGKILL);
    }
    // Lets the killed one's child go, and waits for the killed one's folder to go.
    ::close(5);
    const char* other = std::getenv("KOVA_TEST_SCRATCH_OTHER");
    const bool otherGone = other && GoneSoon(other);
    return Answer(root + "\n" + (Exists(root + "/store") ? "kept" : "lost") + "\n" +
                  (otherGone ? "other gone" : "other stayed") + "\n");
  }
  kovatest::TempRoot scratch;
  const std::string tmp = scratch.Host() + "/tmp";
  std::filesystem::create_directories(tmp);
  int channel[2];
  ASSERT_EQ(::pipe2(channel, O_CLOEXEC), 0);
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  const pid_t outer = ::fork();
  ASSERT_GE(outer, 0);
  if (outer == 0) {
    ::close(channel[0]);
    std::string said;
    if (::unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNS) != 0) {
      said = std::string("skip: no user, process and mount namespace here: ") + std::strerror(errno);
    } else {
      WriteProcFile("/proc/self/setgroups", "deny");
      if (!WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
          !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")) {
        said = "skip: the namespace takes no user map";
      } else {
        const pid_t init = ::fork();
        if (init == 0) {
          said = ReusedProcessId(tmp);
          const ssize_t n = ::write(channel[1], said.data(), said.size());
          ::_exit(n == static_cast<ssize_t>(said.size()) ? 0 : 1);
        }
        int status = 0;
        while (init > 0 && ::waitpid(init, &status, 0) < 0 && errno == EINTR) {
        }
        ::_exit(init > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : 1);
      }
    }
    const ssize_t n = ::write(channel[1], said.data(), said.size());
    ::_exit(n == static_cast<ssize_t>(said.size()) ? 0 : 1);
  }
  ::close(channel[1]);
  const std::string said = ReadToEnd(channel[0]);
  int status = 0;
  while (::waitpid(outer, &status, 0) < 0 && errno == EINTR) {
  }
  if (said.rfind("skip: ", 0) == 0) GTEST_SKIP() << said;
  ASSERT_TRUE(ExitedWell(status)) << status << "\n" << said;
  std::istringstream lines(said);
  std::string aLine, bLine, kept, otherGone, ended;
  std::getline(lines, aLine);
  std::getline(lines, bLine);
  std::getline(lines, kept);
  std::getline(lines, otherGone);
  std::getline(lines, ended);
  SCOPED_TRACE(said);
  ASSERT_EQ(aLine.rfind("A ", 0), 0u);
  ASSERT_EQ(bLine.rfind("B ", 0), 0u);
  EXPECT_NE(aLine.substr(2), bLine.substr(2)) << "B took A's folder";
  EXPECT_EQ(kept, "kept") << "B's root went when A's child ended";
  EXPECT_EQ(otherGone, "other gone") << "A's folder outlived A and its child";
  EXPECT_EQ(ended, "status 0");
  EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "a scratch root was left behind";
}

}  // namespace
}  // namespace scratch_root_test
