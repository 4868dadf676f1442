#include "said_wait.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

namespace drvhost {
namespace {

// How often a command that waits says again that it still waits.
long RepeatIntervalMs() {
  static const long ms = [] {
    const char* env = std::getenv("KOVA_TEST_WAIT_REPEAT_MS");
    const long given = env ? std::strtol(env, nullptr, 10) : 0L;
    return given > 0 ? given : 10000L;
  }();
  return ms;
}

long MillisecondsSince(const struct timespec& start) {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
}

// The innermost UndoneOnInterrupt of the process (a command runs on one thread).
const UndoneOnInterrupt* g_undone = nullptr;
const std::string* g_undoneSentence = nullptr;

// Whether a wait of the process said that a held-back interrupt stops the change: once, for
// every wait the change meets on its way out gives itself up the same way.
bool g_changeStopsSaid = false;

}  // namespace

UndoneOnInterrupt::UndoneOnInterrupt(std::string sentence) : sentence_(std::move(sentence)), outer_(g_undone) {
  g_undone = this;
  g_undoneSentence = &sentence_;
}

UndoneOnInterrupt::~UndoneOnInterrupt() {
  g_undone = outer_;
  g_undoneSentence = outer_ ? &outer_->sentence_ : nullptr;
}

std::string CommandLineOf(pid_t pid) {
  std::string raw;
  const std::string file = "/proc/" + std::to_string(pid) + "/cmdline";
  if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
    char buffer[4096];
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
    std::fclose(f);
    raw.assign(buffer, n);
  }
  std::string line;
  std::size_t start = 0;
  bool first = true;
  while (start < raw.size() && line.size() <= kMaxCommandText) {
    std::size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    std::string arg = raw.substr(start, end - start);
    if (first) arg = std::filesystem::path(arg).filename().string();
    const bool quote = arg.empty() || arg.find_first_of(" \t\"'") != std::string::npos;
    line += (first ? "" : " ") + (quote ? "\"" + arg + "\"" : arg);
    first = false;
    start = end + 1;
  }
  if (line.size() > kMaxCommandText) line = line.substr(0, kMaxCommandText) + "...";
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  return line;
}

std::vector<pid_t> FileLockHolders(int fd) {
  std::vector<pid_t> holders;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return holders;
  // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF": the holder, then the file as
  // MAJOR:MINOR:INODE (the device's numbers in hex). A lock waited for ("1: -> FLOCK ...")
  // is no one's yet.
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%llu", ::major(st.st_dev), ::minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  // The system lists its locks a page at a time, and a lock taken or let go by any process
  // between two pages shifts the rest: a line can be passed over. The table is read again
  // (a few times at most) while it names no holder.
  for (int pass = 0; pass < 4 && holders.empty(); ++pass) {
    std::FILE* locks = std::fopen("/proc/locks", "re");
    if (!locks) return holders;
    char line[512];
    while (std::fgets(line, sizeof line, locks)) {
      char kind[16] = {}, device[64] = {};
      long pid = 0;
      if (std::strstr(line, "->") || std::sscanf(line, "%*s %15s %*s %*s %ld %63s", kind, &pid, device) != 3)
        continue;
      if (std::strcmp(kind, "FLOCK") != 0 || std::strcmp(device, file) != 0 || pid <= 0 || pid == ::getpid())
        continue;
      if (std::find(holders.begin(), holders.end(), static_cast<pid_t>(pid)) == holders.end())
        holders.push_back(static_cast<pid_t>(pid));
    }
    std::fclose(locks);
  }
  return holders;
}

std::string NamedProcess(pid_t pid) {
  const std::string command = CommandLineOf(pid);
  return "process " + std::to_string(pid) + (command.empty() ? "" : ": " + command);
}

SaidWait::SaidWait(std::string subject, bool takeHeldBack, std::string undone)
    : subject_(std::move(subject)), takeHeldBack_(takeHeldBack), undone_(std::move(undone)) {}

SaidWait::~SaidWait() { Unblock(); }

void SaidWait::Begin(const std::string& awaited, bool say, long sayAfterMs) {
  if (begun_) return;
  begun_ = true;
  ::clock_gettime(CLOCK_MONOTONIC, &lastSaid_);
  // The interrupts that end the process (one that is ignored stays so).
  sigemptyset(&interrupts_);
  sigemptyset(&heldBackSet_);
  sigset_t now;
  sigemptyset(&now);
  ::sigprocmask(SIG_BLOCK, nullptr, &now);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction action {};
    if (::sigaction(sig, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) continue;
    if (!takeHeldBack_ && sigismember(&now, sig) == 1) {
      heldBack_ = true;
      sigaddset(&heldBackSet_, sig);
      continue;
    }
    sigaddset(&interrupts_, sig);
  }
  blocked_ = ::sigprocmask(SIG_BLOCK, &interrupts_, &before_) == 0;
  if (say && sayAfterMs > 0) sayAfterMs_ = std::min(sayAfterMs, RepeatIntervalMs());
  else if (say) std::fprintf(stderr, "drvhost: %s; waiting for it to end\n", awaited.c_str());
}

bool SaidWait::LineDue() const {
  return begun_ && MillisecondsSince(lastSaid_) >= (sayAfterMs_ > 0 ? sayAfterMs_ : RepeatIntervalMs());
}

void SaidWait::Remind(const std::string& awaited) {
  if (!LineDue()) return;
  ::clock_gettime(CLOCK_MONOTONIC, &lastSaid_);
  if (sayAfterMs_ > 0) {
    sayAfterMs_ = 0;
    std::fprintf(stderr, "drvhost: %s; waiting for it to end\n", awaited.c_str());
    return;
  }
  // An interrupt the process holds back (a change that answers it at its end) does not
  // end the wait, nor one it ignores: said so.
  const bool ends = blocked_ && !sigisemptyset(&interrupts_);
  std::fprintf(stderr, "drvhost: still waiting: %s%s\n", awaited.c_str(),
               ends        ? "; an interrupt (Ctrl-C) ends the wait, and nothing is done"
               : heldBack_ && heldBackEnds_ ? "; an interrupt (Ctrl-C) ends the wait, and the change is put back"
               : heldBack_                  ? "; an interrupt (Ctrl-C) is answered once the wait is over"
                                            : "");
}

int SaidWait::Pause() {
  // Polled: an interrupt that comes meanwhile ends the wait.
  const struct timespec step {0, pause_ * 1000 * 1000};
  pause_ = std::min(pause_ * 2, 50L);
  if (!blocked_) {
    ::nanosleep(&step, nullptr);
    return 0;
  }
  siginfo_t info{};
  const int sig = ::sigtimedwait(&interrupts_, &info, &step);
  if (sig <= 0) return 0;
  std::fprintf(stderr, "drvhost: interrupted while waiting for %s; %s\n", subject_.c_str(),
               (g_undoneSentence ? *g_undoneSentence : undone_).c_str());
  return sig;
}

bool SaidWait::HeldBackCame() {
  if (!heldBack_) return false;
  heldBackEnds_ = true;
  sigset_t pending;
  sigemptyset(&pending);
  if (::sigpending(&pending) != 0) return false;
  bool came = false;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
    came = came || (sigismember(&heldBackSet_, sig) == 1 && sigismember(&pending, sig) == 1);
  if (came && !g_changeStopsSaid) {
    g_changeStopsSaid = true;
    std::fprintf(stderr, "drvhost: interrupted while waiting for %s; the change stops and is put back\n",
                 subject_.c_str());
  }
  return came;
}

void SaidWait::EndBy(int sig) {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);
  Unblock();
}

void SaidWait::Unblock() {
  if (blocked_) ::sigprocmask(SIG_SETMASK, &before_, nullptr);
  blocked_ = false;
}

bool PauseLockWait(SaidWait* said, const std::function<std::string()>& awaited) noexcept {
  try {
    if (!said) {
      const struct timespec step {0, 10 * 1000 * 1000};
      ::nanosleep(&step, nullptr);
      return true;
    }
    if (said->HeldBackCame()) return false;
    if (said->LineDue()) said->Remind(awaited());
    // A handler that keeps the process alive has it wait on.
    if (const int sig = said->Pause()) said->EndBy(sig);
  } catch (...) {
    // A line that could not be made (memory that ran out): the wait goes on untold.
  }
  return true;
}

}  // namespace drvhost
