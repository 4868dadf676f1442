// The printer interface library of a printer (the pConfigFile of its driver record), loaded
// as the spooler and applications load it.
#pragma once

#include <string>
#include <vector>

#include "win/devmode.h"
#include "win/gdi.h"
#include "win/loader.h"
#include "win/types.h"

namespace drvhost {

using DeviceCapabilitiesFn = DWORD (*)(HANDLE printer, LPWSTR deviceName, WORD capability, PVOID output,
                                       PDEVMODEW devmode);
using DocumentEventFn = int (*)(HANDLE printer, HDC dc, int event, ULONG inputSize, PVOID input, ULONG outputSize,
                                PVOID output);

// A library the command loaded itself, freed when the holder goes (on every way out).
class ModuleHeld {
 public:
  explicit ModuleHeld(HMODULE module) : module_(module) {}
  ~ModuleHeld() {
    if (module_) FreeLibrary(module_);
  }
  ModuleHeld(const ModuleHeld&) = delete;
  ModuleHeld& operator=(const ModuleHeld&) = delete;
  HMODULE get() const { return module_; }

 private:
  HMODULE module_;
};

class InterfaceLibrary {
 public:
  // Loads the printer's interface library; loaded() tells whether it was found.
  explicit InterfaceLibrary(HANDLE printer);
  ~InterfaceLibrary();
  InterfaceLibrary(const InterfaceLibrary&) = delete;
  InterfaceLibrary& operator=(const InterfaceLibrary&) = delete;

  [[nodiscard]] bool loaded() const { return module_ != nullptr; }
  // Why it was not loaded, for a sentence: the error of the call that failed (the driver
  // record's read, the library's load) with the loader's own words where it has them
  // ("error 193: the shared object is not whole"); empty when it was loaded.
  const std::string& why() const { return why_; }
  // Why an export asked for is not there, for a sentence: why() when the library was not
  // loaded, else the error of the lookup that failed (read right after it).
  std::string Missing() const;
  HMODULE module() const { return module_; }
  // An export of the library; null when it was not loaded or has no such export.
  template <typename F>
  F Get(const char* name) const {
    return module_ ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name))) : nullptr;
  }
  const std::u16string& path() const { return path_; }
  DeviceCapabilitiesFn deviceCapabilities() const { return caps_; }
  DocumentEventFn documentEvent() const { return event_; }

 private:
  std::u16string path_;
  HMODULE module_ = nullptr;
  DeviceCapabilitiesFn caps_ = nullptr;
  DocumentEventFn event_ = nullptr;
  std::string why_;
};

// The printer's device-mode from its spooler record (dmSize + dmDriverExtra bytes; a public
// part at least up to dmFields, such as a Windows 9x device-mode's 148 bytes), or empty.
std::vector<BYTE> StoredDevmode(HANDLE printer);

// A device-mode file: exactly dmSize + dmDriverExtra bytes of a device-mode, at least its
// public fields up to dmFields. False with a sentence naming the file otherwise.
[[nodiscard]] bool ReadDevmodeFile(const std::string& file, std::vector<BYTE>& out, std::string& error);

}  // namespace drvhost
