// A file's bytes read before a work writes it, written back when the work fails after it:
// what the work changed of the file goes, and a file the work made goes again.
#pragma once

#include <string>

#include "win/types.h"

class KeptFile {
 public:
  KeptFile() = default;
  KeptFile(const KeptFile&) = delete;
  KeptFile& operator=(const KeptFile&) = delete;
  KeptFile(KeptFile&&) = default;
  KeptFile& operator=(KeptFile&&) = default;

  // Reads the file whole (a missing file is kept as missing). False, with the failing
  // call's error, when it cannot be read: the work is then not to run.
  [[nodiscard]] bool Take(const WCHAR* path);
  // As Take, but a read-only file is not kept (no write goes into it): PutBack then leaves
  // it as it is.
  [[nodiscard]] bool TakeUnlessReadOnly(const WCHAR* path);
  // Whether a file is kept, and its path.
  bool Taken() const { return taken_; }
  const std::u16string& Path() const { return path_; }
  // Writes the bytes back through a copy that takes the file's place (or removes a file that
  // was missing), unless the file holds them still. False with the failing call's error.
  [[nodiscard]] bool PutBack();

 private:
  [[nodiscard]] bool TakeAs(const WCHAR* path, bool readOnlyLeft);

  std::u16string path_;
  std::string bytes_;
  bool taken_ = false;
  bool missing_ = false;
};

// The file given the bytes back unless it holds them still (it is read to compare, up to
// their size), through a copy that takes its place. False with the failing call's error.
[[nodiscard]] bool PutFileBytesBack(const WCHAR* path, const std::string& bytes);
