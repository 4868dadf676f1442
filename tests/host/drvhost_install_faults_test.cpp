// A fresh install, `install --replace` and an upgrade, as drvhost runs them, with the k-th allocation the
// driver's libraries make failing (the allocation-failure build of drvhost), for k spread over
// the whole command: the command either fails, saying so, with the root as it was before, or
// succeeds with the root as the sound command leaves it. Nothing crashes and nothing
// temporary is left.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "host_fixture.h"
#include "stored_files.h"

namespace kovatest {
namespace drvhost_install_faults_test {
namespace {

namespace fs = std::filesystem;
using Files = StoredFiles;

const std::string kFaultHost = BuiltFile("drvhost_faults");

// A file's bytes as the comparison takes them (the registry's times and the attribute
// table's inodes left out).
std::string Comparable(const std::string& path, const std::string& bytes) {
  return ComparableStoredBytes(path, bytes);
}

// A file's bytes as the comparison takes them, read once for each version of the file: a
// file with the same inode, size and time of its last write as one read before is not read
// again (the roots a sweep resets share their driver files by hard links, see
// CopySystemRoot).
std::string ComparableFile(const std::string& path, const fs::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return Comparable(path, Slurp(file));
  using Version = std::tuple<dev_t, ino_t, off_t, long, long, std::string>;
  static std::map<Version, std::string> read;
  const Version version{status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec,
                        status.st_mtim.tv_nsec, path};
  const auto found = read.find(version);
  if (found != read.end()) return found->second;
  return read.emplace(version, Comparable(path, Slurp(file))).first->second;
}

// Every file and folder under a root by its path in the root; a file with its bytes (a
// link to a driver file as its target). The platform's book-keeping (change counters, locks,
// sharing marks) is no file the driver stores.
Files RootFiles(const fs::path& root) {
  Files files;
  if (!fs::exists(root)) return files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string path = it->path().string().substr(root.string().size());
    if (path.rfind("/store/changes", 0) == 0 || path.rfind("/store/mutex", 0) == 0 ||
        path.rfind("/store/sharing", 0) == 0 || (path.size() > 5 && path.compare(path.size() - 5, 5, ".lock") == 0))
      continue;
    if (it->is_symlink())
      files[path] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_directory())
      files[path + "/"] = "";
    else
      files[path] = ComparableFile(path, it->path());
  }
  return files;
}

struct FaultRun {
  int exitCode = -1;
  bool signalled = false;
  std::string err;
  long counted = 0;
  bool fired = false;
};

class DrvhostInstallFaults : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ASSERT_TRUE(fs::exists(kFaultHost)) << "the allocation-failure build of drvhost is not built: " << kFaultHost;
  }

  // The allocation-failure build with allocation k failing (0: none, only counted).
  FaultRun Run(const std::vector<std::string>& args, long k) {
    const fs::path err = dir_ / "fault-err.txt", count = dir_ / "fault-count.txt";
    fs::remove(count);
    std::vector<std::string> argv{kFaultHost};
    argv.insert(argv.end(), args.begin(), args.end());
    const int status = kovatest::RunCommand(
        argv, "", err.string(),
        {"KOVA_TEST_FAIL_ALLOCATION=" + std::to_string(k), "KOVA_TEST_ALLOCATION_COUNT=" + count.string()});
    FaultRun r;
    r.signalled = !WIFEXITED(status) || WEXITSTATUS(status) > 2;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = Slurp(err);
    if (std::FILE* file = std::fopen(count.string().c_str(), "r")) {
      int fired = 0;
      if (std::fscanf(file, "%ld %d", &r.counted, &fired) != 2) r.counted = 0;
      r.fired = fired != 0;
      std::fclose(file);
    }
    fs::remove(err);
    fs::remove(count);
    return r;
  }

  // P installed, the root as the install leaves it kept aside as `base` (a copy, see
  // CopyInstalledRoot) to start each command from: answers what puts `root` back so.
  std::function<void()> KeepInstalledRoot(const fs::path& root, const fs::path& base) {
    EXPECT_EQ(CopyInstalledRoot(base, "P"), "");
    return [root, base] {
      fs::remove_all(root);
      EXPECT_EQ(CopySystemRoot(base, root), "");
    };
  }

  // The command sound, then with allocation k failing for k spread over it in `points`
  // steps, of which this sweep takes the steps [from, to); `reset` puts the root back where
  // the command starts.
  void Sweep(const char* what, const std::vector<std::string>& args, const fs::path& root,
             const std::function<void()>& reset, int points, int from, int to) {
    SCOPED_TRACE(what);
    reset();
    const Files before = RootFiles(root);
    const FaultRun sound = Run(args, 0);
    ASSERT_EQ(sound.exitCode, 0) << sound.err;
    ASSERT_GT(sound.counted, 0) << "the driver's allocations are counted";
    const Files after = RootFiles(root);
    int failures = 0, successes = 0;
    const auto at = [&](int i) { return 1 + (sound.counted - 1) * i / points; };
    long previous = from > 0 ? at(from - 1) : 0;
    for (int i = from; i < to && i <= points; ++i) {
      const long k = at(i);
      if (k == previous) continue;
      previous = k;
      SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(sound.counted));
      reset();
      ASSERT_TRUE(RootFiles(root) == before);
      const FaultRun run = Run(args, k);
      ASSERT_FALSE(run.signalled) << "drvhost crashed or ended by a signal: " << run.exitCode << "\n" << run.err;
      const Files now = RootFiles(root);
      if (run.exitCode != 0) {
        ++failures;
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_TRUE(run.fired) << "the command failed where nothing failed:\n" << run.err;
        EXPECT_NE(run.err.find("drvhost: "), std::string::npos) << "a failure says what went wrong";
        EXPECT_TRUE(now == before) << "a failed command changed the root:\n" << StoredFileDifferences(before, now);
      } else {
        ++successes;
        EXPECT_TRUE(now == after) << "a successful command stored other than the sound one:\n"
                                  << StoredFileDifferences(after, now);
      }
      // Nothing temporary beside the root either.
      for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_TRUE(entry.path() == root || entry.path().filename() == "base") << entry.path();
    }
    std::printf("%s, points %d to %d of 0 to %d: %ld allocations, %d failed, %d succeeded\n", what, from,
                std::min(to, points + 1) - 1, points, sound.counted, failures, successes);
  }
};

// An upgrade with the k-th allocation of the driver failing, for k spread over the command
// (the driver's upgrade, then the conversion of the stored device-mode): a failure says what
// failed and, last, that the printer was left as it was before the upgrade, which the root
// shows (the journal put back what the failed steps had written).
TEST_F(DrvhostInstallFaults, AFailedUpgradeSaysThePrinterWasLeftAsItWas) {
  const fs::path root = dir_ / "root";
  const std::function<void()> reset = KeepInstalledRoot(root, dir_ / "base");
  if (HasFailure()) return;
  const std::vector<std::string> args = {"upgrade", root.string(), "P"};
  reset();
  const Files before = RootFiles(root);
  const FaultRun sound = Run(args, 0);
  ASSERT_EQ(sound.exitCode, 0) << sound.err;
  ASSERT_GT(sound.counted, 24);
  const std::string said = "; the printer \"P\" was left as it was before the upgrade\n";
  int upgradeFailed = 0, conversionFailed = 0;
  for (int i = 1; i <= 8; ++i) {
    const long k = 1 + (sound.counted - 1) * i / 9;
    SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(sound.counted));
    reset();
    const FaultRun run = Run(args, k);
    ASSERT_FALSE(run.signalled) << "drvhost crashed or ended by a signal: " << run.exitCode << "\n" << run.err;
    if (run.exitCode == 0) continue;
    EXPECT_EQ(run.exitCode, 1) << run.err;
    ASSERT_GE(run.err.size(), said.size()) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - said.size()), said) << run.err;
    const Files now = RootFiles(root);
    EXPECT_TRUE(now == before) << StoredFileDifferences(before, now);
    upgradeFailed += run.err.find("drvhost: the driver upgrade failed (error 8: ") != std::string::npos;
    conversionFailed += run.err.find("drvhost: the interface library did not convert the stored device-mode (error 8: ") !=
                        std::string::npos;
  }
  EXPECT_GT(upgradeFailed, 0) << "no allocation failed in the driver's upgrade";
  EXPECT_GT(conversionFailed, 0) << "no allocation failed in the conversion";
}

constexpr int kPoints = 60;

// Each command's sweep in parts of kPointsAPart of its points (the last part to the end), each
// part a case of its own: the command's sound run and its root are made again for each.
constexpr int kPointsAPart = 10;
constexpr int kParts = kPoints / kPointsAPart;

struct SweepPart {
  bool replace = false;  // install --replace into an installed root; else a fresh install
  int part = 0;
};

void PrintTo(const SweepPart& part, std::ostream* os) {
  *os << (part.replace ? "install --replace" : "a fresh install") << " part " << part.part;
}

class DrvhostInstallFaultsSweep : public DrvhostInstallFaults, public ::testing::WithParamInterface<SweepPart> {};

TEST_P(DrvhostInstallFaultsSweep, FailsSayingSoWithTheRootAsItWasOrStoresWhatTheSoundCommandStores) {
  const int from = GetParam().part * kPointsAPart;
  const int to = GetParam().part + 1 == kParts ? kPoints + 1 : from + kPointsAPart;
  const fs::path root = dir_ / "root", base = dir_ / "base";
  if (!GetParam().replace) {
    const auto remove = [&] { fs::remove_all(root); };
    Sweep("a fresh install", {"install", root.string(), "P", kSamples}, root, remove, kPoints, from, to);
    return;
  }
  // The root as an install leaves it, kept aside to start each command from.
  const std::function<void()> reset = KeepInstalledRoot(root, base);
  if (HasFailure()) return;
  Sweep("install --replace", {"install", "--replace", root.string(), "P", kSamples}, root, reset, kPoints, from, to);
}

std::vector<SweepPart> SweepParts() {
  std::vector<SweepPart> parts;
  for (const bool replace : {false, true})
    for (int part = 0; part < kParts; ++part) parts.push_back(SweepPart{replace, part});
  return parts;
}

INSTANTIATE_TEST_SUITE_P(Commands, DrvhostInstallFaultsSweep, ::testing::ValuesIn(SweepParts()),
                         [](const ::testing::TestParamInfo<SweepPart>& info) {
                           return std::string(info.param.replace ? "InstallReplace" : "FreshInstall") + "_Points" +
                                  std::to_string(info.param.part * kPointsAPart) + "To" +
                                  std::to_string(info.param.part + 1 == kParts
                                                     ? kPoints
                                                     : (info.param.part + 1) * kPointsAPart - 1);
                         });

}  // namespace
}  // namespace drvhost_install_faults_test
}  // namespace kovatest
