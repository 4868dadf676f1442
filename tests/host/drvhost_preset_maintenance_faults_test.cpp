// Preset Maintenance's move, delete and rename through drvhost when what they change cannot be
// stored: on a read-only root, on a full settings folder, and with one of the platform
// library's own allocations failing (the allocation-failure build, drvhost_faults, armed with
// KOVA_TEST_FAIL_PLATFORM_ALLOCATION at the sheet's action that makes the change). The list
// and the preset files end as the change with room leaves them, or as they were with the
// person told why; never a damaged list answered with a silent OK.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fault_host_run.h"
#include "ini_text.h"
#include "no_preset_sheet.h"
#include "small_disk_run.h"
#include "started_command.h"

namespace fs = std::filesystem;

namespace drvhost_preset_maintenance_faults_test {
namespace {

using kovatest::HostRun;
using kovatest::Slurp;

constexpr char kPrinter[] = "P";
using kovatest::FaultRun;
using kovatest::kFaultHost;

// A change of the maintenance page: the entry clicked (the sheet's third action), then the
// change itself (its fourth), and the list's names afterwards with room.
struct Change {
  const char* name;
  const char* entry;
  std::vector<std::string> op;
  const char* sound;
};

const Change kChanges[] = {
    {"move MineC back", "MineC", {"--click", "2143"}, "MineA,MineC,MineB"},
    {"delete MineB", "MineB", {"--answer", "ok", "--click", "2140"}, "MineA,MineC"},
    {"rename MineB", "MineB", {"--type", "2145=Renamed"}, "MineA,Renamed,MineC"},
};

class DrvhostPresetMaintenanceFaultsTest : public kovatest::NoPresetSheetTest {
 protected:
  void SetUp() override {
    NoPresetSheetTest::SetUp();
    if (HasFatalFailure()) return;
    for (const char* name : {"MineA", "MineB", "MineC"}) {
      const HostRun run = Host({"sheet", root_, kPrinter, "document", "--devmode", none_, "--page", "1002", "--click",
                                "2038", "--type", std::string("2452=") + name, "--ok"});
      ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    }
    ASSERT_EQ(Names(), "Standard,MineA,MineB,MineC");
    kept_ = kovatest::FolderFiles(Kova());
  }
  std::string Kova() const { return root_ + "/drives/c/_kova"; }
  std::vector<std::string> Args(const Change& change) const {
    std::vector<std::string> args{"sheet", root_, kPrinter, "document", "--page", "1002", "--click", "2037",
                                  "--click-item", std::string("2139=") + change.entry};
    args.insert(args.end(), change.op.begin(), change.op.end());
    for (const char* a : {"--click", "8", "--ok"}) args.push_back(a);
    return args;
  }
  // The list's names in order.
  std::string Names() const {
    const std::string list = Slurp(Kova() + "/Dorvale.ini");
    auto value = [&](const std::string& key) { return kovatest::IniValue(list, key); };
    std::string names;
    const int count = std::stoi("0" + value("Count"));
    for (int n = 0; n < count && n < 16; ++n)
      names += (n ? "," : "") + value("PresetList" + std::to_string(n) + "Name");
    return names;
  }
  // The settings folder put back as it was seeded.
  void PutBack() {
    for (const auto& [name, bytes] : kovatest::FolderFiles(Kova()))
      if (!kept_.count(name)) fs::remove(fs::path(Kova()) / name);
    for (const auto& [name, bytes] : kept_) {
      std::ofstream out(fs::path(Kova()) / name, std::ios::binary | std::ios::trunc);
      out << bytes;
    }
  }
  // The change run by the allocation-failure build with the platform's allocation k after
  // the change's action failing (0: none, only counted).
  FaultRun RunFailing(const Change& change, long k) {
    return kovatest::RunFaultHost(Args(change),
                                  {"KOVA_TEST_FAIL_PLATFORM_ALLOCATION=" + std::to_string(k),
                                   "KOVA_TEST_FAIL_ALLOCATION_AFTER_STEP=sheet action 4"},
                                  dir_);
  }

  std::map<std::string, std::string> kept_;
};

// On a read-only root and on a settings folder with no room each change says why in a box
// and leaves the list and every preset file as they were; with 8 KiB free it is made whole
// without a box or, when it does not fit, says so the same way.
TEST_F(DrvhostPresetMaintenanceFaultsTest, AChangeTheDiskCannotTakeSaysWhy) {
  const struct Disk {
    const char* name;
    bool root;  // the whole root bound read-only, else the settings folder on a small disk
    std::size_t freeBytes;
    const char* box;
    bool mayFit;
  } disks[] = {
      {"a read-only root", true, 0, "\"Access is denied.", false},
      {"a full settings folder", false, 0, "\"There is not enough space on the disk.", false},
      {"a settings folder with 8 KiB free", false, 8192, "\"There is not enough space on the disk.", true},
  };
  for (const Change& change : kChanges) {
    for (const Disk& d : disks) {
      SCOPED_TRACE(std::string(change.name) + " on " + d.name);
      kovatest::SmallFileSystem disk;
      disk.boundReadOnly = d.root;
      disk.freeBytes = d.freeBytes;
      const std::string folder = d.root ? root_ : Kova();
      const kovatest::SmallDiskRun run = kovatest::RunWithSmallDisk(folder, disk, [&] { return Host(Args(change)); });
      if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
      ASSERT_TRUE(run.failed.empty()) << run.failed;
      const bool told = run.out.find(d.box) != std::string::npos;
      if (d.mayFit && !told) {
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        // No box but the delete's question.
        for (std::size_t at = run.out.find("box "); at != std::string::npos; at = run.out.find("box ", at + 1))
          EXPECT_EQ(run.out.compare(at, 30, "box \"P\": \"Delete this preset?\""), 0) << run.out;
        PutBack();
        continue;
      }
      EXPECT_TRUE(told) << run.out << run.err;
      EXPECT_TRUE(kovatest::FolderFiles(Kova()) == kept_) << Names();
      PutBack();
    }
  }
}

// A move of MineC back with the platform's allocations after its click failing in turn, around
// the first one whose failure no longer stops the move before it stores anything (found by
// halving) and over the list's reads and writes after it: the list and the preset files end
// as the move with room leaves them or as they were, and as they were, the person was told (a
// box, or the sheet failed with its line). (The same for each change, at every allocation of
// its list reads and writes, is the preset pages' own test.)
TEST_F(DrvhostPresetMaintenanceFaultsTest, AMoveWithAPlatformAllocationFailingIsWholeOrSaysWhy) {
  ASSERT_TRUE(fs::exists(kFaultHost)) << "the allocation-failure build of drvhost is not built: " << kFaultHost;
  const Change& move = kChanges[0];
  const FaultRun counting = RunFailing(move, 0);
  ASSERT_EQ(counting.exitCode, 0) << counting.out << counting.err;
  ASSERT_EQ(Names(), std::string("Standard,") + move.sound);
  const auto sound = kovatest::FolderFiles(Kova());
  ASSERT_GT(counting.counted, 0);
  // Whether the run with allocation k failing stored anything, judged as it goes.
  const auto stored = [&](long k) {
    SCOPED_TRACE("platform allocation " + std::to_string(k) + " of " + std::to_string(counting.counted));
    PutBack();
    const FaultRun run = RunFailing(move, k);
    const auto after = kovatest::FolderFiles(Kova());
    if (after == sound) return true;
    EXPECT_TRUE(after == kept_) << Names() << "\n" << run.out << run.err;
    const bool told = run.out.find("box ") != std::string::npos || run.exitCode != 0;
    EXPECT_TRUE(told) << run.out << run.err;
    return after != kept_;
  };
  long unchanged = 0, changed = counting.counted;
  while (changed - unchanged > 1) {
    const long k = unchanged + (changed - unchanged) / 2;
    (stored(k) ? changed : unchanged) = k;
  }
  for (long k = std::max(1L, changed - 100); k <= changed + 500 && k <= counting.counted; k += 50) stored(k);
  PutBack();
}

}  // namespace
}  // namespace drvhost_preset_maintenance_faults_test
