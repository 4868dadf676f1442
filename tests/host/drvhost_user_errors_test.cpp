// drvhost as a user meets it with wrong input: what fails says so (exit code and a sentence
// that says what to do) and leaves what was there as it was.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "plat/spooler_setup.h"
#include "plat/system.h"

namespace drvhost_user_errors_test {

namespace fs = std::filesystem;
using kovatest::HostRun;
using kovatest::kSamples;
using kovatest::Slurp;

constexpr const char* kPrinter = "Kova Sample Printer";

std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const auto& a : args) text += a + " ";
  return text;
}

class DrvhostUserErrorsTest : public kovatest::SampleHostTest {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  fs::path PortFile() const { return fs::path(root_) / "drives/c/KovaPort/KovaSample.prn"; }
  // What the root holds that a user sees: the printers with their data, and the stored
  // device-mode in words.
  std::string State() {
    return Host({"printers", root_}).out + Host({"devmode", root_, kPrinter}).out;
  }
  // Runs drvhost with its output and its errors into one file, as "2>&1" does.
  std::string Together(const std::vector<std::string>& args) {
    std::vector<std::string> argv{kovatest::kHost};
    argv.insert(argv.end(), args.begin(), args.end());
    const fs::path both = dir_ / "both.txt";
    const int status = kovatest::RunCommand(argv, both.string(), "&1");
    EXPECT_TRUE(WIFEXITED(status));
    return Slurp(both);
  }
  // Runs drvhost where no file may grow past 1 KiB (as a nearly full disk refuses a write):
  // its exit code and errors.
  HostRun Limited(const std::vector<std::string>& args) {
    std::string cmd = "trap '' XFSZ; ulimit -f 1; exec " + kovatest::Quote(kovatest::kHost);
    for (const auto& a : args) cmd += " " + kovatest::Quote(a);
    const fs::path err = dir_ / "limited-err.txt";
    cmd = "sh -c " + kovatest::Quote(cmd) + " >/dev/null 2>" + kovatest::Quote(err.string());
    HostRun r;
    const int status = kovatest::RunShell(cmd);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = Slurp(err);
    fs::remove(err);
    return r;
  }
};

// A second install under a name the root has is refused with the way to replace it; the
// printer keeps its stored default until the replacement is asked for.
TEST_F(DrvhostUserErrorsTest, InstallOverAnExistingPrinterIsRefused) {
  HostRun store = Host({"sheet", root_, kPrinter, "document", "--select", "2017=A3", "--ok", "--store"});
  ASSERT_EQ(store.exitCode, 0) << store.out << store.err;
  const std::string before = State();
  ASSERT_NE(before.find("paper        8 A3"), std::string::npos) << before;
  for (const std::string& name : {std::string(kPrinter), std::string("KOVA SAMPLE PRINTER")}) {
    HostRun again = Host({"install", root_, name, kSamples});
    EXPECT_EQ(again.exitCode, 1) << again.out;
    EXPECT_NE(again.err.find("the printer \"" + name + "\" is already installed in " + root_ + "; nothing was changed"),
              std::string::npos)
        << again.err;
    EXPECT_NE(again.err.find("drvhost install --replace " + root_), std::string::npos) << again.err;
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(State(), before);
  }
  HostRun replace = Host({"install", "--replace", root_, kPrinter, kSamples});
  ASSERT_EQ(replace.exitCode, 0) << replace.err;
  const std::string after = Host({"devmode", root_, kPrinter}).out;
  EXPECT_NE(after.find("paper        9 A4"), std::string::npos) << after;
}

// A job, script, answers, stream or device-mode that is a folder, a device or too large is
// refused before anything is opened: the port keeps the last job's output, the printer its
// answers.
TEST_F(DrvhostUserErrorsTest, WhatIsNoRegularFileIsRefused) {
  HostRun print = Host({"print", root_, kPrinter, kSamples + "/job-two-pages.txt"});
  ASSERT_EQ(print.exitCode, 0) << print.err;
  const std::string port = Slurp(PortFile());
  ASSERT_FALSE(port.empty());
  const std::string state = State();
  const std::string folder = (dir_ / "folder").string();
  fs::create_directories(folder);
  // A job file larger than a job file may be, made without writing its bytes.
  const std::string huge = Write("huge.txt", "page\n");
  fs::resize_file(huge, (std::uintmax_t{16} << 20) + 1);
  const struct {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{"print", root_, kPrinter, folder}, folder + " is a folder, not a job file"},
      {{"print", root_, kPrinter, "/dev/null"}, "/dev/null is a device, pipe or socket, not a job file"},
      {{"print", root_, kPrinter, huge}, "the job file " + huge + " holds 16777217 bytes, more than the 16777216"},
      {{"print", root_, kPrinter, (dir_ / "none.txt").string()}, "cannot read the job file " +
                                                                   (dir_ / "none.txt").string() +
                                                                   ": no such file or folder"},
      {{"api", root_, kPrinter, folder}, folder + " is a folder, not a script"},
      {{"twoway", root_, kPrinter, folder}, folder + " is a folder, not an answers file"},
      {{"twoway", root_, kPrinter, "/dev/zero"}, "/dev/zero is a device, pipe or socket, not an answers file"},
      {{"dump", "/dev/zero"}, "/dev/zero is a device, pipe or socket, not a stream file"},
      {{"devmode", "/dev/zero"}, "/dev/zero is a device, pipe or socket, not a device-mode file"},
      {{"sheet", root_, kPrinter, "document", "--devmode", "/dev/zero"}, "not a device-mode file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    HostRun r = Host(c.args);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(PortFile()), port);
  }
  EXPECT_EQ(State(), state);
}

// A command given a printer the root lacks names it as unknown, with the way to list the
// printers, and changes nothing.
TEST_F(DrvhostUserErrorsTest, AnUnknownPrinterIsNamedAsSuch) {
  const std::string state = State();
  const std::string answers = kSamples + "/twoway-answers.txt", server = kSamples + "/server";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"server", root_, "No Such Printer", server},
           {"server", root_, "No Such Printer", "off"},
           {"twoway", root_, "No Such Printer", answers},
           {"twoway", root_, "No Such Printer", "off"},
       }) {
    SCOPED_TRACE(Joined(args));
    HostRun r = Host(args);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.err.find("cannot open the printer \"No Such Printer\" (error 1801"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("drvhost printers " + root_ + " lists the printers"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(State(), state);
  EXPECT_FALSE(fs::exists(fs::path(root_) / "drives/c/Windows/Srvbidi"));
  EXPECT_FALSE(fs::exists(fs::path(root_) / "drives/c/Windows/Bidiman4NT.ini"));
}

// Every command's --help shows its usage and succeeds; a wrong argument is a usage error.
TEST_F(DrvhostUserErrorsTest, EveryCommandsHelpSucceeds) {
  const struct {
    const char* command;
    std::vector<std::string> wrong;
  } cases[] = {
      {"install", {"a", "b"}},        {"event", {"a"}},     {"upgrade", {"a"}},
      {"machine", {}},                {"twoway", {"a"}},    {"server", {"a"}},
      {"printers", {"a", "b"}},       {"print", {"a"}},     {"caps", {"a"}},
      {"api", {"a"}},                 {"sheet", {"a"}},     {"devmode", {"--frobnicate"}},
      {"dump", {"a", "b", "c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    for (const char* help : {"--help", "-h"}) {
      HostRun r = Host({c.command, help});
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(r.out.rfind("usage:\n  drvhost " + std::string(c.command) + " ", 0), 0u) << r.out;
      EXPECT_EQ(r.err, "");
    }
    std::vector<std::string> args{c.command};
    args.insert(args.end(), c.wrong.begin(), c.wrong.end());
    HostRun wrong = Host(args);
    EXPECT_EQ(wrong.exitCode, 2) << wrong.out << wrong.err;
    EXPECT_NE(wrong.err.find("usage:"), std::string::npos) << wrong.err;
  }
}

// With output and errors in one file, each error stands on a line of its own after what
// was printed before it.
TEST_F(DrvhostUserErrorsTest, ErrorsLandBetweenOutputLines) {
  const std::string both = Together({"sheet", root_, kPrinter, "document", "--page", "1004", "--click", "31999",
                                     "--page", "1001", "--page", "1004", "--cancel"});
  ASSERT_GT(both.size(), 8192u) << "too little output to show where the error lands";
  const std::string error = "drvhost: not every action could be done; nothing was stored\n";
  ASSERT_GE(both.size(), error.size());
  EXPECT_EQ(both.substr(both.size() - error.size()), error) << both.substr(both.size() - 300);
  EXPECT_EQ(both.find("drvhost:"), both.size() - error.size());
}

// A user who is not an administrator opens the printing preferences (the printer opened for
// use); keeping them as the printer's default stays the administrator's.
TEST_F(DrvhostUserErrorsTest, AStandardUserOpensPrintingPreferences) {
  ASSERT_EQ(Host({"machine", root_, "administrator=off"}).exitCode, 0);
  const std::string state = State();
  HostRun sheet = Host({"sheet", root_, kPrinter, "document", "--select", "2017=A3", "--ok"});
  EXPECT_EQ(sheet.exitCode, 0) << sheet.err;
  EXPECT_NE(sheet.out.find("sheet: OK"), std::string::npos) << sheet.out;
  HostRun store = Host({"sheet", root_, kPrinter, "document", "--select", "2017=A3", "--ok", "--store"});
  EXPECT_EQ(store.exitCode, 1);
  EXPECT_NE(store.err.find("only an administrator sets a printer's default"), std::string::npos) << store.err;
  EXPECT_EQ(State(), state);
  HostRun device = Host({"sheet", root_, kPrinter, "device", "--ok"});
  EXPECT_EQ(device.exitCode, 1);
  EXPECT_NE(device.err.find("Access is denied"), std::string::npos) << device.err;
}

// A job file that fixes its job id, printed while another job holds the id: the error names
// that job and what to do.
TEST_F(DrvhostUserErrorsTest, AJobIdHeldByAnotherJobIsNamed) {
  ASSERT_TRUE(plat::SetSystemRoot(root_));
  plat::spooler::JobSetup holder;
  holder.id = 7;
  holder.document = u"Quarterly report";
  holder.userName = u"Anna";
  ASSERT_EQ(plat::spooler::AddJob(u"Kova Sample Printer", holder), 7u);
  HostRun print = Host({"print", root_, kPrinter, kSamples + "/job-two-pages.txt"});
  EXPECT_EQ(print.exitCode, 1);
  EXPECT_NE(print.err.find("the job id 7 that " + kSamples +
                           "/job-two-pages.txt asks for is held by the job \"Quarterly report\" of Anna, still printing"),
            std::string::npos)
      << print.err;
  EXPECT_NE(print.err.find("leave out the file's \"job 7\" line"), std::string::npos) << print.err;
  EXPECT_FALSE(fs::exists(PortFile()));
  EXPECT_TRUE(plat::spooler::RemoveJob(u"Kova Sample Printer", 7));
}

// A device-mode that cannot be written whole leaves no part of itself, and a file of that
// name stays as it was; an install that fails in a root it made leaves no root behind.
TEST_F(DrvhostUserErrorsTest, AFailedWriteLeavesNothingHalfWritten) {
  const fs::path out = dir_ / "out" / "kept.dm";
  fs::create_directories(out.parent_path());
  std::ofstream(out, std::ios::binary) << "the earlier file";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"devmode", root_, kPrinter, "--set", "copies=2", "--out", out.string()},
           {"sheet", root_, kPrinter, "document", "--ok", "--out", out.string()},
       }) {
    SCOPED_TRACE(Joined(args));
    HostRun r = Limited(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot write " + out.string() + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("; nothing was written"), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(out), "the earlier file");
    EXPECT_EQ(std::distance(fs::directory_iterator(out.parent_path()), fs::directory_iterator()), 1);
  }
  const fs::path fresh = dir_ / "fresh-root";
  HostRun install = Limited({"install", fresh.string(), kPrinter, kSamples});
  EXPECT_EQ(install.exitCode, 1) << install.err;
  EXPECT_FALSE(fs::exists(fresh)) << install.err;
}

// On a file system with no room left the write is refused in words a user knows, and the
// earlier file of that name stays whole with nothing beside it. A small file system of its
// own is mounted for the case, which takes root; elsewhere the case is skipped.
TEST_F(DrvhostUserErrorsTest, AFullFileSystemIsNamedAsSuch) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system takes root";
  const fs::path disk = dir_ / "small-disk";
  fs::create_directories(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k,nr_inodes=16") != 0) GTEST_SKIP() << "no tmpfs here";
  struct Unmount {
    fs::path at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};
  const fs::path out = disk / "kept.dm";
  std::ofstream(out, std::ios::binary) << "the earlier file";
  {
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 8 && filler; ++i) filler << block << std::flush;
  }
  HostRun r = Host({"devmode", root_, kPrinter, "--set", "copies=2", "--out", out.string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("no space left on the device"), std::string::npos) << r.err;
  EXPECT_EQ(Slurp(out), "the earlier file");
  EXPECT_EQ(std::distance(fs::directory_iterator(disk), fs::directory_iterator()), 2);
}

// A printer's device-mode shows the UI's words for the value of a choice beside its name, as
// the sheet shows them; a device-mode file alone has no UI to take words from.
TEST_F(DrvhostUserErrorsTest, DevmodeShowsTheWordsOfTheUi) {
  HostRun plain = Host({"devmode", root_, kPrinter});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_NE(plain.out.find(" 1 KDMMEDIATYPE_1 \"Plain paper\"\n"), std::string::npos) << plain.out;
  const std::string file = (dir_ / "dm.dm").string();
  HostRun sheet = Host({"sheet", root_, kPrinter, "document", "--select", "2009=Transparency", "--ok", "--store",
                        "--out", file});
  ASSERT_EQ(sheet.exitCode, 0) << sheet.out << sheet.err;
  HostRun stored = Host({"devmode", root_, kPrinter});
  EXPECT_NE(stored.out.find(" 2 KDMMEDIATYPE_2 \"Transparency\"\n"), std::string::npos) << stored.out;
  HostRun alone = Host({"devmode", file});
  ASSERT_EQ(alone.exitCode, 0) << alone.err;
  EXPECT_NE(alone.out.find(" 2 KDMMEDIATYPE_2\n"), std::string::npos) << alone.out;
  EXPECT_EQ(alone.out.find("Transparency"), std::string::npos) << alone.out;
}

// The sample job on a machine with the Japanese code page, as the demo runs it: the device
// font's name reaches the stream and the dump reads it in that code page; the report says
// what the document events' answers mean.
TEST_F(DrvhostUserErrorsTest, TheSampleJobsDeviceFontIsWrittenInItsCodePage) {
  fs::create_directories(fs::path(root_) / "store/machine");
  std::ofstream(fs::path(root_) / "store/machine/settings.ini", std::ios::app) << "AnsiCodePage=932\nOemCodePage=932\n";
  HostRun print = Host({"print", root_, kPrinter, kSamples + "/job-two-pages.txt"});
  ASSERT_EQ(print.exitCode, 0) << print.err;
  EXPECT_NE(print.out.find("ENDDOCPOST=0 (the interface library's answers: 1 done, 0 nothing to do, -1 failed)\n"),
            std::string::npos)
      << print.out;
  HostRun dump = Host({"dump", PortFile().string()});
  ASSERT_EQ(dump.exitCode, 0) << dump.out;
  EXPECT_NE(dump.out.find("font selection: \"\\x96\\xBE\\x92\\xA9\" (code page 932: \"\u660E\u671D\"), flags"),
            std::string::npos)
      << dump.out;
}

}  // namespace drvhost_user_errors_test

namespace drvhost_user_errors_test {

// Runs the command with one folder on a small file system of its own (a 1 MiB tmpfs mounted
// over it in a user and mount namespace, holding a copy of its files), filled up or made
// read-only first; the tmpfs goes with the namespace. "$1" the folder, "$2" full or ro.
const char* const kSmallFileSystem =
    "dir=$1; kind=$2; shift 2; keep=$(mktemp -d) && cp -a \"$dir/.\" \"$keep/\" &&"
    " mount -t tmpfs -o size=1m tmpfs \"$dir\" && cp -a \"$keep/.\" \"$dir/\" && rm -rf \"$keep\" || exit 99;"
    " if [ \"$kind\" = full ]; then dd if=/dev/zero of=\"$dir/fill\" bs=4k >/dev/null 2>&1;"
    " else mount -o remount,ro \"$dir\" || exit 99; fi; exec \"$@\"";

// A full or read-only place is named as such, with what to do, by each command that writes
// there, and a refused command leaves what it wrote before undone.
TEST_F(DrvhostUserErrorsTest, FullAndReadOnlyPlacesAreNamed) {
  if (kovatest::RunShell("unshare -rm true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "the machine allows no user and mount namespace (unshare -rm), so no small file system";
  const std::string store = (fs::path(root_) / "store/spooler").string();
  const std::string empty = (dir_ / "empty").string();
  fs::create_directories(empty);
  const std::string full = "there is no space left on the device that holds " + root_ + "; make room there";
  const std::string kova = (fs::path(root_) / "drives/c/_kova").string();
  const std::string readOnly = root_ + " lies on a read-only file system, where nothing can be written; make it writable";
  struct Case {
    std::string folder;
    const char* kind;
    std::vector<std::string> args;
    std::string message;
    std::vector<std::string> never = {};  // in what it printed or its errors
  } cases[] = {
      {store, "full", {"print", root_, kPrinter, kSamples + "/job-two-pages.txt"},
       "the spooler cannot record the job: " + full},
      {store, "ro", {"print", root_, kPrinter, kSamples + "/job-two-pages.txt"},
       "the spooler cannot record the job: " + root_ + " lies on a read-only file system"},
      {store, "full", {"upgrade", root_, kPrinter}, "cannot store the converted device-mode: " + full},
      {store, "full", {"twoway", root_, kPrinter, kSamples + "/twoway-answers.txt"},
       "refused the two-way attribute of \"Kova Sample Printer\" (" + full},
      {empty, "full", {"install", empty + "/root", kPrinter, kSamples}, ": no space left on the device"},
      // The event's cause is the full or read-only place, never a file the refused writes
      // left missing.
      {kova, "full", {"event", root_, kPrinter, "add-connection"},
       "add-connection of \"Kova Sample Printer\" (error 112: There is not enough space on the disk.): " + full,
       {"error 2:"}},
      {kova, "ro", {"event", root_, kPrinter, "add-connection"},
       "add-connection of \"Kova Sample Printer\": " + readOnly, {"error 2:"}},
      // A device sheet whose end the disk refuses puts everything back and never said the
      // preset lists were brought up to date.
      {kova, "full", {"sheet", root_, kPrinter, "device", "--cancel"},
       "the sheet failed (error 112: There is not enough space on the disk.): " + full, {"brought up to date"}},
      {kova, "full", {"sheet", root_, kPrinter, "device", "--ok"},
       "the sheet failed (error 112: There is not enough space on the disk.): " + full, {"brought up to date"}},
  };
  for (const Case& c : cases) {
    HostRun run = Host(c.args, "unshare -rm sh -c " + kovatest::Quote(kSmallFileSystem) + " sh " +
                                   kovatest::Quote(c.folder) + " " + c.kind);
    ASSERT_NE(run.exitCode, 99) << "the small file system could not be made";
    EXPECT_EQ(run.exitCode, 1) << Joined(c.args) << "\n" << run.out << run.err;
    EXPECT_NE(run.err.find("drvhost: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << Joined(c.args) << c.kind << "\n" << run.err;
    for (const std::string& never : c.never)
      EXPECT_EQ((run.out + run.err).find(never), std::string::npos) << never << "\n" << run.out << run.err;
  }
  // The refused two-way command left no answers.
  EXPECT_FALSE(fs::exists(fs::path(root_) / "drives/c/Windows/Bidiman4NT.ini"));
}

}  // namespace drvhost_user_errors_test

namespace drvhost_user_errors_test {

// What a person could not do, or did without choosing, is said with the reason and the way
// on: a point or thumb position out of range, an item or a page named otherwise than the
// sheet names it, a box left to its default button, a value in the words devmode shows it
// with, an answer that an INI line cannot hold; and the sheet's help lists every action.
TEST_F(DrvhostUserErrorsTest, WhatCannotBeDoneSaysWhy) {
  const std::string nul = Write("nul-answers.txt", std::string("Kind82=Plain\0Glossy\n", 20));
  const std::string dm = (dir_ / "words.dm").string();
  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> said;  // in what it printed or its errors
  } cases[] = {
      {{"sheet", root_, kPrinter, "document", "--hover", "2020=-99999,99999999", "--scroll", "2030=thumb:-5",
        "--scroll", "2030=thumb:5", "--page", "bAsIc", "--page", "1001", "--click", "2033", "--select", "2244=XX",
        "--cancel", "--cancel"},
       1,
       {"--hover 2020=-99999,99999999  (could not be done: the point -99999,99999999 lies outside the window "
        "control 2020 is in; its client area runs from 0,0 to ",
        "--scroll 2030=thumb:-5  (could not be done: the thumb position -5 lies outside the range of scroll bar "
        "2030, 1 to 999)",
        "--scroll 2030=thumb:5  (could not be done: scroll bar 2030 shows no thumb to drag",
        "--page bAsIc\npage 1002 (after --page)",
        "--select 2244=XX  (could not be done: no item of control 2244 is \"XX\"; its items: \"Normal print\", "
        "\"Proof print\", \"Stored print\", \"Job merge\")"}},
      {{"sheet", root_, kPrinter, "device", "--cancel"}, 0,
       {"\"The preset lists were brought up to date.\" (type 0x40, answer 1)  (not answered: no --answer was left "
        "for it; it took its default button)\n"}},
      {{"sheet", "--help"}, 0, {"--menu ID", "--scroll", "--key", "--dblclick-item", "--rclick-item", "--png"}},
      {{"devmode", root_, kPrinter, "--set", "kdmMediaType=transparency", "--out", dm}, 0,
       {" 2 KDMMEDIATYPE_2 \"Transparency\"\n"}},
      {{"devmode", root_, kPrinter, "--set", "kdmMediaType=Glossy", "--out", dm}, 2,
       {"\"Glossy\" is no value of kdmMediaType (KDMMEDIATYPE_1, ", "\"Plain paper\", \"Transparency\""}},
      {{"twoway", root_, kPrinter, nul}, 2,
       {"line 1 of the answers file " + nul + " holds a NUL character, which an INI value cannot hold"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    HostRun r = Host(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    for (const std::string& said : c.said)
      EXPECT_NE((r.out + r.err).find(said), std::string::npos) << said << "\n" << r.out << r.err;
  }
  // Every action the sheet's usage lists is in its help.
  const std::string usage = Host({"sheet", root_}).err, help = Host({"sheet", "--help"}).out;
  for (std::size_t at = usage.find(" --"); at != std::string::npos; at = usage.find(" --", at + 1)) {
    const std::string action = usage.substr(at + 1, usage.find_first_of(" =\n", at + 1) - at - 1);
    EXPECT_NE(help.find(action), std::string::npos) << action << "\n" << help;
  }
  EXPECT_FALSE(fs::exists(fs::path(root_) / "drives/c/Windows/Bidiman4NT.ini"));
}

}  // namespace drvhost_user_errors_test
