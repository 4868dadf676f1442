// The private copy a shared object is mapped from. The dynamic loader maps the file it is
// given, and a mapped page of a file that another program cuts or writes over in place
// meanwhile reads what the file holds then, or ends the process with SIGBUS when the page now
// lies past the file's end. The loader therefore maps a sealed in-memory copy of the parts
// of the file it reads (the headers and the segments' pages, not the symbol tables or debug
// information that follow them), taken while the file stayed as it was and checked whole: no
// other program can change what the object runs from, and a file caught half written fails
// the load with an error instead.
#pragma once

#include <string>

#include "kernel/loaded_image.h"
#include "win/types.h"

namespace plat::loaded {

// A sealed copy of a shared object: its descriptor (closed by the owner once the object is
// unmapped, see ReleaseCopy), the path the dynamic loader maps it by, and the identity of
// the file it was read from.
struct ObjectCopy {
  int fd = -1;
  std::string path;
  FileStamp stamp;
};

// The largest shared object copied.
constexpr long long kMaxObjectBytes = 512ll << 20;

// Reads the parts of the shared object at `host` that the dynamic loader reads into a
// sealed copy, each at its place in the file (the copy has no section headers). ERROR_SUCCESS,
// or the error with nothing left open: the file's own open error; ERROR_SHARING_VIOLATION
// when it changed while it was read (it is being written); ERROR_BAD_EXE_FORMAT when it is not
// a whole 64-bit ELF object (cut short: a header, a program header, a segment or the section
// table past its end); ERROR_NOT_ENOUGH_MEMORY when it is larger than kMaxObjectBytes;
// ERROR_CANNOT_MAKE when the process can hold no copy (the copy would pass the process's
// file-size limit, which is never written past; no memory for it): the caller then maps the
// file itself (CheckedInPlace).
DWORD CopyObject(const std::string& host, ObjectCopy& out);

// For a process that can hold no copy: the file at `host` is a whole ELF object now (its
// identity in *stamp). The caller maps the file, moves the object's pages into its own memory
// at once (MakePrivate), and refuses the object when SameAsChecked says the file moved.
DWORD CheckedInPlace(const std::string& host, FileStamp* stamp);
bool SameAsChecked(const std::string& host, const FileStamp& stamp);

// After the object mapped from the copy was closed: the copy's descriptor is closed unless
// the dynamic loader still holds an object under the copy's path (one it will not unload),
// whose path must then never name another copy.
void ReleaseCopy(ObjectCopy& copy);

}  // namespace plat::loaded
