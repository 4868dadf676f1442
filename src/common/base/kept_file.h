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

  // Reads the file whole (a missing file is kept as missing). False, with the failing
  // call's error, when it cannot be read: the work is then not to run.
  [[nodiscard]] bool Take(const WCHAR* path);
  // Writes the bytes back through a copy that takes the file's place (or removes a file that
  // was missing), unless the file holds them still. False with the failing call's error.
  [[nodiscard]] bool PutBack();

 private:
  std::u16string path_;
  std::string bytes_;
  bool taken_ = false;
  bool missing_ = false;
};
