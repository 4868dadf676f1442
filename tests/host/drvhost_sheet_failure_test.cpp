// A sheet that fails after a step of it was stored (a preset saved, then a repaint that ran
// out of memory), as drvhost runs it with the k-th allocation of the driver failing (the
// allocation-failure build of drvhost), for k spread over the end of the sheet: what
// drvhost says of a failed sheet is what the root's files show. Nothing changed: "nothing of
// it was stored"; a file changed: it is named among what stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "allocation_faults.h"
#include "fault_host_run.h"
#include "host_fixture.h"
#include "small_disk_run.h"
#include "small_file_system.h"

namespace kovatest {
namespace drvhost_sheet_failure_test {
namespace {

namespace fs = std::filesystem;

class DrvhostSheetFailureTest : public SampleHostTest {
 protected:
  FaultRun Run(const std::vector<std::string>& args, long k) {
    return RunFaultHost(args, {"KOVA_TEST_FAIL_ALLOCATION=" + std::to_string(k)}, dir_);
  }
  // The root put back as `base` holds it (a copy, see CopySystemRoot).
  void PutBack(const fs::path& base) {
    fs::remove_all(root_);
    ASSERT_EQ(CopySystemRoot(base, root_), "");
  }
  // The root kept aside as `base`, to put back before each run.
  void KeepAside(const fs::path& base) {
    fs::remove_all(base);
    ASSERT_EQ(CopySystemRoot(root_, base), "");
  }
};

// The root's drive files that differ, as drvhost names them ("C:\_kova\x.ini").
std::vector<std::string> ChangedDriveFiles(const std::map<std::string, std::string>& before,
                                           const std::map<std::string, std::string>& after) {
  std::vector<std::string> changed;
  const auto shown = [](const std::string& path) {
    std::string s(1, static_cast<char>(std::toupper(static_cast<unsigned char>(path[7]))));
    s += ":";
    for (std::size_t i = 8; i < path.size(); ++i) s += path[i] == '/' ? '\\' : path[i];
    return s;
  };
  for (const auto& [path, bytes] : after) {
    if (path.rfind("drives/", 0) != 0) continue;
    const auto was = before.find(path);
    if (was == before.end() || was->second != bytes) changed.push_back(shown(path));
  }
  return changed;
}

// A printer whose interface library cannot be loaded (its file cut short): each command that
// uses it names the library and why, in the loader's words. The sheets, the capabilities, a
// printer event and the driver upgrade fail; a job prints without the library's document
// events, and says so.
TEST_F(DrvhostSheetFailureTest, AnInterfaceLibraryThatCannotBeLoadedIsNamedWithWhy) {
  const fs::path library = fs::path(root_) / "drives/c/Windows/system32/spool/DRIVERS/x64/3/Panelis.so";
  const std::string whole = Slurp(library);
  ASSERT_GT(whole.size(), 4096u);
  fs::remove(library);
  std::ofstream(library, std::ios::binary) << whole.substr(0, 1000);
  const std::string named = "the interface library C:\\Windows\\system32\\spool\\DRIVERS\\x64\\3\\Panelis.dll";
  const std::string printer = "Kova Sample Printer";
  const std::string why = "(error 193: the shared object is not whole)";
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* stream;  // "err" or "out"
    std::string said;
  } rows[] = {
      {{"sheet", root_, printer, "document", "--ok"}, 1, "err",
       "drvhost: cannot load the sheet function of " + named + " " + why + "\n"},
      {{"sheet", root_, printer, "device", "--ok"}, 1, "err",
       "drvhost: cannot load the sheet function of " + named + " " + why + "\n"},
      {{"caps", root_, printer}, 1, "err", "drvhost: cannot load DrvDeviceCapabilities of " + named + " " + why + "\n"},
      {{"event", root_, printer, "attributes-changed"}, 1, "err",
       "drvhost: cannot load DrvPrinterEvent of " + named + " " + why + "\n"},
      {{"upgrade", root_, printer}, 1, "err", "drvhost: cannot load the upgrade exports of " + named + " " + why},
      {{"print", root_, printer, kSamples + "/job-two-pages.txt"}, 0, "out",
       "interface library: none (C:\\Windows\\system32\\spool\\DRIVERS\\x64\\3\\Panelis.dll could not be loaded: "
       "error 193: the shared object is not whole), no document events\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[0] + " " + (row.args.size() > 3 ? row.args[3] : ""));
    const HostRun run = Host(row.args);
    EXPECT_EQ(run.exitCode, row.exitCode) << run.out << run.err;
    EXPECT_NE((std::string(row.stream) == "err" ? run.err : run.out).find(row.said), std::string::npos)
        << run.out << run.err;
  }
}

TEST_F(DrvhostSheetFailureTest, AFailedSheetSaysWhatItStoredAsTheRootHoldsIt) {
  ASSERT_TRUE(fs::exists(kFaultHost)) << "the allocation-failure build of drvhost is not built: " << kFaultHost;
  const std::vector<std::string> args = {"sheet", root_, "Kova Sample Printer", "document", "--page", "1003",
                                         "--click", "2080", "--type", "2452=Mine", "--click", "1", "--cancel"};
  const fs::path base = dir_ / "base";
  KeepAside(base);
  if (HasFatalFailure()) return;
  const FaultRun sound = Run(args, 0);
  ASSERT_EQ(sound.exitCode, 0) << sound.err;
  ASSERT_GT(sound.counted, 24);
  // The save and what comes after it: the last allocations of the sheet.
  int told = 0, stored = 0;
  for (long k = sound.counted - 24; k <= sound.counted; k += 4) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(sound.counted));
    PutBack(base);
    const std::map<std::string, std::string> before = RootContent(FolderFiles(root_));
    const FaultRun run = Run(args, k);
    const std::map<std::string, std::string> after = RootContent(FolderFiles(root_));
    if (run.out.find("sheet: failed") == std::string::npos) continue;
    ++told;
    EXPECT_NE(run.exitCode, 0);
    const std::vector<std::string> changed = ChangedDriveFiles(before, after);
    if (changed.empty()) {
      EXPECT_NE(run.err.find("nothing of it was stored"), std::string::npos) << run.err;
      continue;
    }
    ++stored;
    EXPECT_EQ(run.err.find("nothing of it was stored"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("what it stored before it failed stays: "), std::string::npos) << run.err;
    for (const std::string& file : changed) EXPECT_NE(run.err.find(file), std::string::npos) << file << "\n" << run.err;
  }
  EXPECT_GT(told, 0) << "a sheet failed";
  EXPECT_GT(stored, 0) << "a sheet failed after its save was stored";
  fs::remove_all(base);
}

// "Save Settings..." with the platform's own k-th allocation failing on the road from the
// click to the file dialog's answer (its making, its lists, its OK), at points spread over
// it and at points of its OK: never a signal; a dialog that did not answer says why (the memory line, in a box or as
// the sheet's failure), and nothing is left for the next command (no turn record, no staging).
TEST_F(DrvhostSheetFailureTest, AFileDialogRunningOutOfMemoryFailsAndLeavesNothing) {
  ASSERT_TRUE(fs::exists(kFaultHost)) << "the allocation-failure build of drvhost is not built: " << kFaultHost;
  const std::vector<std::string> args = {"sheet", root_, "Kova Sample Printer", "document", "--page", "1001",
                                         "--file", "abc", "--click", "3016", "--ok"};
  const fs::path base = dir_ / "base", saved = fs::path(root_) / "drives/c/Users/KovaUser/Documents/abc.kst";
  KeepAside(base);
  if (HasFatalFailure()) return;
  const auto run = [&](long k, const char* step) {
    return RunFaultHost(args,
                        {"KOVA_TEST_FAIL_PLATFORM_ALLOCATION=" + std::to_string(k),
                         std::string("KOVA_TEST_FAIL_ALLOCATION_AFTER_STEP=") + step},
                        dir_);
  };
  // The road: from the click's action to the dialog's answer.
  const FaultRun fromClick = run(0, "sheet action 2");
  ASSERT_EQ(fromClick.exitCode, 0) << fromClick.err;
  ASSERT_TRUE(fs::exists(saved));
  PutBack(base);
  const FaultRun fromAnswer = run(0, "file dialog answered");
  ASSERT_EQ(fromAnswer.exitCode, 0) << fromAnswer.err;
  const long road = fromClick.counted - fromAnswer.counted;
  ASSERT_GT(road, 100);
  int unsaved = 0;
  // Points spread over the road, and four more over the last allocations before the answer:
  // the dialog's OK (the chosen name taken apart, looked at, handed back), wherever the
  // road's own length puts it.
  std::vector<long> points = AllocationsToFail(road, 0, 10);
  for (long back : {40, 28, 16, 4}) points.push_back(road - back);
  for (long k : points) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(road));
    PutBack(base);
    const FaultRun r = run(k, "sheet action 2");
    ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 1) << "exit " << r.exitCode << "\n" << r.out << r.err;
    const fs::path turns = fs::path(root_) / "store/journal/turns";
    EXPECT_TRUE(!fs::exists(turns) || fs::is_empty(turns)) << "a turn record was left";
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root_))
      EXPECT_NE(e.path().filename().string().rfind("~kv", 0), 0u) << "left staged: " << e.path();
    // (A look at the documents folder that failed may send the save to the Windows folder.)
    if (fs::exists(saved) || fs::exists(fs::path(root_) / "drives/c/Windows/system32/abc.kst")) continue;
    // (What failed before the dialog came is the driver's to tell.)
    if (r.out.find("file dialog save:") == std::string::npos) continue;
    ++unsaved;
    EXPECT_NE((r.out + r.err).find("Not enough memory resources are available"), std::string::npos) << r.out << r.err;
  }
  EXPECT_GT(unsaved, 0);
  fs::remove_all(base);
}

// The accepted device sheet's end with the k-th allocation failing, for k spread over the
// last allocations of the sound call (the end and what follows it), as drvhost runs it: on
// Windows 98, where the end stores all of it, and on Windows 2000 with the printer's two-way
// answers, where the OK's apply stored it before. A sheet whose end failed, whether the
// failure was thrown or answered, is told as failed (exit 1, with what stays as the root
// shows it); one told as OK stored what the sound sheet stores. Never "OK, result 0".
struct DeviceSheetRow {
  const char* what;
  bool windows98;
};

void PrintTo(const DeviceSheetRow& row, std::ostream* os) { *os << row.what; }

class DrvhostDeviceSheetFailureTest : public DrvhostSheetFailureTest,
                                      public ::testing::WithParamInterface<DeviceSheetRow> {};

TEST_P(DrvhostDeviceSheetFailureTest, ADeviceSheetWhoseEndFailsIsAFailedSheet) {
  ASSERT_TRUE(fs::exists(kFaultHost)) << "the allocation-failure build of drvhost is not built: " << kFaultHost;
  const DeviceSheetRow& row = GetParam();
  if (row.windows98) {
    ASSERT_EQ(Host({"machine", root_, "windows=98"}).exitCode, 0);
    ASSERT_EQ(Host({"install", "--replace", root_, "Kova Sample Printer", kSamples}).exitCode, 0);
  } else {
    ASSERT_EQ(Host({"twoway", root_, "Kova Sample Printer", kSamples + "/twoway-answers.txt"}).exitCode, 0);
  }
  const std::vector<std::string> args = {"sheet", root_, "Kova Sample Printer", "device", "--click", "2175", "--ok"};
  const fs::path base = dir_ / "base";
  KeepAside(base);
  if (HasFatalFailure()) return;
  const std::map<std::string, std::string> before = RootContent(FolderFiles(root_));
  const std::string basePrinters = ReadingHost({"printers", root_}, root_).out;
  const FaultRun sound = Run(args, 0);
  ASSERT_EQ(sound.exitCode, 0) << sound.err;
  ASSERT_NE(sound.out.find("sheet: OK, result 1"), std::string::npos) << sound.out;
  const std::string soundPrinters = ReadingHost({"printers", root_}, root_).out;
  const std::vector<std::string> soundChanged = ChangedDriveFiles(before, RootContent(FolderFiles(root_)));
  ASSERT_GT(sound.counted, 400);
  int failed = 0;
  for (long k = sound.counted - 360; k <= sound.counted; k += 30) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(sound.counted));
    PutBack(base);
    const FaultRun run = Run(args, k);
    const std::map<std::string, std::string> after = RootContent(FolderFiles(root_));
    const std::vector<std::string> changed = ChangedDriveFiles(before, after);
    const std::string printers = ReadingHost({"printers", root_}, root_).out;
    EXPECT_EQ(run.out.find("sheet: OK, result 0"), std::string::npos) << "an OK neither stored nor failed\n" << run.out;
    if (run.out.find("sheet: failed") == std::string::npos) {
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(printers, soundPrinters);
      EXPECT_EQ(changed, soundChanged);
      continue;
    }
    ++failed;
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.find("brought up to date"), std::string::npos) << run.out;
    if (row.windows98) {
      EXPECT_EQ(printers, basePrinters) << "the printer's data put back";
    }
    if (changed.empty()) {
      EXPECT_NE(run.err.find("nothing of it was stored"), std::string::npos) << run.err;
      continue;
    }
    EXPECT_NE(run.err.find("what it stored before it failed stays: "), std::string::npos) << run.err;
    for (const std::string& file : changed) EXPECT_NE(run.err.find(file), std::string::npos) << file << "\n" << run.err;
  }
  EXPECT_GT(failed, 0) << "an end failed";
  fs::remove_all(base);
}

INSTANTIATE_TEST_SUITE_P(Machines, DrvhostDeviceSheetFailureTest,
                         ::testing::Values(DeviceSheetRow{"Windows 98", true},
                                           DeviceSheetRow{"Windows 2000 with two-way answers", false}),
                         [](const ::testing::TestParamInfo<DeviceSheetRow>& info) {
                           return std::string(info.param.windows98 ? "Windows98" : "Windows2000WithTwoWayAnswers");
                         });

// An add-connection on a printer whose job items a person typed on the Print Type dialog
// (owner, document name, user id), with the k-th allocation of the driver failing for k
// spread over the whole event: the connection's install resets those items in the
// job-control library, and an event that fails puts them back with everything else: the
// library's store (C:\Windows\Jobcora32.ini) is byte for byte as it was, and drvhost says
// what stays as the root shows it.
TEST_F(DrvhostSheetFailureTest, AFailedAddConnectionPutsBackTheTypedJobItems) {
  ASSERT_TRUE(fs::exists(kFaultHost)) << "the allocation-failure build of drvhost is not built: " << kFaultHost;
  const HostRun typed = Host({"sheet", root_, "Kova Sample Printer", "document", "--click", "2033", "--type",
                              "2423=Anna", "--type", "2532=Report", "--type", "2241=A01", "--ok", "--ok"});
  ASSERT_EQ(typed.exitCode, 0) << typed.err;
  const fs::path store = fs::path(root_) / "drives/c/Windows/Jobcora32.ini";
  const std::string items = Slurp(store);
  for (const char* item : {"Item2=T0041006E006E0061", "Item4=T004100300031", "Item5=T005200650070006F00720074"})
    ASSERT_NE(items.find(item), std::string::npos) << item << "\n" << items;
  const std::vector<std::string> args = {"event", root_, "Kova Sample Printer", "add-connection"};
  const fs::path base = dir_ / "base";
  KeepAside(base);
  if (HasFatalFailure()) return;
  const FaultRun sound = Run(args, 0);
  ASSERT_EQ(sound.exitCode, 0) << sound.err;
  ASSERT_NE(Slurp(store), items) << "the sound event resets the items";
  ASSERT_GT(sound.counted, 24);
  int failed = 0;
  for (long k = sound.counted / 24; k <= sound.counted; k += sound.counted / 12) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(sound.counted));
    PutBack(base);
    const std::map<std::string, std::string> before = RootContent(FolderFiles(root_));
    const FaultRun run = Run(args, k);
    if (run.exitCode == 0) continue;
    ++failed;
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(Slurp(store), items) << "the typed items put back";
    const std::vector<std::string> changed = ChangedDriveFiles(before, RootContent(FolderFiles(root_)));
    if (changed.empty()) {
      EXPECT_NE(run.err.find("; nothing of it was stored"), std::string::npos) << run.err;
      continue;
    }
    EXPECT_NE(run.err.find("what it stored before it failed stays: "), std::string::npos) << run.err;
    for (const std::string& file : changed) EXPECT_NE(run.err.find(file), std::string::npos) << file << "\n" << run.err;
  }
  EXPECT_GT(failed, 6) << "the event failed part way";
  fs::remove_all(base);
}

// The device sheet accepted on Windows 98, where the OK's apply stores nothing and the sheet's
// end stores it all: the tray settings, then the preset lists brought up to date and marked
// in the printer's INI, which lies in the system folder. With that folder read-only (bound
// over itself: the folder holds the driver's libraries, too large to copy onto a small disk
// of its own for each run) the mark cannot be written: the sheet fails with the write's
// error, the tray settings stored before it are put back, and drvhost says nothing of it was
// stored, as the root shows.
TEST_F(DrvhostSheetFailureTest, ADeviceSheetWhoseEndTheDiskRefusesStoresNothing) {
  ASSERT_EQ(Host({"machine", root_, "windows=98"}).exitCode, 0);
  // Installed again as on Windows 98: the printer's INI in the system folder, the presets
  // due for their refresh.
  const HostRun install = Host({"install", "--replace", root_, "Kova Sample Printer", kSamples});
  ASSERT_EQ(install.exitCode, 0) << install.err;
  const std::string system = root_ + "/drives/c/Windows/system32";
  ASSERT_TRUE(fs::exists(system + "/Dorvale.ini"));
  // The job-control library keeps the items the sheet hands it in a store of its own, which
  // the driver's end does not put back (drvhost names it among what stays): the root here has
  // none, so that what the sheet stores is the driver's alone.
  for (const char* name : {"/Jobcora32.dll", "/Jobcora32.so"}) fs::remove(system + name);
  const HostRun printers = Host({"printers", root_});
  ASSERT_EQ(printers.exitCode, 0) << printers.err;
  const std::string settings = root_ + "/drives/c/_kova";
  const std::map<std::string, std::string> before = FolderFiles(settings);
  SmallFileSystem disk;
  disk.boundReadOnly = true;
  const SmallDiskRun run = RunWithSmallDisk(system, disk, [&] {
    return Host({"sheet", root_, "Kova Sample Printer", "device", "--click", "2551", "--ok"});
  });
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  ASSERT_TRUE(run.failed.empty()) << run.failed;
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("sheet: failed"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("Access is denied."), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("nothing of it was stored"), std::string::npos) << run.err;
  // The person is never told of a refresh of the preset lists the end did not keep.
  EXPECT_EQ(run.out.find("brought up to date"), std::string::npos) << run.out;
  EXPECT_EQ(Host({"printers", root_}).out, printers.out);
  EXPECT_TRUE(FolderFiles(settings) == before) << ChangedFiles(before, FolderFiles(settings));
  // With room the same sheet stores the tray settings and the mark.
  const HostRun sound = Host({"sheet", root_, "Kova Sample Printer", "device", "--click", "2551", "--ok"});
  ASSERT_EQ(sound.exitCode, 0) << sound.out << sound.err;
  const std::string stored = Host({"printers", root_}).out;
  EXPECT_NE(stored.find("Tray1Field  REG_BINARY  01 00 00 00"), std::string::npos) << stored;
  EXPECT_NE(stored.find("PresetRefresh  REG_BINARY  01 00 00 00"), std::string::npos) << stored;
}

// What the box of job items not stored says first.
constexpr const char* kJobItemsNotStored =
    "The job settings (owner name, document name, user ID and passwords) were not stored: the next jobs keep the "
    "earlier ones.";

// The document sheet's OK hands the job-control library the items the person typed on the
// Print Type dialog (here: owner, document name and user id emptied), which the library
// stores as the sheet ends. On a read-only or full disk under the library's store the person
// is told why in a box, the sheet fails with that reason and the place named, and the store
// keeps the earlier items byte for byte (never an OK that left the old owner and user id
// for the next jobs without a word).
TEST_F(DrvhostSheetFailureTest, JobItemsTheDiskRefusesAtTheOkAreSaid) {
  const std::string printer = "Kova Sample Printer";
  const HostRun typed = Host({"sheet", root_, printer, "document", "--click", "2033", "--type", "2423=Anna", "--type",
                              "2532=Report", "--type", "2241=A01", "--ok", "--ok"});
  ASSERT_EQ(typed.exitCode, 0) << typed.err;
  const std::string windows = root_ + "/drives/c/Windows";
  const std::string items = Slurp(fs::path(windows) / "Jobcora32.ini");
  ASSERT_NE(items.find("Item2=T0041006E006E0061"), std::string::npos) << items;
  const std::vector<std::string> cleared = {"sheet", root_, printer, "document", "--click", "2033", "--type",
                                            "2423=", "--type", "2532=", "--type", "2241=", "--ok", "--ok"};
  // The whole root read-only; the Windows folder, which holds the library's store, full.
  const struct {
    const char* name;
    std::string folder;
    SmallFileSystem disk;
    std::string reason, place;
  } cases[] = {
      {"read-only", root_, [] { SmallFileSystem d; d.boundReadOnly = true; return d; }(), "Access is denied.",
       root_ + " lies on a read-only file system, where nothing can be written; make it writable and try again"},
      {"full", windows, [] { SmallFileSystem d; d.freeBytes = 0; return d; }(),
       "There is not enough space on the disk.",
       "there is no space left on the device that holds " + root_ + "; make room there and try again"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SmallDiskRun run = RunWithSmallDisk(c.folder, c.disk, [&] { return Host(cleared); });
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    ASSERT_TRUE(run.failed.empty()) << run.failed;
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("box \"" + printer + "\": \"" + std::string(kJobItemsNotStored) + "\\x0d\\x0a\\x0d\\x0a" + c.reason),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("sheet: failed"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("drvhost: the sheet failed (error "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.place), std::string::npos) << run.err;
    // A bound read-only folder's files do not come back: they are the root's own.
    const std::string kept =
        c.disk.boundReadOnly ? Slurp(fs::path(windows) / "Jobcora32.ini") : run.after.at("Jobcora32.ini");
    EXPECT_EQ(kept, items);
  }
}

// A new stamp that the printer's settings INI cannot take (its folder read-only) is not kept:
// a box says so with the file and the system's reason, drvhost says that the stamp's OK was
// not done and fails, and the list shows the stored stamps alone.
TEST_F(DrvhostSheetFailureTest, ANewStampTheDiskRefusesIsSaid) {
  const std::string printer = "Kova Sample Printer";
  SmallFileSystem disk;
  disk.boundReadOnly = true;
  const SmallDiskRun run = RunWithSmallDisk(root_ + "/drives/c/_kova", disk, [&] {
    return Host({"sheet", root_, printer, "document", "--page", "1003", "--click", "2091", "--type", "2310=MINE",
                 "--type", "2312=TEXT", "--ok", "--cancel"});
  });
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  ASSERT_TRUE(run.failed.empty()) << run.failed;
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.out.find("box \"" + printer + "\": \"C:\\_kova\\Dorvale.ini\\x0d\\x0a\\x0d\\x0aAccess is denied."),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("--ok on dialog 1022 \"Text Stamp\"  (not done; the driver said why: \"C:\\_kova\\Dorvale.ini"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(run.err.ends_with("drvhost: not every action could be done; nothing was stored\n")) << run.err;
  const std::size_t closed = run.out.find("dialog 1022 \"Text Stamp\" closed");
  ASSERT_NE(closed, std::string::npos) << run.out;
  const std::size_t list = run.out.find("2089 ComboBox", closed);
  ASSERT_NE(list, std::string::npos) << run.out;
  EXPECT_EQ(run.out.substr(list, run.out.find('\n', list) - list).find("\"Confidential\" of 1 "), 16u) << run.out;
}

}  // namespace
}  // namespace drvhost_sheet_failure_test
}  // namespace kovatest
