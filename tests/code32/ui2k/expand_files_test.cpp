// The driver package's helper programs run at install, each with a bounded wait.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "context/context_create.h"
#include "expand_files.h"
#include "panelis_fixture.h"

namespace kovatest {
namespace {

namespace fs = std::filesystem;

class ExpandFilesTest : public SamplePrinterTest {
 protected:
  void Script(const std::u16string& path, const std::string& body) {
    root_.WriteFile(path, "#!/bin/sh\n" + body + "\n");
    fs::permissions(root_.HostPath(path), fs::perms::owner_all, fs::perm_options::add);
  }
};

// Each program runs in its directory, in the list's order; one that cannot be started is
// skipped. They end at once, so they get the install's own time (a minute each), which a
// busy machine keeps too.
TEST_F(ExpandFilesTest, ProgramsRunInTheirDirectories) {
  Script(u"C:\\drv\\sysprep.sh", "echo system > sys.txt");
  Script(u"C:\\drv\\drvprep.sh", "echo driver > drv.txt");
  root_.WriteFile(u"C:\\drv\\Dorvale2.ini",
                  "[Expand File]\r\nSystemDirfiles=2\r\nSystemDir1=sysprep.sh\r\nSystemDir2=missing.exe\r\n"
                  "DriverDirfiles=2\r\nDriverDir1=missing.exe\r\nDriverDir2=drvprep.sh\r\n");
  HANDLE printer = Install(u"Expand Printer");
  DriverContext* context = Create(printer);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(RunExpandFiles(context), 2);
  ReleaseContext(context, CTXR_DESTROY);
  EXPECT_TRUE(fs::exists(root_.HostPath(u"C:\\Windows\\system32\\sys.txt")));
  EXPECT_TRUE(fs::exists(root_.HostPath(u"C:\\drv\\drv.txt")));
}

// A program that hangs is ended once its time is up and does not count as run. Only the
// hanging program is given the short time: a program meant to end could miss it on a busy
// machine.
TEST_F(ExpandFilesTest, AHangingProgramIsEndedOnceItsTimeIsUp) {
  Script(u"C:\\drv\\hang.sh", "echo $$ > hang.pid\nexec sleep 600");
  root_.WriteFile(u"C:\\drv\\Dorvale2.ini", "[Expand File]\r\nDriverDirfiles=1\r\nDriverDir1=hang.sh\r\n");
  HANDLE printer = Install(u"Hanging Printer");
  DriverContext* context = Create(printer);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(RunExpandFiles(context, 100), 0);
  ReleaseContext(context, CTXR_DESTROY);
  // Where the program got as far as to say who it is (a busy machine may end it sooner),
  // that process is gone.
  std::ifstream said(root_.HostPath(u"C:\\drv\\hang.pid"));
  pid_t pid = 0;
  if (said >> pid) {
    EXPECT_GT(pid, 0);
    EXPECT_NE(::kill(pid, 0), 0) << "the hanging program " << pid << " still runs";
  }
}

TEST_F(ExpandFilesTest, APackageWithoutProgramsRunsNone) {
  root_.WriteFile(u"C:\\drv\\Dorvale2.ini", "[Other]\r\nA=1\r\n");
  HANDLE printer = Install(u"Plain Printer");
  DriverContext* context = Create(printer);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(RunExpandFiles(context, 100), 0);
  ReleaseContext(context, CTXR_DESTROY);
}

}  // namespace
}  // namespace kovatest
