// A drvhost command run with one folder (a root, or a part of it) on a small file system of
// its own, nearly full or read-only (tests/support/small_file_system.h): its exit code, its
// errors, and the folder's files before and after as the command left them.
#pragma once

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "host_fixture.h"
#include "small_file_system.h"

namespace kovatest {

struct SmallDiskRun {
  std::string skipped;  // why the machine did not let it run
  std::string failed;   // why the run itself failed
  int exitCode = -1;
  std::string out, err;
  std::map<std::string, std::string> before, after;  // the folder's files
};

// A root's files without its change counters (store/changes/counters), which a command bumps
// to make other processes look again, and its lock files (empty, made as a store is first
// opened): they hold no content of the root.
inline std::map<std::string, std::string> RootContent(std::map<std::string, std::string> files) {
  for (auto it = files.begin(); it != files.end();)
    it = it->first == "store/changes/counters" || it->first.ends_with("/store/changes/counters") ||
                 (it->first.ends_with(".lock") && it->second.empty())
             ? files.erase(it)
             : std::next(it);
  return files;
}

// `run` runs the command (a HostTest's Host call); it runs in a child process.
inline SmallDiskRun RunWithSmallDisk(const std::string& folder, const SmallFileSystem& disk,
                                     const std::function<HostRun()>& run) {
  SmallDiskRun result;
  result.before = RootContent(FolderFiles(folder, disk.subfoldersBound));
  const SmallFileSystemRun step = RunOnSmallFileSystem(folder, disk, [&run] {
    const HostRun r = run();
    return std::to_string(r.exitCode) + "\n" + std::to_string(r.out.size()) + "\n" + r.out + r.err;
  });
  result.skipped = step.skipped;
  result.failed = step.ran ? std::string() : step.failed.empty() ? "the step did not run" : step.failed;
  const std::size_t line = step.answer.find('\n');
  const std::size_t sized = line == std::string::npos ? line : step.answer.find('\n', line + 1);
  if (step.ran && sized != std::string::npos) {
    result.exitCode = std::stoi(step.answer.substr(0, line));
    const std::size_t outSize = std::stoul(step.answer.substr(line + 1, sized - line - 1));
    result.out = step.answer.substr(sized + 1, outSize);
    result.err = step.answer.substr(std::min(step.answer.size(), sized + 1 + outSize));
  }
  result.after = RootContent(step.files);
  return result;
}

// The paths of two file maps that differ (added, removed or changed), for a failure message.
inline std::string ChangedFiles(const std::map<std::string, std::string>& before,
                                const std::map<std::string, std::string>& after) {
  std::string out;
  for (const auto& [path, bytes] : after) {
    const auto was = before.find(path);
    if (was == before.end()) out += "  added " + path + "\n";
    else if (was->second != bytes) out += "  changed " + path + "\n";
  }
  for (const auto& [path, bytes] : before)
    if (!after.count(path)) out += "  removed " + path + "\n";
  return out;
}

}  // namespace kovatest
