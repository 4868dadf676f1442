// What a test starts, it starts with a known signal state: every signal at its default
// action and none blocked, whatever the test binary was started with (a background job of a
// script starts with SIGINT and SIGQUIT ignored, and those stay ignored across exec). A test
// that sends a command SIGINT so gets the answer the command gives to a Ctrl-C.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace kovatest {

// posix_spawn attributes that start the child with every signal at its default action and
// none blocked.
class DefaultSignals {
 public:
  DefaultSignals() {
    ok_ = ::posix_spawnattr_init(&attr_) == 0;
    if (!ok_) return;
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    ok_ = ::posix_spawnattr_setsigdefault(&attr_, &all) == 0 && ::posix_spawnattr_setsigmask(&attr_, &none) == 0 &&
          ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0;
  }
  ~DefaultSignals() { ::posix_spawnattr_destroy(&attr_); }
  DefaultSignals(const DefaultSignals&) = delete;
  DefaultSignals& operator=(const DefaultSignals&) = delete;
  // The attributes; a spawn given nullptr (they could not be set) fails with EINVAL below.
  const posix_spawnattr_t* get() const { return ok_ ? &attr_ : nullptr; }

 private:
  posix_spawnattr_t attr_{};
  bool ok_ = false;
};

// posix_spawn with the signal state above; answers posix_spawn's error (EINVAL when the
// attributes could not be set).
inline int SpawnWithDefaultSignals(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                                   char* const argv[], char* const envp[]) {
  const DefaultSignals attr;
  if (!attr.get()) return EINVAL;
  return ::posix_spawn(pid, path, actions, attr.get(), argv, envp);
}

// Runs a shell command line as std::system does (its wait status; -1 when the shell could
// not be started or waited for), with the shell, and so what it runs, started with every
// signal at its default action and none blocked.
inline int RunShell(const std::string& command) {
  std::string sh = "sh", c = "-c", line = command;
  char* argv[] = {sh.data(), c.data(), line.data(), nullptr};
  pid_t pid = -1;
  if (SpawnWithDefaultSignals(&pid, "/bin/sh", nullptr, argv, environ) != 0) return -1;
  int status = 0;
  pid_t waited;
  while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  return waited == pid ? status : -1;
}

// Runs a program as a shell runs "NAME=VALUE... PROGRAM ARGS... >OUT 2>ERR", without the
// shell: `argv[0]` is the program's path; the environment is the test's with `set` (NAME=VALUE
// each) added or put in place of the same name and the names in `unset` removed; standard
// output goes to the file `out` and errors to the file `err` (each made anew; /dev/null when
// empty, and errors where the output goes when `err` is "&1"); the program starts with every
// signal at its default action and none blocked. Its wait status as the shell reports it: a
// program ended by signal n as one that exited with 128 + n. -1 when it could not be started
// or waited for.
inline int RunCommand(const std::vector<std::string>& argv, const std::string& out, const std::string& err,
                      const std::vector<std::string>& set = {}, const std::vector<std::string>& unset = {}) {
  if (argv.empty()) return -1;
  std::vector<std::string> args(argv), envs(set);
  auto named = [](const std::string& entry, const char* other) {
    const std::size_t name = entry.find('=');
    const char* end = std::strchr(other, '=');
    const std::size_t otherName = end ? static_cast<std::size_t>(end - other) : std::strlen(other);
    return otherName == (name == std::string::npos ? entry.size() : name) && entry.compare(0, otherName, other, otherName) == 0;
  };
  for (char** e = environ; *e; ++e) {
    bool dropped = false;
    for (const std::string& s : set) dropped = dropped || named(s, *e);
    for (const std::string& u : unset) dropped = dropped || named(u, *e);
    if (!dropped) envs.emplace_back(*e);
  }
  std::vector<char*> av, ev;
  for (std::string& a : args) av.push_back(a.data());
  av.push_back(nullptr);
  for (std::string& e : envs) ev.push_back(e.data());
  ev.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (::posix_spawn_file_actions_init(&actions) != 0) return -1;
  const int flags = O_WRONLY | O_CREAT | O_TRUNC;
  bool ok = ::posix_spawn_file_actions_addopen(&actions, 1, out.empty() ? "/dev/null" : out.c_str(), flags, 0666) == 0;
  if (err == "&1")
    ok = ok && ::posix_spawn_file_actions_adddup2(&actions, 1, 2) == 0;
  else
    ok = ok && ::posix_spawn_file_actions_addopen(&actions, 2, err.empty() ? "/dev/null" : err.c_str(), flags, 0666) == 0;
  pid_t pid = -1;
  ok = ok && SpawnWithDefaultSignals(&pid, av[0], &actions, av.data(), ev.data()) == 0;
  ::posix_spawn_file_actions_destroy(&actions);
  if (!ok) return -1;
  int status = 0;
  pid_t waited;
  while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (waited != pid) return -1;
  return WIFSIGNALED(status) ? ((128 + WTERMSIG(status)) & 0xff) << 8 : status;
}

}  // namespace kovatest
