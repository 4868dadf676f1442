/*
 * Fetches a printer's PRINTER_INFO and DRIVER_INFO records from the spooler into blocks from
 * AllocMem, and caches facts of the level-2 record in a context's work area. Both fetches go
 * through FetchRecord, which first asks for the size the last fetch of that kind and level needed.
 * CachePrinterInfo fills only the work-area slots that are still empty, so the first record seen
 * wins. HasPrinterAttribute and IsPrinterConnection fetch level 2 only while their fact is
 * unknown, and pass the record on to CachePrinterInfo so its other facts are kept too.
 */
#include "base/spooler_info.h"

#include <atomic>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/install_scope.h"
#include "base/memory.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/wide_text.h"
#include "win/errors.h"
#include "win/kernel.h"

namespace {

// Both fetches follow one protocol: a call whose buffer is too small fails with
// ERROR_INSUFFICIENT_BUFFER and reports the size; a call with a block of that size fills it.
// The size the last fetch of the same kind and level needed is asked for first, so that a
// record whose size has not changed is had in one call; one that grew is asked again with
// the size it reports. A fetch leaves the last error as the two calls of the protocol do.
constexpr DWORD kHintedLevels = 10;
constexpr int kMostTries = 4;  // a record that keeps growing between calls is given up on

template <class Query>
void* FetchRecord(std::atomic<DWORD>* hint, Query query) {
  // A null hint (level 10 or above) or a zero hint starts with a probing call that has no buffer.
  // For example, a probe that reports 600 gets a 600-byte block.
  DWORD size = hint ? hint->load(std::memory_order_relaxed) : 0;
  DWORD needed = 0;
  if (size == 0) {
    if (query(nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return nullptr;
    size = needed;
  }
  for (int tries = 0; tries < kMostTries; ++tries) {
    auto* block = static_cast<BYTE*>(AllocMem(size));
    if (!block) return nullptr;
    needed = 0;
    if (query(block, size, &needed)) {
      // A success may report no size; the block's own size is then kept as the next first guess.
      if (hint) hint->store(needed ? needed : size, std::memory_order_relaxed);
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return block;
    }
    const DWORD error = GetLastError();
    FreeMem(block);
    // A failure that asks for no more room than was tried would repeat the same call, so it ends
    // here with that call's error. Example: 600 is tried and 640 is asked for, so 640 is tried
    // next; if 600 or less is asked for, the fetch stops.
    if (error != ERROR_INSUFFICIENT_BUFFER || needed <= size) {
      SetLastError(error);
      return nullptr;
    }
    size = needed;
  }
  // The record grew on every one of the four tries; no block is kept.
  return nullptr;
}

// There is one hint per level, shared by all printers and threads. Relaxed order is enough, since
// a wrong guess costs only one more call.
std::atomic<DWORD> g_printerHints[kHintedLevels];
std::atomic<DWORD> g_driverHints[kHintedLevels];

std::atomic<DWORD>* HintOf(std::atomic<DWORD>* hints, DWORD level) {
  return level < kHintedLevels ? &hints[level] : nullptr;
}

}  // namespace

void* GetPrinterInfo(HANDLE printer, DWORD level) {
  return FetchRecord(HintOf(g_printerHints, level), [&](LPBYTE buffer, DWORD size, LPDWORD needed) {
    return GetPrinterW(printer, level, buffer, size, needed);
  });
}

void* GetPrinterInfoIn(HANDLE printer, DWORD level, BYTE* buffer, DWORD size) {
  DWORD needed = 0;
  // A record that fits stays in the caller's buffer; FreePrinterInfoIn then frees nothing, because
  // info equals buffer.
  if (buffer && size && GetPrinterW(printer, level, buffer, size, &needed)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);  // as GetPrinterInfo leaves it
    return buffer;
  }
  // Only a buffer that is too small falls back to an allocated block; any other error gives null.
  // A null or zero-size buffer goes straight to GetPrinterInfo.
  if (buffer && size && GetLastError() != ERROR_INSUFFICIENT_BUFFER) return nullptr;
  return GetPrinterInfo(printer, level);
}

void FreePrinterInfoIn(void* info, const BYTE* buffer) {
  if (info != buffer) FreeMem(info);
}

void* GetPrinterDriverInfo(HANDLE printer, DWORD level) {
  return FetchRecord(HintOf(g_driverHints, level), [&](LPBYTE buffer, DWORD size, LPDWORD needed) {
    return GetPrinterDriverW(printer, nullptr, level, buffer, size, needed);
  });
}

void ForgetRecordSizes() {
  for (auto& hint : g_printerHints) hint.store(0, std::memory_order_relaxed);
  for (auto& hint : g_driverHints) hint.store(0, std::memory_order_relaxed);
}

BOOL CachePrinterInfo(const PRINTER_INFO_2W* info, DriverContext* context) {
  if (!info || !context || !context->work) return TRUE;
  WorkArea* work = context->work;
  // The connection state is 0 for unknown, 1 for a connection (the record names a server) and 2
  // for local. It is set before the name checks, so a record without names still decides it.
  if (work->connectionState == 0) work->connectionState = info->pServerName ? 1 : 2;
  if (!info->pPrinterName || !info->pDriverName) return TRUE;
  BOOL named = TRUE;
  DWORD error = ERROR_SUCCESS;
  // The name is cleared when normalising fails, so the slot stays empty and a later record is
  // tried again. 261 is the slot's length in WCHARs.
  if (!work->printerName[0]) {
    CopyWide(work->printerName, 261, info->pPrinterName);
    if (!NormalisePrinterName(context->hPrinter, work->printerName, 261)) {
      error = GetLastError();
      work->printerName[0] = 0;
      named = FALSE;
    }
  }
  if (!work->modelName[0]) CopyWide(work->modelName, 32, info->pDriverName);
  if (!work->attributesKnown) {
    work->attributesKnown = 1;
    work->attributes = info->Attributes;
  }
  if (!work->rawPrinterName[0]) CopyWide(work->rawPrinterName, 261, info->pPrinterName);
  if (!named) SetLastError(error);
  return named;
}

BOOL HasPrinterAttribute(DWORD mask, DriverContext* context) {
  if (!context || !context->work) return FALSE;
  WorkArea* work = context->work;
  if (!work->attributesKnown) {
    auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(context->hPrinter, 2));
    if (!info) return FALSE;
    work->attributes = info->Attributes;
    work->attributesKnown = 1;
    DropAnswer(CachePrinterInfo(info, context),
               "only the facts asked for here are wanted, and they are kept; a name whose parts could not be read is not kept and is read again when asked");
    FreeMem(info);
  }
  return (work->attributes & mask) ? TRUE : FALSE;
}

BOOL IsBidiEnabled(DriverContext* context) { return HasPrinterAttribute(PRINTER_ATTRIBUTE_ENABLE_BIDI, context); }

BOOL IsPrinterConnection(DriverContext* context) {
  if (!context || !context->work) return FALSE;
  WorkArea* work = context->work;
  if (work->connectionState == 0) {
    auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(context->hPrinter, 2));
    if (info) {
      work->connectionState = info->pServerName ? 1 : 2;
      DropAnswer(CachePrinterInfo(info, context),
                 "only the facts asked for here are wanted, and they are kept; a name whose parts could not be read is not kept and is read again when asked");
      FreeMem(info);
    } else {
      // A printer whose record cannot be fetched is kept as local and is not asked about again.
      work->connectionState = 2;
    }
  }
  return work->connectionState == 1 ? TRUE : FALSE;
}

BOOL IsConnectionHandle(HANDLE printer) {
  // A fetch that failed gives null, which InfoHasServerName counts as local.
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  const BOOL connection = InfoHasServerName(info);
  FreeMem(info);
  return connection;
}

BOOL IsLocalHandle(HANDLE printer) { return IsConnectionHandle(printer) ? FALSE : TRUE; }

BOOL InfoHasServerName(const PRINTER_INFO_2W* info) { return info && info->pServerName ? TRUE : FALSE; }
BOOL InfoIsLocal(const PRINTER_INFO_2W* info) { return InfoHasServerName(info) ? FALSE : TRUE; }
