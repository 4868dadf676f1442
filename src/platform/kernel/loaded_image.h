// The writable static storage of a loaded shared object: what it holds right after the object
// is mapped, and where it differs later. The loader keeps an object mapped after its last
// free only while nothing differs, so that no state of one load reaches the next.
#pragma once

#include <link.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace plat::loaded {

// A byte range of a loaded shared object.
struct Span {
  std::uintptr_t at = 0;
  std::size_t size = 0;
};

// What a shared object's writable static storage holds right after it is mapped (its
// constructors run, its DllMain not yet called): the writable data outside the part made
// read-only after relocation, and the image its thread-local blocks start from.
struct LoadedImage {
  std::vector<Span> spans;
  std::vector<unsigned char> bytes;  // the spans' bytes, one after the other
  Span tlsImage;                     // the initialised part of a thread's block
  std::size_t tlsSize = 0;           // the whole block; the rest starts as zeros
};

// The identity of the file a shared object was mapped from: a module is mapped again
// from it only while it is the same file, unchanged.
struct FileStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};
  bool operator==(const FileStamp& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

// The file's identity now; false when it cannot be read.
bool StampOf(const std::string& host, FileStamp& out);
// The identity a stat of the file shows.
FileStamp StampFrom(const struct stat& st);

// The object's writable static storage as it is now, or null when it cannot be found.
std::shared_ptr<const LoadedImage> TakeImage(const link_map* map);

// Where the object's storage differs from its image, as "+offset:length" from the object's
// base (differences a few bytes apart are one range), at most 64 ranges: its static storage,
// and the calling thread's block of its thread-local storage ("thread-local+offset:length").
std::vector<std::string> ChangesSince(void* dl, const link_map* map, const LoadedImage& image);

// Moves the object's segments into memory of their own, their bytes and protections kept, so
// that the object no longer reads its file: a file truncated and written over in place while
// the object is kept mapped cannot change its code or data (a private file mapping does not
// survive a truncation). False when a segment could not be moved (it may then be either).
bool MakePrivate(const link_map* map);

}  // namespace plat::loaded
