// Files drvhost writes on a person's word (--out of devmode, --png of sheet) named by a node
// that is not a regular file: a pipe or a character device is written through, as a shell
// redirection writes it, and stays what it was; nothing is renamed over it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace fs = std::filesystem;

namespace drvhost_out_targets_test {

using kovatest::HostRun;
using kovatest::Quote;
using kovatest::Slurp;

constexpr char kPrinter[] = "Kova Sample Printer";

class DrvhostOutTargetsTest : public kovatest::SampleHostTest {
 protected:
  // The command with its file argument set to `target`.
  std::vector<std::string> Command(const std::string& kind, const std::string& target) const {
    if (kind == "devmode --out") return {"devmode", root_, kPrinter, "--set", "copies=3", "--out", target};
    return {"sheet", root_, kPrinter, "document", "--png", target, "--cancel"};
  }
};

const char* const kKinds[] = {"devmode --out", "sheet --png"};

// A FIFO named as the target gets the very bytes a regular file gets, and stays a FIFO. The
// test holds the reading end open (with room for the whole file) while drvhost runs.
TEST_F(DrvhostOutTargetsTest, APipeIsWrittenThroughAndStaysAPipe) {
  for (const std::string kind : kKinds) {
    SCOPED_TRACE(kind);
    const fs::path regular = dir_ / "regular.out";
    HostRun plain = Host(Command(kind, regular.string()));
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const std::string expected = Slurp(regular);
    ASSERT_GT(expected.size(), 100u);

    const fs::path fifo = dir_ / "pipe.out";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    if (::fcntl(reader, F_SETPIPE_SZ, 1 << 20) < static_cast<int>(expected.size())) {
      ::close(reader);
      GTEST_SKIP() << "a pipe here cannot hold " << expected.size() << " bytes";
    }
    HostRun run = Host(Command(kind, fifo.string()));
    std::string got;
    char buffer[65536];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    ::close(reader);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
    fs::remove(fifo);
  }
}

// A character device named as the target (the null device, bound over a file of the test's
// folder in a user and mount namespace of its own) is written through and stays a device.
TEST_F(DrvhostOutTargetsTest, ACharacterDeviceIsWrittenThroughAndStaysADevice) {
  if (kovatest::RunShell("unshare -rm true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "the machine allows no user and mount namespace (unshare -rm), so no device can be put here";
  for (const std::string kind : kKinds) {
    SCOPED_TRACE(kind);
    const fs::path node = dir_ / "device.out";
    std::ofstream(node).close();
    // The device is bound over the file, drvhost writes, and the shell says what the node is.
    const std::string inside = "mount --bind /dev/null \"$1\" || exit 99; shift; \"$@\"; rc=$?;"
                               " [ -c \"$0\" ] && echo 'still a character device' >&2; exit $rc";
    std::string prefix = "unshare -rm sh -c " + Quote(inside) + " " + Quote(node.string()) + " " + Quote(node.string());
    HostRun run = Host(Command(kind, node.string()), prefix);
    ASSERT_NE(run.exitCode, 99) << "the device could not be bound: " << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("still a character device"), std::string::npos) << run.err;
    // Outside the namespace the file under the mount was not touched either.
    EXPECT_EQ(Slurp(node), "");
  }
}

// A folder, or a link to a folder, is refused with what it is; nothing is made beside it.
TEST_F(DrvhostOutTargetsTest, AFolderIsRefused) {
  const fs::path folder = dir_ / "folder.out";
  fs::create_directories(folder);
  for (const std::string kind : kKinds) {
    SCOPED_TRACE(kind);
    HostRun run = Host(Command(kind, folder.string()));
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.err.find(folder.string() + ": it is a folder"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_empty(folder));
  }
}

}  // namespace drvhost_out_targets_test
