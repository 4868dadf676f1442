/*
 * Reaches the job-control library for one item at a time without a context binding. Each read or
 * write loads the library through a local OneShotLibrary, opens the printer's items by name, gets
 * or sets one item and closes it; the library goes when lib leaves its block. The ForApi functions
 * map caller mask bits to library items and setting fields through kReadItems and kWriteItems on
 * Windows 9x. Elsewhere they hand the whole mask to JobControlReadMask or JobControlStoreMask
 * instead. Printer info from GetPrinterInfoForJobControl is freed with FreeMem once it has been
 * obtained.
 */
#include "job_control_once.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "api_printer.h"
#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/memory.h"
#include "base/printer_paths.h"
#include "base/spooler_info.h"
#include "base/system_checks.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "outside/job_control.h"
#include "outside/job_control_abi.h"
#include "outside/job_control_binder.h"
#include "stored/job_control_events.h"
#include "stored/paths_and_names.h"
#include "win/errors.h"
#include "win/kernel.h"

namespace {

// Reads bind with either of two versions, listed in this order; writes bind only with
// JC_VERSION_101.
constexpr WORD kReadVersions[] = {JC_VERSION_102, JC_VERSION_101};
constexpr WORD kWriteVersions[] = {JC_VERSION_101};

// One mask bit of the caller, the library item it selects, and the setting field that holds the
// item's text.
struct ItemField {
  DWORD bit;
  DWORD item;
  WORD field;
};

// The read list has the phone number and line but not the password or network key; the write list
// is the other way round.
constexpr ItemField kReadItems[] = {
    {0x1, JCITEM_USER_CODE, fid::kdmUserCode},
    {0x2, JCITEM_OWNER_NAME, fid::kdmOwnerName},
    {0x4, JCITEM_JOB_PASSWORD, fid::kdmJOBPassword},
    {0x8, JCITEM_USER_ID, fid::kdmUserID},
    {0x10, JCITEM_DOCUMENT_NAME, fid::kdmDocumentName},
    {0x20, JCITEM_TEL_NO, fid::kdmTelNo},
    {0x40, JCITEM_TEL_LINE, fid::kdmTelLine},
    {0x80, JCITEM_STORED_PASSWORD, fid::kdmStoredPassword},
    {0x800, JCITEM_AUTH_USER_NAME, fid::wdmAuthenticationUserName},
};
constexpr ItemField kWriteItems[] = {
    {0x1, JCITEM_USER_CODE, fid::kdmUserCode},
    {0x2, JCITEM_OWNER_NAME, fid::kdmOwnerName},
    {0x4, JCITEM_JOB_PASSWORD, fid::kdmJOBPassword},
    {0x8, JCITEM_USER_ID, fid::kdmUserID},
    {0x10, JCITEM_DOCUMENT_NAME, fid::kdmDocumentName},
    {0x80, JCITEM_STORED_PASSWORD, fid::kdmStoredPassword},
    {0x800, JCITEM_AUTH_USER_NAME, fid::wdmAuthenticationUserName},
    {0x1000, JCITEM_AUTH_PASSWORD, fid::wdmAuthenticationPassword},
    {0x2000, JCITEM_AUTH_NETWORK_KEY, fid::wdmAuthenticationNetworkKey},
};

}  // namespace

// Sizes in bytes, terminator included. Example: 18 bytes are 9 WCHARs, and the last is forced to
// 0, so at most 8 characters survive. The default 2 bytes holds only the terminator, an empty
// text.
DWORD JobControlItemCapacity(DWORD item) {
  switch (item) {
    case JCITEM_OWNER_NAME:
    case JCITEM_DOCUMENT_NAME: return 34;
    case JCITEM_TEL_NO: return 130;
    case JCITEM_USER_CODE:
    case JCITEM_JOB_PASSWORD:
    case JCITEM_USER_ID:
    case JCITEM_TEL_LINE:
    case JCITEM_STORED_PASSWORD: return 18;
    case JCITEM_AUTH_USER_NAME: return 258;
    default: return 2;
  }
}

// buffer must hold at least JobControlItemCapacity(item) bytes.
int ReadJobControlItemOnce(HANDLE printer, DWORD item, DWORD type, WCHAR* buffer) {
  if (!buffer) return 0;
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoForJobControl(printer, 2));
  if (!info) return 0;
  int answer = 0;
  {
    OneShotLibrary lib;
    DWORD handle = 0;
    if (lib.Bind(JobControlSource::SystemDirectory, kReadVersions) == 0) {
      const JobControlInterface* table = lib.Table();
      WCHAR name[261] = {};
      // The read opens the items under the name from GetCsrPrinterNameCopy, at most 261 WCHARs;
      // the write uses pPrinterName as it is.
      GetCsrPrinterNameCopy(printer, name, 261, info);
      if (table->OpenPrinterItems(name, &handle) == JC_OK) {
        const DWORD capacity = JobControlItemCapacity(item);
        DWORD needed = 0;
        // A first call with no buffer and size 0 only asks how many bytes the value needs.
        const DWORD rc = table->GetItemValue(handle, item, type, nullptr, 0, &needed);
        // A missing item, an empty value, or one over 64 KiB leaves answer 0 and the buffer
        // untouched.
        if (rc != JC_NO_ITEM && needed != 0 && needed <= 0x10000) {
          // Example: a user code needing 40 bytes, against a capacity of 18, is read whole into a
          // 40-byte temporary; the first 18 bytes are copied and buffer[8] becomes 0.
          if (needed <= capacity) {
            answer = table->GetItemValue(handle, item, type, buffer, capacity, &needed) == JC_OK;
          } else {
            std::vector<BYTE> temporary(needed);
            if (table->GetItemValue(handle, item, type, temporary.data(), needed, &needed) == JC_OK) {
              std::memcpy(buffer, temporary.data(), capacity);
              answer = 1;
            }
          }
          // The value ends inside the caller's buffer, whatever the library wrote.
          if (answer) buffer[capacity / sizeof(WCHAR) - 1] = 0;
        }
        // Once the items are open they are closed, whatever the read returned.
        table->ClosePrinterItems(handle);
      }
    }
  }
  // The info is freed only after the block has ended and lib has let the library go.
  FreeMem(info);
  return answer;
}

// size is in bytes and is passed on unchanged. Nothing is written when the printer has no name,
// the bind fails, or the items do not open.
int WriteJobControlItemOnce(HANDLE printer, DWORD item, DWORD type, const WCHAR* text, DWORD size) {
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoForJobControl(printer, 2));
  if (!info) return 0;
  int answer = 0;
  {
    OneShotLibrary lib;
    DWORD handle = 0;
    if (info->pPrinterName && lib.Bind(JobControlSource::SystemDirectory, kWriteVersions) == 0 &&
        lib.Table()->OpenPrinterItems(info->pPrinterName, &handle) == JC_OK) {
      answer = lib.Table()->SetItemValue(handle, item, type, text, size) == JC_OK ? 1 : 0;
      // The close stores the value: a store that failed is no value written.
      if (lib.Table()->ClosePrinterItems(handle) != JC_OK) answer = 0;
    }
  }
  FreeMem(info);
  return answer;
}

void ReadJobControlItemsForApi(DriverContext* context, DWORD mask) {
  // On Windows 9x each masked item is read on its own. A failed read, or a missing field, skips
  // only that item and leaves its field as it was.
  if (!context) return;
  if (!IsWin9x()) {
    DropAnswer(JobControlReadMask(context, mask),
               "without the job-control library or an item the settings keep their own texts");
    return;
  }
  for (const ItemField& row : kReadItems) {
    if (!(mask & row.bit)) continue;
    // 130 WCHARs are 260 bytes, more than the largest read capacity (258 bytes).
    WCHAR wide[130] = {};
    if (!ReadJobControlItemOnce(context->hPrinter, row.item, JCTYPE_TEXT, wide)) continue;
    SettingField* field = FindFieldById(context, row.field);
    if (!field) continue;
    char text[260] = {};
    WideToAnsiText(wide, text, sizeof text);
    // The line number is stored as a number, parsed in decimal. Example: "12" becomes 12, and text
    // with no digits becomes 0.
    if (row.item == JCITEM_TEL_LINE) {
      WriteFieldRaw(context, field, static_cast<DWORD>(std::strtoul(text, nullptr, 10)));
      continue;
    }
    const DWORD size = FieldSizeOf(field->type);
    // A size-0 field gets a 1-byte buffer. strncpy copies at most size - 1 bytes, so the block
    // written always holds a terminator within the field's size.
    std::vector<char> value(size ? size : 1, 0);
    std::strncpy(value.data(), text, value.size() - 1);
    WriteFieldBlock(context, field, value.data());
  }
}

bool WriteJobControlItemForApi(DriverContext* context, DWORD mask) {
  // A null context counts as success.
  if (!context) return true;
  if (!IsWin9x()) {
    const DWORD result = JobControlStoreMask(context, mask);
    // A failed store that left no error code reports ERROR_WRITE_FAULT, so a false answer always
    // comes with a reason.
    if (result != 0 && GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
    return result == 0;
  }
  for (const ItemField& row : kWriteItems) {
    if (!(mask & row.bit)) continue;
    SettingField* field = FindFieldById(context, row.field);
    const BYTE* at = field ? GetFieldAddress(context, field) : nullptr;
    if (!at) continue;
    const DWORD size = FieldSizeOf(field->type);
    // One extra zero byte ends the text even when the field is full.
    std::vector<char> text(size + 1, 0);
    std::memcpy(text.data(), at, size);
    std::vector<WCHAR> wide(size + 1, 0);
    AnsiToWide(text.data(), wide.data(), static_cast<int>(size ? size : 1));
    // Windows 9x reaches the library item by item, without telling a printer that has none
    // from a value not stored: only the value is handed on.
    WriteJobControlItemOnce(context->hPrinter, row.item, JCTYPE_TEXT, wide.data(), size * 2);
  }
  // On Windows 9x the answer is true whatever each write returned.
  return true;
}
