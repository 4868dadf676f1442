// drvhost twoway: gives a printer of a system root a printer to talk to. The two-way
// library that answers from a file (Bidiman4NT, built with the project) goes into the
// root's system folder, the answers file's "Key=Value" lines become the printer's section
// of Bidiman4NT.ini in the Windows folder, and the printer gets the two-way attribute. "off"
// removes the printer's answers and the attribute.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "host_files.h"
#include "host_text.h"
#include "outside_setup.h"
#include "plat/paths.h"
#include "plat/system.h"
#include "plat/wstr.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/profile.h"
#include "win/spool.h"

namespace fs = std::filesystem;

namespace drvhost {
namespace {

std::u16string WindowsFolderFile(const char16_t* name) {
  WCHAR folder[MAX_PATH] = {};
  const UINT n = GetWindowsDirectoryW(folder, MAX_PATH);
  return std::u16string(folder, n) + u"\\" + name;
}

// The printer's two-way attribute on or off; false when the spooler refuses, with its error.
bool SetTwoWayAttribute(const std::u16string& printer, bool on, DWORD& error) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  error = ERROR_SUCCESS;
  if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &h, &access)) {
    error = GetLastError();
    return false;
  }
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed ? needed : 1);
  bool ok = needed && GetPrinterW(h, 2, buffer.data(), needed, &needed);
  if (ok) {
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    info->Attributes = on ? (info->Attributes | PRINTER_ATTRIBUTE_ENABLE_BIDI)
                          : (info->Attributes & ~static_cast<DWORD>(PRINTER_ATTRIBUTE_ENABLE_BIDI));
    ok = SetPrinterW(h, 2, buffer.data(), 0) != FALSE;
  }
  if (!ok) error = GetLastError();
  ClosePrinter(h);
  return ok;
}

// The answers file as it was before the command, put back when a later step fails, so that
// a refused command leaves no answers written.
class KeptFile {
 public:
  explicit KeptFile(std::string path) : path_(std::move(path)) {
    std::error_code ec;
    existed_ = fs::exists(path_, ec) || ec;
    std::ifstream in(path_, std::ios::binary);
    if (in) bytes_.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // A file that was there but could not be read is left as the failed step left it, never
  // removed; a failed write back is said.
  void PutBack() const {
    std::string error;
    std::error_code ec;
    if (bytes_) {
      if (!WriteWholeFile(path_, bytes_->data(), bytes_->size(), error))
        std::fprintf(stderr, "drvhost: the answers file could not be put back: %s\n", error.c_str());
    } else if (!existed_) {
      fs::remove(path_, ec);
    }
  }

 private:
  std::string path_;
  bool existed_ = false;
  std::optional<std::string> bytes_;
};

}  // namespace

int RunTwoWay(const std::vector<std::string>& args) {
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: drvhost twoway <root folder> <printer name> <answers file>|off\n");
    return kExitUsage;
  }
  std::string error;
  if (!OpenExistingRoot(args[0], error) || !PrinterInstalled(args[1], args[0], error)) {
    std::fprintf(stderr, "drvhost: %s\n", error.c_str());
    return kExitFailed;
  }
  const std::u16string printer = U16(args[1]);
  const std::u16string answers = WindowsFolderFile(u"Bidiman4NT.ini");
  const bool off = args[2] == "off";

  KeyValueLines lines;
  if (!off) {
    if (const int read = ReadKeyValueLines(args[2], "answers file", lines); read != kExitOk)
      return read;
    const fs::path library = BuiltOutsideLibrary("bidiman/Bidiman4NT.so");
    if (library.empty()) {
      std::fprintf(stderr, "drvhost: the two-way library Bidiman4NT.so is not built\n");
      return kExitFailed;
    }
    WCHAR system[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    const std::string hostSystem = HostFolder(std::u16string(system, n));
    if (hostSystem.empty()) {
      std::fprintf(stderr, "drvhost: cannot map the system folder\n");
      return kExitFailed;
    }
    std::error_code ec;
    fs::copy_file(library, fs::path(hostSystem) / "Bidiman4NT.so", fs::copy_options::overwrite_existing, ec);
    if (ec) {
      std::fprintf(stderr, "drvhost: cannot copy %s: %s\n", library.c_str(), ec.message().c_str());
      return kExitFailed;
    }
    plat::NoteFilesCreated();
  }

  const KeptFile before(HostFolder(answers));
  if (!WritePrinterSection(answers, printer, lines, "answers")) {
    before.PutBack();
    return kExitFailed;
  }
  if (DWORD refused = ERROR_SUCCESS; !SetTwoWayAttribute(printer, !off, refused)) {
    before.PutBack();
    const std::string place = PlaceError(refused, args[0]);
    std::fprintf(stderr, "drvhost: the spooler refused the two-way attribute of \"%s\" (%s); the answers were left as "
                 "they were\n", args[1].c_str(), (place.empty() ? ErrorText(refused) : place).c_str());
    return kExitFailed;
  }
  if (off) {
    std::printf("printer \"%s\": no two-way answers\n", args[1].c_str());
  } else {
    std::printf("printer \"%s\": two-way library Bidiman4NT.dll with %zu answers in %s\n", args[1].c_str(),
                lines.size(), U8(answers).c_str());
  }
  return kExitOk;
}

}  // namespace drvhost
