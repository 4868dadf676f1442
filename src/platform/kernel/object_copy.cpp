// The sealed copy a shared object is mapped from.
#include "kernel/object_copy.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "kernel/files_internal.h"
#include "win/errors.h"

namespace plat::loaded {
namespace {

// Closes a descriptor when it goes out of scope, unless it was handed on.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int Release() {
    const int out = fd;
    fd = -1;
    return out;
  }
};

bool ReadAt(int fd, long long at, void* to, std::size_t n) {
  auto* p = static_cast<char*>(to);
  while (n > 0) {
    const ssize_t got = ::pread(fd, p, n, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    at += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

// Within [0, size): `count` entries of `each` bytes from `at`, without overflow.
bool Inside(std::uint64_t at, std::uint64_t count, std::uint64_t each, std::uint64_t size) {
  if (at > size) return false;
  if (each != 0 && count > (size - at) / each) return false;
  return true;
}

// The parts of the object the dynamic loader reads, as byte ranges of its file in order,
// none overlapping: the header with the program headers, and each segment's file bytes, in
// the whole pages the loader maps them by (as far as the file reaches).
struct Layout {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;  // [from, to)
  std::uint64_t end = 0;                                        // where the last range ends
};

constexpr std::uint64_t kPage = 4096;

void AddRange(std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges, std::uint64_t from, std::uint64_t to,
              std::uint64_t size) {
  from &= ~(kPage - 1);
  to = to >= size ? size : std::min(size, (to + kPage - 1) & ~(kPage - 1));
  if (from < to) ranges.emplace_back(from, to);
}

// Every part of the object the dynamic loader reads lies inside its `size` bytes: the
// header, the program headers, each segment's file bytes, and the section headers (written
// last by the linker, so a file cut anywhere short of its end fails here). The parts the
// loader reads in *layout when asked.
bool WholeElfObject(int fd, long long size, Layout* layout = nullptr) {
  Elf64_Ehdr eh;
  const auto bytes = static_cast<std::uint64_t>(size);
  if (bytes < sizeof eh || !ReadAt(fd, 0, &eh, sizeof eh)) return false;
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return false;
  if (eh.e_phentsize != sizeof(Elf64_Phdr) || eh.e_phnum == 0 || eh.e_phnum == PN_XNUM) return false;
  if (!Inside(eh.e_phoff, eh.e_phnum, sizeof(Elf64_Phdr), bytes)) return false;
  if (eh.e_shoff != 0 && !Inside(eh.e_shoff, eh.e_shnum, eh.e_shentsize, bytes)) return false;
  std::vector<Elf64_Phdr> headers(eh.e_phnum);  // at most 65,534 of 56 bytes, inside the file
  if (!ReadAt(fd, static_cast<long long>(eh.e_phoff), headers.data(), headers.size() * sizeof(Elf64_Phdr)))
    return false;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> parts;
  AddRange(parts, 0, std::max<std::uint64_t>(sizeof eh, eh.e_phoff + eh.e_phnum * sizeof(Elf64_Phdr)), bytes);
  for (const Elf64_Phdr& ph : headers) {
    if (ph.p_type == PT_NULL) continue;
    if (!Inside(ph.p_offset, 1, ph.p_filesz, bytes)) return false;
    if (ph.p_filesz != 0) AddRange(parts, ph.p_offset, ph.p_offset + ph.p_filesz, bytes);
  }
  if (!layout) return true;
  std::sort(parts.begin(), parts.end());
  layout->ranges.clear();
  for (const auto& [from, to] : parts) {
    if (!layout->ranges.empty() && from <= layout->ranges.back().second)
      layout->ranges.back().second = std::max(layout->ranges.back().second, to);
    else
      layout->ranges.emplace_back(from, to);
  }
  layout->end = layout->ranges.back().second;
  return true;
}

bool WriteAt(int fd, std::uint64_t at, const char* from, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::pwrite(fd, from, n, static_cast<off_t>(at));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    from += w;
    at += static_cast<std::uint64_t>(w);
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Copies the bytes [from, to) of `in` to the same place in `out`; false with errno set (EIO:
// the file ended before `to`).
bool CopyRange(int in, int out, std::uint64_t from, std::uint64_t to) {
  if (::lseek(out, static_cast<off_t>(from), SEEK_SET) < 0) return false;
  off_t at = static_cast<off_t>(from);
  while (static_cast<std::uint64_t>(at) < to) {
    const ssize_t n = ::sendfile(out, in, &at, static_cast<std::size_t>(to - static_cast<std::uint64_t>(at)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EINVAL || errno == ENOSYS)) break;  // read and write below
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
  }
  char buf[1 << 16];
  while (static_cast<std::uint64_t>(at) < to) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buf, to - static_cast<std::uint64_t>(at)));
    const ssize_t n = ::pread(in, buf, want, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    if (!WriteAt(out, static_cast<std::uint64_t>(at), buf, static_cast<std::size_t>(n))) return false;
    at += n;
  }
  return true;
}

// The process may write a file `end` bytes long: a write past its file-size limit ends it
// by SIGXFSZ (unless the signal is ignored or caught) before the write can answer EFBIG.
bool WithinFileSizeLimit(std::uint64_t end) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
  return limit.rlim_cur == RLIM_INFINITY || end <= limit.rlim_cur;
}

// The copy holds no section headers (they lie past its end), and its header says so.
bool DropSectionHeaders(int fd) {
  Elf64_Ehdr eh;
  if (!ReadAt(fd, 0, &eh, sizeof eh)) return false;
  eh.e_shoff = 0;
  eh.e_shnum = 0;
  eh.e_shstrndx = SHN_UNDEF;
  return WriteAt(fd, 0, reinterpret_cast<const char*>(&eh), sizeof eh);
}

// The same bytes as far as a stat tells: what a write changes (the size, the time of the
// last write), not the change time, which a link made or removed elsewhere also moves (roots
// whose driver files are hard links of one file are installed and removed side by side).
bool SameContent(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

std::string CopyName(const std::string& host) {
  // The copy's name shows in the process's mappings; memfd names are at most 249 bytes.
  return host.size() <= 240 ? host : host.substr(host.size() - 240);
}

}  // namespace

DWORD CopyObject(const std::string& host, ObjectCopy& out) {
  out = ObjectCopy{};
  Fd file{::open(host.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return ErrnoToWin(errno);
  struct stat before {};
  if (::fstat(file.fd, &before) != 0) return ErrnoToWin(errno);
  if (!S_ISREG(before.st_mode)) return ERROR_BAD_EXE_FORMAT;
  if (before.st_size > kMaxObjectBytes) return ERROR_NOT_ENOUGH_MEMORY;
  Layout layout;
  if (!WholeElfObject(file.fd, before.st_size, &layout)) return ERROR_BAD_EXE_FORMAT;
  // The copy counts against the process's file-size limit and its memory. A limit it would
  // pass is never reached: the caller maps the file itself.
  if (!WithinFileSizeLimit(layout.end)) return ERROR_CANNOT_MAKE;
  Fd copy{::memfd_create(CopyName(host).c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING)};
  if (copy.fd < 0) return errno == EMFILE || errno == ENFILE ? ERROR_TOO_MANY_OPEN_FILES : ERROR_CANNOT_MAKE;
  // What the loader reads, each part where the file holds it; the rest (the symbol tables,
  // debug information) is left out and takes no memory.
  for (const auto& [from, to] : layout.ranges) {
    if (CopyRange(file.fd, copy.fd, from, to)) continue;
    if (errno == EIO) return ERROR_SHARING_VIOLATION;  // cut short while it was read
    return errno == EFBIG || errno == ENOSPC || errno == ENOMEM ? ERROR_CANNOT_MAKE : ErrnoToWin(errno);
  }
  struct stat after {};
  if (::fstat(file.fd, &after) != 0) return ErrnoToWin(errno);
  // Written to while it was read: what was read may mix two states of the file.
  if (!SameContent(after, before)) return ERROR_SHARING_VIOLATION;
  // The copy's own headers name the parts it holds, each whole.
  Layout held;
  if (!DropSectionHeaders(copy.fd) || !WholeElfObject(copy.fd, static_cast<long long>(layout.end), &held) ||
      held.ranges != layout.ranges)
    return ERROR_BAD_EXE_FORMAT;
  // Sealed: nothing can cut, grow or write the copy while objects run from it.
  if (::fcntl(copy.fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
    return ERROR_NOT_ENOUGH_MEMORY;
  out.stamp = StampFrom(before);
  // The process's own number in the path, so that another process (a symbolizer) reading
  // the object by its path reads this copy.
  out.path = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(copy.fd);
  out.fd = copy.Release();
  return ERROR_SUCCESS;
}

DWORD CheckedInPlace(const std::string& host, FileStamp* stamp) {
  Fd file{::open(host.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return ErrnoToWin(errno);
  struct stat before {};
  if (::fstat(file.fd, &before) != 0) return ErrnoToWin(errno);
  if (!S_ISREG(before.st_mode)) return ERROR_BAD_EXE_FORMAT;
  if (!WholeElfObject(file.fd, before.st_size)) return ERROR_BAD_EXE_FORMAT;
  struct stat after {};
  if (::fstat(file.fd, &after) != 0) return ErrnoToWin(errno);
  if (!SameContent(after, before)) return ERROR_SHARING_VIOLATION;
  *stamp = StampFrom(before);
  return ERROR_SUCCESS;
}

bool SameAsChecked(const std::string& host, const FileStamp& stamp) {
  FileStamp now;
  return StampOf(host, now) && now.dev == stamp.dev && now.ino == stamp.ino && now.size == stamp.size &&
         now.mtime.tv_sec == stamp.mtime.tv_sec && now.mtime.tv_nsec == stamp.mtime.tv_nsec;
}

void ReleaseCopy(ObjectCopy& copy) {
  if (copy.fd < 0) return;
  // An object the dynamic loader keeps (one it never unloads) answers to its path: the
  // descriptor stays open so that its number, and so the path, names no other copy.
  if (void* still = dlopen(copy.path.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
    dlclose(still);
  } else {
    ::close(copy.fd);
  }
  copy = ObjectCopy{};
}

}  // namespace plat::loaded
