// A copy over an existing file that cannot be finished leaves the old file whole.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "files_fixture.h"

namespace {

using filetest::FilesTest;

int FilesIn(const std::string& hostDir) {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(hostDir)) {
    (void)entry;
    ++n;
  }
  return n;
}

TEST_F(FilesTest, ACopyThatDoesNotFitKeepsTheOldTarget) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\out", nullptr));
  Write(u"C:\\big.txt", std::string(8192, 'n'));
  Write(u"C:\\out\\kept.txt", "the old copy");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\out\\kept.txt", FILE_ATTRIBUTE_ARCHIVE));
  plat::FailWritesPastSize(4096);
  SetLastError(0);
  EXPECT_FALSE(CopyFileW(u"C:\\big.txt", u"C:\\out\\kept.txt", FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  // A new file that does not fit is not left behind.
  EXPECT_FALSE(CopyFileW(u"C:\\big.txt", u"C:\\out\\new.txt", FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  plat::FailWritesPastSize(0);
  EXPECT_EQ(Read(u"C:\\out\\kept.txt"), "the old copy");
  EXPECT_EQ(GetFileAttributesW(u"C:\\out\\kept.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(FilesIn(root_.HostPath(u"C:\\out")), 1);
  // The same copy with room for it replaces the file, which takes the source's attributes.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\big.txt", FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(SetFileAttributesW(u"C:\\out\\kept.txt", FILE_ATTRIBUTE_NORMAL));
  ASSERT_TRUE(CopyFileW(u"C:\\big.txt", u"C:\\out\\kept.txt", FALSE));
  EXPECT_EQ(Read(u"C:\\out\\kept.txt"), std::string(8192, 'n'));
  EXPECT_EQ(GetFileAttributesW(u"C:\\out\\kept.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_SYSTEM));
  EXPECT_EQ(FilesIn(root_.HostPath(u"C:\\out")), 1);
}

// Child exit codes of the small file system's case.
enum : int { kPassed = 0, kNoMount = 10, kCopySucceeded = 11, kWrongError = 12, kOldFileChanged = 13, kLeftovers = 14 };

bool WriteProc(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// In a child: a user and mount namespace of its own, a small tmpfs over the root's folder
// C:\out, filled so that a few kilobytes stay free; then a copy of 64 KiB over a file there.
int CopyOntoASmallFileSystem(const kovatest::TempRoot& root) {
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return kNoMount;
  WriteProc("/proc/self/setgroups", "deny");
  if (!WriteProc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
      !WriteProc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
    return kNoMount;
  const std::string out = root.HostPath(u"C:\\out");
  if (::mount("tmpfs", out.c_str(), "tmpfs", 0, "size=32k,nr_inodes=32") != 0) return kNoMount;
  root.WriteFile(u"C:\\out\\kept.txt", "the old copy");
  {
    std::FILE* filler = std::fopen((out + "/filler").c_str(), "wb");
    if (!filler) return kNoMount;
    const std::string block(4096, 'f');
    for (int i = 0; i < 6; ++i) std::fwrite(block.data(), 1, block.size(), filler);
    std::fclose(filler);
  }
  SetLastError(0);
  if (CopyFileW(u"C:\\big.txt", u"C:\\out\\kept.txt", FALSE)) return kCopySucceeded;
  if (GetLastError() != ERROR_DISK_FULL) return kWrongError;
  if (root.ReadFile(u"C:\\out\\kept.txt") != "the old copy") return kOldFileChanged;
  if (FilesIn(out) != 2) return kLeftovers;
  return kPassed;
}

TEST_F(FilesTest, ACopyOntoAFullFileSystemKeepsTheOldTarget) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\out", nullptr));
  Write(u"C:\\big.txt", std::string(65536, 'n'));
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(CopyOntoASmallFileSystem(root_));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  const int code = WEXITSTATUS(status);
  if (code == kNoMount) GTEST_SKIP() << "this machine does not let a test mount a small file system of its own";
  EXPECT_EQ(code, kPassed) << "10 no mount, 11 copied, 12 another error, 13 old file changed, 14 files left";
}

}  // namespace
