/*
 * Keeps the module handle from process attach to detach, tests a printer for a missing spooler
 * name value or a client-side-rendering name, and frames each body's entry and exit. Begin fetches
 * the printer's two spooler records and the flags these tests give. End runs the cleanup the flags
 * select and frees the records. The frame's destructor calls End.
 */
#include "entry_frame.h"

#include "base/deliverable.h"
#include "base/memory.h"
#include "base/spooler_info.h"
#include "base/system_checks.h"
#include "context/context_cache.h"
#include "csr_cleanup.h"
#include "model/driver_locks.h"
#include "model/model_load.h"
#include "outside/printer_rename.h"
#include "pages/library_start.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/loader.h"

namespace {

HINSTANCE g_module = nullptr;

constexpr WCHAR kCsrPrefix[] = u"\\\\CSR|";
// The length of kCsrPrefix: two backslashes, "CSR" and the bar. The test copies exactly this many
// characters.
constexpr int kCsrPrefixChars = 6;

}  // namespace

HINSTANCE GetPanelisModule() { return g_module; }

BOOL DoDllMain(HINSTANCE module, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      g_module = module;
      StartDriverLibrary(Deliverable::Interface);
      break;
    case DLL_PROCESS_DETACH:
      EndDriverLibrary();
      ForgetCsrChecks();
      g_module = nullptr;
      break;
    default:
      break;
  }
  return TRUE;
}

int LacksSpoolerPrinterName(HANDLE printer) {
  if (!printer || !IsNt6OrLater()) return 0;
  // Only whether the value exists matters: its size is asked for, so that a name of any
  // length is found. Only a value that is not there leads to the clean-up: a read that
  // failed removes nothing (a later entry looks again).
  DWORD type = 0;
  DWORD needed = 0;
  const DWORD rc = GetPrinterDataExW(printer, u"DsSpooler", u"printerName", &type, nullptr, 0, &needed);
  return rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND ? 1 : 0;
}

int IsCsrPrinter(HANDLE printer, const PRINTER_INFO_2W* printerInfo) {
  if (!printer || !IsNt6OrLater()) return 0;
  PRINTER_INFO_2W* own = nullptr;
  if (!printerInfo) {
    own = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
    if (!own) return 0;
    printerInfo = own;
  }
  int csr = 0;
  const WCHAR* name = printerInfo->pPrinterName;
  if (name && lstrlenW(name) >= kCsrPrefixChars) {
    // The zeroed extra slot ends the copy, so lstrcmpiW compares only the first six characters.
    // For example, "\\csr|host\\p" gives "\\csr|", which matches regardless of case.
    WCHAR head[kCsrPrefixChars + 1] = {};
    for (int i = 0; i < kCsrPrefixChars; ++i) head[i] = name[i];
    csr = lstrcmpiW(head, kCsrPrefix) == 0 ? 1 : 0;
  }
  FreeMem(own);
  return csr;
}

HANDLE RevertToSpooler() { return RevertToPrinterSelf(); }

BOOL ReimpersonateClient(HANDLE token) { return token ? ImpersonatePrinterClient(token) : 0; }

void EntryFrame::Begin(HANDLE printer, bool testRename) {
  // A second Begin first cleans up and frees the earlier printer's records before they are
  // replaced.
  End();
  begun_ = true;
  printer_ = printer;
  fullCleanup_ = LacksSpoolerPrinterName(printer);
  printerInfo_ = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  driverInfo_ = static_cast<DRIVER_INFO_3W*>(GetPrinterDriverInfo(printer, 3));
  // The record just fetched is passed on; when that fetch failed, IsCsrPrinter tries its own.
  csr_ = IsCsrPrinter(printer, printerInfo_);
  // Without the request or a record, the flag stays 0.
  renamed_ = testRename && printerInfo_ ? (IsPrinterRenamed(printer, printerInfo_) ? 1 : 0) : 0;
}

void EntryFrame::End() {
  // End does nothing once it has run, so the destructor after an explicit End repeats nothing.
  if (!begun_) return;
  begun_ = false;
  // The full cleanup takes precedence. A client-side-rendering printer that also lacks the name
  // gets only the locked cleanup.
  if (fullCleanup_ == 1) {
    RemoveCsrLeftoversLocked(printer_, printerInfo_);
  } else if (csr_ == 1) {
    RemovePrinterJobCodeValues(printer_, printerInfo_);
  }
  FreeMem(printerInfo_);
  FreeMem(driverInfo_);
  printerInfo_ = nullptr;
  driverInfo_ = nullptr;
  fullCleanup_ = csr_ = renamed_ = 0;
}
