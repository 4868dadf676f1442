// Whole files read once and kept: a file read again while it is still the version that was
// read is answered from memory, without opening it. A version is known by what a look at
// the path shows (attributes, creation time, size and last-write time; the platform answers
// the look from memory while nothing changed on the disk), and is kept only when it was
// last written before the clock's current tick (a later write in place then changes its
// last-write time), so a file rewritten or replaced in any way is read again. The last few
// files read are kept.
#pragma once

#include <string>

#include "win/types.h"

// A file's version: what a look at its path shows. A file replaced by another shows another
// creation time, one written over another size or last-write time.
struct FileVersion {
  DWORD attributes = 0;
  ULONGLONG creation = 0;
  ULONGLONG size = 0;
  ULONGLONG lastWrite = 0;
  bool operator==(const FileVersion& o) const {
    return attributes == o.attributes && creation == o.creation && size == o.size && lastWrite == o.lastWrite;
  }
};
// A last-write time this close to the clock (100 ns units: 50 ms) may still change within one
// tick: a version that new is not kept.
constexpr ULONGLONG kFileVersionSettleTime = 500000;
// A file time as one number of 100 ns units.
inline ULONGLONG FileTimeValue(const FILETIME& t) {
  return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}
// The version of the file at the path now; false when it cannot be looked at or is a folder.
[[nodiscard]] bool FileVersionOf(const WCHAR* path, FileVersion* out);

// The bytes of the whole file. False when it is not kept and cannot be opened (the open's
// error is the last error), sized, or read whole.
[[nodiscard]] bool ReadWholeFileKept(const WCHAR* path, std::string& bytes);
// How many times ReadWholeFileKept read a file from disk since the library started.
unsigned long long WholeFileDiskReads();
// Forgets the files kept and the count (the library's detach calls it, when no other thread
// can be reading one).
void ForgetKeptFileReads();
