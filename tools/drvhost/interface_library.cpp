/*
 * Loads the printer interface DLL that a printer's driver names as its configuration file, and
 * looks up its DrvDeviceCapabilities and DrvDocumentEvent entry points. It also reads a
 * device-mode in one of two ways: from the printer's stored settings, or from a file that is
 * checked for a consistent size. When construction stops, it keeps a reason that Missing() later
 * reports.
 */
#include "interface_library.h"

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "host_files.h"
#include "host_text.h"
#include "plat/builtin_modules.h"
#include "win/errors.h"
#include "win/loader.h"
#include "win/spool.h"

namespace drvhost {

InterfaceLibrary::InterfaceLibrary(HANDLE printer) {
  DWORD needed = 0;
  // The first call only asks for the buffer size, so ERROR_INSUFFICIENT_BUFFER is the expected
  // failure; any other error ends construction here.
  if (!GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed) && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    why_ = ErrorText(GetLastError());
    return;
  }
  // A size of zero, which is what a first call that succeeded would leave, is also caught here.
  if (needed < sizeof(DRIVER_INFO_2W)) {
    why_ = ErrorText(ERROR_INVALID_DATA);
    return;
  }
  std::vector<BYTE> buf(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, buf.data(), needed, &needed)) {
    why_ = ErrorText(GetLastError());
    return;
  }
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buf.data());
  if (!info->pConfigFile || !info->pConfigFile[0]) {
    why_ = "not named";
    return;
  }
  path_ = info->pConfigFile;
  module_ = LoadLibraryW(path_.c_str());
  if (!module_) {
    const DWORD error = GetLastError();
    why_ = ErrorText(error);
    // The loader's words follow the system's text, or stand for it where the code has none.
    if (const std::string words = plat::LastLoadDiagnostic(); !words.empty())
      why_ += (why_ == "error " + std::to_string(error) ? ": " : "; ") + words;
    return;
  }
  caps_ = Get<DeviceCapabilitiesFn>("DrvDeviceCapabilities");
  event_ = Get<DocumentEventFn>("DrvDocumentEvent");
}

// With the module loaded, why_ stays unset, so the text comes from the thread's current last error
// and describes whichever call failed last.
std::string InterfaceLibrary::Missing() const { return module_ ? ErrorText(GetLastError()) : why_; }

InterfaceLibrary::~InterfaceLibrary() {
  if (module_) FreeLibrary(module_);
}

std::vector<BYTE> StoredDevmode(HANDLE printer) {
  DWORD needed = 0;
  // The first call's result is ignored; needed alone shows whether there is a PRINTER_INFO_2W to
  // fetch.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return {};
  std::vector<BYTE> buf(needed);
  if (!GetPrinterW(printer, 2, buf.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  const DEVMODEW* dm = info->pDevMode;
  // A public part shorter than this system's is one of an older system (Windows 9x writes
  // 148 bytes): it is the printer's device-mode all the same, as long as it holds dmFields.
  if (!dm || dm->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) return {};
  const auto* p = reinterpret_cast<const BYTE*>(dm);
  // The copy holds the public part followed by the driver's private bytes, e.g. 220 + 100 gives
  // 320 bytes.
  const std::size_t total = static_cast<std::size_t>(dm->dmSize) + dm->dmDriverExtra;
  // The device-mode must lie wholly inside the returned buffer; otherwise nothing is copied.
  if (p < buf.data() || p + total > buf.data() + buf.size()) return {};
  return std::vector<BYTE>(p, p + total);
}

bool ReadDevmodeFile(const std::string& file, std::vector<BYTE>& out, std::string& error) {
  // dmSize and dmDriverExtra are 16-bit: a device-mode holds less than 128 KiB.
  std::string read;
  if (!ReadInputFile(file, "device-mode file", 0x20000, read, error)) return false;
  out.assign(read.begin(), read.end());
  if (out.size() < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) {
    error = "the device-mode file " + file + " is too short for a device-mode";
    return false;
  }
  const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
  // The file must be exactly one device-mode: dmSize 220 with dmDriverExtra 0 needs a 220-byte
  // file, and a 230-byte file is refused.
  if (static_cast<std::size_t>(dm->dmSize) + dm->dmDriverExtra != out.size()) {
    error = "the device-mode file " + file + " holds " + std::to_string(out.size()) +
            " bytes, its dmSize and dmDriverExtra say " + std::to_string(dm->dmSize + dm->dmDriverExtra);
    return false;
  }
  if (dm->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) {
    error = "the device-mode file " + file + " states a dmSize of " + std::to_string(dm->dmSize) +
            ", too small for a device-mode";
    return false;
  }
  return true;
}

}  // namespace drvhost
