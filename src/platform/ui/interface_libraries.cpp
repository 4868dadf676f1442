#include "interface_libraries.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

#include "core/paths.h"
#include "core/root_leaving.h"
#include "core/store_changes.h"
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
// call on a warm call.
DataFileLook LookAtDataFile(const std::u16string& dataFile) {
  DataFileLook look;
  if (dataFile.empty()) return look;
  std::string host;
  StatProbe probe;
  if (MapPathAndStat(dataFile.c_str(), host, probe) != ERROR_SUCCESS || !probe.found) return look;
  look.found = true;
  look.stamp = loaded::StampFrom(probe.st);
  return look;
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
};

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
    const DataFileLook data = LookAtDataFile(driver.dataFile);
    auto& k = keptLibrary();
    std::lock_guard<std::mutex> g(k.lock);
    if (k.kept.module) {
      if (k.kept.root == root && k.kept.driver == driver.name && k.kept.configFile == driver.configFile &&
          k.kept.dataFile == driver.dataFile && k.kept.data == data &&
          ReferenceIfUnchanged(k.kept.module, driver.configFile)) {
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
    Kept fresh{root, driver.name, driver.configFile, driver.dataFile, data, library, proc};
    if (!k.hooked) {
      AtRootLeaving(ReleaseKeptInterfaceLibrary);
      std::atexit(DropAtExit);
      k.hooked = true;
    }
    // The kept reference: only for the file just loaded, still unchanged.
    if (ReferenceIfUnchanged(library, driver.configFile)) k.kept = std::move(fresh);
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
