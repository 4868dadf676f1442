// The commands that write stored settings with one of the platform library's own allocations
// failing inside a read their writes depend on: a count or entry of a list (the reads of the
// printer's INI file), or a look at the file a save makes or replaces. The allocation-failure
// build of drvhost (drvhost_faults) arms the failure at the n-th such read after the command's
// own action (KOVA_TEST_FAIL_ALLOCATION_AFTER_STEP with the platform's steps "ini read NAME"
// and "file look NAME"), and fails the read's first allocations in turn. Each run ends with
// the files the run without a failure stores, or with those it started with and the person
// told (a box, or the command failing with its line): a read that failed is never taken for
// an empty list or a free name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "fault_host_run.h"
#include "ini_text.h"
#include "no_preset_sheet.h"
#include "small_file_system.h"
#include "started_command.h"

namespace fs = std::filesystem;

namespace drvhost_checked_reads_faults_test {
namespace {

using kovatest::FaultRun;
using kovatest::kFaultHost;
using Files = std::map<std::string, std::string>;

constexpr char kPrinter[] = "P";

class DrvhostCheckedReadsFaultsTest : public kovatest::NoPresetSheetTest {
 protected:
  void SetUp() override {
    NoPresetSheetTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(fs::exists(kFaultHost)) << "the allocation-failure build of drvhost is not built: " << kFaultHost;
  }
  std::string Drive() const { return root_ + "/drives/c"; }
  // What the commands store: the settings folder and the files at the drive's top.
  Files Stored() const {
    Files files;
    for (const auto& [name, bytes] : kovatest::FolderFiles(Drive() + "/_kova")) files["_kova/" + name] = bytes;
    for (const auto& entry : fs::directory_iterator(Drive()))
      if (entry.is_regular_file()) files[entry.path().filename().string()] = kovatest::Slurp(entry.path());
    return files;
  }
  // The stored files with the names a settings package takes from the clock (its folder
  // "<date and time><name>", its files' stems) put as placeholders, in the names and in the
  // texts that name them: two saves of the same settings store the same.
  static Files WithoutTimes(const Files& files) {
    static const std::regex folder(R"(\d{14}(two))"), stem(R"([0-9A-Z]{7}([0-9]\.ks[a-z]))");
    auto clean = [](const std::string& text) {
      return std::regex_replace(std::regex_replace(text, folder, "TIME$1"), stem, "STEM$1");
    };
    Files out;
    for (const auto& [name, bytes] : files) out[clean(name)] = clean(bytes);
    return out;
  }
  // The stored files put back as `files` holds them.
  void PutBack(const Files& files) {
    const Files now = Stored();
    for (const auto& [name, bytes] : now)
      if (!files.count(name)) fs::remove(fs::path(Drive()) / name);
    for (const auto& [name, bytes] : files) {
      const auto found = now.find(name);
      if (found != now.end() && found->second == bytes) continue;
      fs::create_directories((fs::path(Drive()) / name).parent_path());
      std::ofstream out(fs::path(Drive()) / name, std::ios::binary | std::ios::trunc);
      out << bytes;
    }
  }
  FaultRun RunFailing(const std::vector<std::string>& args, const std::string& steps, long k) {
    return kovatest::RunFaultHost(
        args, {"KOVA_TEST_FAIL_PLATFORM_ALLOCATION=" + std::to_string(k), "KOVA_TEST_FAIL_ALLOCATION_AFTER_STEP=" + steps},
        dir_);
  }
  // The list's names in order.
  std::string Names() const {
    const std::string list = kovatest::Slurp(Drive() + "/_kova/Dorvale.ini");
    std::string names;
    const int count = std::stoi("0" + kovatest::IniValue(list, "Count"));
    for (int n = 0; n < count && n < 16; ++n)
      names += (n ? "," : "") + kovatest::IniValue(list, "PresetList" + std::to_string(n) + "Name");
    return names;
  }

  // The command from `start` with the first `points` allocations of each read after `after`
  // (the n-th pass of `read`, for every `every`-th n the run without a failure passes) failing
  // in turn: each run stores what that run stores, or leaves `start` and tells the person.
  void EachReadFails(const std::vector<std::string>& args, const Files& start, const std::string& after,
                     const std::string& read, long points, long every = 1) {
    PutBack(start);
    const FaultRun sound = RunFailing(args, after + " > " + read, 0);
    ASSERT_EQ(sound.exitCode, 0) << sound.out << sound.err;
    ASSERT_GT(sound.passes, 0) << "no " << read << " after " << after;
    const Files stored = WithoutTimes(Stored());
    ASSERT_NE(stored, WithoutTimes(start));
    for (long n = 1; n <= sound.passes; n += every) {
      for (long k = 1; k <= points; ++k) {
        SCOPED_TRACE(read + " #" + std::to_string(n) + " of " + std::to_string(sound.passes) + ", its allocation " +
                     std::to_string(k));
        PutBack(start);
        const FaultRun run = RunFailing(args, after + " > " + read + "#" + std::to_string(n), k);
        const Files after_ = Stored();
        if (WithoutTimes(after_) == stored) continue;
        EXPECT_TRUE(after_ == start) << "from the start:" << kovatest::FileDifferences(start, after_)
                                     << "\nfrom the sound run:" << kovatest::FileDifferences(stored, WithoutTimes(after_))
                                     << "\n"
                                     << Names() << "\n" << run.out;
        EXPECT_TRUE(run.out.find("box ") != std::string::npos || run.exitCode != 0) << run.out << run.err;
      }
    }
    PutBack(start);
  }
};

// A new preset "Mine" saved (the Save Preset dialog's OK, the sheet's fourth action) with each
// read of the printer's INI file after it failing: the list ends Standard,MineA,Mine or as it
// was, never cut to the new entry.
TEST_F(DrvhostCheckedReadsFaultsTest, ANewPresetIsListedWholeOrTheListStaysWithABox) {
  const auto save = [&](const char* name) {
    return std::vector<std::string>{"sheet", root_, kPrinter, "document", "--devmode", none_, "--page", "1002",
                                    "--click", "2038", "--type", std::string("2452=") + name, "--ok"};
  };
  const kovatest::HostRun first = Host(save("MineA"));
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  ASSERT_EQ(Names(), "Standard,MineA");
  EachReadFails(save("Mine"), Stored(), "sheet action 4", "ini read Dorvale.ini", 1);
  EachReadFails(save("Mine"), Stored(), "sheet action 4", "file look user0001.kst", 1);
  // The look for a free file name reads MineA's file: one that cannot be read is not free.
  EachReadFails(save("Mine"), Stored(), "sheet action 4", "ini read user0000.kst", 1);
}

// "Save Settings..." to a new name and over a file (the replace question answered OK), with
// each look at the file and at its list after the file dialog answered failing.
TEST_F(DrvhostCheckedReadsFaultsTest, SaveSettingsOfAFileWhoseLookFailsSavesWholeOrSaysWhy) {
  const std::vector<std::string> save{"sheet", root_, kPrinter, "document", "--page", "1001", "--answer", "ok",
                                      "--file", "C:\\two.kst", "--click", "3016", "--ok"};
  const Files none = Stored();
  EachReadFails(save, none, "file dialog answered", "file look two.kst", 1);
  EachReadFails(save, none, "file dialog answered", "file look two.lst", 1);
  // The list reads of the package's export (its stamps, presets and qualities), every other
  // one: a save takes many of them, each a whole process here.
  EachReadFails(save, none, "file dialog answered", "ini read Dorvale.ini", 1, 2);
  // Over the file the save made, with other settings.
  PutBack(none);
  ASSERT_EQ(Host(save).exitCode, 0);
  const Files saved = Stored();
  std::vector<std::string> over = save;
  over.insert(over.begin() + 6, {"--select", "2017=A3"});
  EachReadFails(over, saved, "file dialog answered", "file look two.kst", 1);
}

// A save held once its file dialog answered while another save makes the file: the held save's
// look under the mutex, failing, is no free name: the file the other save made stays, and the
// person is asked or told (the question answered Cancel).
TEST_F(DrvhostCheckedReadsFaultsTest, ASaveToANameThatAppearedDoesNotReplaceItWhenTheLookFails) {
  const Files none = Stored();
  for (long k = 1; k <= 3; ++k) {
    SCOPED_TRACE("the look's allocation " + std::to_string(k));
    PutBack(none);
    kovatest::Started held({"sheet", root_, kPrinter, "document", "--page", "1001", "--answer", "cancel", "--file",
                            "C:\\two.kst", "--click", "3016", "--ok"},
                           dir_, "held",
                           {"KOVA_TEST_HOLD_AT_STEP=file dialog answered", "KOVA_TEST_HOLD_FILE=" + hold_.string(),
                            "KOVA_TEST_FAIL_PLATFORM_ALLOCATION=" + std::to_string(k),
                            "KOVA_TEST_FAIL_ALLOCATION_AFTER_STEP=file dialog answered > file look two.kst"},
                           {}, kFaultHost);
    ASSERT_TRUE(Held(held)) << held.said();
    const kovatest::HostRun other = Host({"sheet", root_, kPrinter, "document", "--page", "1001", "--select",
                                          "2017=A3", "--file", "C:\\two.kst", "--click", "3016", "--ok"});
    ASSERT_EQ(other.exitCode, 0) << other.out << other.err;
    const Files appeared = Stored();
    LetGo();
    held.Wait();
    EXPECT_TRUE(Stored() == appeared) << kovatest::FileDifferences(appeared, Stored()) << "\n" << held.said();
    EXPECT_NE(held.out().find("box "), std::string::npos) << held.said();
  }
  PutBack(none);
}

// A new text stamp (the stamp dialog's OK, the sheet's fifth action) with each read of the
// printer's INI file after it failing: the stamp is listed after the sample's own, or the
// list stays and the person is told; the sample's stamp is never written over.
TEST_F(DrvhostCheckedReadsFaultsTest, ANewStampIsListedAfterTheOthersOrTheListStaysWithABox) {
  const std::vector<std::string> stamp{"sheet", root_, kPrinter, "document", "--page", "1003", "--click", "2091",
                                       "--type", "2310=Mark", "--type", "2312=DRAFT", "--ok", "--ok"};
  // Every other read of the list (a stamp's save reads it twice in a row): each is a whole
  // process here.
  EachReadFails(stamp, Stored(), "sheet action 5", "ini read Dorvale.ini", 1, 2);
}

}  // namespace
}  // namespace drvhost_checked_reads_faults_test
