#include "outside/job_control.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/memory.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/spooler_info.h"
#include "context/module_loading.h"
#include "context/user_codes.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/field_job_items.h"
#include "fields/field_table.h"
#include "fields/help_file_name.h"
#include "fields/languages.h"
#include "model/model_tables.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "model/option_lookup.h"
#include "outside/job_control_abi.h"
#include "outside/job_control_binder.h"
#include "outside/user_code_init.h"
#include "stored/field_value_or_string.h"
#include "stored/job_control_events.h"
#include "stored/paths_and_names.h"
#include "stored/printer_data.h"
#include "win/errors.h"
#include "win/kernel.h"

namespace {

// The item table, walked in this order by every mask operation.
struct ItemRow {
  DWORD item;
  DWORD bit;
  WORD field;     // 0: no setting
  DWORD capacity; // characters of the exchange buffer, terminator included
};
constexpr ItemRow kItems[] = {
    {JCITEM_USER_CODE, 0x0001, fid::kdmUserCode, 9},
    {JCITEM_OWNER_NAME, 0x0002, fid::kdmOwnerName, 17},
    {JCITEM_JOB_PASSWORD, 0x0004, fid::kdmJOBPassword, 9},
    {JCITEM_USER_ID, 0x0008, fid::kdmUserID, 9},
    {JCITEM_DOCUMENT_NAME, 0x0010, fid::kdmDocumentName, 17},
    {JCITEM_TEL_NO, 0x0020, fid::kdmTelNo, 65},
    {JCITEM_TEL_LINE, 0x0040, fid::kdmTelLine, 16},
    {JCITEM_STORED_PASSWORD, 0x0080, fid::kdmStoredPassword, 9},
    {JCITEM_DRIVER_NAME, 0x0100, 0, 16},
    {JCITEM_DRIVER_VERSION, 0x0200, fid::wdmDriverVersion, 16},
    {JCITEM_LANGUAGE, 0x0400, fid::kdmLanguageID, 0},
    {JCITEM_AUTH_USER_NAME, 0x0800, fid::wdmAuthenticationUserName, 129},
    {JCITEM_AUTH_PASSWORD, 0x1000, fid::wdmAuthenticationPassword, 193},
    {JCITEM_AUTH_NETWORK_KEY, 0x2000, fid::wdmAuthenticationNetworkKey, 33},
};

const ItemRow* RowOf(DWORD item) {
  for (const ItemRow& row : kItems)
    if (row.item == item) return &row;
  return nullptr;
}

// The longest value a read accepts from the library (the longest item is 193 characters).
constexpr DWORD kMostItemBytes = 64 * 1024;

[[nodiscard]] bool IsJobItem(DWORD item) { return item >= 1 && item <= 11; }

JobControlBinding* BindingOf(DriverContext* context) { return context && context->work ? &context->work->jobControl : nullptr; }

// The binding's library as the binder hands it out and takes it back.
BoundJobControl BoundOf(const JobControlBinding& b) {
  return BoundJobControl{b.library, reinterpret_cast<JCGetInterfaceProc>(b.getInterface),
                         reinterpret_cast<JCDisposeInterfaceProc>(b.disposeInterface), b.instance, b.version};
}

void Release(JobControlBinding* b) {
  BoundJobControl bound = BoundOf(*b);
  ReleaseJobControlLibrary(&bound);
  b->getInterface = nullptr;
  b->disposeInterface = nullptr;
  b->instance = nullptr;
  b->library = nullptr;
  b->binds = 0;
}

[[nodiscard]] DWORD Bind(DriverContext* context) {
  JobControlBinding* b = BindingOf(context);
  if (!b) return ERROR_INVALID_PARAMETER;
  if (b->library && b->instance) {
    ++b->binds;
    return 0;
  }
  *b = JobControlBinding{};
  BoundJobControl bound;
  const DWORD result = BindJobControlLibrary(JobControlSource::BareName, kJobControlAllVersions, &bound);
  if (result != 0) return result;
  b->library = bound.module;
  b->getInterface = reinterpret_cast<void*>(bound.get);
  b->disposeInterface = reinterpret_cast<void*>(bound.dispose);
  b->instance = bound.table;
  b->version = bound.version;
  b->binds = 1;
  return 0;
}

void Unbind(DriverContext* context) {
  JobControlBinding* b = BindingOf(context);
  if (!b || b->binds == 0) return;
  if (--b->binds > 0) return;
  Release(b);
}

[[nodiscard]] DWORD Open(DriverContext* context) {
  JobControlBinding* b = BindingOf(context);
  if (!b || !b->instance) return ERROR_INVALID_PARAMETER;
  if (b->itemHandle != 0) {
    ++b->opens;
    return 0;
  }
  const WCHAR* printer = GetCsrPrinterName(context);
  DWORD handle = 0;
  const DWORD result = b->instance->OpenPrinterItems(printer ? printer : u"", &handle);
  if (result == 0 && handle != 0) {
    b->itemHandle = handle;
    b->opens = 1;
    b->spoiled = 0;
    b->refused = 0;
    return 0;
  }
  return result != 0 ? result : JCERR_BAD_HANDLE;
}

// The last close of the handle is when the library stores what was written through it: its
// answer then (JCERR_STORE when the items could not be stored, the system's reason left as
// the last error), 0 for a close that stores nothing.
DWORD DropWritten(DriverContext* context);

DWORD Close(DriverContext* context) {
  JobControlBinding* b = BindingOf(context);
  if (!b || b->itemHandle == 0 || b->opens == 0) return 0;
  if (--b->opens > 0) return 0;
  // An item the library did not take stores none of those written with it: they are handed
  // back, and the close answers the write's failure.
  const DWORD refused = b->refused;
  b->refused = 0;
  if (refused != 0) DropWritten(context);
  // Items that could not all be handed back are handed back once more (the failure may have
  // passed, a block of memory freed since). Should that fail too, the handle is left to the
  // library unclosed: its close would store the items not handed back, which the person was
  // told are not stored.
  if (b->spoiled && DropWritten(context) != 0) {
    b->itemHandle = 0;
    b->spoiled = 0;
    return refused;
  }
  const DWORD result = b->instance ? b->instance->ClosePrinterItems(b->itemHandle) : 0;
  b->itemHandle = 0;
  return refused != 0 ? refused : result;
}

[[nodiscard]] bool HandleOpen(DriverContext* context) {
  const JobControlBinding* b = BindingOf(context);
  return b && b->instance && b->itemHandle != 0;
}

void ForEachItem(DWORD mask, const auto& work) {
  for (const ItemRow& row : kItems)
    if (mask & row.bit) work(row.item);
}

void ClearStates(DriverContext* context) {
  SetStateByte716To0(context);
  SetStateByte719To0(context);
}

// The language id of kdmLanguageID: (sublanguage << 10) | primary.
DWORD LanguageIdOf(DriverContext* context, WORD* primary, WORD* sublanguage) {
  WORD sub = 0;
  const WORD prim = static_cast<WORD>(GetPrimaryLanguageOfId(ReadFieldRawById(context, fid::kdmLanguageID), &sub) & 0x3FF);
  if (primary) *primary = prim;
  if (sublanguage) *sublanguage = sub;
  return (static_cast<DWORD>(sub) << 10) | prim;
}

void DecimalText(DWORD value, WCHAR* out, std::size_t chars) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(value));
  std::size_t i = 0;
  for (; digits[i] && i + 1 < chars; ++i) out[i] = static_cast<WCHAR>(digits[i]);
  out[i] = 0;
}

// A decimal text as a number, saturating; false when it holds no digit.
[[nodiscard]] bool ParseDecimal(const WCHAR* text, DWORD* value) {
  unsigned long long v = 0;
  bool any = false;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    any = true;
    v = v * 10 + static_cast<unsigned>(*text - u'0');
    if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;
  }
  if (any) *value = static_cast<DWORD>(v);
  return any;
}

// The first failure of a run of calls is kept.
void KeepFirst(DWORD* result, DWORD answer) {
  if (*result == 0) *result = answer;
}

// The items of the open handle handed back as they are stored (read through a second
// handle of the printer), so that its close stores none of what was written through it:
// the library writes nothing for items handed back unchanged. 0, or the failure that left
// an item not handed back.
DWORD DropWritten(DriverContext* context) {
  JobControlBinding* b = BindingOf(context);
  if (!b || !b->instance || b->itemHandle == 0) return 0;
  // Marked before anything can fail: a hand-back cut short leaves the handle's close
  // storing nothing (see Close).
  b->spoiled = 1;
  const WCHAR* printer = GetCsrPrinterName(context);
  DWORD stored = 0;
  DWORD result = b->instance->OpenPrinterItems(printer ? printer : u"", &stored);
  if (result != 0 || stored == 0) return result != 0 ? result : JCERR_BAD_HANDLE;
  for (const ItemRow& row : kItems) {
    if (!IsJobItem(row.item)) continue;
    if ((b->version == 0x102 || b->version == 0x103) && row.item >= JCITEM_AUTH_USER_NAME) continue;
    DWORD needed = 0;
    DWORD answer = b->instance->GetItemValue(stored, row.item, JCTYPE_TEXT, nullptr, 0, &needed);
    if (answer == JCERR_NO_VALUE) {
      // Never stored: the item goes from the handle as well.
      KeepFirst(&result, b->instance->DiscardItemValue(b->itemHandle, row.item));
      continue;
    }
    if (answer == JC_NO_ITEM) {
      // Stored empty.
      static const WCHAR kEmpty[] = u"";
      KeepFirst(&result, b->instance->SetItemValue(b->itemHandle, row.item, JCTYPE_TEXT, kEmpty, sizeof kEmpty));
      continue;
    }
    if ((answer != 0 && answer != JCERR_MORE_DATA) || needed == 0 || needed > kMostItemBytes) {
      KeepFirst(&result, answer != 0 && answer != JCERR_MORE_DATA ? answer : JCERR_MORE_DATA);
      continue;
    }
    auto* value = static_cast<BYTE*>(AllocMem(needed));
    if (!value) {
      KeepFirst(&result, ERROR_NOT_ENOUGH_MEMORY);
      continue;
    }
    answer = b->instance->GetItemValue(stored, row.item, JCTYPE_TEXT, value, needed, &needed);
    if (answer == 0) answer = b->instance->SetItemValue(b->itemHandle, row.item, JCTYPE_TEXT, value, needed);
    KeepFirst(&result, answer);
    FreeMem(value);
  }
  b->instance->ClosePrinterItems(stored);
  if (result == 0) b->spoiled = 0;
  return result;
}

// ---- the items as a sheet opened on them ----------------------------------------------------

// The longest text item with its terminator (the authentication password's).
constexpr DWORD kMostItemChars = 194;

struct SeenItem {
  DWORD item;
  WORD field;
  DWORD capacity;
  bool held;                     // the library held a value
  WCHAR shown[kMostItemChars];   // the context's text
  WCHAR stored[kMostItemChars];  // the library's
};
struct JobItemsSeen {
  int count;
  SeenItem items[std::size(kItems)];
};

[[nodiscard]] bool SameText(const WCHAR* a, const WCHAR* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

void CopyText(WCHAR* to, const WCHAR* from, DWORD capacity) {
  DWORD i = 0;
  for (; i + 1 < capacity && from[i]; ++i) to[i] = from[i];
  to[i] = 0;
}

// The library bound and the printer's stored items open through a handle of their own, for
// one read.
class StoredItems {
 public:
  explicit StoredItems(DriverContext* context) {
    if (library_.Bind(JobControlSource::BareName, kJobControlAllVersions) != 0 || !library_.Table()) return;
    const WCHAR* printer = GetCsrPrinterName(context);
    opened_ = library_.Table()->OpenPrinterItems(printer ? printer : u"", &handle_);
    if (opened_ == 0 && handle_ == 0) opened_ = JCERR_BAD_HANDLE;
  }
  ~StoredItems() {
    if (opened_ == 0) library_.Table()->ClosePrinterItems(handle_);
  }
  StoredItems(const StoredItems&) = delete;
  StoredItems& operator=(const StoredItems&) = delete;
  // Whether the items are open; else, with the open's answer, whether the printer has no
  // job control (nothing to read, no failure).
  [[nodiscard]] bool Open() const { return opened_ == 0 && library_.Table(); }
  [[nodiscard]] bool Absent() const { return !library_.Table() || JobControlAbsent(opened_); }
  DWORD OpenAnswer() const { return opened_; }
  [[nodiscard]] bool Skips(DWORD item) const {
    const WORD version = library_.Version();
    return (version == 0x102 || version == 0x103) && item >= JCITEM_AUTH_USER_NAME;
  }
  // The item's stored text, cut to `capacity` characters with the terminator; false, with
  // the error, when the library's answer cannot be read.
  [[nodiscard]] bool Read(DWORD item, DWORD capacity, bool* held, WCHAR* text) const {
    *held = false;
    text[0] = 0;
    const JobControlInterface* table = library_.Table();
    DWORD attributes = 0;
    if (table->GetItemAttributes(handle_, item, &attributes) != 0 || !(attributes & JCATTR_HAS_VALUE)) return true;
    DWORD needed = 0;
    const DWORD sized = table->GetItemValue(handle_, item, JCTYPE_TEXT, nullptr, 0, &needed);
    if ((sized != 0 && sized != JCERR_MORE_DATA) || needed == 0) return true;
    if (needed > kMostItemBytes) {
      SetLastError(ERROR_INVALID_DATA);
      return false;
    }
    auto* value = static_cast<WCHAR*>(AllocMem(needed + sizeof(WCHAR)));
    if (!value) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    const DWORD answer = table->GetItemValue(handle_, item, JCTYPE_TEXT, value, needed, &needed);
    if (answer == 0) CopyText(text, value, capacity);
    FreeMem(value);
    if (answer != 0) {
      SetLastError(answer < 0x20000000u ? answer : ERROR_READ_FAULT);
      return false;
    }
    *held = true;
    return true;
  }

 private:
  OneShotLibrary library_;
  DWORD handle_ = 0;
  DWORD opened_ = JCERR_BAD_HANDLE;
};

// The stored items could not be opened for a reason other than a printer without job
// control: false with the open's answer as the error.
[[nodiscard]] bool FailedOpen(const StoredItems& stored) {
  const DWORD answer = stored.OpenAnswer();
  SetLastError(answer != 0 && answer < 0x20000000u ? answer : ERROR_READ_FAULT);
  return false;
}

void EmptySetting(DriverContext* context, WORD field) {
  if (SettingField* f = FindFieldById(context, field)) SetFieldString(context, f, u"");
}

DWORD WriteAndStore(DriverContext* context, DWORD mask, bool* opened);

}  // namespace

// ---- one item --------------------------------------------------------------------------------

DWORD ReadJobControlItem(DriverContext* context, DWORD item) {
  if (!HandleOpen(context)) return 0;
  if (!IsJobItem(item)) return JCERR_MORE_DATA;
  const JobControlBinding* b = BindingOf(context);
  const ItemRow* row = RowOf(item);
  auto* buffer = static_cast<WCHAR*>(AllocMem(row->capacity * sizeof(WCHAR)));
  if (!buffer) return ERROR_NOT_ENOUGH_MEMORY;
  DWORD result = 0;
  DWORD attributes = 0;
  DWORD needed = 0;
  const DWORD bytes = row->capacity * sizeof(WCHAR);
  result = b->instance->GetItemAttributes(b->itemHandle, item, &attributes);
  if (result != 0 || !(attributes & JCATTR_HAS_VALUE)) {
    FreeMem(buffer);
    return result;
  }
  result = b->instance->GetItemValue(b->itemHandle, item, JCTYPE_TEXT, nullptr, 0, &needed);
  if (!((result == 0 || result == JCERR_MORE_DATA) && needed != 0)) {
    FreeMem(buffer);
    return result;
  }
  // The size comes from the library: a value far beyond any item is refused, not allocated.
  if (needed > kMostItemBytes) {
    FreeMem(buffer);
    return JCERR_MORE_DATA;
  }
  if (needed > bytes) {
    // A value longer than the setting is cut to its capacity, terminator in the last place.
    auto* whole = static_cast<BYTE*>(AllocMem(needed));
    if (!whole) {
      FreeMem(buffer);
      return ERROR_NOT_ENOUGH_MEMORY;
    }
    result = b->instance->GetItemValue(b->itemHandle, item, JCTYPE_TEXT, whole, needed, &needed);
    std::memcpy(buffer, whole, bytes);
    FreeMem(whole);
  } else {
    result = b->instance->GetItemValue(b->itemHandle, item, JCTYPE_TEXT, buffer, bytes, &needed);
  }
  buffer[row->capacity - 1] = 0;
  if (result == 0 && buffer[0] != 0) {
    if (item == JCITEM_TEL_LINE) {
      DWORD value = 0;
      if (ParseDecimal(buffer, &value)) WriteFieldRawById(context, fid::kdmTelLine, value);
    } else if (SettingField* field = FindFieldById(context, row->field)) {
      SetFieldString(context, field, buffer, row->capacity);
    }
  }
  FreeMem(buffer);
  return result;
}

DWORD WriteJobControlItem(DriverContext* context, DWORD item, DWORD mode) {
  if (!HandleOpen(context)) return 0;
  const JobControlBinding* b = BindingOf(context);
  const bool identity = item >= JCITEM_DRIVER_NAME && item <= JCITEM_LANGUAGE;
  const bool authentication = item >= JCITEM_AUTH_USER_NAME && item <= JCITEM_AUTH_NETWORK_KEY;
  if (b->version < 0x102 && identity) return 0;
  if ((b->version == 0x102 || b->version == 0x103) && authentication) return 0;
  const ItemRow* row = RowOf(item);
  if (!row) return JCERR_MORE_DATA;

  if (mode == JCEV_RESET && !identity) {
    if (item == JCITEM_TEL_LINE) {
      WriteFieldRawById(context, fid::kdmTelLine, GetOptionDefaultValue(fid::kdmTelLine, context));
    } else {
      EmptySetting(context, row->field);
    }
  }
  if (b->version >= 0x105 && (item == JCITEM_AUTH_USER_NAME || item == JCITEM_AUTH_PASSWORD) &&
      (GetJobControlAuthFlags(b->instance, b->itemHandle) & JCAUTH_CARD)) {
    return 0;
  }
  if (item == JCITEM_LANGUAGE) {
    const DWORD language = LanguageIdOf(context, nullptr, nullptr);
    return b->instance->SetItemValue(b->itemHandle, JCITEM_LANGUAGE, JCTYPE_DWORD, &language, sizeof language);
  }
  auto* buffer = static_cast<WCHAR*>(AllocMem(row->capacity * sizeof(WCHAR)));
  if (!buffer) return ERROR_NOT_ENOUGH_MEMORY;
  if (item == JCITEM_TEL_LINE) {
    DecimalText(ReadFieldRawById(context, fid::kdmTelLine), buffer, row->capacity);
  } else if (item == JCITEM_DRIVER_NAME) {
    static const WCHAR kName[] = u"KOVA";
    std::memcpy(buffer, kName, sizeof kName);
  } else if (SettingField* field = FindFieldById(context, row->field)) {
    GetFieldString(context, field, buffer, row->capacity);
  }
  if (item == JCITEM_DRIVER_VERSION) {
    JobControlTextBlock block{buffer, row->capacity};
    NotifyModules(context, MODEV_JOB_CONTROL_DRIVER_VERSION, &block);
    buffer[row->capacity - 1] = 0;
  }
  // The (for a reset: emptied) value goes to the library.
  const DWORD result =
      b->instance->SetItemValue(b->itemHandle, item, JCTYPE_TEXT, buffer, row->capacity * sizeof(WCHAR));
  FreeMem(buffer);
  return result;
}

// ---- the dispatcher ------------------------------------------------------------------------

DWORD SendJobControlEvent(DriverContext* context, DWORD event, DWORD mask) {
  if (!BindingOf(context)) return ERROR_INVALID_PARAMETER;
  DWORD result = 0;
  switch (event) {
    case JCEV_READ:
      // Every item is read; the first that could not be read is the answer (an item the
      // library holds no value for is no failure), so that a failed read is never taken for
      // the context's value.
      ForEachItem(mask, [&](DWORD item) { KeepFirst(&result, ReadJobControlItem(context, item)); });
      return result;
    case JCEV_WRITE:
    case JCEV_RESET:
      // Every item is handed on; the first that the library did not take is the answer, and
      // leaves the handle's last close storing none of the items (see Close).
      ForEachItem(mask, [&](DWORD item) { KeepFirst(&result, WriteJobControlItem(context, item, event)); });
      if (result != 0 && HandleOpen(context)) KeepFirst(&BindingOf(context)->refused, result);
      return result;
    case JCEV_OPEN:
      if ((result = Bind(context)) != 0) return result;
      return Open(context);
    case JCEV_CLOSE: {
      result = Close(context);
      const DWORD why = GetLastError();
      Unbind(context);
      SetLastError(why);
      return result;
    }
    case JCEV_START: {
      if ((result = Bind(context)) != 0) return result;
      const WCHAR* name = GetPrinterDisplayName(context);
      result = BindingOf(context)->instance->PreparePrinter(name ? name : u"");
      Unbind(context);
      ClearStates(context);
      return result;
    }
    case JCEV_READ_MASK: {
      if ((result = Bind(context)) != 0) return result;
      result = Open(context);
      if (result == 0) {
        ForEachItem(mask, [&](DWORD item) { KeepFirst(&result, ReadJobControlItem(context, item)); });
        const DWORD why = GetLastError();
        DropAnswer(Close(context), "only read through the handle: its close stores nothing");
        SetLastError(why);
      }
      Unbind(context);
      ClearStates(context);
      return result;
    }
    case JCEV_WRITE_MASK: {
      bool opened = false;
      return WriteAndStore(context, mask, &opened);
    }
    default:
      return ERROR_INVALID_PARAMETER;
  }
}

DWORD JobControlRead(DriverContext* context, DWORD mask) {
  return IsBuildFlagOn() ? SendJobControlEvent(context, JCEV_READ, mask) : 0;
}
DWORD JobControlWrite(DriverContext* context, DWORD mask) {
  return IsBuildFlagOn() ? SendJobControlEvent(context, JCEV_WRITE, mask) : 0;
}
DWORD JobControlResetItems(DriverContext* context, DWORD mask) {
  return IsBuildFlagOn() ? SendJobControlEvent(context, JCEV_RESET, mask) : 0;
}
DWORD JobControlOpen(DriverContext* context) { return IsBuildFlagOn() ? SendJobControlEvent(context, JCEV_OPEN, 0) : 0; }
DWORD JobControlClose(DriverContext* context) {
  return IsBuildFlagOn() ? SendJobControlEvent(context, JCEV_CLOSE, 0) : 0;
}
DWORD JobControlStart(DriverContext* context) {
  return IsBuildFlagOn() ? SendJobControlEvent(context, JCEV_START, 0) : 0;
}
DWORD JobControlReadMask(DriverContext* context, DWORD mask) {
  return IsBuildFlagOn() ? SendJobControlEvent(context, JCEV_READ_MASK, mask) : 0;
}
DWORD JobControlWriteMask(DriverContext* context, DWORD mask) {
  return IsBuildFlagOn() ? SendJobControlEvent(context, JCEV_WRITE_MASK, mask) : 0;
}
DWORD JobControlDropWritten(DriverContext* context) { return IsBuildFlagOn() ? DropWritten(context) : 0; }

namespace {

// Bind, open, the items of the mask written, close, unbind. The items written are stored by
// the close, all of them or none: an item the library did not take stores none of them, and
// a store that failed is the answer (its reason the last error). *opened: the items were
// opened (the answer is then the writes' or the store's).
DWORD WriteAndStore(DriverContext* context, DWORD mask, bool* opened) {
  *opened = false;
  DWORD result = Bind(context);
  if (result != 0) return result;
  result = Open(context);
  if (result == 0) {
    *opened = true;
    ForEachItem(mask, [&](DWORD item) { KeepFirst(&result, WriteJobControlItem(context, item, JCEV_WRITE)); });
    if (result != 0) DropWritten(context);
    KeepFirst(&result, Close(context));
  }
  const DWORD why = GetLastError();
  Unbind(context);
  SetLastError(why);
  return result;
}

}  // namespace

DWORD JobControlStoreMask(DriverContext* context, DWORD mask) {
  if (!IsBuildFlagOn() || !BindingOf(context)) return 0;
  // The last error after a failure is its own reason, never one left by an earlier call:
  // the answer when it is one of the system's codes (no memory, access denied), the
  // system's reason of a store that failed, else a write that failed.
  const DWORD earlier = GetLastError();
  SetLastError(ERROR_SUCCESS);
  bool opened = false;
  DWORD result = WriteAndStore(context, mask, &opened);
  if (!opened && JobControlAbsent(result)) result = 0;
  if (result == 0) {
    SetLastError(earlier);
  } else if (result < 0x20000000u) {
    SetLastError(result);
  } else if (result != JCERR_STORE || GetLastError() == ERROR_SUCCESS) {
    SetLastError(ERROR_WRITE_FAULT);
  }
  return result;
}

void JobControlRefusal::Note(DWORD stepAnswer) {
  if (answer != 0 || stepAnswer == 0) return;
  answer = stepAnswer;
  why = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
}

bool JobControlAbsent(DWORD answer) {
  switch (answer) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_MOD_NOT_FOUND:
    case ERROR_PROC_NOT_FOUND:
    case ERROR_BAD_EXE_FORMAT:
    case JCERR_VERSION:
    case JCERR_NO_VALUE:
      return true;
    default:
      return false;
  }
}

// ---- further operations --------------------------------------------------------------------

DWORD NotifyJobControl(DriverContext* context, DWORD item) {
  if (!HandleOpen(context)) return 0;
  const JobControlBinding* b = BindingOf(context);
  return b->instance->DiscardItemValue(b->itemHandle, item);
}

DWORD JobControlRunWithLanguage(DriverContext* context) {
  if (!HandleOpen(context)) return 0;
  const JobControlBinding* b = BindingOf(context);
  JobControlLanguageBlock block{sizeof(JobControlLanguageBlock), 0, 0};
  LanguageIdOf(context, &block.primary, &block.sublanguage);
  return b->instance->RunLanguageCommand(b->itemHandle, JCCMD_LANGUAGE, &block);
}

int CanOpenJobControlItems(DriverContext* context) {
  if (Bind(context) != 0) return 0;
  const bool wasOpen = HandleOpen(context);
  const bool opened = Open(context) == 0;
  if (opened) Close(context);
  Unbind(context);
  return opened || wasOpen ? 1 : 0;
}

int SyncUserCodeToJobControl(DriverContext* context) {
  if (LoadLocalUserCode(context) && ReadFieldRawById(context, fid::kdmLogCodeUse) != 0) {
    WCHAR code[10] = {};
    SettingField* logCode = FindFieldById(context, fid::kdmLogCode);
    if (logCode && GetFieldString(context, logCode, code, 10) && code[0] != 0) {
      if (SettingField* userCode = FindFieldById(context, fid::kdmUserCode)) SetFieldString(context, userCode, code);
      if (JobControlWriteMask(context, JCI_USER_CODE) != 0) return 0;
    }
  }
  return 1;
}

DWORD JobControlLogon(DriverContext* context) {
  if (!CanOpenJobControlItems(context)) {
    // A library that offers no job control (JobControlAbsent) ends as no library; any other
    // failure to prepare the printer is the logon's answer.
    if (const DWORD started = JobControlStart(context); started != 0 && !JobControlAbsent(started)) return started;
    if (!SyncUserCodeToJobControl(context)) return JCERR_STORE;
  }
  return JobControlStoreMask(context, JCI_DRIVER_NAME | JCI_DRIVER_VERSION | JCI_LANGUAGE);
}

int QueryCardAuthentication(DriverContext* context) {
  int card = 0;
  if (JobControlOpen(context) == 0 && HandleOpen(context)) {
    const JobControlBinding* b = BindingOf(context);
    if (b->version >= 0x105) card = (GetJobControlAuthFlags(b->instance, b->itemHandle) & JCAUTH_CARD) ? 1 : 0;
  }
  DropAnswer(JobControlClose(context), "only the authentication flags were read through the handle: its close stores nothing");
  return card;
}

DWORD GetJobControlAuthFlags(const JobControlInterface* instance, DWORD handle) {
  if (!instance) return 0;
  instance->SetHandleMode(handle, JCMODE_AUTH_QUERY, 0);
  DWORD value = 0;
  DWORD needed = 0;
  if (instance->GetItemValueEx(handle, JCITEM_AUTH_USER_NAME, 1, JCTYPE_DWORD, &value, sizeof value, &needed) != 0) {
    value = 0;
  }
  instance->SetHandleMode(handle, 0, JCMODE_AUTH_QUERY);
  return value;
}

DWORD LoadJobControlItemsFromPrinterData(DriverContext* context, DWORD mask) {
  if (!context) return 0;
  // A value printer data does not hold keeps its setting; a read that failed is no such value:
  // the load answers its error (the other items are still read).
  DWORD failure = ERROR_SUCCESS;
  ForEachItem(mask, [&](DWORD item) {
    if (!IsJobItem(item)) return;
    if (SettingField* field = FindFieldById(context, RowOf(item)->field)) {
      if (ReadFieldByNameFromPrinterData(context->hPrinter, context, field) == ReadAnswer::kFailed &&
          failure == ERROR_SUCCESS)
        failure = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_READ_FAULT;
    }
  });
  if (failure != ERROR_SUCCESS) SetLastError(failure);
  return failure;
}

DWORD SaveJobControlItemsToPrinterData(DriverContext* context, DWORD mask) {
  if (!context) return 0;
  // Every item is written, also after one that failed; the answer is the first failure's
  // error.
  DWORD error = ERROR_SUCCESS;
  ForEachItem(mask, [&](DWORD item) {
    if (!IsJobItem(item)) return;
    if (SettingField* field = FindFieldById(context, RowOf(item)->field)) {
      if (!WriteFieldByNameToPrinterData(context->hPrinter, context, field) && error == ERROR_SUCCESS)
        error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
    }
  });
  if (error != ERROR_SUCCESS) SetLastError(error);
  return error;
}

DWORD JobControlClearItems(DriverContext* context, DWORD mask) {
  if (!context) return 0;
  ForEachItem(mask, [&](DWORD item) {
    if (!IsJobItem(item)) return;
    if (item == JCITEM_TEL_LINE) {
      WriteFieldRawById(context, fid::kdmTelLine, 0);
    } else {
      EmptySetting(context, RowOf(item)->field);
    }
  });
  return 0;
}

void RunJobControlForDocument(HANDLE printer) {
  auto* name = static_cast<WCHAR*>(AllocMem(261 * sizeof(WCHAR)));
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoForJobControl(printer, 2));
  BoundJobControl bound;
  if (name && info && BindJobControlLibrary(JobControlSource::BareName, kJobControlAllVersions, &bound) == 0) {
    const JobControlInterface* instance = bound.table;
    if (bound.version >= 0x105) {
      GetCsrPrinterNameCopy(printer, name, 261, info);
      DWORD handle = 0;
      if (instance->OpenPrinterItems(name, &handle) == 0 && handle != 0) {
        if (GetJobControlAuthFlags(instance, handle) & JCAUTH_CARD) {
          DWORD needed = 0;
          instance->SetHandleMode(handle, JCMODE_AUTH_QUERY | JCMODE_CARD_SESSION, 0);
          instance->GetItemValue(handle, JCITEM_AUTH_USER_NAME, JCTYPE_TEXT, nullptr, 0, &needed);
          instance->SetHandleMode(handle, 0, JCMODE_AUTH_QUERY | JCMODE_CARD_SESSION);
        }
        instance->ClosePrinterItems(handle);
      }
    }
    ReleaseJobControlLibrary(&bound);
  }
  FreeMem(info);
  FreeMem(name);
}

// ---- the items as a sheet opened on them ----------------------------------------------------

bool NoteJobItemsAtOpening(DriverContext* context, DWORD mask) {
  if (!context || !context->work) return true;
  ForgetJobItemsAtOpening(context);
  if (!IsBuildFlagOn()) return true;
  const StoredItems stored(context);
  if (!stored.Open()) return stored.Absent() ? true : FailedOpen(stored);
  auto* seen = static_cast<JobItemsSeen*>(AllocMem(sizeof(JobItemsSeen)));
  if (!seen) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  for (const ItemRow& row : kItems) {
    if (!(mask & row.bit) || !IsJobItem(row.item) || row.item == JCITEM_TEL_LINE || !row.field) continue;
    if (stored.Skips(row.item) || row.capacity > kMostItemChars) continue;
    SettingField* field = FindFieldById(context, row.field);
    if (!field) continue;
    SeenItem& item = seen->items[seen->count];
    item.item = row.item;
    item.field = row.field;
    item.capacity = row.capacity;
    if (!GetFieldString(context, field, item.shown, row.capacity)) item.shown[0] = 0;
    if (!stored.Read(row.item, row.capacity, &item.held, item.stored)) {
      const DWORD error = GetLastError();
      FreeMem(seen);
      SetLastError(error);
      return false;
    }
    ++seen->count;
  }
  context->work->sheet.jobItemsAtOpening = seen;
  return true;
}

void ForgetJobItemsAtOpening(DriverContext* context) {
  if (!context || !context->work) return;
  FreeMem(context->work->sheet.jobItemsAtOpening);
  context->work->sheet.jobItemsAtOpening = nullptr;
}

bool TakeStoredJobItemsUnchanged(DriverContext* context) {
  auto* seen = context && context->work ? static_cast<JobItemsSeen*>(context->work->sheet.jobItemsAtOpening) : nullptr;
  if (!seen || seen->count == 0 || !IsBuildFlagOn()) return true;
  const StoredItems stored(context);
  if (!stored.Open()) return stored.Absent() ? true : FailedOpen(stored);
  for (int i = 0; i < seen->count; ++i) {
    SeenItem& item = seen->items[i];
    SettingField* field = FindFieldById(context, item.field);
    if (!field) continue;
    WCHAR shown[kMostItemChars] = {};
    if (!GetFieldString(context, field, shown, item.capacity)) shown[0] = 0;
    if (!SameText(shown, item.shown)) continue;  // the sheet changed it: its own text is stored
    bool held = false;
    WCHAR now[kMostItemChars] = {};
    if (!stored.Read(item.item, item.capacity, &held, now)) return false;
    if (held == item.held && SameText(now, item.stored)) continue;
    // Another command stored the item since the sheet opened: its text stays.
    if (!SetFieldString(context, field, held ? now : u"", item.capacity)) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    if (!GetFieldString(context, field, item.shown, item.capacity)) item.shown[0] = 0;
    item.held = held;
    CopyText(item.stored, now, item.capacity);
  }
  return true;
}
