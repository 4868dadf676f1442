// What ends around a command without the command asking: the reader of its output leaving
// (a closed pipe) cuts no change short, and a print whose process was killed, not yet reaped
// by its parent, holds its job id no more.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "started_command.h"

namespace drvhost_outside_ends_test {
namespace {

namespace fs = std::filesystem;

using kovatest::Eventually;
using kovatest::HostRun;
using kovatest::kHost;
using kovatest::kSamples;
using kovatest::Slurp;
using kovatest::Started;

// How a command started with its output into a pipe whose reader has already left ended:
// whether it exited (or a signal ended it), with which code or signal, and what it said on
// its error output.
struct PipeRun {
  bool exited = false;
  int code = -1;  // the exit code, or the signal that ended it
  std::string err;
};

PipeRun RunIntoClosedPipe(const std::vector<std::string>& args, const fs::path& errFile) {
  PipeRun run;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return run;
  ::close(pipeFds[0]);  // the reader has left before the first line
  std::vector<std::string> argv{kHost};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> av;
  for (std::string& a : argv) av.push_back(a.data());
  av.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int spawned = kovatest::SpawnWithDefaultSignals(&pid, kHost.c_str(), &actions, av.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawned != 0) return run;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return run;
  run.exited = WIFEXITED(status);
  run.code = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  run.err = Slurp(errFile);
  return run;
}

class DrvhostOutsideEndsTest : public kovatest::HeldCommandTest {
 protected:
  std::string Paper() {
    const std::string text = Host({"devmode", root_, kHeldPrinter}).out;
    const std::size_t at = text.find("  paper ");
    return at == std::string::npos ? text : text.substr(at, text.find('\n', at) - at);
  }
};

// A changing command whose output's reader left before its first line (as `| head -1` leaves
// after one): it runs its change to the end, says on its error output that output was lost,
// and exits 141 (as a pipe's writer that the closed pipe ends); the next command finds the
// change whole, not a killed one to put back.
TEST_F(DrvhostOutsideEndsTest, AClosedOutputPipeCutsNoChangeShort) {
  const std::string lost =
      "drvhost: the command was done, but part of its output was lost: its reader closed it before the end\n";
  const std::string fresh = (dir_ / "fresh").string();
  struct Row {
    const char* what;
    std::vector<std::string> args;
    std::string root;
    std::function<void()> judge;
  };
  const Row rows[] = {
      {"an install into a new root",
       {"install", fresh, "Second", kSamples},
       fresh,
       [&] {
         HostRun printers = Host({"printers", fresh});
         EXPECT_EQ(printers.exitCode, 0) << printers.err;
         EXPECT_EQ(printers.err, "");
         EXPECT_NE(printers.out.find("printer \"Second\""), std::string::npos) << printers.out;
       }},
      {"a document sheet stored",
       {"sheet", root_, kHeldPrinter, "document", "--select", "2017=A3", "--ok", "--store"},
       root_,
       [&] { EXPECT_NE(Paper().find("A3"), std::string::npos) << Paper(); }},
      {"an install --replace",
       {"install", "--replace", root_, kHeldPrinter, kSamples},
       root_,
       [&] { EXPECT_EQ(Paper().find("A3"), std::string::npos) << "the replaced printer starts anew: " << Paper(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const PipeRun run = RunIntoClosedPipe(row.args, dir_ / "err.txt");
    EXPECT_TRUE(run.exited) << "ended by signal " << run.code << ": " << run.err;
    EXPECT_EQ(run.code, 141) << run.err;
    EXPECT_NE(run.err.find(lost), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("killed"), std::string::npos) << run.err;
    row.judge();
    EXPECT_FALSE(fs::exists(fs::path(row.root) / "store/journal/open"));
  }
}

// A command that fails keeps its own exit code when its output is lost as well, and says
// both.
TEST_F(DrvhostOutsideEndsTest, AFailureIntoAClosedPipeKeepsItsExitCode) {
  const PipeRun run =
      RunIntoClosedPipe({"sheet", root_, kHeldPrinter, "document", "--click", "31999", "--cancel"}, dir_ / "err.txt");
  EXPECT_TRUE(run.exited) << "ended by signal " << run.code << ": " << run.err;
  EXPECT_EQ(run.code, 1) << run.err;
  EXPECT_NE(run.err.find("drvhost: part of the output was lost as well: its reader closed it before the end\n"),
            std::string::npos)
      << run.err;
}

// The state of a process as /proc shows it ('Z' for one that ended and is not reaped yet).
char ProcessState(pid_t pid) {
  const std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t end = stat.rfind(')');
  return end == std::string::npos || end + 2 >= stat.size() ? '?' : stat[end + 2];
}

// A print killed while it prints the sample job (job id 7) and not yet reaped by its parent
// (a zombie, as it is between its kill and the shell's wait): the next print of that job
// takes the id, with no word of a job still printing.
TEST_F(DrvhostOutsideEndsTest, APrintAfterAKilledPrintNotYetReapedTakesItsJobId) {
  const std::string job = kSamples + "/job-two-pages.txt";
  Started killed({"print", root_, kHeldPrinter, job}, dir_, "killed", HoldAt("ini read Jobcora32.ini"));
  ASSERT_TRUE(Held(killed)) << killed.out() << killed.err();
  ASSERT_NE(killed.out().find("job 7"), std::string::npos) << "held before its job was added: " << killed.out();
  ASSERT_EQ(::kill(killed.pid(), SIGKILL), 0);
  ASSERT_TRUE(Eventually([&] { return !killed.Running(); }));
  ASSERT_EQ(ProcessState(killed.pid()), 'Z');
  HostRun next = Host({"print", root_, kHeldPrinter, job});
  EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
  EXPECT_EQ(next.err.find("still printing"), std::string::npos) << next.err;
  EXPECT_NE(next.out.find("job 7, 2 pages"), std::string::npos) << next.out;
  EXPECT_EQ(killed.Wait(), 128 + SIGKILL);
}

}  // namespace
}  // namespace drvhost_outside_ends_test
