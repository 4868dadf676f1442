#include "host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "plat/paths.h"
#include "root_lock.h"

namespace drvhost {
namespace {

// "a job file", "an answers file".
std::string Article(const std::string& what) {
  return (what.empty() || std::string("aeiou").find(what[0]) == std::string::npos ? "a " : "an ") + what;
}

std::string ErrnoText(int error) { return FileErrorText(std::error_code(error, std::generic_category())); }

// Writes all of `size` bytes to `fd`; the errno of the failing write, or 0.
int WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// The article and kind of a file that is not a regular one: "a folder", "a pipe"...
std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a link";
  return "no regular file";
}

// Ends a staging file: its bytes on the disk, then closed. Answers the failing call's errno,
// or `failed` when that is set.
int CloseStaged(int fd, int failed) {
  if (!failed && ::fsync(fd) != 0) failed = errno;
  if (::close(fd) != 0 && !failed) failed = errno;
  return failed;
}

// Writes a character device or a pipe through, as a shell redirection does: the node stays.
[[nodiscard]] bool WriteThrough(const std::string& path, const char* bytes, std::size_t size, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = "cannot write " + path + ": " + ErrnoText(errno);
    return false;
  }
  int failed = WriteAll(fd, bytes, size);
  if (::close(fd) != 0 && !failed) failed = errno;
  if (failed) error = "cannot write " + path + ": " + ErrnoText(failed);
  return failed == 0;
}

}  // namespace

std::string FileErrorText(const std::error_code& ec) {
  if (ec == std::errc::no_space_on_device) return "no space left on the device";
  if (ec == std::errc::read_only_file_system) return "read-only file system";
  if (ec == std::errc::permission_denied) return "permission denied";
  if (ec == std::errc::no_such_file_or_directory) return "no such file or folder";
  if (ec == std::errc::file_too_large) return "file too large for the file-size limit";
  return ec.message();
}

TextStream::TextStream(std::string text, const char* step) : std::istringstream(std::move(text)) {
  exceptions(std::ios::badbit);
  HoldAtStep(step);
}

bool ReadInputFile(const std::string& path, const std::string& what, std::size_t limit, std::string& bytes,
                   std::string& error) {
  const std::string named = "the " + what + " " + path;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = "cannot read " + named + ": " + ErrnoText(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = path + " is a folder, not " + Article(what);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = path + " is a device, pipe or socket, not " + Article(what) + " (only a regular file is read)";
    return false;
  }
  if (static_cast<std::uintmax_t>(st.st_size) > limit) {
    error = named + " holds " + std::to_string(st.st_size) + " bytes, more than the " + std::to_string(limit) +
            " " + Article(what) + " may";
    return false;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read " + named + ": " + ErrnoText(errno);
    return false;
  }
  // Closed on every road out, one where an allocation below throws too.
  struct Closing {
    int fd;
    ~Closing() { ::close(fd); }
  } closing{fd};
  // Read to the limit and no further, whatever the file grows to meanwhile.
  std::string read(limit + 1 < 65536 ? limit + 1 : 65536, '\0');
  bytes.clear();
  for (;;) {
    const std::size_t room = std::min(read.size(), limit + 1 - bytes.size());
    const ssize_t n = ::read(fd, read.data(), room);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int failed = errno;
      error = "cannot read " + named + ": " + ErrnoText(failed);
      return false;
    }
    if (n == 0) break;
    bytes.append(read.data(), static_cast<std::size_t>(n));
    if (bytes.size() > limit) {
      error = named + " holds more than the " + std::to_string(limit) + " bytes " + Article(what) + " may";
      return false;
    }
  }
  return true;
}

bool IsStagingName(const std::string& fileName) {
  const std::size_t mark = sizeof kStagingMark - 1;
  return fileName.size() > mark + 6 && fileName.compare(fileName.size() - 6 - mark, mark, kStagingMark) == 0;
}

bool IsStagingNameOf(const std::string& fileName, const std::string& targetName) {
  const std::size_t mark = sizeof kStagingMark - 1;
  if (fileName.size() <= targetName.size() || fileName.compare(0, targetName.size(), targetName) != 0) return false;
  std::size_t at = targetName.size();
  do {
    if (fileName.size() - at < mark + 6 || fileName.compare(at, mark, kStagingMark) != 0) return false;
    at += mark + 6;
  } while (at < fileName.size());
  return true;
}

int OpenStagingFile(const std::string& target, std::string& staging) {
  staging = target + kStagingMark + "XXXXXX";
  return ::mkostemp(staging.data(), O_CLOEXEC);
}

bool RenameIntoPlace(const std::string& staged, const std::string& target, std::string& error) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) {
      if (!S_ISREG(st.st_mode)) {
        error = target + " is " + KindOf(st.st_mode) + ", not a file, and is not replaced";
        return false;
      }
      if (::rename(staged.c_str(), target.c_str()) != 0) {
        error = "cannot put " + target + " in place: " + ErrnoText(errno);
        return false;
      }
      plat::NoteHostFileReplaced(st.st_dev, st.st_ino, st.st_nlink);  // what the platform kept for it goes
    } else if (errno != ENOENT) {
      error = "cannot look at " + target + ": " + ErrnoText(errno);
      return false;
    } else if (::syscall(SYS_renameat2, AT_FDCWD, staged.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
      // A name taken meanwhile is looked at again; a file system without the call renames.
      if (errno == EEXIST) continue;
      if ((errno != EINVAL && errno != ENOSYS) || ::rename(staged.c_str(), target.c_str()) != 0) {
        error = "cannot put " + target + " in place: " + ErrnoText(errno);
        return false;
      }
    }
    // A rename onto another link of the same file changes nothing and leaves the staged name.
    ::unlink(staged.c_str());
    return true;
  }
  error = "cannot put " + target + " in place: another process keeps making it";
  return false;
}

bool WriteWholeFile(const std::string& path, const void* bytes, std::size_t size, std::string& error) {
  const char* data = static_cast<const char*>(bytes);
  std::string place = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // A link is followed, as a shell redirection follows it: what it names is written.
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
    if (ec) {
      error = "cannot write " + path + ": " + FileErrorText(ec);
      return false;
    }
    place = resolved.string();
  }
  if (::stat(place.c_str(), &st) == 0) {
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return WriteThrough(place, data, size, error);
    if (!S_ISREG(st.st_mode)) {
      error = "cannot write " + path + ": it is " + KindOf(st.st_mode) +
              " (a file, a character device or a pipe is written); name a file";
      return false;
    }
  }
  std::string staged;
  const int fd = OpenStagingFile(place, staged);
  if (fd < 0) {
    error = "cannot write " + path + ": " + ErrnoText(errno);
    return false;
  }
  ::fchmod(fd, 0644);
  if (const int failed = CloseStaged(fd, WriteAll(fd, data, size)); failed != 0) {
    ::unlink(staged.c_str());
    error = "cannot write " + path + ": " + ErrnoText(failed);
    return false;
  }
  if (!RenameIntoPlace(staged, place, error)) {
    ::unlink(staged.c_str());
    error = "cannot write " + path + ": " + error;
    return false;
  }
  return true;
}

// Whether driver files may be hard links to the files they were installed from: only where
// the environment asks for it (the tests, which install many roots from one build), never by
// default, since a root owns its files and an edit in one would change the source and every
// other root linked to it.
[[nodiscard]] bool LinkDriverFiles() {
  const char* env = std::getenv("KOVA_INSTALL_LINKS_DRIVER_FILES");
  return env && std::string(env) == "1";
}

bool StageFile(const std::string& from, const std::string& target, bool driverFile, std::string& staged,
               std::string& error) {
  if (driverFile && LinkDriverFiles()) {
    // A link under a staging name, renamed into place as a copy is; where no link can be
    // made (another file system), a copy.
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::canonical(from, ec);
    const int fd = ec ? -1 : OpenStagingFile(target, staged);
    if (fd >= 0) {
      ::close(fd);
      if (::unlink(staged.c_str()) == 0 && ::link(file.c_str(), staged.c_str()) == 0) return true;
      ::unlink(staged.c_str());
    }
  }
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = "cannot read " + from + ": " + ErrnoText(errno);
    return false;
  }
  struct stat st {};
  ::fstat(in, &st);
  const int out = OpenStagingFile(target, staged);
  if (out < 0) {
    error = "cannot write " + target + ": " + ErrnoText(errno);
    ::close(in);
    return false;
  }
  ::fchmod(out, st.st_mode & 0777);
  std::vector<char> buffer(1 << 16);
  int failed = 0;
  bool readFailed = false;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failed = errno;
      readFailed = true;
      break;
    }
    if (n == 0) break;
    if ((failed = WriteAll(out, buffer.data(), static_cast<std::size_t>(n))) != 0) break;
  }
  ::close(in);
  failed = CloseStaged(out, failed);
  if (failed) {
    ::unlink(staged.c_str());
    error = (readFailed ? "cannot read " + from : "cannot write " + target) + ": " + ErrnoText(failed);
    return false;
  }
  return true;
}

bool StageBytes(const std::string& bytes, const std::string& target, std::string& staged, std::string& error) {
  const int fd = OpenStagingFile(target, staged);
  if (fd < 0) {
    error = "cannot write " + target + ": " + ErrnoText(errno);
    return false;
  }
  ::fchmod(fd, 0644);
  if (const int failed = CloseStaged(fd, WriteAll(fd, bytes.data(), bytes.size())); failed != 0) {
    ::unlink(staged.c_str());
    error = "cannot write " + target + ": " + ErrnoText(failed);
    return false;
  }
  return true;
}

bool CopyWholeFile(const std::string& from, const std::string& to, std::string& error) {
  std::string staged;
  if (!StageFile(from, to, false, staged, error)) return false;
  if (!RenameIntoPlace(staged, to, error)) {
    ::unlink(staged.c_str());
    return false;
  }
  return true;
}

bool PlaceDriverFile(const std::filesystem::path& source, const std::filesystem::path& target, std::string& error) {
  // Staged whole and renamed over the target: an existing file (or a link to another) is
  // replaced, never written through, and stays as it was when the copy does not fit.
  std::string staged;
  if (!StageFile(source.string(), target.string(), true, staged, error)) return false;
  if (!RenameIntoPlace(staged, target.string(), error)) {
    ::unlink(staged.c_str());
    return false;
  }
  return true;
}

}  // namespace drvhost
