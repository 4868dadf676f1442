// The job-control items (owner, document name, user id, passwords) on every road that stores
// them: the document sheet's OK, its Apply then Cancel or OK, the settings API's SET of the
// print method and a printer's add-connection event. Where the library cannot store them (a
// read-only root, a full Windows folder under its store, allocations failing) the road says
// so, by a box that names what was not stored or by its refusal, and leaves the library's
// store (Jobcora32.ini) and the printer's settings (Dorvale.ini) as they were, so that the
// printer's later jobs print as before. Never an answer of success with the items lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fault_host_run.h"
#include "host_fixture.h"
#include "small_disk_run.h"
#include "small_file_system.h"
#include "stored_files.h"
#include "stream_lines.h"

namespace kovatest {
namespace drvhost_job_items_store_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrinter = "Kova Sample Printer";
// What the box of job items not stored says first.
constexpr const char* kNotStored =
    "The job settings (owner name, document name, user ID and passwords) were not stored: the next jobs keep the "
    "earlier ones.";

enum class Kind { Sheet, Api, Event };

struct Road {
  const char* name;
  Kind kind;
  std::vector<std::string> tail;  // the sheet's buttons after the Print Type dialog's OK
};

const Road kRoads[] = {
    {"the OK", Kind::Sheet, {"--ok"}},
    {"Apply then Cancel", Kind::Sheet, {"--apply", "--cancel"}},
    {"Apply then OK", Kind::Sheet, {"--apply", "--ok"}},
    {"the settings API's SET", Kind::Api, {}},
    {"the add-connection event", Kind::Event, {}},
};

// The SET of proof print with a user id and a job password.
constexpr const char* kSet = "set 10 3 4=1 8=0x3 12=\"B02\" 21=\"1234\"";

class DrvhostJobItemsStoreTest : public SampleHostTest {
 protected:
  void SetUp() override {
    SampleHostTest::SetUp();
    if (HasFatalFailure()) return;
    // Items the person stored earlier, which a road that cannot store its own must keep.
    const HostRun typed = Host({"sheet", root_, kPrinter, "document", "--click", "2033", "--type", "2423=Anna", "--type",
                                "2532=Report", "--type", "2241=A01", "--ok", "--ok"});
    ASSERT_EQ(typed.exitCode, 0) << typed.out << typed.err;
    items_ = Slurp(Windows() / "Jobcora32.ini");
    ASSERT_NE(items_.find("Item2=T0041006E006E0061"), std::string::npos) << items_;
    settings_ = Slurp(Settings());
    script_ = (dir_ / "set.txt").string();
    std::ofstream(script_) << "enable\ninit 1 16\n" << kSet << "\ndisable\n";
  }
  fs::path Windows() const { return fs::path(root_) / "drives/c/Windows"; }
  fs::path Settings() const { return fs::path(root_) / "drives/c/_kova/Dorvale.ini"; }

  std::vector<std::string> Args(const Road& road) const {
    switch (road.kind) {
      case Kind::Api: return {"api", root_, kPrinter, script_};
      case Kind::Event: return {"event", root_, kPrinter, "add-connection"};
      case Kind::Sheet: break;
    }
    std::vector<std::string> args{"sheet", root_, kPrinter, "document", "--click", "2033", "--type", "2423=Bob",
                                  "--type", "2532=Memo", "--type", "2241=B02", "--ok"};
    args.insert(args.end(), road.tail.begin(), road.tail.end());
    return args;
  }

  // Whether the road said that it did not store the items: the sheet's box and its failure,
  // the SET's -1 with the internal failure as its last error, the event's failure.
  static std::string Said(const Road& road, int exitCode, const std::string& out) {
    switch (road.kind) {
      case Kind::Sheet:
        if (out.find("box \"" + std::string(kPrinter) + "\": \"" + kNotStored) == std::string::npos)
          return "no box of the items not stored";
        if (out.find("sheet: failed") == std::string::npos || exitCode != 1) return "the sheet did not fail";
        return "";
      case Kind::Api:
        return out.find(std::string(kSet) + ": -1; last error 100;") == std::string::npos ? "the SET did not fail"
                                                                                             : "";
      case Kind::Event:
        return out.find("printer event add-connection: FALSE") == std::string::npos || exitCode != 1
                   ? "the event did not fail"
                   : "";
    }
    return "";
  }

  // The print type lines of the printer's settings.
  static std::string PrintType(const std::string& settings) {
    std::string lines;
    for (std::size_t at = 0; (at = settings.find("\nPrnMethod=", at)) != std::string::npos; ++at)
      lines += settings.substr(at + 1, settings.find('\n', at + 1) - at);
    return lines;
  }

  // The lines of a job printed now from the printer's own settings.
  std::set<std::string> Job() {
    const HostRun print = Host({"print", root_, kPrinter, kSamples + "/job-two-pages.txt"});
    EXPECT_EQ(print.exitCode, 0) << print.out << print.err;
    const HostRun dump = Host({"dump", root_, "C:\\KovaPort\\KovaSample.prn"});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    return SaidLines(dump.out);
  }

  std::string items_, settings_, script_;
};

// A read-only root and a full Windows folder (which holds the library's store): every road
// says what it did not store, and the store and the printer's settings stay byte for byte.
TEST_F(DrvhostJobItemsStoreTest, ADiskThatRefusesTheItemsIsSaidOnEveryRoad) {
  // The settings API's first session on a printer reserves its entries in the printer's
  // settings, and one that cannot store them does not start: here they are stored already,
  // so that the session starts on the read-only root and its SET is what is judged.
  const std::string reserve = (dir_ / "reserve.txt").string();
  std::ofstream(reserve) << "enable\ndisable\n";
  const HostRun reserved = Host({"api", root_, kPrinter, reserve});
  ASSERT_EQ(reserved.exitCode, 0) << reserved.out << reserved.err;
  ASSERT_EQ(reserved.out.find("enable: null"), std::string::npos) << reserved.out;
  settings_ = Slurp(Settings());
  const std::set<std::string> before = Job();
  const fs::path base = dir_ / "base";
  ASSERT_EQ(CopySystemRoot(root_, base), "");
  for (const bool readOnly : {true, false}) {
    for (const Road& road : kRoads) {
      // A full folder's Apply fails the sheet as a read-only one does: Apply then OK is
      // judged once, on the read-only root.
      if (!readOnly && road.tail.size() == 2 && road.tail[1] == "--ok") continue;
      SCOPED_TRACE(std::string(road.name) + (readOnly ? " on a read-only root" : " with a full Windows folder"));
      SmallFileSystem disk;
      disk.boundReadOnly = readOnly;
      disk.subfoldersBound = true;  // the store is a file of the Windows folder itself
      disk.freeBytes = 0;
      const SmallDiskRun run =
          RunWithSmallDisk(readOnly ? root_ : Windows().string(), disk, [&] { return Host(Args(road)); });
      if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
      ASSERT_TRUE(run.failed.empty()) << run.failed;
      EXPECT_EQ(Said(road, run.exitCode, run.out), "") << run.out << run.err;
      // A bound read-only folder's files do not come back: they are the root's own.
      EXPECT_EQ(readOnly ? Slurp(Windows() / "Jobcora32.ini") : run.after.at("Jobcora32.ini"), items_);
      // The settings API's session reserves its own watermark entry in the printer's
      // settings as it starts: of them the print type is judged.
      if (road.kind == Kind::Api) {
        EXPECT_EQ(PrintType(Slurp(Settings())), PrintType(settings_));
      } else {
        EXPECT_EQ(Slurp(Settings()), settings_);
      }
      if (readOnly) continue;  // nothing of the root could change
      if (road.tail.size() < 2) {
        EXPECT_EQ(Job(), before);
      }
      fs::remove_all(root_);
      ASSERT_EQ(CopySystemRoot(base, root_), "");
    }
  }
  fs::remove_all(base);
}

// Allocations failing through the store of the items (the platform's, counted from the
// library's write of its store after the button that stores them, so that the same points
// fall inside the write in every build): each run either stores the typed items or says that
// it did not and leaves the store and the settings as they were; some run of each sweep says
// it.
TEST_F(DrvhostJobItemsStoreTest, AllocationsFailingThroughTheStoreAreSaid) {
  ASSERT_TRUE(fs::exists(kFaultHost)) << "the allocation-failure build of drvhost is not built: " << kFaultHost;
  const fs::path base = dir_ / "base";
  ASSERT_EQ(CopySystemRoot(root_, base), "");
  // The OK stores the items as the sheet ends. Apply stores them before it saves the
  // settings; the OK after it stores them again (the same items, with the authentication
  // texts that do not count emptied) as the sheet ends.
  const struct Sweep {
    const Road& road;
    const char* steps;  // the sheet's action that stores the items, then the store's write
    bool applied;       // Apply stored the typed items before the action
  } sweeps[] = {
      {kRoads[0], "sheet action 6 > ini write Jobcora32.ini", false},
      {kRoads[1], "sheet action 6 > ini write Jobcora32.ini", false},
      {kRoads[2], "sheet action 7 > ini write Jobcora32.ini", true},
  };
  for (const Sweep& sweep : sweeps) {
    SCOPED_TRACE(sweep.road.name);
    int said = 0;
    for (long k = 1; k <= 25; k += 4) {
      SCOPED_TRACE("allocation " + std::to_string(k));
      fs::remove_all(root_);
      ASSERT_EQ(CopySystemRoot(base, root_), "");
      const FaultRun r = RunFaultHost(Args(sweep.road),
                                      {"KOVA_TEST_FAIL_PLATFORM_ALLOCATION=" + std::to_string(k),
                                       std::string("KOVA_TEST_FAIL_ALLOCATION_AFTER_STEP=") + sweep.steps},
                                      dir_);
      ASSERT_EQ(r.passes, 1) << "the store of the items was not written once after its button: " << r.out << r.err;
      const std::string items = Slurp(Windows() / "Jobcora32.ini");
      const bool typed = items.find("Item4=T004200300032") != std::string::npos;  // the user id B02
      if (r.out.find("sheet: OK") != std::string::npos) {
        EXPECT_TRUE(typed) << items;
        continue;
      }
      const bool told = Said(sweep.road, r.exitCode, r.out).empty();
      said += told ? 1 : 0;
      if (sweep.applied) {
        // What Apply stored stays; the OK's store that failed was said.
        EXPECT_TRUE(typed || !told) << items;
      } else {
        // The OK stores nothing when the sheet fails, whatever failed.
        EXPECT_EQ(items, items_) << r.out << r.err;
        EXPECT_EQ(Slurp(Settings()), settings_);
      }
    }
    EXPECT_GT(said, 0) << "no run of the sweep failed in the store of the items";
  }
  fs::remove_all(base);
}

// Every file of the root's C: drive by its bytes (one of more than 1 MiB, a driver library,
// by its size).
StoredFiles DriveFiles(const fs::path& root) {
  StoredFiles files;
  const fs::path drive = root / "drives/c";
  for (const auto& entry : fs::recursive_directory_iterator(drive)) {
    const std::string name = entry.path().lexically_relative(drive).string();
    if (entry.is_directory()) files[name + "/"] = "";
    else if (entry.file_size() > (1u << 20)) files[name] = std::to_string(entry.file_size());
    else files[name] = Slurp(entry.path());
  }
  return files;
}

// Stored print chosen with an owner, a document name and a user id, Apply, then Cancel, with
// allocations failing through the write of the printer's settings inside the Apply (the
// platform's, counted from the first change of Dorvale.ini after the Print Type dialog's OK,
// so that the same points fall inside the write in every build): the print type and its
// items are stored together or neither. Each run either ends as the run without a failure
// does, every file of the drive as that run left it, or says that the sheet failed and
// leaves every file as it was; some run of the sweep fails.
TEST_F(DrvhostJobItemsStoreTest, AnApplyStoresThePrintTypeAndItsItemsTogetherOrNeither) {
  ASSERT_TRUE(fs::exists(kFaultHost)) << "the allocation-failure build of drvhost is not built: " << kFaultHost;
  const std::vector<std::string> args{"sheet",  root_,      kPrinter, "document",  "--click",   "2033",
                                      "--select", "2244=Stored print", "--type", "2423=Bob", "--type",
                                      "2532=Memo", "--type",  "2241=B02", "--ok",      "--apply",   "--cancel"};
  const fs::path base = dir_ / "base";
  ASSERT_EQ(CopySystemRoot(root_, base), "");
  const StoredFiles before = DriveFiles(root_);
  const HostRun sound = Host(args);
  ASSERT_EQ(sound.exitCode, 0) << sound.out << sound.err;
  ASSERT_EQ(PrintType(Slurp(Settings())), "PrnMethod=2\r\n");
  const StoredFiles stored = DriveFiles(root_);
  int failed = 0;
  for (long k = 1; k <= 25; k += 4) {
    SCOPED_TRACE("allocation " + std::to_string(k));
    fs::remove_all(root_);
    ASSERT_EQ(CopySystemRoot(base, root_), "");
    const FaultRun r = RunFaultHost(args,
                                    {"KOVA_TEST_FAIL_PLATFORM_ALLOCATION=" + std::to_string(k),
                                     "KOVA_TEST_FAIL_ALLOCATION_AFTER_STEP=sheet action 6 > ini write Dorvale.ini"},
                                    dir_);
    ASSERT_EQ(r.passes, 1) << "the printer's settings were not written after the dialog's OK: " << r.out << r.err;
    const StoredFiles now = DriveFiles(root_);
    if (r.out.find("sheet: OK") != std::string::npos) {
      EXPECT_TRUE(now == stored) << StoredFileDifferences(stored, now);
      continue;
    }
    ++failed;
    EXPECT_NE(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("the sheet failed"), std::string::npos) << r.err;
    EXPECT_TRUE(now == before) << StoredFileDifferences(before, now);
  }
  EXPECT_GT(failed, 0) << "no run of the sweep failed in the write of the settings";
  fs::remove_all(base);
}

// Proof print chosen and an owner and a user id typed, the OK with only the Windows folder
// read-only: the print type the OK stores first goes with the items it cannot store. The box
// says so; the printer's settings and store stay, and later jobs print as before (no hold,
// the earlier user id).
TEST_F(DrvhostJobItemsStoreTest, AnOkThatCannotStoreItsItemsChangesNoPrintType) {
  const std::set<std::string> before = Job();
  ASSERT_TRUE(before.count("@PJL SET HOLD=OFF")) << testing::PrintToString(before);
  SmallFileSystem disk;
  disk.boundReadOnly = true;
  const SmallDiskRun run = RunWithSmallDisk(Windows().string(), disk, [&] {
    return Host({"sheet", root_, kPrinter, "document", "--select", "2032=Proof print", "--click", "2033", "--type",
                 "2423=Bob", "--type", "2241=B02", "--ok", "--ok"});
  });
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  ASSERT_TRUE(run.failed.empty()) << run.failed;
  EXPECT_EQ(Said(kRoads[0], run.exitCode, run.out), "") << run.out << run.err;
  EXPECT_NE(run.err.find("nothing of it was stored"), std::string::npos) << run.err;
  EXPECT_EQ(Slurp(Settings()), settings_);
  EXPECT_EQ(Slurp(Windows() / "Jobcora32.ini"), items_);
  EXPECT_EQ(Job(), before);
}

}  // namespace
}  // namespace drvhost_job_items_store_test
}  // namespace kovatest
