// Reading and writing through file handles: transfers, the file pointer, the end of file,
// sizes, the information record and the times of an open file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <limits>

#include "core/store_changes.h"
#include "core/written_files.h"
#include "kernel/attributes.h"
#include "kernel/files_internal.h"
#include "plat/system.h"
#include "win/errors.h"

namespace plat {
namespace {

// A write sets the archive attribute, as on Windows; the store is consulted once per handle.
// The mark is best effort, its failure (a full disk) dropped: it follows bytes already
// written, which it must not report as not written, and no caller decides on it (the driver
// sets the bit itself where it wants it, through SetFileAttributesW, whose failure it sees;
// a file's change shows in its write time and size, which the write changed).
void MarkArchived(FileObject& f) {
  // The flag is set before anything else, so a failed fstat or store is not retried: the store is
  // asked at most once per handle, even when that try fails.
  if (f.archiveChecked) return;
  f.archiveChecked = true;
  struct stat st;
  if (::fstat(f.fd, &st) != 0) return;
  // Stored only when the bit is missing, so a file already marked costs no write to the store.
  DWORD bits = StoredAttributes(f.hostPath, st);
  if (!(bits & FILE_ATTRIBUTE_ARCHIVE)) StoreAttributes(f.hostPath, st, bits | FILE_ATTRIBUTE_ARCHIVE);
}

// What any write that wrote bytes does, whole or cut short: the archive attribute, and the
// count that tells every process of the root the file changed.
void NoteWritten(FileObject& f) {
  // Called on the paths of WriteFile that fail after writing something; its success path runs the
  // same steps inline.
  MarkArchived(f);
  plat::written::NoteContent(f.hostPath, f.fd);
  plat::changes::Bump(plat::changes::Store::FileWrites);
}

// Moves the pointer of an open file; answers a Windows error code and the new position.
DWORD Seek(FileObject& f, LONGLONG distance, DWORD method, LONGLONG& newPos, bool limit32) {
  // limit32 refuses positions above 0xFFFFFFFF; it is set for SetFilePointer without a high part.
  // A directory's position is computed and reported, but its descriptor is not moved.
  LONGLONG base = 0;
  switch (method) {
    case FILE_BEGIN: base = 0; break;
    case FILE_CURRENT: {
      off_t cur = ::lseek(f.fd, 0, SEEK_CUR);
      if (cur < 0) return ErrnoToWin(errno);
      base = cur;
      break;
    }
    case FILE_END: {
      struct stat st;
      if (::fstat(f.fd, &st) != 0) return ErrnoToWin(errno);
      base = st.st_size;
      break;
    }
    default: return ERROR_INVALID_PARAMETER;
  }
  // Only a positive distance can overflow, since base is never negative. A negative one that goes
  // below 0, as base 100 with distance -150, fails with ERROR_NEGATIVE_SEEK.
  if ((distance > 0 && base > std::numeric_limits<LONGLONG>::max() - distance)) return ERROR_INVALID_PARAMETER;
  LONGLONG pos = base + distance;
  if (pos < 0) return ERROR_NEGATIVE_SEEK;
  if (limit32 && pos > 0xFFFFFFFFLL) return ERROR_INVALID_PARAMETER;
  if (f.directory) {
    newPos = pos;
    return ERROR_SUCCESS;
  }
  if (::lseek(f.fd, static_cast<off_t>(pos), SEEK_SET) < 0) return ErrnoToWin(errno);
  newPos = pos;
  return ERROR_SUCCESS;
}

BOOL Fail(DWORD err) {
  SetLastError(err);
  return FALSE;
}

// The size in bytes at which writes count as a full disk; 0 means no limit. It is atomic because
// any thread's write reads it without a lock.
std::atomic<ULONGLONG> g_diskSize{0};

}  // namespace

void FailWritesPastSize(ULONGLONG bytes) { g_diskSize.store(bytes); }

// How many of the bytes starting at offset fit below the size. With a size of 1000, offset 900 and
// 200 bytes give 100, offset 1200 gives 0, and a size of 0 gives all 200.
ULONGLONG BytesThatFitOnDisk(ULONGLONG offset, ULONGLONG bytes) {
  const ULONGLONG size = g_diskSize.load(std::memory_order_relaxed);
  if (size == 0 || offset + bytes <= size) return bytes;
  return offset >= size ? 0 : size - offset;
}

}  // namespace plat

using namespace plat;

KOVA_EXPORT BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                          LPOVERLAPPED lpOverlapped) {
  try {
    // Zeroed first so every failure below reports 0 bytes read, except a host error that comes
    // after some bytes.
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
    auto f = FileFromHandle(hFile);
    if (!f) return FALSE;
    if (!lpNumberOfBytesRead && !lpOverlapped) return Fail(ERROR_INVALID_PARAMETER);
    if (!lpBuffer && nNumberOfBytesToRead) return Fail(ERROR_INVALID_PARAMETER);
    if (f->directory) return Fail(ERROR_INVALID_FUNCTION);
    if (!f->CanRead()) return Fail(ERROR_ACCESS_DENIED);
    if (lpOverlapped) {
      // The 64-bit offset is built from its halves: OffsetHigh 1 and Offset 0 give 4 GiB. The seek
      // moves the descriptor that holds the file pointer, so the pointer ends after the bytes
      // read.
      ULONGLONG off = (static_cast<ULONGLONG>(lpOverlapped->u.s.OffsetHigh) << 32) | lpOverlapped->u.s.Offset;
      if (off > static_cast<ULONGLONG>(std::numeric_limits<off_t>::max())) return Fail(ERROR_INVALID_PARAMETER);
      if (::lseek(f->fd, static_cast<off_t>(off), SEEK_SET) < 0) return Fail(ErrnoToWin(errno));
    }
    auto* p = static_cast<char*>(lpBuffer);
    DWORD done = 0;
    // Loops over short host reads until the count is met or end of file (a read of 0); an
    // interrupted read is retried.
    while (done < nNumberOfBytesToRead) {
      ssize_t n = ::read(f->fd, p + done, nNumberOfBytesToRead - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
        return Fail(errno == EISDIR ? ERROR_INVALID_FUNCTION : ERROR_READ_FAULT);
      }
      if (n == 0) break;
      done += static_cast<DWORD>(n);
    }
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
    if (lpOverlapped) lpOverlapped->InternalHigh = done;
    return TRUE;
  } catch (...) {
    // Any exception, such as a failed allocation, answers ERROR_NOT_ENOUGH_MEMORY.
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

KOVA_EXPORT BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                           LPOVERLAPPED lpOverlapped) {
  try {
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
    auto f = FileFromHandle(hFile);
    if (!f) return FALSE;
    if (!lpNumberOfBytesWritten && !lpOverlapped) return Fail(ERROR_INVALID_PARAMETER);
    if (!lpBuffer && nNumberOfBytesToWrite) return Fail(ERROR_INVALID_PARAMETER);
    if (f->directory) return Fail(ERROR_INVALID_FUNCTION);
    if (!f->CanWrite()) return Fail(ERROR_ACCESS_DENIED);
    // A handle with FILE_APPEND_DATA but not FILE_WRITE_DATA always writes at the end, whatever
    // offset the OVERLAPPED gives.
    if (!(f->access & FILE_WRITE_DATA)) {
      if (::lseek(f->fd, 0, SEEK_END) < 0) return Fail(ErrnoToWin(errno));  // append-only handle
    } else if (lpOverlapped) {
      ULONGLONG off = (static_cast<ULONGLONG>(lpOverlapped->u.s.OffsetHigh) << 32) | lpOverlapped->u.s.Offset;
      // An offset of all ones also means the end of the file.
      if (off == 0xFFFFFFFFFFFFFFFFull) {
        if (::lseek(f->fd, 0, SEEK_END) < 0) return Fail(ErrnoToWin(errno));
      } else {
        if (off > static_cast<ULONGLONG>(std::numeric_limits<off_t>::max())) return Fail(ERROR_INVALID_PARAMETER);
        if (::lseek(f->fd, static_cast<off_t>(off), SEEK_SET) < 0) return Fail(ErrnoToWin(errno));
      }
    }
    const auto* p = static_cast<const char*>(lpBuffer);
    DWORD done = 0;
    // A full disk (see FailWritesPastSize) takes what fits and refuses the rest.
    DWORD fits = nNumberOfBytesToWrite;
    // When the current position cannot be read, the whole request counts as fitting. With a size
    // of 1000, position 900 and 200 bytes, fits is 100: the loop writes 100, then reports 100
    // written with ERROR_DISK_FULL.
    if (off_t at = ::lseek(f->fd, 0, SEEK_CUR); at >= 0)
      fits = static_cast<DWORD>(BytesThatFitOnDisk(static_cast<ULONGLONG>(at), nNumberOfBytesToWrite));
    while (done < nNumberOfBytesToWrite) {
      if (done == fits) {
        if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
        if (done) NoteWritten(*f);
        return Fail(ERROR_DISK_FULL);
      }
      // Never asks for bytes past fits, so the host write cannot run over the size.
      ssize_t n = ::write(f->fd, p + done, fits - done);
      if (n < 0 && errno == EINTR) continue;
      // A write of 0 bytes is treated as a full disk (ENOSPC), which keeps the loop from spinning.
      if (n <= 0) {
        int e = n < 0 ? errno : ENOSPC;
        if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
        if (done) NoteWritten(*f);  // what was written stays written
        return Fail(e == ENOSPC || e == EDQUOT ? ERROR_DISK_FULL : e == EFBIG ? ERROR_FILE_TOO_LARGE : ERROR_WRITE_FAULT);
      }
      done += static_cast<DWORD>(n);
    }
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
    if (lpOverlapped) lpOverlapped->InternalHigh = done;
    if (done) MarkArchived(*f);
    if (done) plat::written::NoteContent(f->hostPath, f->fd);
    // The change count is bumped even for a write of 0 bytes, unlike the archive mark and the
    // content note.
    plat::changes::Bump(plat::changes::Store::FileWrites);
    return TRUE;
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

KOVA_EXPORT DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  auto f = FileFromHandle(hFile);
  if (!f) return INVALID_SET_FILE_POINTER;
  LONGLONG distance = lDistanceToMove;
  // With a high part, the distance is high:low as one signed 64-bit value (high -1 and low
  // 0xFFFFFFF0 give -16); without one, the LONG is sign-extended.
  if (lpDistanceToMoveHigh)
    distance = static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*lpDistanceToMoveHigh)) << 32) |
                                     static_cast<DWORD>(lDistanceToMove));
  LONGLONG pos = 0;
  DWORD err = Seek(*f, distance, dwMoveMethod, pos, lpDistanceToMoveHigh == nullptr);
  if (err != ERROR_SUCCESS) {
    SetLastError(err);
    return INVALID_SET_FILE_POINTER;
  }
  // The high half of the new position goes back through the same pointer.
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<ULONGLONG>(pos) >> 32);
  DWORD low = static_cast<DWORD>(pos & 0xFFFFFFFF);
  if (low == INVALID_SET_FILE_POINTER) SetLastError(NO_ERROR);  // tells a real position from a failure
  return low;
}

KOVA_EXPORT BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                                  DWORD dwMoveMethod) {
  auto f = FileFromHandle(hFile);
  if (!f) return FALSE;
  LONGLONG pos = 0;
  DWORD err = Seek(*f, liDistanceToMove.QuadPart, dwMoveMethod, pos, false);
  if (err != ERROR_SUCCESS) return Fail(err);
  if (lpNewFilePointer) lpNewFilePointer->QuadPart = pos;
  return TRUE;
}

// Cuts or extends the file to the current pointer. An append-only handle is refused, as it lacks
// FILE_WRITE_DATA.
KOVA_EXPORT BOOL SetEndOfFile(HANDLE hFile) {
  auto f = FileFromHandle(hFile);
  if (!f) return FALSE;
  if (f->directory) return Fail(ERROR_INVALID_FUNCTION);
  if (!(f->access & FILE_WRITE_DATA)) return Fail(ERROR_ACCESS_DENIED);
  off_t cur = ::lseek(f->fd, 0, SEEK_CUR);
  if (cur < 0) return Fail(ErrnoToWin(errno));
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return Fail(ErrnoToWin(errno));
  // Only cutting a mapped file shorter is refused; extending it is allowed.
  if (cur < st.st_size && IsFileMapped(f->dev, f->ino)) return Fail(ERROR_USER_MAPPED_FILE);
  if (::ftruncate(f->fd, cur) != 0) return Fail(errno == ENOSPC ? ERROR_DISK_FULL : ErrnoToWin(errno));
  MarkArchived(*f);
  plat::written::NoteContent(f->hostPath, f->fd);
  plat::changes::Bump(plat::changes::Store::FileWrites);
  return TRUE;
}

KOVA_EXPORT BOOL FlushFileBuffers(HANDLE hFile) {
  auto f = FileFromHandle(hFile);
  if (!f) return FALSE;
  if (!f->CanWrite()) return Fail(ERROR_ACCESS_DENIED);
  // EINVAL, from a descriptor that supports no sync, counts as success.
  if (::fdatasync(f->fd) != 0 && errno != EINVAL) return Fail(ErrnoToWin(errno));
  return TRUE;
}

KOVA_EXPORT DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  auto f = FileFromHandle(hFile);
  if (!f) return INVALID_FILE_SIZE;
  struct stat st;
  if (::fstat(f->fd, &st) != 0) {
    SetLastError(ErrnoToWin(errno));
    return INVALID_FILE_SIZE;
  }
  // A directory reports size 0.
  ULONGLONG size = f->directory ? 0 : static_cast<ULONGLONG>(st.st_size);
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  DWORD low = static_cast<DWORD>(size & 0xFFFFFFFF);
  // A real size whose low half is 0xFFFFFFFF, such as 4 GiB - 1, clears the last error so the
  // caller can tell it from INVALID_FILE_SIZE as a failure.
  if (low == INVALID_FILE_SIZE) SetLastError(NO_ERROR);
  return low;
}

KOVA_EXPORT BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  auto f = FileFromHandle(hFile);
  if (!f) return FALSE;
  if (!lpFileSize) return Fail(ERROR_INVALID_PARAMETER);
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return Fail(ErrnoToWin(errno));
  lpFileSize->QuadPart = f->directory ? 0 : static_cast<LONGLONG>(st.st_size);
  return TRUE;
}

KOVA_EXPORT DWORD GetFileType(HANDLE hFile) {
  auto obj = LookupHandle(hFile);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FILE_TYPE_UNKNOWN;
  }
  // Every other kind of handle answers FILE_TYPE_UNKNOWN with NO_ERROR, which tells it from an
  // invalid handle.
  if (obj->Kind() == ObjectKind::File) return FILE_TYPE_DISK;
  SetLastError(NO_ERROR);
  return FILE_TYPE_UNKNOWN;
}

KOVA_EXPORT BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation) {
  try {
    auto f = FileFromHandle(hFile);
    if (!f) return FALSE;
    if (!lpFileInformation) return Fail(ERROR_INVALID_PARAMETER);
    struct stat st;
    struct timespec birth {};
    if (!FstatWithBirth(f->fd, st, birth)) return Fail(ErrnoToWin(errno));
    WIN32_FILE_ATTRIBUTE_DATA data{};
    FillAttributeData(st, birth, data);
    BY_HANDLE_FILE_INFORMATION info{};
    // The attributes come from ReportedAttributes; only the times and size are taken from the
    // filled record.
    info.dwFileAttributes = ReportedAttributes(f->hostPath, st);
    info.ftCreationTime = data.ftCreationTime;
    info.ftLastAccessTime = data.ftLastAccessTime;
    info.ftLastWriteTime = data.ftLastWriteTime;
    ULONGLONG dev = st.st_dev;
    // Folds the 64-bit device into 32 bits by xoring its halves: 0x100000002 gives 3.
    info.dwVolumeSerialNumber = static_cast<DWORD>(dev ^ (dev >> 32));
    info.nFileSizeHigh = data.nFileSizeHigh;
    info.nFileSizeLow = data.nFileSizeLow;
    info.nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
    ULONGLONG ino = st.st_ino;
    info.nFileIndexHigh = static_cast<DWORD>(ino >> 32);
    info.nFileIndexLow = static_cast<DWORD>(ino & 0xFFFFFFFF);
    *lpFileInformation = info;
    return TRUE;
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

KOVA_EXPORT BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                             LPFILETIME lpLastWriteTime) {
  auto f = FileFromHandle(hFile);
  if (!f) return FALSE;
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return Fail(ErrnoToWin(errno));
  // A null pointer skips that time. The creation time is the birth time where the host keeps one.
  if (lpCreationTime) *lpCreationTime = ToFileTime(CreationTimeOf(f->fd, f->hostPath, st));
  if (lpLastAccessTime) *lpLastAccessTime = ToFileTime(st.st_atim);
  if (lpLastWriteTime) *lpLastWriteTime = ToFileTime(st.st_mtim);
  return TRUE;
}

// The creation time cannot be set on the host file system; it is accepted and left as it
// is. A time of 0 or of all ones leaves that time unchanged, as Windows does.
KOVA_EXPORT BOOL SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                             const FILETIME* lpLastWriteTime) {
  auto f = FileFromHandle(hFile);
  if (!f) return FALSE;
  if (!(f->access & FILE_WRITE_ATTRIBUTES)) return Fail(ERROR_ACCESS_DENIED);
  // Each time starts as UTIME_OMIT, which leaves that host time unchanged for a null pointer, 0 or
  // all ones. Values with the top bit set (negative as signed) are refused.
  auto convert = [](const FILETIME* ft, struct timespec& ts) {
    ts.tv_sec = 0;
    ts.tv_nsec = UTIME_OMIT;
    if (!ft) return true;
    ULONGLONG v = FileTimeValue(*ft);
    if (v == 0 || v == 0xFFFFFFFFFFFFFFFFull) return true;
    if (v > 0x7FFFFFFFFFFFFFFFull) return false;
    ts = FileTimeToTimespec(*ft);
    return true;
  };
  struct timespec times[2];
  struct timespec ignored;
  // The creation time is checked even though it is then dropped, so a bad one fails the call
  // before any time is set. times[0] is the access time and times[1] the write time, the order
  // futimens takes.
  if (!convert(lpCreationTime, ignored) || !convert(lpLastAccessTime, times[0]) || !convert(lpLastWriteTime, times[1]))
    return Fail(ERROR_INVALID_PARAMETER);
  // With both times omitted, no host call is made and no change is noted.
  if (times[0].tv_nsec == UTIME_OMIT && times[1].tv_nsec == UTIME_OMIT) return TRUE;
  if (::futimens(f->fd, times) != 0) return Fail(ErrnoToWin(errno));
  plat::written::NoteContent(f->hostPath, f->fd);
  plat::changes::Bump(plat::changes::Store::FileWrites);
  return TRUE;
}
