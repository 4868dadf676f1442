// Commands run where no file may grow past a limit far below the size of the driver's
// libraries, with SIGXFSZ at its default (as a login shell leaves it, and as every command
// here starts): those that store nothing answer as they do without the limit; those that
// change the root fail with a line that names the limit, and leave the root as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "stored_files.h"

namespace kovatest {
namespace drvhost_file_size_limit_test {
namespace {

namespace fs = std::filesystem;

const char* const kPrinter = "Kova Sample Printer";

// The shell's limit: "ulimit -f" counts blocks of 512 bytes (1 KiB in bash), so at most 64 KiB.
constexpr const char* kLimit = "ulimit -f 64;";
constexpr std::uintmax_t kLimitBytes = 64u << 10;

class DrvhostFileSizeLimitTest : public SampleHostTest {};

// Every file and folder of a root (none when it is missing) but the lock, the records of the
// commands' turns and the platform's book-keeping (change counters, locks, sharing marks),
// which is no file a command stores: a file by its size and a hash of its bytes, one of more than 1 MiB (a
// library the tests' installs link from the build) by its size and identity.
StoredFiles RootFiles(const fs::path& root) {
  StoredFiles files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().lexically_relative(root).string();
    if (name == "store/journal/lock" || name.rfind("store/journal/turns", 0) == 0 ||
        name.rfind("store/changes", 0) == 0 || name.rfind("store/mutex", 0) == 0 ||
        name.rfind("store/sharing", 0) == 0 || (name.size() > 5 && name.compare(name.size() - 5, 5, ".lock") == 0))
      continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) files[name + "/"] = "";
    else if (st.st_size > (1 << 20)) files[name] = std::to_string(st.st_size) + ": inode " + std::to_string(st.st_ino);
    else files[name] = std::to_string(st.st_size) + ":" + std::to_string(std::hash<std::string>{}(Slurp(it->path())));
  }
  return files;
}

// What a command left on its way anywhere in a folder: a file under a staging name.
std::vector<std::string> StagingNamesIn(const fs::path& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->path().filename().string().find(".partial-") != std::string::npos)
      found.push_back(it->path().lexically_relative(folder).string());
  return found;
}

// Each command that changes a root, run where no file may grow past 16 KiB (less than the
// two-way library, the server's connector and the driver's larger files) and with the driver
// files copied rather than linked: the first write past the limit fails (no SIGXFSZ ends the
// command), the change is undone, and the command fails with a line that names the limit;
// the root is as it was (a new one is not there), and nothing staged stays in it.
TEST_F(DrvhostFileSizeLimitTest, EachRootChangeFailsWithALineAndLeavesTheRootAsItWas) {
  const std::string newRoot = (dir_ / "new").string();
  struct Change {
    std::vector<std::string> args;
    std::string root;  // the root it changes
  };
  const Change changes[] = {
      {{"install", newRoot, "Q", kSamples}, newRoot},
      {{"install", root_, "Q", kSamples}, root_},
      {{"install", "--replace", root_, kPrinter, kSamples}, root_},
      {{"machine", root_, "windows=98"}, root_},
      {{"twoway", root_, kPrinter, kSamples + "/twoway-answers.txt"}, root_},
      {{"server", root_, kPrinter, kSamples + "/server"}, root_},
      {{"upgrade", root_, kPrinter}, root_},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.args[0] + " " + change.args[1]);
    const StoredFiles before = RootFiles(change.root);
    const HostRun run = Host(change.args, "ulimit -f 16; unset KOVA_INSTALL_LINKS_DRIVER_FILES;");
    EXPECT_EQ(run.exitCode, 1) << "ended by a signal, or not failed, under the file-size limit\n" << run.out << run.err;
    EXPECT_EQ(run.err.rfind("drvhost: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("file too large for the file-size limit"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("ulimit -f"), std::string::npos) << run.err;
    const StoredFiles after = RootFiles(change.root);
    EXPECT_EQ(after, before) << StoredFileDifferences(before, after) << run.err;
    EXPECT_FALSE(fs::exists(fs::path(change.root) / "store/journal/open"));
    EXPECT_EQ(StagingNamesIn(change.root), std::vector<std::string>());
    // The next command finds nothing to put back.
    const HostRun next = Host({"printers", root_});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(next.err, "");
  }
}

TEST_F(DrvhostFileSizeLimitTest, ReadOnlyCommandsAnswerAsWithoutTheLimit) {
  for (const char* library : {"Panelis", "Rendara", "Constrix"})
    ASSERT_GT(fs::file_size(BuiltFile(library)), 4 * kLimitBytes) << library;
  const std::vector<std::vector<std::string>> commands = {
      {"caps", root_, kPrinter, "DC_BINS", "DC_PAPERS"},
      {"devmode", root_, kPrinter},
      {"sheet", root_, kPrinter, "document", "--cancel"},
      {"sheet", root_, kPrinter, "device", "--cancel"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0] + " " + args.back());
    // Once before, for what a first look stores (the device sheet brings the preset lists up
    // to date), then as the limited run will find the root.
    ASSERT_EQ(Host(args).exitCode, 0);
    const HostRun free = Host(args);
    ASSERT_EQ(free.exitCode, 0) << free.err;
    const HostRun limited = Host(args, kLimit);
    EXPECT_EQ(limited.exitCode, 0) << "ended by a signal or failed under the file-size limit\n" << limited.err;
    EXPECT_EQ(limited.out, free.out);
    EXPECT_EQ(limited.err, free.err);
  }
}

}  // namespace
}  // namespace drvhost_file_size_limit_test
}  // namespace kovatest
