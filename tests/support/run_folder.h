// The folders of one run of a test program, under one folder per run, so that a run that
// was interrupted leaves nothing behind for long.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace kovatest {

// The folder of this run of the test program, <temp>/kova-tests/run-<pid>: every test's
// folder (its system roots, its sample copies) lies in it. It goes when the program ends (a
// forked child leaves it to its parent); what an interrupted run left (a folder whose
// process is gone) goes when the next run starts.
class RunFolder {
 public:
  static const std::filesystem::path& Path() {
    static const RunFolder run;
    return run.path_;
  }

 private:
  RunFolder() {
    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path() / "kova-tests";
    std::error_code ec;
    fs::create_directories(base, ec);
    for (const auto& entry : fs::directory_iterator(base, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("run-", 0) != 0) continue;
      const long pid = std::strtol(name.c_str() + 4, nullptr, 10);
      if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ec);
    }
    path_ = base / ("run-" + std::to_string(owner_));
    fs::create_directories(path_, ec);
  }
  ~RunFolder() {
    std::error_code ec;
    if (::getpid() == owner_) std::filesystem::remove_all(path_, ec);
  }
  const pid_t owner_ = ::getpid();
  std::filesystem::path path_;
};

// A new, empty folder for one test inside the run's folder (empty when none could be made).
inline std::filesystem::path NewTestFolder(const std::string& prefix) {
  std::string tmpl = (RunFolder::Path() / (prefix + "-XXXXXX")).string();
  if (!::mkdtemp(tmpl.data())) return {};
  return tmpl;
}

}  // namespace kovatest
