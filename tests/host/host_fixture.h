// The built drvhost binary run on a temporary folder: its path, the sample folder, shell
// quoting, and a fixture that runs drvhost and keeps its exit code and output.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <cstdint>
#include <sys/stat.h>
#include <sys/wait.h>

#include "build_paths.h"
#include "root_copy.h"
#include "run_folder.h"
#include "started_processes.h"
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace kovatest {

inline const std::string kHost = kovatest::BuiltFile("drvhost");
inline const std::string kSamples = kovatest::SourceDir() + "/samples";

struct HostRun {
  int exitCode = -1;
  std::string out, err;
};

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Whether a command line's prefix only sets the environment: empty, or "env" followed by
// words NAME=VALUE and "-u NAME" with nothing the shell would read otherwise (no quote, no
// space inside a word, no $, ` or \\); the names and values set and the names removed.
inline bool EnvironmentOnly(const std::string& prefix, std::vector<std::string>& set,
                            std::vector<std::string>& unset) {
  if (prefix.empty()) return true;
  if (prefix.find_first_of("'\"$`\\;&|<>()*?[]~#\t\n") != std::string::npos) return false;
  std::istringstream words(prefix);
  std::string word;
  if (!(words >> word) || word != "env") return false;
  auto isName = [](const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
  };
  while (words >> word) {
    if (word == "-u") {
      if (!(words >> word) || !isName(word)) return false;
      unset.push_back(word);
    } else if (const std::size_t eq = word.find('='); eq != std::string::npos && isName(word.substr(0, eq))) {
      set.push_back(word);
    } else {
      return false;
    }
  }
  return true;
}

// The tests' installs link a root's driver files to the files they were installed from
// (the sample folder and the build), which saves a copy per root: drvhost does so only where
// this environment setting asks for it, and copies otherwise.
inline constexpr const char* kLinkDriverFiles = "KOVA_INSTALL_LINKS_DRIVER_FILES";

// Puts a copy of a file where a driver file lies in a root. In the tests a root's driver
// files are links to the files they were installed from, so the file there is removed
// first: writing through it would change the original.
inline void ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::remove(to);
  std::filesystem::copy_file(from, to);
}

inline std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// What an install reads of a sample folder: each file's and folder's name and mode, and each
// file's bytes.
inline std::string SampleFolderContent(const std::filesystem::path& samples) {
  namespace fs = std::filesystem;
  std::vector<std::string> entries;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(samples, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::file_status status = it->symlink_status(ec);
    std::string entry = it->path().lexically_relative(samples).string() + '\0' +
                        std::to_string(static_cast<int>(status.type())) + '\0' +
                        std::to_string(static_cast<unsigned>(status.permissions())) + '\0';
    if (status.type() == fs::file_type::regular) entry += Slurp(it->path());
    if (status.type() == fs::file_type::symlink) entry += fs::read_symlink(it->path(), ec).string();
    entries.push_back(entry + '\0');
  }
  std::sort(entries.begin(), entries.end());
  std::string content = ec ? "unreadable: " + ec.message() : "";
  for (const std::string& entry : entries) content += entry;
  return content;
}

// Puts into `to` (a new folder) the root that `drvhost install <root> <printer> <samples>`
// makes, with the tests' linked driver files: the install runs once per test program for
// each printer and sample folder (a sample folder other than the project's by its content:
// installed from a copy of it, the root's driver files then linked to `samples` itself), into
// the run's folder, and each root is a copy of that one (see CopySystemRoot). The error, with
// what the install said when it failed; empty on success.
inline std::string CopyInstalledRoot(const std::filesystem::path& to, const std::string& printer,
                                     const std::filesystem::path& samples = kSamples) {
  namespace fs = std::filesystem;
  struct Installed {
    fs::path root, samples;
    std::string error;
  };
  static std::mutex lock;
  static std::map<std::tuple<std::string, std::string, std::string>, Installed> installed;
  const bool own = fs::path(kSamples).lexically_normal() == samples.lexically_normal();
  const std::string content = own ? "" : SampleFolderContent(samples);
  std::lock_guard<std::mutex> guard(lock);
  auto [at, made] = installed.try_emplace({printer, own ? kSamples : "", content});
  Installed& root = at->second;
  if (made) {
    const fs::path folder = NewTestFolder("installed");
    if (folder.empty()) {
      root.error = "no folder for the installed root under " + RunFolder::Path().string();
    } else {
      root.root = folder / "root";
      root.samples = samples;
      std::error_code ec;
      if (!own) {
        root.samples = folder / "samples";
        fs::copy(samples, root.samples, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
      }
      const fs::path out = folder / "install.txt";
      const int status = ec ? -1
                            : kovatest::RunCommand({kHost, "install", root.root.string(), printer, root.samples.string()},
                                                   out.string(), "&1", {std::string(kLinkDriverFiles) + "=1"});
      if (ec) root.error = "cannot copy " + samples.string() + ": " + ec.message();
      else if (status != 0) root.error = "drvhost install failed (" + std::to_string(status) + "):\n" + Slurp(out);
    }
  }
  if (!root.error.empty()) return root.error;
  return CopySystemRoot(root.root, to, own ? std::vector<LinkedFolder>{} : std::vector<LinkedFolder>{{root.samples, samples}});
}

// Puts into `to` (a new folder) a copy of the root that `make` makes in the folder it is
// given, once per test program for each `name` (the name of what `make` does), in the run's
// folder. A failure of the test while `make` runs is the error (and the root is made again
// for the next test); empty on success.
inline std::string CopyMadeRoot(const std::filesystem::path& to, const std::string& name,
                                const std::function<void(const std::filesystem::path&)>& make) {
  namespace fs = std::filesystem;
  static std::map<std::string, fs::path> made;
  auto found = made.find(name);
  if (found == made.end()) {
    const fs::path folder = NewTestFolder("made");
    if (folder.empty()) return "no folder for the root \"" + name + "\" under " + RunFolder::Path().string();
    make(folder / "root");
    if (::testing::Test::HasFailure()) {
      std::error_code ec;
      fs::remove_all(folder, ec);
      return "the root \"" + name + "\" could not be made";
    }
    found = made.emplace(name, folder / "root").first;
  }
  return CopySystemRoot(found->second, to);
}

// The lines of a root's table of stored attributes ("<attributes> <inode> <path>"), each as
// "<attributes> <path>", marked where the inode it names is not that of the file of that path
// (whose attributes it then does not hold).
inline std::vector<std::string> StoredAttributeLines(const std::filesystem::path& root) {
  std::vector<std::string> lines;
  std::istringstream table(Slurp(root / "store/attributes/table"));
  for (std::string line; std::getline(table, line);) {
    std::istringstream words(line);
    std::string bits, path;
    unsigned long long inode = 0;
    words >> bits >> inode;
    std::getline(words >> std::ws, path);
    struct stat st {};
    const bool own = ::lstat((root / path).c_str(), &st) == 0 && st.st_ino == inode;
    lines.push_back(bits + " " + path + (own ? "" : " (names another file's inode)"));
  }
  return lines;
}

// The state of a root as a command reads it, in short (two hashes): every file and folder
// below it by its path, a file by its mode, size, time of last write and bytes (a file
// linked to one outside the root, a driver file, by its identity), a link by its target,
// the table of stored attributes with whether each line names the inode of its file. The
// platform's sharing records and change counters are left out: any command makes and counts
// them, and they change no answer.
inline std::string RootState(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::uint64_t fnv = 1469598103934665603ull;
  std::size_t mixed = 0;
  const auto add = [&](const std::string& text) {
    for (char c : text) fnv = (fnv ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    mixed = mixed * 31 + std::hash<std::string>{}(text);
  };
  std::vector<fs::path> paths;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    paths.push_back(it->path());
  if (ec) return "unreadable: " + ec.message();
  std::sort(paths.begin(), paths.end());
  std::map<std::pair<dev_t, ino_t>, int> namesInRoot;
  std::vector<struct stat> stats(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (::lstat(paths[i].c_str(), &stats[i]) != 0) return "unreadable: " + paths[i].string();
    ++namesInRoot[{stats[i].st_dev, stats[i].st_ino}];
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string path = paths[i].lexically_relative(root).string();
    if (path.rfind("store/sharing/", 0) == 0 || path == "store/changes/counters") continue;
    const struct stat& st = stats[i];
    add(path + '\0' + std::to_string(st.st_mode) + '\0');
    if (S_ISLNK(st.st_mode)) {
      add(fs::read_symlink(paths[i], ec).string());
    } else if (S_ISREG(st.st_mode)) {
      add(std::to_string(st.st_size) + ' ' + std::to_string(st.st_mtim.tv_sec) + '.' +
          std::to_string(st.st_mtim.tv_nsec) + '\0');
      if (static_cast<long>(st.st_nlink) > namesInRoot[{st.st_dev, st.st_ino}]) {
        add("linked to " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino));
      } else if (path == "store/attributes/table") {
        for (const std::string& line : StoredAttributeLines(root)) add(line + "\n");
      } else {
        add(Slurp(paths[i]));
      }
    }
  }
  return std::to_string(fnv) + "-" + std::to_string(mixed);
}

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kHost)) << "drvhost is not built: " << kHost;
    ::setenv(kLinkDriverFiles, "1", 1);
    dir_ = NewTestFolder("host");
    ASSERT_FALSE(dir_.empty()) << "no test folder under " << RunFolder::Path();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Runs drvhost with the arguments (started with its signals at their defaults); its exit
  // code and what it wrote. `prefix` goes before the command in the shell's line (such as
  // "env -u NAME").
  // A prefix of plain words that only sets the environment ("env NAME=VALUE", "env -u NAME")
  // is applied without a shell, as is no prefix; any other goes to the shell.
  HostRun Host(const std::vector<std::string>& args, const std::string& prefix = "") {
    const std::filesystem::path out = dir_ / "out.txt", err = dir_ / "err.txt";
    std::vector<std::string> set, unset;
    int status;
    if (EnvironmentOnly(prefix, set, unset)) {
      std::vector<std::string> argv{kHost};
      argv.insert(argv.end(), args.begin(), args.end());
      status = kovatest::RunCommand(argv, out.string(), err.string(), set, unset);
    } else {
      std::string cmd = prefix + " " + Quote(kHost);
      for (const auto& a : args) cmd += " " + Quote(a);
      cmd += " >" + Quote(out.string()) + " 2>" + Quote(err.string());
      status = kovatest::RunShell(cmd);
    }
    HostRun r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(out);
    r.err = Slurp(err);
    return r;
  }
  // Host(args) for a command that only reads the root `root` (such as printers or devmode):
  // on a root in the same state (RootState) as one it ran on and left as it found it, the
  // answer it gave there, without running it again.
  HostRun ReadingHost(const std::vector<std::string>& args, const std::filesystem::path& root) {
    std::string key = RootState(root);
    for (const std::string& arg : args) key += '\0' + arg;
    const auto found = answers_.find(key);
    if (found != answers_.end()) return found->second;
    const HostRun run = Host(args);
    if (RootState(root) == key.substr(0, key.find('\0'))) answers_.emplace(key, run);
    return run;
  }
  // A fresh root named `name` in the test's folder, with the sample printer installed (a copy
  // of the root the install makes, see CopyInstalledRoot).
  std::string InstallSampleRoot(const std::string& name) {
    const std::string root = (dir_ / name).string();
    EXPECT_EQ(CopyInstalledRoot(root, "Kova Sample Printer"), "");
    return root;
  }
  std::filesystem::path dir_;

 private:
  std::map<std::string, HostRun> answers_;  // of ReadingHost, by the root's state and the arguments
};

// A host test on the sample printer "Kova Sample Printer", installed into `root_` from the
// sample folder (a copy of the root the install makes, see CopyInstalledRoot).
class SampleHostTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    if (HasFatalFailure()) return;
    root_ = (dir_ / "root").string();
    ASSERT_EQ(CopyInstalledRoot(root_, "Kova Sample Printer"), "");
  }
  std::string root_;
};

// A host test on the sample printer "Kova Sample Printer", installed into `root_` from a
// copy of the sample folder (`samples_`, its driver files linked to the copy's), which a test
// may change and install again.
class SampleCopyTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    if (HasFatalFailure()) return;
    samples_ = dir_ / "samples";
    std::filesystem::copy(kSamples, samples_, std::filesystem::copy_options::recursive);
    root_ = (dir_ / "root").string();
    PrepareSamples();
    if (HasFatalFailure()) return;
    ASSERT_EQ(CopyInstalledRoot(root_, "Kova Sample Printer", samples_), "");
  }
  // Changes the copy of the sample folder before the install.
  virtual void PrepareSamples() {}
  // Drops the driver package's default settings package ("DefaultKst") from the copy's
  // second model INI, so that the printer starts without the package's preset.
  void DropDefaultPackage() {
    const std::filesystem::path secondIni = samples_ / "Dorvale2.ini";
    std::string text = Slurp(secondIni);
    const std::size_t package = text.find("\nDefaultKst=");
    ASSERT_NE(package, std::string::npos);
    text.erase(package + 1, text.find('\n', package + 1) - package);
    std::ofstream(secondIni, std::ios::binary | std::ios::trunc) << text;
  }
  std::filesystem::path samples_;
  std::string root_;
};

}  // namespace kovatest
