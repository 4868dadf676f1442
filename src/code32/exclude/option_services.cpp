/*
 * Answers what a setting field's option in the loaded model allows, and does a few field writes
 * for the API. Most queries start from FindFieldOption, which prefers the option bound to the
 * field's control on its page and otherwise takes the feature's option. They then test items for
 * disabled or hidden, look up value symbols, or load UI strings. The writers reset margin fields,
 * run resolution transacts between two prompt-flag writes, copy a custom paper record into the
 * DEVMODE, store the OS state byte, and write a field under a borrowed key and type.
 */
#include "option_services.h"

#include <cstring>

#include "base/driver_context.h"
#include "base/page_records.h"
#include "base/ui_string_completion.h"
#include "context/rule_apply.h"
#include "context/units.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/dictionary_lookup.h"
#include "fields/dictionary_pages.h"
#include "fields/field_access.h"
#include "fields/field_control_table.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "fields/value_maps.h"
#include "model/capability_conditions.h"
#include "model/capability_lists.h"
#include "model/field_checks.h"
#include "model/module_dispatch.h"
#include "model/option_lookup.h"
#include "model/option_walk.h"
#include "model/paper_and_lock_bits.h"
#include "model/rule_eval.h"
#include "stored/device_settings.h"
#include "stored/settings_file.h"
#include "stored/ui_strings.h"
#include "win/devmode.h"
#include "win/kernel.h"

namespace {

// Only options whose type has 1 in its low byte are walked as lists; an option with the 0x2000
// type bit set counts as not offered; no list walk goes past 4096 items.
constexpr WORD kPickOne = 1;
constexpr WORD kTypeUnknown = 0x2000;
constexpr int kItemLimit = 4096;

}  // namespace

// -1 when the value has no symbol, 0 when it exists but is not usable (stored is left alone), 1
// when usable (stored is set if given).
int ReadValueSymbol(DriverContext* context, WORD field, WORD valueId, DWORD* stored) {
  const ValueSymbol s = LookupValueSymbol(context, field, valueId);
  if (!s.exists) return -1;
  if (s.usable && stored) *stored = s.setting;
  return s.usable ? 1 : 0;
}

namespace {

// The governing option when it is a PickOne list with items, and its item count.
ImageRef PickOneWithItems(DriverContext* context, WORD field, int* count) {
  // The item count comes from the option's feature id when it has one, else from the field. count
  // is set only on success. Example: 5000 items are cut to 4096.
  const ImageRef option = FindFieldOption(field, context);
  if (!option || (OptionRawType(option) & 0xFF) != kPickOne) return ImageRef{};
  const WORD feature = OptionFeatureId(option);
  const int n = GetOptionItemCount(feature ? feature : field, context);
  if (n <= 0 || !OptionValues(option)) return ImageRef{};
  *count = n < kItemLimit ? n : kItemLimit;
  return option;
}

[[nodiscard]] bool ItemUsable(ImageRef option, WORD valueId, DriverContext* context) {
  // Usable means neither disabled nor hidden.
  return IsItemDisabled(option, valueId, context) == 0 && IsItemHidden(option, valueId, context) == 0;
}

ControlRecord* ControlOnPageFor(DriverContext* context, PageRecord* page, ImageRef option) {
  const WORD item = OptionItemId(option);
  // An option with item id 0 has no control on any page.
  return item ? FindControlByItemId(context, page, item) : nullptr;
}

}  // namespace

ImageRef FindFieldOption(WORD field, DriverContext* context) {
  // The page route needs a row naming both a page and a control, an option for the control's item,
  // a page flag of 0x1 or 0x20, and the page's own option not disabled. Any failure falls back to
  // the feature's option.
  if (const FieldControlRow* row = FindFieldPageControlEntry(field); row && row->pageId && row->controlId) {
    PageRecord* page = FindPageById(context, row->pageId);
    ControlRecord* control = page ? FindControlById(context, page, row->controlId) : nullptr;
    if (page && control) {
      ImageRef candidate = LookupOptionByOrdinal(control->itemId, context);
      if (candidate && (page->flags & 0x21u) != 0 && !IsOptionIdDisabled(context, page->optionId)) return candidate;
    }
  }
  return GetOptionForFeature(field, context);
}

int IsFeatureOffered(DriverContext* context, WORD field) {
  const ImageRef option = FindFieldOption(field, context);
  // Offered means an option was found and its type lacks the 0x2000 bit.
  return option && (OptionRawType(option) & kTypeUnknown) == 0 ? 1 : 0;
}

int IsFieldOptionOffered(DriverContext* context, WORD field) {
  const ImageRef option = FindFieldOption(field, context);
  if (!option || !context) return 0;
  bool bound = false;
  // The walk stops at the first page that binds a control to the option. The disabled test then
  // looks at value 0, the option as a whole.
  for (int p = 0; p < context->pages.count && !bound; ++p)
    bound = ControlOnPageFor(context, &context->pages.records[p], option) != nullptr;
  return bound && IsItemDisabled(option, 0, context) == 0 ? 1 : 0;
}

int IsFieldOnPage(DriverContext* context, WORD field, WORD pageId) {
  const ImageRef option = FindFieldOption(field, context);
  PageRecord* page = option ? FindPageById(context, pageId) : nullptr;
  // The same test as IsFieldOptionOffered, limited to one page.
  if (!page || !ControlOnPageFor(context, page, option)) return 0;
  return IsItemDisabled(option, 0, context) == 0 ? 1 : 0;
}

int IsFieldOptionUsable(DriverContext* context, WORD field, WORD value, DWORD flags) {
  // Flag bit 1 also requires the value not to be disabled, and bit 2 not to be hidden. Flags 0
  // only asks whether the feature is offered.
  if (!IsFeatureOffered(context, field)) return 0;
  const ImageRef option = FindFieldOption(field, context);
  if (!option) return 0;
  if ((flags & 1) && IsItemDisabled(option, value, context) != 0) return 0;
  if ((flags & 2) && IsItemHidden(option, value, context) != 0) return 0;
  return 1;
}

int IsControlOptionUsable(DriverContext* context, WORD pageId, WORD controlId, DWORD flags) {
  PageRecord* page = FindPageById(context, pageId);
  ControlRecord* control = page ? FindControlById(context, page, controlId) : nullptr;
  // The model is needed to turn the control's stored address back into an option.
  if (!control || !control->option || !context->model) return 0;
  const ImageRef option = OptionFromAddress(context->model, control->option);
  if (!option) return 0;
  if ((flags & 1) && IsItemDisabled(option, 0, context) != 0) return 0;
  if ((flags & 2) && IsItemHidden(option, 0, context) != 0) return 0;
  return 1;
}

WORD FindOptionValueByKey(DriverContext* context, WORD field, WORD key) {
  int count = 0;
  const ImageRef option = PickOneWithItems(context, field, &count);
  ImageRef item = option ? OptionValues(option) : ImageRef{};
  // A value whose symbol is missing stops the search at once with 0, even when a later item would
  // match. Only the low 16 bits of the setting are compared with key.
  for (int i = 0; item && i < count; ++i, item = ItemNext(item)) {
    const WORD id = ItemValueId(item);
    const ValueSymbol s = LookupValueSymbol(context, field, id);
    if (!s.exists) return 0;
    if (s.usable && (s.setting & 0xFFFFu) == key) return id;
  }
  return 0;
}

// out may be null to count first; otherwise it must hold one WORD per counted code. -1 means no
// list, a missing or unusable symbol, or no code taken. Flag bit 1 skips disabled or hidden items.
std::int32_t ListOptionValueCodes(DriverContext* context, WORD field, WORD* out, DWORD flags) {
  int count = 0;
  const ImageRef option = PickOneWithItems(context, field, &count);
  if (!option) return -1;
  std::int32_t taken = 0;
  ImageRef item = OptionValues(option);
  for (int i = 0; item && i < count; ++i, item = ItemNext(item)) {
    const WORD id = ItemValueId(item);
    const ValueSymbol s = LookupValueSymbol(context, field, id);
    if (!s.exists || !s.usable) return -1;
    if ((flags & 1) && !ItemUsable(option, id, context)) continue;
    if (out) out[taken] = static_cast<WORD>(s.setting);
    ++taken;
  }
  return taken ? taken : -1;
}

// Each name takes step WCHARs. Example: step 64 with 3 names needs 192 WCHARs. A null out only
// counts; a positive step is required only when out is given.
std::int32_t ListOptionValueNames(DriverContext* context, WCHAR* out, int step, WORD field, DWORD flags) {
  int count = 0;
  const ImageRef option = PickOneWithItems(context, field, &count);
  if (!option || (out && step <= 0)) return -1;
  std::int32_t taken = 0;
  ImageRef item = OptionValues(option);
  for (int i = 0; item && i < count; ++i, item = ItemNext(item)) {
    const WORD id = ItemValueId(item);
    if ((flags & 1) && !ItemUsable(option, id, context)) continue;
    if (out) {
      LoadUiString(context, id, out, step, 0);
      out += step;
    }
    ++taken;
  }
  return taken ? taken : -1;
}

// With temporary 1 the value is written, the alert is tested, and the old value is put back; any
// other temporary tests the field as it stands. The answer is 1 when the option's active alert has
// the text id stringId.
int IsAlertRaisedByValue(DriverContext* context, WORD field, WORD stringId, DWORD value, int temporary) {
  const DWORD old = ReadFieldRawById(context, field);
  if (temporary == 1) WriteFieldRawById(context, field, value);
  int answer = 0;
  const ImageRef option = FindFieldOption(field, context);
  const WORD alert = option ? FindActiveAlert(option, context) : 0;
  if (alert) {
    const MessageEntry* entry = FindMessageEntry(context, alert);
    answer = entry && entry->textId == stringId ? 1 : 0;
  }
  if (temporary == 1) WriteFieldRawById(context, field, old);
  return answer;
}

int IsUserMacroColourSafe(DriverContext* context) {
  // True only when the user macro is on and the print macro field holds 160.
  return ReadFieldRawById(context, fid::kdmUseUserMacro) != 0 && ReadFieldRawById(context, fid::kdmUserPrintMacro) == 160
             ? 1
             : 0;
}

int AllowsMarginWithFunction(DriverContext* context, DWORD itemId) {
  // Only item ids 14 and 15 can keep a margin, and only while the margin function is selected.
  return (itemId == 14 || itemId == 15) && ReadFieldRawById(context, fid::kdmFuncSelectMargin) != 0 ? 1 : 0;
}

void EnsureMarginFunction(DriverContext* context) {
  // With the margin function off, every margin field returns to its reset state.
  if (ReadFieldRawById(context, fid::kdmFuncSelectMargin) == 0) ResetMarginFields(context);
}

void ResetMarginFields(DriverContext* context) {
  // The shift direction goes back to its option's default; the listed fields are zeroed.
  SetFieldValueById(context, fid::kdmShiftDir, GetOptionDefaultValue(fid::kdmShiftDir, context));
  constexpr WORD kCleared[] = {96, 97, 98, 99, 100, 101, 102, 537, 81, 82, 691, 692};
  for (WORD id : kCleared) WriteFieldRawById(context, id, 0);
}

void ApplyResolutionTransacts(DriverContext* context) {
  // The prompt field is 1 during the transacts and ends at 0, not at the value it held before.
  WriteFieldRawById(context, fid::wdmCtrlWorkPrompt, 1);
  const ImageRef option = FindFieldOption(fid::kdmDstResolutionBoth, context);
  if (option) ApplyOptionTransacts(option, context);
  WriteFieldRawById(context, fid::wdmCtrlWorkPrompt, 0);
}

bool ApplyPaperChangeForApi(DriverContext* context, int kind) {
  // Kind 1 is a paper change with its result passed on. Any other kind goes, cut to a WORD, to the
  // module hooks and always answers true.
  if (kind == 1) return ApplyPaperChange(context, 1);
  CallModuleItemHooks(context, static_cast<WORD>(kind));
  return true;
}

void SetCustomPaperFromRecord(DriverContext* context, const BYTE* record) {
  if (!context || !context->settings || !record) return;
  DWORD code = 0;
  WORD width = 0, length = 0;
  // The record holds a DWORD paper code at byte 4 and WORD width and length at bytes 8 and 12.
  // memcpy reads them whatever their alignment.
  std::memcpy(&code, record + 4, 4);
  std::memcpy(&width, record + 8, 2);
  std::memcpy(&length, record + 12, 2);
  WriteFieldRawById(context, fid::dmPaperSize, code);
  auto* dm = reinterpret_cast<DEVMODEW*>(context->settings);
  dm->dmPaperWidth = static_cast<short>(width);
  dm->dmPaperLength = static_cast<short>(length);
  // The paper size field is written first; the flags then mark width and length as set and clear
  // DM_PAPERSIZE.
  dm->dmFields = (dm->dmFields | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~DM_PAPERSIZE;
}

void SetOsStateBytes(DriverContext* context) {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  GetVersionExW(&info);
  DWORD value = 1;
  // Windows 9x gives 3 when the minor version is not 0 (98, 4.10) and 0 when it is (95, 4.0). NT
  // gives 2 from version 5 and 1 below it.
  if (info.dwPlatformId == 1)
    value = info.dwMinorVersion != 0 ? 3 : 0;
  else if (info.dwMajorVersion >= 5)
    value = 2;
  SetStateByte(context, 707, value);
}

void BindSpecialCaseControl(WORD field, DriverContext* context) {
  const FieldControlRow* row = FindFieldPageControlEntry(field);
  if (!row || !row->pageId || !row->controlId) return;
  PageRecord* page = FindPageById(context, row->pageId);
  ControlRecord* control = page ? FindControlById(context, page, row->controlId) : nullptr;
  if (!control) return;
  // The control is rebound to the option its item id names now, replacing any earlier binding.
  control->option = OptionRecordAddress(LookupOptionByOrdinal(control->itemId, context));
}

// For this one write and store, the descriptor is given the key kdmAction and an unsigned 16-bit
// type of the same size and area. Both are restored afterwards whatever the store answered, so the
// descriptor must be writable.
int WriteActionField(DriverContext* context, SettingField* descriptor, DWORD value) {
  if (!context || !descriptor) return 0;
  const WCHAR* key = descriptor->key;
  const DWORD type = descriptor->type;
  descriptor->key = u"kdmAction";
  descriptor->type = MakeFieldType(FieldSizeOf(type), FT_U16, FieldAreaOf(type));
  WriteFieldRaw(context, descriptor, value);
  const int answer = WriteFeatureToStore(context->hPrinter, context, descriptor, nullptr);
  descriptor->key = key;
  descriptor->type = type;
  return answer;
}

// Reads the field from a caller buffer instead of the context. Signed types are sign-extended: an
// S8 byte of 0xFF gives 0xFFFFFFFF. An unknown type code gives 0.
DWORD ReadFieldFromBuffer(DriverContext*, const SettingField* descriptor, BYTE* buffer) {
  if (!descriptor || !buffer) return 0;
  BYTE* at = GetFieldAddressInBuffer(buffer, descriptor);
  if (!at) return 0;
  const DWORD code = FieldCodeOf(descriptor->type);
  if (IsBitFieldCode(code)) {
    // Bit n is bit n % 8 of byte n / 8; example: n = 10 reads bit 2 of at[1].
    const DWORD n = code - FT_FIRST_BIT;
    return (at[n / 8] >> (n % 8)) & 1u;
  }
  switch (code) {
    case FT_S8: return static_cast<DWORD>(static_cast<std::int32_t>(static_cast<std::int8_t>(at[0])));
    case FT_U8: return at[0];
    case FT_S16: {
      std::int16_t v;
      std::memcpy(&v, at, 2);
      return static_cast<DWORD>(static_cast<std::int32_t>(v));
    }
    case FT_U16: {
      WORD v;
      std::memcpy(&v, at, 2);
      return v;
    }
    case FT_S32:
    case FT_U32: {
      DWORD v;
      std::memcpy(&v, at, 4);
      return v;
    }
    default:
      return 0;
  }
}

int SettingsFileRespectsLocks(DriverContext* context, const WCHAR* file, const WCHAR* section, DWORD) {
  // The fields are checked in this order; the first answer other than 1 is returned as it is, and
  // 1 only when all ten hold. The last parameter is not used.
  constexpr WORD kLocked[] = {13, 54, 56, 91, 209, 58, 15, 152, 38, 39};
  for (WORD id : kLocked)
    if (const int holds = CheckLockedFeatureValue(context, file, section, GetFieldName(context, id), id); holds != 1)
      return holds;
  return 1;
}
