// Printer events with the k-th allocation of the call failing, for k spread over every
// allocation the call makes, as the export runs them: no exception leaves, no printer
// handle stays open, the thread impersonates the client again, and what is stored is
// byte for byte what it was (the call failed) or what the call with nothing failing stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "allocation_faults.h"
#include "base/export_guard.h"
#include "context/context_cache.h"
#include "panelis_fixture.h"
#include "plat/spooler_setup.h"
#include "plat/system.h"
#include "printer_lifecycle.h"
#include "small_file_system.h"
#include "win/spool.h"

namespace kovatest {
namespace printer_event_failure_test {
namespace {

namespace fs = std::filesystem;

// What is stored: every file and folder of the drive, and the printer's spooler record.
struct Stored {
  std::map<std::string, std::string> files;
  std::set<std::string> folders;
  std::vector<std::pair<std::u16string, std::vector<BYTE>>> data;

  bool operator==(const Stored& other) const {
    return files == other.files && folders == other.folders && data == other.data;
  }
};

std::string Differences(const Stored& a, const Stored& b) {
  std::string out;
  for (const auto& [name, bytes] : a.files) {
    auto found = b.files.find(name);
    if (found == b.files.end()) out += " -" + name;
    else if (found->second != bytes) out += " ~" + name;
  }
  for (const auto& [name, bytes] : b.files)
    if (!a.files.count(name)) out += " +" + name;
  for (const std::string& folder : b.folders)
    if (!a.folders.count(folder)) out += " +" + folder + "/";
  for (const std::string& folder : a.folders)
    if (!b.folders.count(folder)) out += " -" + folder + "/";
  std::map<std::u16string, std::vector<BYTE>> da(a.data.begin(), a.data.end()), db(b.data.begin(), b.data.end());
  for (const auto& [name, bytes] : da)
    if (!db.count(name) || db[name] != bytes) out += " data:" + U8(name);
  for (const auto& [name, bytes] : db)
    if (!da.count(name)) out += " +data:" + U8(name);
  return out;
}

class PrinterEventFailure : public SamplePrinterTest {
 protected:
  Stored Read(const std::u16string& printer) {
    Stored stored;
    const std::string drive = root_.HostPath(u"C:\\");
    // The model's cache file and the machine's own folders (made on first use) are not
    // the driver's stored settings.
    const auto cache = [](const std::string& name) {
      return name.rfind("Users/KovaUser/AppData", 0) == 0 ||
             (name.size() > 4 && name.compare(name.size() - 4, 4, ".BCS") == 0);
    };
    for (auto& [name, bytes] : FolderFiles(drive))
      if (!cache(name)) stored.files.emplace(name, std::move(bytes));
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(drive, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
      const std::string name = fs::relative(it->path(), drive).string();
      if (it->is_directory() && !cache(name)) stored.folders.insert(name);
    }
    if (const auto record = plat::spooler::ReadPrinter(printer))
      for (const auto& value : record->data) stored.data.emplace_back(value.key + u"\\" + value.name, value.bytes);
    return stored;
  }
  // Puts the drive and the printer's record back as they were.
  void PutBack(const std::u16string& printer, const Stored& stored, const plat::spooler::SavedPrinter& record) {
    const std::string drive = root_.HostPath(u"C:\\");
    for (const auto& [name, bytes] : FolderFiles(drive))
      if (!stored.files.count(name) && name.size() > 4 && name.compare(name.size() - 4, 4, ".BCS") != 0 &&
          name.rfind("Users/KovaUser/AppData", 0) != 0)
        fs::remove(fs::path(drive) / name);
    std::vector<std::string> made;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(drive, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
      if (it->is_directory() && !stored.folders.count(fs::relative(it->path(), drive).string()) &&
          fs::relative(it->path(), drive).string().rfind("Users/KovaUser/AppData", 0) != 0)
        made.push_back(it->path().string());
    std::sort(made.rbegin(), made.rend());
    for (const std::string& folder : made) fs::remove_all(folder);
    const auto now = FolderFiles(drive);
    for (const auto& [name, bytes] : stored.files) {
      auto found = now.find(name);
      if (found != now.end() && found->second == bytes) continue;
      std::ofstream out(fs::path(drive) / name, std::ios::binary | std::ios::trunc);
      out << bytes;
    }
    ASSERT_EQ(plat::spooler::PutBackPrinter(record), 0u);
    ASSERT_TRUE(Read(printer) == stored) << Differences(stored, Read(printer));
  }

  // Runs the call with allocation k failing for k spread over the whole call, and checks
  // each outcome against the stored state before and after the call with nothing failing.
  void Sweep(const std::u16string& printer, const std::function<BOOL()>& body) {
    const auto record = plat::spooler::SavePrinter(printer);
    ASSERT_TRUE(record.has_value());
    const Stored before = Read(printer);
    // Every call starts from no cached context, as the first one does: a context cached by
    // one call would take for stored what its build stored, which PutBack takes away.
    const auto call = [&] {
      const BOOL answer = GuardExport<BOOL>(FALSE, body);
      EvictContextCache(1);
      return answer;
    };
    long total = 0;
    {
      FailAllocation count(0);
      ASSERT_TRUE(call());
      total = count.Counted();
    }
    const Stored sound = Read(printer);
    ASSERT_FALSE(sound == before) << "the call stores something";
    // What the process keeps open from the first call on (its caches) stays open.
    const std::size_t handles = plat::OpenHandleCount();
    const int reverted = plat::spooler::RevertedDepth();
    ASSERT_GT(total, 0);
    for (const long k : AllocationsToFail(total, 3, 40)) {
      SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(total));
      PutBack(printer, before, *record);
      BOOL answer = TRUE;
      {
        FailAllocation failing(k);
        answer = call();
      }
      EXPECT_EQ(plat::OpenHandleCount(), handles) << "a handle is left open";
      EXPECT_EQ(plat::spooler::RevertedDepth(), reverted) << "the client is not impersonated again";
      const Stored after = Read(printer);
      if (answer) {
        EXPECT_TRUE(after == sound) << Differences(sound, after);
      } else {
        EXPECT_TRUE(after == before) << Differences(before, after);
      }
    }
  }
};

// Add-connection, initialise (of a new printer, as a fresh install runs it, and of one
// installed again over the first, as a replace runs it) and upgrade, each of a printer of
// its own.
TEST_F(PrinterEventFailure, AFailedEventHoldsNothingAndStoresAllOrNothing) {
  {
    SCOPED_TRACE("add-connection");
    ASSERT_NE(InstallConnection(u"Office"), nullptr);
    const std::u16string name = u"\\\\SERVER\\Office";
    Sweep(name, [&] { return DoPrinterEvent(name.c_str(), PRINTER_EVENT_ADD_CONNECTION, 0, 0); });
  }
  {
    SCOPED_TRACE("initialise");
    InstallWith(u"Fresh", {});
    Sweep(u"Fresh", [&] { return DoPrinterEvent(u"Fresh", PRINTER_EVENT_INITIALIZE, 0, 0); });
  }
  {
    SCOPED_TRACE("initialise of a printer installed again over one of its name (a replace)");
    InstallWith(u"Again", {});
    ASSERT_TRUE(GuardExport<BOOL>(FALSE, [] { return DoPrinterEvent(u"Again", PRINTER_EVENT_INITIALIZE, 0, 0); }));
    InstallWith(u"Again", {});
    Sweep(u"Again", [&] { return DoPrinterEvent(u"Again", PRINTER_EVENT_INITIALIZE, 0, 0); });
  }
  {
    SCOPED_TRACE("upgrade, beside a settings package");
    // A package the settings-file save made stays as it is, whatever the event does.
    root_.WriteFile(u"C:\\_kova\\kova\\20261212120000own\\KU9QK001.ksb", "[ScenarioInstallData]\r\n");
    InstallWith(u"Upgraded", {});
    std::u16string name = u"Upgraded";
    DRIVER_UPGRADE_INFO_1W info{name.data(), nullptr};
    Sweep(name, [&] { return DoUpgradePrinter(1, reinterpret_cast<LPBYTE>(&info)); });
  }
}

}  // namespace
}  // namespace printer_event_failure_test
}  // namespace kovatest
