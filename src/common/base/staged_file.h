// A file rewritten through a copy beside it: the work writes the copy, and the copy takes
// the file's place only when all of it succeeded, so a failure (a full disk, a write
// refused half-way) leaves the file as it was, or absent when it was absent.
#pragma once

#include "win/types.h"

class StagedFile {
 public:
  StagedFile() = default;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  // Removes a copy that was not committed; the last error stays as it was.
  ~StagedFile();

  // Makes the copy: the file's bytes (none when the file is missing, or when the work writes
  // the whole file anew: keepBytes false) in a new file of the same folder. False, with the
  // failing call's error as the last error, when the file cannot be read, is read-only, or
  // the copy cannot be written.
  [[nodiscard]] bool Begin(const WCHAR* path, bool keepBytes = true);
  // The copy's name while it exists.
  const WCHAR* Path() const { return temp_; }
  // Moves the copy over the file. False with the failing call's error.
  [[nodiscard]] bool Commit();

 private:
  void Discard();

  const WCHAR* target_ = nullptr;
  WCHAR temp_[MAX_PATH] = {};
  bool open_ = false;
};
