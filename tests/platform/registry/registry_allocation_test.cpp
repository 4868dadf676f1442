// Registry writes when the platform's own allocations find no memory: each call answers an
// error, holds no lock of a hive after it answered (the next write of any process goes on),
// and makes nothing outside the root.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "allocation_faults.h"
#include "plat/registry_store.h"
#include "started_processes.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/registry.h"

namespace registry_allocation_test {
namespace {

using plat::registry::Hive;

// What a child process answered; `ended` false when it gave no answer within the bound (it
// was then ended).
struct Bounded {
  bool ended = false;
  int status = -1;
  std::string answer;
};

// Runs `step` in a forked child and takes what it says, line by line as it goes, waiting at most `seconds` for the
// child to end: a step that hangs fails the test, not the whole run. The child is this
// test's own (forked here and not yet reaped), so ending it by its process id ends nothing
// else.
Bounded RunBounded(const std::function<void(const std::function<void(const std::string&)>&)>& step, int seconds) {
  Bounded run;
  int channel[2];
  if (::pipe2(channel, O_CLOEXEC) != 0) return run;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(channel[0]);
    ::close(channel[1]);
    return run;
  }
  if (pid == 0) {
    ::close(channel[0]);
    step([&](const std::string& line) {
      const std::string text = line + "\n";
      std::size_t at = 0;
      while (at < text.size()) {
        const ssize_t n = ::write(channel[1], text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
    });
    ::_exit(0);
  }
  ::close(channel[1]);
  pollfd waiting{channel[0], POLLIN, 0};
  for (;;) {
    const int ready = ::poll(&waiting, 1, seconds * 1000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;  // no word within the bound
    char buffer[4096];
    const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      run.ended = true;
      break;
    }
    run.answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(channel[0]);
  if (!run.ended) ::kill(pid, SIGKILL);
  while (::waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
  }
  return run;
}

// Whether some process holds the lock file at `path` (a lock this process left held on a
// descriptor it lost counts: a new descriptor cannot take it either).
bool Held(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The lock file of a hive: beside its file, named after it.
std::string LockOf(Hive hive) {
  std::string path = plat::registry::HiveFilePath(hive);
  return path.substr(0, path.rfind('.')) + ".lock";
}

TEST(RegistryAllocation, ACreateThatFindsNoMemoryAnswersAnErrorAndHoldsNoLock) {
  const std::string outside[] = {"/machine.lock", "/users.lock", "/machine.reg", "/users.reg"};
  for (const std::string& path : outside) ASSERT_FALSE(Exists(path)) << path << " was there before the test";
  const struct Case {
    const char* name;
    HKEY root;
    Hive hive;
  } cases[] = {
      {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE, Hive::Machine},
      {"HKEY_CURRENT_USER", HKEY_CURRENT_USER, Hive::Users},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kovatest::TempRoot root;
    const std::string lock = LockOf(c.hive);
    // Each allocation of the call fails in turn, until the call makes no more; every answer
    // is written on a line of its own: "k rc held".
    const Bounded run = RunBounded(
        [&](const auto& say) {
          HKEY warm = nullptr;
          if (RegCreateKeyExW(c.root, u"SOFTWARE\\KovaWarm", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &warm, nullptr) !=
              ERROR_SUCCESS)
            return say("no warm key");
          RegCloseKey(warm);
          for (long k = 1; k < 10000; ++k) {
            HKEY key = nullptr;
            LONG rc = 0;
            bool fired = false;
            {
              kovatest::FailPlatformAllocation fault(k);
              rc = RegCreateKeyExW(c.root, u"SOFTWARE\\KovaFault\\Deep", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                   nullptr);
              fired = fault.Fired();
            }
            say(std::to_string(k) + " " + std::to_string(rc) + " " + (Held(lock) ? "held" : "free"));
            if (rc == ERROR_SUCCESS) {
              RegCloseKey(key);
              RegDeleteKeyW(c.root, u"SOFTWARE\\KovaFault\\Deep");
              RegDeleteKeyW(c.root, u"SOFTWARE\\KovaFault");
            }
            if (!fired) return say("done");
          }
          say("no end");
        },
        90);
    ASSERT_TRUE(run.ended) << "a create hung; its answers so far:\n" << run.answer;
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
    ASSERT_TRUE(run.answer.ends_with("\ndone\n")) << run.answer;
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < run.answer.size();) {
      const std::size_t end = run.answer.find('\n', start);
      lines.push_back(run.answer.substr(start, end - start));
      start = end + 1;
    }
    // Before "done": the calls that failed, then the one that made no allocation to fail.
    ASSERT_GE(lines.size(), 2u);
    std::size_t failures = 0;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      const std::string& line = lines[i];
      SCOPED_TRACE(line);
      const std::size_t first = line.find(' '), second = line.find(' ', first + 1);
      const long rc = std::stol(line.substr(first + 1, second - first - 1));
      EXPECT_EQ(line.substr(second + 1), "free") << "the hive's lock is held after the call answered";
      if (i + 2 < lines.size()) {
        EXPECT_EQ(rc, static_cast<long>(ERROR_NOT_ENOUGH_MEMORY));
        ++failures;
      } else {
        EXPECT_EQ(rc, static_cast<long>(ERROR_SUCCESS));
      }
    }
    EXPECT_GE(failures, 2u);
    EXPECT_FALSE(Held(lock));
    for (const std::string& path : outside) EXPECT_FALSE(Exists(path)) << path << " was made outside the root";
  }
}

// The lines of a text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::istringstream in(text); std::getline(in, line);) lines.push_back(line);
  return lines;
}

constexpr char kFirstCallAnswer[] = "KOVA_TEST_REGISTRY_FIRST_CALL_OUT";

// A program's very first call a registry write that finds no memory: the root it names is
// taken whole or not at all, so the write after it works in that root, and no hive's file is
// made at the machine's root. Each allocation fails in a child forked before any call, so
// that each starts with no root taken.
TEST(RegistryAllocation, AFirstCallThatFindsNoMemoryLeavesNoRootHalfTaken) {
  if (const char* out = std::getenv(kFirstCallAnswer)) {
    std::ofstream answer(out);
    for (long k = 1; k < 100000; ++k) {
      const Bounded run = RunBounded(
          [&](const auto& say) {
            LONG rc = 0;
            bool fired = false;
            HKEY key = nullptr;
            {
              kovatest::FailPlatformAllocation fault(k);
              rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\KovaFirst", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                   &key, nullptr);
              fired = fault.Fired();
            }
            if (rc == ERROR_SUCCESS) RegCloseKey(key);
            const LONG after = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\KovaFirst", 0, nullptr, 0,
                                               KEY_ALL_ACCESS, nullptr, &key, nullptr);
            say(std::string(fired ? "failed" : "whole") + " " + std::to_string(rc) + " " + std::to_string(after));
          },
          60);
      answer << k << " " << (run.ended ? run.answer : "hung\n") << std::flush;
      if (!run.ended || run.answer.rfind("whole", 0) == 0) break;
    }
    return;
  }
  const std::string outside[] = {"/machine.lock", "/users.lock", "/machine.reg", "/store", "/drives"};
  for (const std::string& path : outside) ASSERT_FALSE(Exists(path)) << path << " was there before the test";
  kovatest::TempRoot scratch;
  const std::string answer = scratch.Host() + "/answer.txt";
  const int status = kovatest::RunCommand(
      {"/proc/self/exe", "--gtest_filter=RegistryAllocation.AFirstCallThatFindsNoMemoryLeavesNoRootHalfTaken"}, "",
      "", {std::string(kFirstCallAnswer) + "=" + answer, "KOVA_SYSTEM_ROOT=" + scratch.Host() + "/root"},
      {"GTEST_FILTER", "GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_OUTPUT"});
  EXPECT_EQ(status, 0);
  std::ifstream in(answer);
  std::stringstream text;
  text << in.rdbuf();
  const std::vector<std::string> lines = Lines(text.str());
  ASSERT_GE(lines.size(), 3u) << text.str();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const std::string said = lines[i].substr(lines[i].find(' ') + 1);
    if (i + 1 < lines.size())
      EXPECT_EQ(said, "failed 8 0");
    else
      EXPECT_EQ(said, "whole 0 0");
  }
  for (const std::string& path : outside) EXPECT_FALSE(Exists(path)) << path << " was made outside the root";
}

}  // namespace
}  // namespace registry_allocation_test
