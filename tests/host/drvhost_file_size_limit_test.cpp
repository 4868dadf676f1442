// Commands that store nothing, run where no file may grow past a limit far below the size of
// the driver's libraries, with SIGXFSZ at its default (as a login shell leaves it, and as
// every command here starts): they answer as they do without the limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace kovatest {
namespace drvhost_file_size_limit_test {
namespace {

namespace fs = std::filesystem;

const char* const kPrinter = "Kova Sample Printer";

// The shell's limit: "ulimit -f" counts blocks of 512 bytes (1 KiB in bash), so at most 64 KiB.
constexpr const char* kLimit = "ulimit -f 64;";
constexpr std::uintmax_t kLimitBytes = 64u << 10;

class DrvhostFileSizeLimitTest : public SampleHostTest {};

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
