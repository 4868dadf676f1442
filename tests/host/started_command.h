// A drvhost command started beside the test (which then holds it at a step, sends it a
// signal, or starts another one on the same root), and a bounded poll for what the test
// waits to see.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "started_processes.h"

namespace kovatest {

// Polls `done` every 10 ms for at most five minutes: a bound that a busy machine keeps, not
// a measure of speed; the caller's check then says what was seen.
template <typename F>
bool Eventually(F done) {
  for (int i = 0; i < 30000; ++i) {
    if (done()) return true;
    ::usleep(10000);
  }
  return done();
}

// The words before drvhost's own that start it with SIGINT ignored, as a background job of a
// script starts.
inline std::vector<std::string> InterruptIgnored() { return {"/bin/sh", "-c", "trap '' INT; exec \"$@\"", "sh"}; }

// A drvhost command started beside the test with its signals at their defaults (see
// started_processes.h), its output in files; ended (killed if it must) and reaped by the end
// of the test. `env` goes before the test's environment; `before` (such as
// InterruptIgnored()) before drvhost's path in the command line.
class Started {
 public:
  // `program`: the host's build to run (the allocation-failure build, drvhost_faults, for one).
  Started(const std::vector<std::string>& args, const std::filesystem::path& folder, const std::string& name,
          const std::vector<std::string>& env = {}, const std::vector<std::string>& before = {},
          const std::string& program = kHost)
      : out_(folder / (name + ".out")), err_(folder / (name + ".err")) {
    std::vector<std::string> argv(before);
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> av;
    for (auto& a : argv) av.push_back(a.data());
    av.push_back(nullptr);
    std::vector<std::string> envs(env);
    for (char** e = environ; *e; ++e) envs.emplace_back(*e);
    std::vector<char*> ev;
    for (auto& e : envs) ev.push_back(e.data());
    ev.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (SpawnWithDefaultSignals(&pid_, argv[0].c_str(), &actions, av.data(), ev.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Started() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  bool Running() const {
    if (pid_ <= 0) return false;
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
  }
  pid_t pid() const { return pid_; }
  std::string err() const { return Slurp(err_); }
  std::string out() const { return Slurp(out_); }
  // Both outputs, as a person at the terminal reads them.
  std::string said() const { return out() + err(); }
  // Its exit code (128 + the signal that ended it); -1 when it did not end within the bound.
  int Wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    if (!Eventually([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; })) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  std::filesystem::path out_, err_;
  pid_t pid_ = -1;
};

// A fresh root with the sample printer "P" (kHeldPrinter), and a hold file through which a
// command started beside the test is held at a named step (KOVA_TEST_HOLD_AT_STEP) until the
// test lets it go.
class HeldCommandTest : public HostTest {
 protected:
  static constexpr char kHeldPrinter[] = "P";
  void SetUp() override {
    HostTest::SetUp();
    if (HasFatalFailure()) return;
    root_ = (dir_ / "root").string();
    hold_ = dir_ / "held";
    HostRun install = Host({"install", root_, kHeldPrinter, kSamples});
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove(hold_, ec);  // lets a command still held go
    HostTest::TearDown();
  }
  // The environment that holds a command at `step`.
  std::vector<std::string> HoldAt(const std::string& step) const {
    return {"KOVA_TEST_HOLD_AT_STEP=" + step, "KOVA_TEST_HOLD_FILE=" + hold_.string()};
  }
  // Whether the command reached the step it is held at (and still runs).
  bool Held(const Started& command) const {
    return Eventually([&] { return std::filesystem::exists(hold_) || !command.Running(); }) &&
           std::filesystem::exists(hold_);
  }
  void LetGo() { std::filesystem::remove(hold_); }

  std::string root_;
  std::filesystem::path hold_;
};

}  // namespace kovatest
