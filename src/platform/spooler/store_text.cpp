/*
 * Encodes store text and bytes, parses numbers and fields within limits, and writes store files.
 * Escape and Unescape are inverses: Unescape accepts only what Escape can emit. Hex and UnHex pair
 * the same way. ReplaceFile swaps in a whole file through a temporary file and a rename.
 * AppendToFile adds lines to a file only while its length still matches what the caller last read.
 * StoreLock serialises writers by holding an exclusive lock on the folder's ".lock" file from
 * construction to destruction.
 */
#include "store_text.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "../core/store_locks.h"
#include "../core/written_files.h"
#include "plat/system.h"
#include "plat/wstr.h"
#include "win/errors.h"

namespace plat::spooler::text {
namespace {

// Accepts both letter cases; -1 marks any other character, and ParseNumber additionally rejects
// digits at or above its base.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr char kDigits[] = "0123456789abcdef";

}  // namespace

std::string Escape(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (WCHAR c : s) {
    // '%' is escaped because it starts an escape, and '|' because Split uses it between fields;
    // for example '|' (0x7C) becomes "%u007c".
    if (c >= 0x20 && c < 0x7F && c != u'%' && c != u'|') {
      out.push_back(static_cast<char>(c));
    } else {
      out += "%u";
      out.push_back(kDigits[(c >> 12) & 0xF]);
      out.push_back(kDigits[(c >> 8) & 0xF]);
      out.push_back(kDigits[(c >> 4) & 0xF]);
      out.push_back(kDigits[c & 0xF]);
    }
  }
  return out;
}

std::optional<std::u16string> Unescape(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c != '%') {
      // A raw byte that Escape would have escaped makes the whole text invalid rather than being
      // passed through.
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F || c == '|') return std::nullopt;
      out.push_back(static_cast<WCHAR>(c));
      continue;
    }
    // A '%' needs five more bytes, "uXXXX"; a cut-off escape such as "%u00" at the end fails here.
    if (i + 6 > s.size() || s[i + 1] != 'u') return std::nullopt;
    unsigned v = 0;
    for (std::size_t k = 2; k < 6; ++k) {
      int d = HexDigit(s[i + k]);
      if (d < 0) return std::nullopt;
      v = (v << 4) | static_cast<unsigned>(d);
    }
    out.push_back(static_cast<WCHAR>(v));
    // Together with the loop's ++i this steps over all six bytes of the escape.
    i += 5;
  }
  return out;
}

std::string Hex(const std::vector<BYTE>& bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (BYTE b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  return out;
}

std::optional<std::vector<BYTE>> UnHex(std::string_view s) {
  if (s.size() % 2) return std::nullopt;
  std::vector<BYTE> out(s.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    int hi = HexDigit(s[2 * i]), lo = HexDigit(s[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<BYTE>((hi << 4) | lo);
  }
  return out;
}

std::string Number(DWORD v) { return std::to_string(v); }

std::optional<DWORD> ParseNumber(std::string_view s) {
  unsigned base = 10;
  // The prefix counts only when digits follow, so "0x" alone stays decimal and then fails on 'x'.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  // Ten digits are enough for 4294967295, so a longer text, even with leading zeros, is refused.
  if (s.empty() || s.size() > 10) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0 || static_cast<unsigned>(d) >= base) return std::nullopt;
    v = v * base + static_cast<unsigned>(d);
    // Checked after every digit: "4294967296" fails on its last digit, and the 64-bit value cannot
    // wrap first.
    if (v > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<DWORD>(v);
}

// Empty fields are kept: "a||b" gives "a", "", "b", and an empty string gives one empty part.
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t p = s.find(sep, start);
    if (p == std::string_view::npos) {
      parts.push_back(s.substr(start));
      break;
    }
    parts.push_back(s.substr(start, p - start));
    start = p + 1;
  }
  return parts;
}

bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
  std::size_t p = line.find('=');
  if (p == std::string_view::npos) return false;
  key = line.substr(0, p);
  value = line.substr(p + 1);
  return true;
}

bool TextField(std::string_view v, std::u16string& out, std::size_t limit) {
  // Rejects long input before decoding it: with limit 255, any value of 1536 bytes or more is
  // refused outright.
  if (v.size() / 6 > limit) return false;  // no unit takes more than six bytes
  auto t = Unescape(v);
  if (!t || t->size() > limit) return false;
  out = std::move(*t);
  return true;
}

bool NumberField(std::string_view v, DWORD& out) {
  auto n = ParseNumber(v);
  if (!n) return false;
  out = *n;
  return true;
}

bool BytesField(std::string_view v, std::vector<BYTE>& out, std::size_t limit) {
  // Odd lengths pass this check and are refused by UnHex.
  if (v.size() / 2 > limit) return false;
  auto b = UnHex(v);
  if (!b) return false;
  out = std::move(*b);
  return true;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string data;
  char buf[8192];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return data;
}

DWORD WriteError(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ECANCELED: return ERROR_CANCELLED;  // a wait for the store's lock given up
    default: return ERROR_WRITE_FAULT;
  }
}

DWORD ReplaceFile(const std::string& path, const std::string& bytes) {
  static std::atomic<unsigned> counter{0};
  // The process id and counter keep the temporary names of concurrent writers, in this process or
  // others, apart.
  std::string tmp = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return WriteError(errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A write of zero bytes is treated as a full disk.
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      const int err = n < 0 ? errno : ENOSPC;
      ::close(fd);
      ::unlink(tmp.c_str());
      return WriteError(err);
    }
    done += static_cast<std::size_t>(n);
  }
  // The target is replaced only once every byte is written and closed; on any failure it is left
  // as it was and the temporary file is removed.
  if (::close(fd) != 0 || ::rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return WriteError(err);
  }
  written::Note(path);
  return ERROR_SUCCESS;
}

DWORD AppendToFile(const std::string& path, std::size_t size, const std::string& bytes) {
  // Without O_CREAT, a missing file counts as a changed file (ERROR_INVALID_DATA).
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return ERROR_INVALID_DATA;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) != size) {
    ::close(fd);
    return ERROR_INVALID_DATA;
  }
  std::size_t done = 0;
  int err = 0;
  while (done < bytes.size()) {
    // pwrite at size + done places the line exactly after the length that was checked.
    ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(size + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // On a failed write the file is truncated back to its checked length.
  if (err != 0) (void)::ftruncate(fd, static_cast<off_t>(size));  // a part of a line is not left behind
  // Noted whenever the file may have changed, including after a partial write that was cut off.
  if (done > 0 || err != 0) written::Note(path);
  // A close error counts only when the writes succeeded; without an errno it is reported as EIO,
  // giving ERROR_WRITE_FAULT.
  if (::close(fd) != 0 && err == 0) err = errno ? errno : EIO;
  if (err == 0) return ERROR_SUCCESS;
  return WriteError(err);
}

std::string FileKey(std::u16string_view name) {
  // Each folded unit is hashed low byte first, then high byte. The prefix keeps at most 40
  // characters: only A-Z (lowered) and 0-9, with each run of other units collapsed to one '-';
  // folded "HP 4" gives "hp-4". Names differing only in case get the same key.
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the folded UTF-16 units
  std::string prefix;
  for (WCHAR c : name) {
    WCHAR f = FoldCase(c);
    h ^= static_cast<std::uint64_t>(f & 0xFF);
    h *= 1099511628211ull;
    h ^= static_cast<std::uint64_t>(f >> 8);
    h *= 1099511628211ull;
    if (prefix.size() < 40) {
      if ((f >= u'A' && f <= u'Z') || (f >= u'0' && f <= u'9'))
        prefix.push_back(static_cast<char>(f >= u'A' && f <= u'Z' ? f + 32 : f));
      else if (prefix.empty() || prefix.back() != '-')
        prefix.push_back('-');
    }
  }
  char hash[17];
  // 16 hex digits and the terminating NUL fill the 17 bytes.
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(h));
  return prefix + "." + hash;
}

StoreLock::StoreLock() {
  std::string path = StoreFolder("spooler") + "/.lock";
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // On failure fd_ stays -1, so Held() is false and Error() gives the reason.
  if (fd_ < 0) {
    error_ = WriteError(errno);
    return;
  }
  StoreLockWait wait;
  wait.kind = StoreLockKind::kSpoolerStore;
  wait.fd = fd_;
  // A nonzero result is an errno; ECANCELED becomes ERROR_CANCELLED through WriteError.
  if (const int err = locks::LockExclusive(wait)) {
    error_ = WriteError(err);
    ::close(fd_);
    fd_ = -1;
  }
}

StoreLock::~StoreLock() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
}

}  // namespace plat::spooler::text
