// A file rewritten through a copy beside it: the work writes the copy, and the copy takes
// the file's place only when all of it succeeded, so a failure (a full disk, a write
// refused half-way) leaves the file as it was, or absent when it was absent.
#pragma once

#include <string>

#include "win/types.h"

// How a copy reaches the disk before it takes the file's place: kCached leaves it to the
// system; kThrough flushes the copy and writes the move through, for a file that must
// survive a power cut whole.
enum class StagedWrite { kCached, kThrough };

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
  // The same with the given bytes in the copy instead of the file's.
  [[nodiscard]] bool BeginWith(const WCHAR* path, const std::string& bytes, StagedWrite how = StagedWrite::kCached);
  // The copy's name while it exists.
  const WCHAR* Path() const { return temp_; }
  // Moves the copy over the file. False with the failing call's error (the copy is removed).
  [[nodiscard]] bool Commit(StagedWrite how = StagedWrite::kCached);

 private:
  [[nodiscard]] bool Make(const WCHAR* path, const std::string* bytes, bool keepBytes, StagedWrite how);
  void Discard();

  const WCHAR* target_ = nullptr;
  WCHAR temp_[MAX_PATH] = {};
  bool open_ = false;
};

// The file written whole with the bytes: through a copy beside it that takes its place, so a
// failure leaves the file as it was (or absent) and no copy behind. A read-only file or a
// folder is not written (ERROR_ACCESS_DENIED). False with the failing call's own error.
[[nodiscard]] bool ReplaceFileWhole(const WCHAR* path, const std::string& bytes, StagedWrite how = StagedWrite::kCached);
