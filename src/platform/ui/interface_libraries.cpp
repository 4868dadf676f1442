#include "interface_libraries.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

#include "core/disk_watch.h"
#include "core/paths.h"
#include "core/root_leaving.h"
#include "core/store_changes.h"
#include "core/unchanged_memo.h"
#include "kernel/loaded_image.h"
#include "plat/builtin_modules.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/loader.h"

#include "printer_config_file.h"

namespace plat::ui {
namespace {

// The driver's data file as a look found it: what the library read its model from. Two
// looks are equal while the file is the same one, unchanged (or still missing).
struct DataFileLook {
  bool found = false;
  loaded::FileStamp stamp;
  bool operator==(const DataFileLook& o) const { return found == o.found && stamp == o.stamp; }
};

// Answered from the file memo while nothing changed in the root or on the disk: no system
// call on a warm call. The host path it maps to goes in *host (empty when it cannot be mapped).
DataFileLook LookAtDataFile(const std::u16string& dataFile, std::string* host) {
  DataFileLook look;
  host->clear();
  if (dataFile.empty()) return look;
  StatProbe probe;
  if (MapPathAndStat(dataFile.c_str(), *host, probe) != ERROR_SUCCESS) {
    host->clear();
    return look;
  }
  if (!probe.found) return look;
  look.found = true;
  look.stamp = loaded::StampFrom(probe.st);
  return look;
}

// Where the file system stood: the counters of names appearing and of writes (of every
// process of the root), and what the kernel reported in the watched folders (disk_watch.h).
using FileMarks = changes::Marks<2>;
FileMarks FileMarksNow() {
  FileMarks now;
  now.counters = {changes::Current(changes::Store::Files), changes::Current(changes::Store::FileWrites)};
  now.seen = disk::Seen();
  now.watchesAdded = disk::Added();
  return now;
}

// The library kept loaded: the last one a call loaded. A call for another driver or another
// configuration file lets it go, as does a new root, a change of its file or of the driver's
// data file (the library keeps the model it read from it), and the exit.
struct Kept {
  std::uint64_t root = 0;  // the root generation it was loaded in
  std::u16string driver;
  std::u16string configFile;
  std::u16string dataFile;
  DataFileLook data;  // the data file as it was before the library was loaded
  HMODULE module = nullptr;
  DocumentSheetsProc sheets = nullptr;
  // Set when the last full check found the library and the data file unchanged, and both
  // files and every folder on their way were watched before that check began: while the file
  // system then stands where it stood (no name made, nothing written, by any process, and
  // nothing the kernel reported in those folders), the check would find the same, and a
  // call for the same driver record takes the library without making it again.
  bool checked = false;
  FileMarks checkedAt;
};

// Whether what a full check that began at `before` found stays true while the file system
// stands at `before`: the library's file and the data file (when the record names one) are
// known by their host paths, they and the folders on their way were watched before the
// check began, and nothing changed during the check.
bool StaysTrueAt(const FileMarks& before, const std::string& library, const std::u16string& dataFile,
                 const std::string& data) {
  if (library.empty() || (!dataFile.empty() && data.empty())) return false;
  if (disk::Watch(library, before.watchesAdded) != disk::Watching::Watched) return false;
  if (!data.empty() && disk::Watch(data, before.watchesAdded) != disk::Watching::Watched) return false;
  return FileMarksNow() == before;
}

// A data file named by a full path with a drive: what a look at it finds hangs on no current
// directory.
bool IsFullDrivePath(const std::u16string& path) {
  return path.size() > 3 && path[1] == u':' && path[2] == u'\\' && path.find(u'/') == std::u16string::npos;
}

struct KeptLibrary {
  // Held while a call takes, loads or drops the kept library; a library's attach and detach
  // run under it. Never held while the library serves a call.
  std::mutex lock;
  Kept kept;
  bool hooked = false;
};

KeptLibrary& keptLibrary() {
  static auto* k = new KeptLibrary;  // never destroyed: the exit handler uses it
  return *k;
}

void DropLocked(KeptLibrary& k) {
  const HMODULE module = k.kept.module;
  k.kept = Kept{};
  if (module) FreeLibrary(module);
}

void DropAtExit() { ReleaseKeptInterfaceLibrary(); }

}  // namespace

HMODULE TakeInterfaceLibrary(HANDLE printer, DocumentSheetsProc* sheets) {
  *sheets = nullptr;
  HMODULE library = nullptr;
  try {
    const InterfaceDriver driver = PrinterInterfaceDriver(printer);
    if (driver.configFile.empty()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    const std::uint64_t root = changes::RootGeneration();
    // Taken before any look at the files: a change that lands during the check shows as
    // other marks on the next call.
    const FileMarks before = FileMarksNow();
    auto& k = keptLibrary();
    const auto sameRecord = [&] {
      return k.kept.root == root && k.kept.driver == driver.name && k.kept.configFile == driver.configFile &&
             k.kept.dataFile == driver.dataFile;
    };
    {
      std::lock_guard<std::mutex> g(k.lock);
      if (k.kept.module && k.kept.checked && k.kept.checkedAt == before && sameRecord() &&
          ReferenceAgain(k.kept.module)) {
        *sheets = k.kept.sheets;
        return k.kept.module;
      }
    }
    std::string dataHost;
    const DataFileLook data = LookAtDataFile(driver.dataFile, &dataHost);
    if (!IsFullDrivePath(driver.dataFile)) dataHost.clear();
    std::lock_guard<std::mutex> g(k.lock);
    if (k.kept.module) {
      std::string libraryHost;
      if (sameRecord() && k.kept.data == data && ReferenceIfUnchanged(k.kept.module, driver.configFile, &libraryHost)) {
        k.kept.checked = StaysTrueAt(before, libraryHost, driver.dataFile, dataHost);
        k.kept.checkedAt = before;
        *sheets = k.kept.sheets;
        return k.kept.module;
      }
      DropLocked(k);  // its file, driver, data file or root changed: loaded afresh below
    }
    library = LoadLibraryW(driver.configFile.c_str());
    if (!library) return nullptr;
    auto proc = ProcCast<DocumentSheetsProc>(GetProcAddress(library, "DrvDocumentPropertySheets"));
    if (!proc) {
      FreeLibrary(library);
      SetLastError(ERROR_PROC_NOT_FOUND);
      return nullptr;
    }
    // Everything that can fail comes before the kept reference is taken.
    Kept fresh{root, driver.name, driver.configFile, driver.dataFile, data, library, proc, false, FileMarks{}};
    if (!k.hooked) {
      AtRootLeaving(ReleaseKeptInterfaceLibrary);
      std::atexit(DropAtExit);
      k.hooked = true;
    }
    // The kept reference: only for the file just loaded, still unchanged.
    std::string libraryHost;
    if (ReferenceIfUnchanged(library, driver.configFile, &libraryHost)) {
      fresh.checked = StaysTrueAt(before, libraryHost, driver.dataFile, dataHost);
      fresh.checkedAt = before;
      k.kept = std::move(fresh);
    }
    *sheets = proc;
    return library;
  } catch (...) {
    if (library) FreeLibrary(library);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

void ReleaseKeptInterfaceLibrary() {
  auto& k = keptLibrary();
  std::lock_guard<std::mutex> g(k.lock);
  DropLocked(k);
}

}  // namespace plat::ui
