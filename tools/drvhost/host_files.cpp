#include "host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

// Opens a new temporary file beside `path`; -1 with errno set when it cannot.
int OpenTemporary(const std::string& path, std::string& temporary) {
  temporary = path + ".partial-XXXXXX";
  return ::mkstemp(temporary.data());
}

// Ends a temporary file: written whole and closed, then renamed over `path`; removed on
// any failure. Answers the failing call's errno, or 0.
int Finish(int fd, int failed, const std::string& temporary, const std::string& path) {
  if (!failed && ::fsync(fd) != 0) failed = errno;
  if (::close(fd) != 0 && !failed) failed = errno;
  if (!failed && ::rename(temporary.c_str(), path.c_str()) != 0) failed = errno;
  if (failed) ::unlink(temporary.c_str());
  return failed;
}

}  // namespace

std::string FileErrorText(const std::error_code& ec) {
  if (ec == std::errc::no_space_on_device) return "no space left on the device";
  if (ec == std::errc::permission_denied) return "permission denied";
  if (ec == std::errc::no_such_file_or_directory) return "no such file or folder";
  return ec.message();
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
  // Read to the limit and no further, whatever the file grows to meanwhile.
  std::string read(limit + 1 < 65536 ? limit + 1 : 65536, '\0');
  bytes.clear();
  for (;;) {
    const std::size_t room = std::min(read.size(), limit + 1 - bytes.size());
    const ssize_t n = ::read(fd, read.data(), room);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int failed = errno;
      ::close(fd);
      error = "cannot read " + named + ": " + ErrnoText(failed);
      return false;
    }
    if (n == 0) break;
    bytes.append(read.data(), static_cast<std::size_t>(n));
    if (bytes.size() > limit) {
      ::close(fd);
      error = named + " holds more than the " + std::to_string(limit) + " bytes " + Article(what) + " may";
      return false;
    }
  }
  ::close(fd);
  return true;
}

bool WriteWholeFile(const std::string& path, const void* bytes, std::size_t size, std::string& error) {
  std::string temporary;
  const int fd = OpenTemporary(path, temporary);
  if (fd < 0) {
    error = "cannot write " + path + ": " + ErrnoText(errno);
    return false;
  }
  ::fchmod(fd, 0644);
  const int failed = Finish(fd, WriteAll(fd, static_cast<const char*>(bytes), size), temporary, path);
  if (failed) error = "cannot write " + path + ": " + ErrnoText(failed);
  return failed == 0;
}

bool CopyWholeFile(const std::string& from, const std::string& to, std::string& error) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = "cannot read " + from + ": " + ErrnoText(errno);
    return false;
  }
  struct stat st {};
  ::fstat(in, &st);
  std::string temporary;
  const int out = OpenTemporary(to, temporary);
  if (out < 0) {
    error = "cannot write " + to + ": " + ErrnoText(errno);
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
  failed = Finish(out, failed, temporary, to);
  if (failed) error = (readFailed ? "cannot read " + from : "cannot write " + to) + ": " + ErrnoText(failed);
  return failed == 0;
}

// Whether driver files may be hard links to the files they were installed from: only where
// the environment asks for it (the tests, which install many roots from one build), never by
// default, since a root owns its files and an edit in one would change the source and every
// other root linked to it.
bool LinkDriverFiles() {
  const char* env = std::getenv("KOVA_INSTALL_LINKS_DRIVER_FILES");
  return env && std::string(env) == "1";
}

bool PlaceDriverFile(const std::filesystem::path& source, const std::filesystem::path& target, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (LinkDriverFiles()) {
    const fs::path file = fs::canonical(source, ec);
    // A link takes the target's name only once the old file is gone.
    if (!ec) fs::remove(target, ec);
    if (!ec) fs::create_hard_link(file, target, ec);
    if (!ec) return true;
  }
  // Written whole under a temporary name and renamed over the target: an existing file (or a
  // link to another) is replaced, never written through, and stays as it was when the copy
  // does not fit.
  return CopyWholeFile(source.string(), target.string(), error);
}

}  // namespace drvhost
