// A step run with one folder on a small real file system of its own: in a child process,
// inside a new user and mount namespace, a tmpfs is mounted over the folder, the folder's
// files are copied onto it and its room is filled so that only a few bytes stay free (or it
// is made read-only). Writes into the folder then fail as they do on a full (or read-only)
// disk: a real ENOSPC (EROFS), not the platform's switch. Everything outside the folder is
// the machine's own file system, shared with the test.
//
// The child's answer and the folder's files as the step left them come back to the test;
// the mount ends with the child. Where the machine allows no user namespace or no tmpfs,
// nothing runs and the reason is given (the test skips).
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>

namespace kovatest {

struct SmallFileSystemRun {
  bool ran = false;
  std::string skipped;                       // why the machine did not let the step run
  std::string failed;                        // why the run failed (a child that died...)
  std::string answer;                        // what the step answered
  std::map<std::string, std::string> files;  // path below the folder -> bytes, after the step
};

struct SmallFileSystem {
  std::size_t freeBytes = 8192;  // room left once the folder's files are on it: two pages
  bool readOnly = false;         // the file system takes no write at all
  std::size_t freeNames = 0;     // when not 0: how many more files or folders it takes
  // Instead of a small file system: the folder itself bound read-only over itself (no copy,
  // for a large folder; its files do not come back, they cannot have changed).
  bool boundReadOnly = false;
  // Only the folder's own files go onto the small file system (and come back); each of its
  // subfolders is bound onto it as it is, from the machine's file system: for a large folder
  // whose writes that matter land in its top level (no copy of the subfolders).
  bool subfoldersBound = false;
};

// The regular files below a host folder (path below it -> bytes); with topOnly, only those
// in the folder itself.
std::map<std::string, std::string> FolderFiles(const std::string& hostFolder, bool topOnly = false);
// The names of two such maps that differ, for a failure message: " -name" gone, " ~name"
// changed, " +name" new.
std::string FileDifferences(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b);

// For a step of RunOnSmallFileSystem (in its namespace): one more folder bound read-only over
// itself, as boundReadOnly binds the run's folder. "" or why it could not be.
std::string BindReadOnlyInStep(const std::string& hostFolder);

// Runs the step in a child process with hostFolder on the small file system. The step must
// not use the test framework's assertions (they would fail in the child only): it answers
// what the test is to check.
SmallFileSystemRun RunOnSmallFileSystem(const std::string& hostFolder, const SmallFileSystem& disk,
                                        const std::function<std::string()>& step);

}  // namespace kovatest
