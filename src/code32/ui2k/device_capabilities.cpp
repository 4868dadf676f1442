/*
 * Answers the DrvDeviceCapabilities queries. DoDeviceCapabilities picks the source for each
 * capability. Fixed answers come from the product record and the device-mode sizes. Stored answers
 * read printer data, lock bytes, the second model INI or the stored device-mode directly. Answers
 * that need the model's lists go through GetContextCapability, which opens an entry frame, checks
 * pending install work, builds a device-capabilities context, merges the caller's device-mode and
 * afterwards releases the context to the cache. Every failure answers kFailed, and a null output
 * asks only for the count.
 */
#include "device_capabilities.h"

#include <cstring>
#include <iterator>

#include "base/driver_context.h"
#include "base/ini_files.h"
#include "base/memory.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/spooler_info.h"
#include "base/ui_string_completion.h"
#include "context/caller_devmode.h"
#include "context/context_create.h"
#include "context/custom_function_fields.h"
#include "context/devmode_merge.h"
#include "context/free_size_load_save.h"
#include "context/paper_name_lists.h"
#include "entry_frame.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/nup_kinds.h"
#include "fields/product_record.h"
#include "fields/wide_to_ansi.h"
#include "install_check.h"
#include "model/capability_lists.h"
#include "model/field_state_block.h"
#include "model/free_size_entries.h"
#include "model/paper_map_rows.h"
#include "model/printer_option_table.h"
#include "stored/bin_name_lists.h"
#include "stored/lock_data.h"
#include "stored/merge_flags.h"
#include "stored/paper_map.h"
#include "stored/paths_and_names.h"
#include "stored/scaled_number_text.h"
#include "stored/ui_strings.h"
#include "win/kernel.h"
#include "win/printer_interface.h"
#include "win/profile.h"

namespace {

// (DWORD)-1 is the failure answer of DeviceCapabilities; Count turns negative counts from the list
// helpers into it.
constexpr DWORD kFailed = static_cast<DWORD>(-1);
// Passed unchanged to MergeDevmode for every capability that merges the caller's device-mode.
constexpr DWORD kMergeFlags = 0x1000008;

// A buffer that holds the driver's whole device-mode on every system (the public part and
// the private block).
constexpr DWORD kWholeSize = kDevmodeTotalSize;
// A byte index into the buffer StoredDevmode fills.
constexpr DWORD kNupKindOffset = 446;  // kdmNUPPOSTKind

// Lock bits of "kdmLock000InfoBit" and "kdmLock001InfoBit".
constexpr BYTE kLockNupKind = 0x08;
// Overrides kLockNupKind: with both bits set, ListNupValues gives the whole list.
constexpr BYTE kLockNupKindAll = 0x10;
// This bit in the kdmLock000 byte reports duplex as supported even when the "Duplex" data is 0.
constexpr BYTE kLockDuplex = 0x20;

// Each media-ready name takes 64 WCHARs of the caller's output, so it must hold count × 64
// characters.
constexpr int kMediaNameChars = 64;
// The tray and paper field ids are found by adding the tray index to the first id of each run. At
// most 32 distinct codes fit, so the arrays in ListMediaReady cannot overrun.
constexpr int kTrayCount = 32;

// The lock byte into *bits (0 when the printer has none); false, with the read's error,
// when it could not be read: the locks are then not known, and the query fails rather than
// answer as for a printer without them.
[[nodiscard]] bool LockByte(HANDLE printer, WORD id, BYTE* bits) {
  *bits = 0;
  // A non-negative answer of the read is success. On failure the byte is zeroed again, so a caller
  // that drops the result sees no locks.
  if (ReadLockInfoBits(printer, bits, id) >= 0) return true;
  *bits = 0;
  return false;
}

// The printer's stored device-mode in a zeroed buffer of the driver's size: only the bytes
// it declares are copied. False when the printer has none.
[[nodiscard]] bool StoredDevmode(HANDLE printer, BYTE (&buffer)[kWholeSize]) {
  // Bytes past the declared size stay zero. For example, a device-mode with dmDriverExtra 0 reads
  // its N-up kind as 0.
  std::memset(buffer, 0, sizeof(buffer));
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  // The record fetched here is freed on both paths.
  if (!info || !info->pDevMode) {
    FreeMem(info);
    return false;
  }
  const DEVMODEW* dm = info->pDevMode;
  DWORD size = static_cast<DWORD>(dm->dmSize) + dm->dmDriverExtra;
  // The copy is clamped to the buffer, so a device-mode declaring more than the driver's size
  // loses only its tail.
  if (size > kWholeSize) size = kWholeSize;
  std::memcpy(buffer, dm, size);
  FreeMem(info);
  return true;
}

// For example, -1 becomes 0xFFFFFFFF and 5 stays 5.
DWORD Count(int n) { return n < 0 ? kFailed : static_cast<DWORD>(n); }

}  // namespace

DWORD GetDuplexCapability(HANDLE printer) {
  DWORD value = 0;
  // The key of kdmSourceOptionTypeDuplex (10014).
  if (!GetPrinterDataValue(printer, &value, sizeof(value), u"Duplex", 0)) return kFailed;
  // Non-zero data answers 1 without reading the locks; only zero consults the lock bit.
  if (value != 0) return 1;
  BYTE locks = 0;
  if (!LockByte(printer, fid::kdmLock000InfoBitDefault, &locks)) return kFailed;
  return (locks & kLockDuplex) ? 1 : 0;
}

DWORD ReadPrintRatePpm(HANDLE printer) {
  WCHAR ini[MAX_PATH] = {};
  // A missing INI path answers 0 (an unknown rate), not a failure.
  GetSecondIniPathForPrinter(printer, ini);
  if (!ini[0]) return 0;
  WCHAR section[261] = {};
  // The section is the driver's name, truncated to 260 characters; the model name is used only
  // when the driver info gives none.
  if (auto* driver = static_cast<DRIVER_INFO_3W*>(GetPrinterDriverInfo(printer, 3))) {
    if (driver->pName) lstrcpynW(section, driver->pName, 261);
    FreeMem(driver);
  }
  if (!section[0]) GetModelNameForPrinter(printer, section);
  if (!section[0]) return 0;
  // A rate that could not be read is not told as "unknown" (0): the query fails with the read's error.
  INT ppm = 0;
  if (!ReadIniIntChecked(section, u"PPM", 0, ini, &ppm)) return kFailed;
  return static_cast<DWORD>(ppm);
}

DWORD GetColorDeviceCapability(HANDLE printer) {
  BYTE devmode[kWholeSize];
  if (!StoredDevmode(printer, devmode)) return kFailed;
  BYTE locks = 0;
  // Both the stored device-mode and the colour lock byte must be read before IsColorDevice
  // decides.
  if (!LockByte(printer, fid::kdmLock001InfoBitColor, &locks)) return kFailed;
  return static_cast<DWORD>(IsColorDevice(locks, devmode));
}

DWORD ListNupValues(HANDLE printer, BYTE lockByte, DWORD* output) {
  DWORD rows = 0;
  const NupKindRow* table = GetFixedList5(&rows);
  // For example, 0x00 and 0x18 give the full list, while 0x08 alone locks the choice.
  if (!(lockByte & kLockNupKind) || (lockByte & kLockNupKindAll)) {
    if (output)
      for (DWORD i = 0; i < rows; ++i) output[i] = table[i].pages;
    return rows;
  }
  // The N-up choice is locked to the stored kind: at most two values (1 and that kind's).
  if (!output) return 2;
  BYTE devmode[kWholeSize];
  if (!StoredDevmode(printer, devmode)) return 0;
  // A stored device-mode too short to reach this offset leaves the kind at 0, so only the kind-0
  // rows are listed.
  const BYTE kind = devmode[kNupKindOffset];
  DWORD written = 0;
  for (DWORD i = 0; i < rows; ++i)
    if (table[i].kind == 0 || table[i].kind == kind) output[written++] = table[i].pages;
  return written;
}

int ListMediaReady(DriverContext* context, WCHAR* output) {
  DWORD codes[kTrayCount] = {};
  DWORD values[kTrayCount] = {};
  int count = 0;
  for (int tray = 0; tray < kTrayCount; ++tray) {
    // A tray whose field reads 0 is skipped as not installed; a paper code of 0 is skipped as no
    // paper.
    if (!ReadFieldRawById(context, static_cast<WORD>(fid::kdmTrayField0 + tray))) continue;
    const WORD paperField = static_cast<WORD>(fid::kdmTray1Paper + tray);
    const DWORD code = ReadFieldRawById(context, paperField);
    if (code == 0) continue;
    bool listed = false;
    // A linear check keeps each code once. The first tray holding a code supplies its display
    // value.
    for (int i = 0; i < count; ++i) listed = listed || codes[i] == code;
    if (listed) continue;
    codes[count] = code;
    values[count] = GetFieldValueById(context, paperField);
    ++count;
  }
  // Without an output the call only sizes the list.
  if (output && count > 0) {
    bool freeSizesLoaded = false;
    for (int i = 0; i < count; ++i) {
      WCHAR* slot = output + static_cast<size_t>(i) * kMediaNameChars;
      std::memset(slot, 0, sizeof(WCHAR) * kMediaNameChars);
      if (IsCustomPaperId(codes[i])) {
        // Free sizes that could not be loaded name no paper: the list fails with the load's error.
        if (!freeSizesLoaded && !InitFreeSizes(context)) return -1;
        freeSizesLoaded = true;
        const int r = FreeSizeIndexFromPaperId(codes[i], context);
        // An index out of range leaves the slot zeroed but still counted.
        if (r < 0 || r >= kFreeSizeRecordCount) continue;
        LoadUserPaperNames(context, codes[i], r);
        const FreeSizeRecord& record = context->work->freeSizes[r];
        // listName may lack a terminator, so it is copied into a buffer one byte longer.
        char name[sizeof(record.listName) + 1] = {};
        std::memcpy(name, record.listName, sizeof(record.listName));
        AnsiToWide(slot, name, kMediaNameChars);
        slot[kMediaNameChars - 1] = 0;
      } else {
        LoadUiString(context, values[i], slot, kMediaNameChars, 0);
      }
    }
  }
  return count;
}

DWORD GetContextCapability(HANDLE printer, WORD capability, LPWSTR output, const DEVMODEW* devmode) {
  EntryFrame frame;
  frame.Begin(printer, true);
  if (!frame.printerInfo()) return kFailed;
  // A renamed printer skips the install check here.
  if (!frame.renamed() && CheckPendingInstallWork(printer, 0, frame.printerInfo(), frame.driverInfo()) != 1)
    return kFailed;
  DriverContext* context =
      CreateContextWithInfos(printer, printer, 0, CTXK_DEVICE_CAPS, frame.printerInfo(), frame.driverInfo());
  if (!context) return kFailed;
  DWORD answer = kFailed;
  // DC_TRUETYPE and DC_DATATYPE_PRODUCED skip the merge; for the others a failed merge leaves the
  // answer at kFailed.
  const bool merge = capability != DC_TRUETYPE && capability != DC_DATATYPE_PRODUCED;
  // A caller's device-mode the driver may not read is merged as none.
  if (!merge || MergeDevmode(context, UsableCallerDevmode(devmode, kCallerSizeNotGiven), kMergeFlags)) {
    switch (capability) {
      case DC_FIELDS:
        answer = context->settings ? reinterpret_cast<const DEVMODEW*>(context->settings)->dmFields : kFailed;
        break;
      case DC_PAPERS:
        answer = Count(ListPaperCodes(context, reinterpret_cast<WORD*>(output)));
        break;
      case DC_PAPERSIZE:
        answer = Count(ListPaperSizes(context, reinterpret_cast<std::int32_t*>(output)));
        break;
      case DC_BINS:
        answer = Count(ListBins(context, reinterpret_cast<WORD*>(output)));
        break;
      case DC_BINNAMES:
        answer = Count(ListBinNames(context, output));
        break;
      case DC_ENUMRESOLUTIONS:
        answer = Count(ListResolutions(context, reinterpret_cast<std::int32_t*>(output)));
        break;
      case DC_TRUETYPE:
        // Bit 0 of kdmFrontFunc adds DCTT_SUBDEV to DCTT_BITMAP.
        answer = (ReadFieldRawById(context, fid::kdmFrontFunc) & 1u) ? (DCTT_BITMAP | DCTT_SUBDEV) : DCTT_BITMAP;
        break;
      case DC_PAPERNAMES:
        answer = Count(ListPaperNames(context, output));
        break;
      case DC_COLLATE:
        answer = HasSortTypeChoices(context) ? 1 : 0;
        break;
      case DC_MEDIAREADY:
        answer = Count(ListMediaReady(context, output));
        break;
      case DC_STAPLE:
        answer = static_cast<DWORD>(HasCapabilityValue(context, fid::kdmStapleType));
        break;
      default:  // DC_BINADJUST, DC_EMF_COMPLIANT, DC_DATATYPE_PRODUCED and anything else
        answer = kFailed;
        break;
    }
  }
  // The frame ends before the context goes back to the cache; every path after creation passes
  // here.
  frame.End();
  ReleaseContext(context, CTXR_CACHE_CAPS);
  return answer;
}

DWORD DoDeviceCapabilities(HANDLE printer, LPCWSTR, WORD capability, LPWSTR output, const DEVMODEW* devmode) {
  const ProductRecord* product = GetProductRecord();
  switch (capability) {
    case DC_FIELDS:
    case DC_PAPERS:
    case DC_PAPERSIZE:
    case DC_BINS:
    case DC_BINNAMES:
    case DC_ENUMRESOLUTIONS:
    case DC_TRUETYPE:
    case DC_PAPERNAMES:
    case DC_BINADJUST:
    case DC_EMF_COMPLIANT:
    case DC_DATATYPE_PRODUCED:
    case DC_COLLATE:
    case DC_MEDIAREADY:
    case DC_STAPLE:
      return GetContextCapability(printer, capability, output, devmode);
    case DC_MINEXTENT:
    case DC_MAXEXTENT: {
      WORD extent[2] = {};
      // The packed extent is returned as it is; the two WORDs are widened into the 32-bit pair of
      // the output.
      const DWORD packed = GetPaperExtent(nullptr, extent, capability);
      if (output) {
        auto* point = reinterpret_cast<std::int32_t*>(output);
        point[0] = extent[0];
        point[1] = extent[1];
      }
      return packed;
    }
    case DC_DUPLEX:
      return GetDuplexCapability(printer);
    case DC_SIZE:
      return GetPublicDevmodeSize();
    case DC_EXTRA:
      return GetTotalDevmodeSize() - GetPublicDevmodeSize();
    case DC_VERSION:
      return product->specVersion;
    case DC_DRIVER:
      return product->driverVersion;
    case DC_FILEDEPENDENCIES:
      return 0;
    case DC_ORIENTATION:
      return GetLandscapeAngle(nullptr);
    case DC_COPIES:
      // maxCopies is sign-extended from 16 bits, so 0xFFFF answers (DWORD)-1.
      return static_cast<DWORD>(static_cast<std::int32_t>(static_cast<std::int16_t>(product->maxCopies)));
    case DC_PERSONALITY:
      if (output) {
        // 64 bytes (32 WCHARs) are cleared, then the name is copied with its terminator.
        std::memset(output, 0, 64);
        std::memcpy(output, u"KOVA", sizeof(u"KOVA"));
      }
      return 1;
    case DC_PRINTRATE:
    case DC_PRINTRATEPPM:
      // Both rate queries answer pages per minute, matching DC_PRINTRATEUNIT.
      return ReadPrintRatePpm(printer);
    case DC_PRINTRATEUNIT:
      return PRINTRATEUNIT_PPM;
    case DC_COLORDEVICE:
      return GetColorDeviceCapability(printer);
    case DC_NUP: {
      BYTE locks = 0;
      // The lock byte is read first; if it cannot be read, the query fails instead of listing
      // every value.
      if (!LockByte(printer, fid::kdmLock000InfoBitDefault, &locks)) return kFailed;
      return ListNupValues(printer, locks, reinterpret_cast<DWORD*>(output));
    }
    default:  // DC_MANUFACTURER, DC_MODEL, DC_PRINTERMEM, 0 and 34 and above
      return kFailed;
  }
}
