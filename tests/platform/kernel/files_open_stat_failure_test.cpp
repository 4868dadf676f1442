// An open whose look at the file it opened fails (the kernel refuses a stat of the open
// descriptor): a file the open created goes again. Run in a child process whose every stat of
// a descriptor the kernel refuses (a seccomp filter; skipped where the machine has none).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

#include "test_root.h"
#include "win/errors.h"
#include "win/files.h"

namespace files_open_stat_failure_test {

namespace {

// From now on every fstat of this process answers EIO. False when the filter was refused.
bool RefuseStatsOfDescriptors() {
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fstat, 3, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_newfstatat, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[3])),  // the flags' low half
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AT_EMPTY_PATH, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// The child's answers.
enum : int { kGone = 0, kLeft = 1, kOpened = 2, kNoFilter = 3 };

TEST(OpenStatFailure, ANewFileGoesAgain) {
  kovatest::TempRoot root;
  const char16_t* const path = u"C:\\made.txt";
  const std::string host = root.HostPath(path);
  for (const DWORD disposition : {CREATE_NEW, CREATE_ALWAYS, OPEN_ALWAYS}) {
    SCOPED_TRACE("disposition " + std::to_string(disposition));
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (!RefuseStatsOfDescriptors()) ::_exit(kNoFilter);
      HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr);
      if (h != INVALID_HANDLE_VALUE) ::_exit(kOpened);
      ::_exit(::access(host.c_str(), F_OK) == 0 ? kLeft : kGone);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoFilter) GTEST_SKIP() << "the machine takes no seccomp filter";
    EXPECT_EQ(WEXITSTATUS(status), kGone);
    EXPECT_NE(::access(host.c_str(), F_OK), 0);
  }
}

}  // namespace

}  // namespace files_open_stat_failure_test
