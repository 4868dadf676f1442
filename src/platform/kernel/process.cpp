// Programs started from the driver: the host file behind the Windows path runs as a child
// process; its handle is waitable and answers its exit code.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "win/process.h"
#include "core/handles.h"
#include "plat/paths.h"
#include "plat/wstr.h"

// The parent's own environment, which posix_spawn hands to every child unchanged.
extern char** environ;

namespace {

// Handle object for one spawned child. m_ guards ended_ and exitCode_; once the child is reaped,
// later waits and exit-code queries answer from these fields and never call waitpid again.
class ProcessObject : public plat::KernelObject, public plat::Waitable {
 public:
  plat::Waitable* AsWaitable() override { return this; }
  explicit ProcessObject(pid_t pid) : pid_(pid) {}
  ~ProcessObject() override {
    // A child nobody waits for any more is left to run; reaping it keeps no zombie.
    std::lock_guard<std::mutex> g(m_);
    if (!ended_) std::thread([pid = pid_] { waitpid(pid, nullptr, 0); }).detach();
  }
  plat::ObjectKind Kind() const override { return plat::ObjectKind::Other; }

  // Polls every 5 ms instead of blocking. With a zero timeout, Poll runs once, the deadline has
  // already passed, and the call returns WAIT_TIMEOUT; INFINITE loops until Poll succeeds.
  DWORD Wait(DWORD milliseconds) override {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      if (Poll()) return WAIT_OBJECT_0;
      if (milliseconds != INFINITE && std::chrono::steady_clock::now() >= until) return WAIT_TIMEOUT;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Kills and reaps the child under the lock, so a concurrent Poll cannot also reap it. The
  // recorded exit code is the caller's code, not the signal status, and a child that has already
  // ended keeps its own code.
  bool Terminate(UINT code) {
    std::lock_guard<std::mutex> g(m_);
    if (ended_) return true;
    if (kill(pid_, SIGKILL) != 0) return false;
    waitpid(pid_, nullptr, 0);
    ended_ = true;
    exitCode_ = code;
    return true;
  }
  DWORD ExitCode() {
    Poll();
    std::lock_guard<std::mutex> g(m_);
    return ended_ ? exitCode_ : STILL_ACTIVE;
  }

 private:
  // waitpid with WNOHANG returns 0 while the child runs (and -1 on error), so any result other
  // than pid_ means not ended. A child that exits with 3 reports 3, while one ended by a signal
  // reports 1.
  bool Poll() {
    std::lock_guard<std::mutex> g(m_);
    if (ended_) return true;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r != pid_) return false;
    ended_ = true;
    exitCode_ = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status)) : 1u;
    return true;
  }
  std::mutex m_;
  pid_t pid_;
  bool ended_ = false;
  DWORD exitCode_ = STILL_ACTIVE;
};

// Null for handles that do not name a ProcessObject, which the callers turn into
// ERROR_INVALID_HANDLE.
std::shared_ptr<ProcessObject> ProcessOf(HANDLE h) {
  auto obj = plat::LookupHandle(h);
  return std::dynamic_pointer_cast<ProcessObject>(obj);
}

}  // namespace

extern "C" {

BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                           DWORD, LPVOID, LPCWSTR lpCurrentDirectory, STARTUPINFOW*,
                           PROCESS_INFORMATION* lpProcessInformation) {
  if (!lpApplicationName || !lpProcessInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string program;
  // A path that cannot be mapped and a file that is not executable both fail as
  // ERROR_FILE_NOT_FOUND.
  if (plat::MapPath(lpApplicationName, program) != ERROR_SUCCESS || access(program.c_str(), X_OK) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  std::string directory;
  if (lpCurrentDirectory && plat::MapPath(lpCurrentDirectory, directory) != ERROR_SUCCESS) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Without a directory, the child starts in the parent's current directory.
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  // The child's argv holds only its own path.
  char* argv[] = {program.data(), nullptr};
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  auto process = std::make_shared<ProcessObject>(pid);
  // Both handles name the same object, so waiting on hThread waits for the process; both ids are
  // the pid.
  lpProcessInformation->hProcess = plat::InsertHandle(process);
  lpProcessInformation->hThread = plat::InsertHandle(process);
  lpProcessInformation->dwProcessId = static_cast<DWORD>(pid);
  lpProcessInformation->dwThreadId = static_cast<DWORD>(pid);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode) {
  auto process = ProcessOf(hProcess);
  if (!process) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return process->Terminate(uExitCode) ? TRUE : FALSE;
}

BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, DWORD* lpExitCode) {
  auto process = ProcessOf(hProcess);
  // A null out-pointer is also reported as ERROR_INVALID_HANDLE.
  if (!process || !lpExitCode) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *lpExitCode = process->ExitCode();
  return TRUE;
}

}  // extern "C"
