// The built drvhost binary run on a temporary folder: its path, the sample folder, shell
// quoting, and a fixture that runs drvhost and keeps its exit code and output.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <sys/wait.h>

#include "build_paths.h"
#include "run_folder.h"
#include "started_processes.h"
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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
  // A fresh root named `name` in the test's folder, with the sample printer installed.
  std::string InstallSampleRoot(const std::string& name) {
    const std::string root = (dir_ / name).string();
    HostRun install = Host({"install", root, "Kova Sample Printer", kSamples});
    EXPECT_EQ(install.exitCode, 0) << install.out << install.err;
    return root;
  }
  std::filesystem::path dir_;
};

// A host test on the sample printer "Kova Sample Printer", installed into `root_` from the
// sample folder.
class SampleHostTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    if (HasFatalFailure()) return;
    root_ = (dir_ / "root").string();
    HostRun install = Host({"install", root_, "Kova Sample Printer", kSamples});
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
  }
  std::string root_;
};

// A host test on the sample printer "Kova Sample Printer", installed into `root_` from a
// copy of the sample folder (`samples_`), which a test may change and install again.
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
    HostRun install = Host({"install", root_, "Kova Sample Printer", samples_.string()});
    ASSERT_EQ(install.exitCode, 0) << install.err;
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
