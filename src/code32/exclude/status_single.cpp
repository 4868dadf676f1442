/*
 * Answers get, set and verify calls for status items that map onto one settings field or a small
 * fixed group of fields. Items listed in kSingleRows go through SetCommon and GetCommon and a
 * plain field comparison. Other items (resolution, CMYK planes, colour adjustments, colour
 * balance, load share, index rotation, special media, page separation) each have their own branch.
 * Setters return 1 or -1, sometimes recording an API error in the context first. Getters fill the
 * record only when one is passed and return 32 either way, so a null record asks for the size.
 * Verifiers return 1 when the current fields match the record, and -1 otherwise.
 */
#include "status_single.h"

#include <cstring>

#include "api_frame.h"
#include "api_printer.h"
#include "api_tables.h"
#include "base/driver_context.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "context/derived_fields.h"
#include "devmode_exports.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/option_rules.h"
#include "model/resolution_table.h"
#include "option_services.h"
#include "status_engine.h"
#include "status_item_ids.h"
#include "status_lists.h"
#include "stored/device_settings.h"
#include "stored/lock_data.h"
#include "stored/paths_and_names.h"
#include "stored/printer_data.h"
#include "win/devmode.h"

namespace {

// One member of the common pattern.
struct SingleRow {
  // Item id matched by FindSingleRow; the ids in kSingleRows are distinct, so the first match is
  // the only one.
  DWORD item;
  // Field that takes the 32-bit word at record offset 4 on set, and gives it back on get and
  // verify.
  WORD field;
  DWORD fieldsBit;   // public dmFields bit a change sets, 0 = none
  bool action;       // the field is a bit of the stored action word
  // When nonzero, SetCommon and GetCommon refuse with -1 unless IsCapabilityPresent reports this
  // capability.
  DWORD capability;  // capability that must be present, 0 = none
  // Set refuses such rows at once, but get and verify still read the field.
  bool getOnly;
};
// Table of the items that follow the common pattern. The exported functions consult it before
// their switch, so an id listed here never reaches a switch case.
constexpr SingleRow kSingleRows[] = {
    {2, fid::dmDefaultSource, DM_DEFAULTSOURCE, false, 0, false},
    {3, fid::kdmMediaType, 0, false, 0, false},
    {4, fid::kdmOutputTrayID, 0, false, 0, false},
    {5, fid::dmColor, DM_COLOR, false, 0, false},
    {6, fid::dmOrientation, DM_ORIENTATION, false, 0, false},
    {9, fid::dmCopies, DM_COPIES, false, 0, false},
    {22, fid::kdmExtOutputDirection, 0, false, 0, false},
    {23, fid::kdmExtOutputOrderly, 0, false, 0, false},
    {24, fid::kdmExtOutputWhitePaper, 0, false, 0, false},
    {25, fid::kdmEmulation, 0, false, 0, false},
    {27, fid::kdmExtPrintArea, 0, false, 0, false},
    {29, fid::kdmActionMarge, 0, true, 0, false},
    {30, fid::kdmActionProof, 0, true, 0, false},
    {31, fid::kdmActionSecurity, 0, true, 0, false},
    {32, fid::kdmActionStored, 0, true, 0, false},
    {33, fid::kdmActionOverlay, 0, true, 0, false},
    {38, fid::kdmAdjustMode, 0, false, 0, false},
    {45, fid::kdmExtOutput2A4Fit, 0, false, 0, false},
    {48, fid::kdmExtOutputEMFSpool, 0, false, 0, false},
    {49, fid::kdmImagePrint, 0, false, 0, false},
    {52, fid::kdmFunc2SelectJobComplete, 0, false, 80, false},
    {53, fid::kdmFunc2SelectJobErr, 0, false, 81, false},
    {57, fid::kdmPreviewPrint, 0, false, 87, false},
    {72, fid::kdmExtOutput2PaperFace, 0, false, 0, false},
    {74, fid::kdmExtOutput2NearStandard, 0, false, 0, false},
    {75, fid::kdmPrnFuncReduceFont, 0, false, 0, true},
    {76, fid::kdmActionPause, 0, true, 0, false},
    {77, fid::kdmActionSave, 0, true, 0, false},
    {78, fid::kdmActionPrintAndSave, 0, true, 0, false},
    {257, fid::kdmAdjustObject, 0, false, 0, false},
    {263, fid::kdmQualityFuncEcoColor, 0, false, 0, false},
    {265, fid::kdmColorMatching, 0, false, 276, false},
    {266, fid::kdmICMType, 0, false, 277, false},
    {268, fid::kdmExtOutputprinterSide, 0, false, 280, false},
};

// Linear scan. It returns nullptr for ids not in the table, and the caller then falls through to
// its own switch.
const SingleRow* FindSingleRow(DWORD item) {
  for (const SingleRow& row : kSingleRows)
    if (row.item == item) return &row;
  return nullptr;
}

// Size reported by every getter in this file, whether or not a record was supplied.
constexpr std::int32_t kPlainRecordSize = 32;

DWORD Raw(DriverContext* context, WORD field) { return ReadFieldRawById(context, field); }
void Write(DriverContext* context, WORD field, DWORD value) { WriteFieldRawById(context, field, value); }
// Only an answer of exactly 1 from the checker counts as accepted; any other answer, including an
// error, is a refusal.
[[nodiscard]] bool Acceptable(DriverContext* context, WORD field, DWORD value) {
  return IsFieldValueAcceptable(field, value, context) == 1;
}

// memcpy reads two bytes at any byte offset without needing alignment, in host byte order.
std::int16_t RecordI16(const void* record, DWORD offset) {
  std::int16_t value = 0;
  std::memcpy(&value, static_cast<const BYTE*>(record) + offset, 2);
  return value;
}
// Only the low 16 bits are kept; for example, 0x12345 is stored as 0x2345.
void PutRecordI16(void* record, DWORD offset, DWORD value) {
  const auto half = static_cast<std::int16_t>(value & 0xFFFFu);
  std::memcpy(static_cast<BYTE*>(record) + offset, &half, 2);
}
// Turns the 16-bit pattern into its 32-bit signed value. For example, 0xFFFB (-5) becomes
// 0xFFFFFFFB, so a negative adjustment reaches Acceptable and the field as a negative int.
DWORD SignExtended(std::int16_t value) { return static_cast<DWORD>(static_cast<std::int32_t>(value)); }

// The 16-bit word the action fields are bits of goes to the store under "kdmAction".
void StoreActionWord(DriverContext* context, WORD field) {
  // Reads the whole 16-bit word at the field's address, including the neighbouring action bits,
  // and passes it to WriteActionField. It does nothing when the field or its address cannot be
  // found.
  SettingField* descriptor = FindFieldById(context, field);
  const BYTE* address = descriptor ? GetFieldAddress(context, descriptor) : nullptr;
  if (!address) return;
  WORD word = 0;
  std::memcpy(&word, address, 2);
  WriteActionField(context, descriptor, word);
}

// Refusals come before any write, in this order: get-only rows, a missing capability, the
// item-specific gates for 29 and 266, then the acceptance check. None of them sets an API error
// here.
std::int32_t SetCommon(DriverContext* context, const SingleRow& row, const void* record) {
  if (row.getOnly) return -1;
  if (row.capability && !IsCapabilityPresent(context, row.capability)) return -1;
  if (row.item == 29 && !IsSuiteToolInstalled(2, context)) return -1;
  // Item 266 can only be set while the colour-matching field is nonzero; ColourItemAllowed applies
  // the matching gates to items 267 and 269.
  if (row.item == 266 && !Raw(context, fid::kdmColorMatching)) return -1;
  const DWORD value = RecordU32(record, 4);
  if (!Acceptable(context, row.field, value)) return -1;
  Write(context, row.field, value);
  // OR-ing keeps the dmFields bits already set and adds the bit of the public field just changed.
  if (row.fieldsBit) Write(context, fid::dmFields, Raw(context, fid::dmFields) | row.fieldsBit);
  if (row.action) StoreActionWord(context, row.field);
  // Item 57 is also written to the user ini store through WriteFeatureToStore; GetCommon checks
  // that store again on read.
  if (row.item == 57)
    if (SettingField* field = FindFieldById(context, row.field))
      WriteFeatureToStore(context->hPrinter, context, field, GetUserIniPath(context));
  return 1;
}

// Get-only rows are readable here. Only the capability gate and, for item 57, the store check can
// refuse.
std::int32_t GetCommon(DriverContext* context, const SingleRow& row, void* record) {
  if (row.capability && !IsCapabilityPresent(context, row.capability)) return -1;
  // A stored value that could not be read is never answered as the handle's.
  if (row.item == 57)
    if (SettingField* field = FindFieldById(context, row.field))
      if (ReadFeatureFromIniChecked(context, field, GetUserIniPath(context), nullptr, nullptr) == ReadAnswer::kFailed)
        return SetApiError(context, API_INTERNAL), -1;
  // Only offset 4 is written; the rest of the caller's record is left as it was.
  if (record) PutRecordU32(record, 4, Raw(context, row.field));
  return kPlainRecordSize;
}

// Item 34, the resolution: by the kind of the resolution option.
std::int32_t SetResolution(DriverContext* context, const void* record) {
  // A lock result of 1 means the record word is a combined resolution value stored as is. Any
  // result other than 1 or -1 means the low 16 bits are a resolution code, looked up to a
  // horizontal dpi.
  const int lock = CheckFeature38Lock(context);
  const DWORD value = RecordU32(record, 4);
  if (lock == -1) return SetApiError(context, API_INTERNAL), -1;
  if (lock == 1) {
    if (!Acceptable(context, fid::kdmDstResolutionBoth, value)) return -1;
    Write(context, fid::kdmDstResolutionBoth, value);
    // Only the combined form runs the resolution transacts; the code form writes the horizontal
    // dpi alone.
    ApplyResolutionTransacts(context);
  } else {
    const ResolutionRecord* resolution = FindResolutionRecord(static_cast<WORD>(value & 0xFFFFu));
    if (!resolution) return SetApiError(context, API_INTERNAL), -1;
    if (!Acceptable(context, fid::kdmDstResolutionW, resolution->horizontal)) return -1;
    Write(context, fid::kdmDstResolutionW, resolution->horizontal);
  }
  // Runs after either form, so the settings' other resolution fields follow the private field just
  // written.
  SyncResolutionFromPrivate(context->settings, context);
  return 1;
}

// Mirrors SetResolution. Lock 1 returns the combined field directly; otherwise the horizontal dpi
// is passed as both axes to FindResolutionCode.
std::int32_t GetResolution(DriverContext* context, void* record) {
  const int lock = CheckFeature38Lock(context);
  if (lock == -1) return SetApiError(context, API_INTERNAL), -1;
  DWORD value = 0;
  if (lock == 1) {
    value = Raw(context, fid::kdmDstResolutionBoth);
  } else {
    const DWORD dpi = Raw(context, fid::kdmDstResolutionW);
    value = FindResolutionCode(dpi, dpi);
    // A code of 0 means no resolution entry matches the stored dpi; this refusal sets no API
    // error.
    if (!value) return -1;
  }
  if (record) PutRecordU32(record, 4, value);
  return kPlainRecordSize;
}

// Order cyan, magenta, yellow, black, matching record offsets 4, 8, 12 and 16 of the CMYK-planes
// item.
constexpr WORD kPlaneFields[4] = {fid::kdmPlaneUseCMYKCyan, fid::kdmPlaneUseCMYKMagenta, fid::kdmPlaneUseCMYKYellow,
                                   fid::kdmPlaneUseCMYKBlack};

// Items 39, 40, 41, 42, 46, 267, 269: the base field of the colour adjustment.
WORD ColourBase(DWORD item) {
  switch (item) {
    case 39: return fid::kdmColorMode;
    case 40: return fid::kdmBrightness;
    case 41: return fid::kdmContrast;
    case 42: return fid::kdmSaturation;
    case 46: return fid::kdmQualityFuncColorRevision;
    case 267: return fid::kdmICMIntent;
    case 269: return fid::kdmColorMatchingMode;
    default: return 0;
  }
}

// The capability and colour-matching state items 267 and 269 need.
[[nodiscard]] bool ColourItemAllowed(DriverContext* context, DWORD item) {
  if (item == 267) return IsCapabilityPresent(context, 278) && Raw(context, fid::kdmColorMatching);
  if (item == 269) return IsCapabilityPresent(context, 281) && !Raw(context, fid::kdmColorMatching);
  return true;
}

// The value is the signed 16-bit word at offset 8. It is checked against the base field but
// written to AdjustTargetField(base), the field that verify compares.
std::int32_t SetColour(DriverContext* context, DWORD item, const void* record) {
  const WORD base = ColourBase(item);
  const DWORD value = SignExtended(RecordI16(record, 8));
  if (!ColourItemAllowed(context, item)) return -1;
  // Colour mode 255 skips the acceptance check. It needs 255 in capability list 61, and is refused
  // while adjust mode is 1 unless the adjust object is 2.
  if (item == 39 && value == 255) {
    if (CapabilityListHolds(context, 61, 255) != 1) return -1;
    if (Raw(context, fid::kdmAdjustMode) == 1 && Raw(context, fid::kdmAdjustObject) != 2) return -1;
  } else if (!Acceptable(context, base, value)) {
    return -1;
  }
  // Upper bound for item 269. For example, with 3 profiles, values up to 202 pass and 203 is
  // refused.
  if (item == 269 && static_cast<std::int32_t>(value) >= 200 + GetProfileCountForApi(context)) return -1;
  Write(context, AdjustTargetField(context, base), value);
  return 1;
}

// Only the capabilities are checked here, not the colour-matching state, so item 267 or 269 can be
// read while it is not settable.
std::int32_t GetColour(DriverContext* context, DWORD item, void* record) {
  if ((item == 267 && !IsCapabilityPresent(context, 278)) || (item == 269 && !IsCapabilityPresent(context, 281)))
    return -1;
  const WORD base = ColourBase(item);
  if (record) {
    // Base value at offset 8, then the three variants of AdjustVariantField at offsets 10, 12 and
    // 14.
    PutRecordI16(record, 8, Raw(context, base));
    for (DWORD kind = 0; kind < 3; ++kind)
      PutRecordI16(record, 10 + 2 * kind, Raw(context, AdjustVariantField(context, base, kind)));
  }
  return kPlainRecordSize;
}

// Red, green and blue order, matching the 16-bit record slots at offsets 8, 10 and 12.
constexpr WORD kBalanceFields[3] = {fid::kdmColorBalanceR, fid::kdmColorBalanceG, fid::kdmColorBalanceB};

// Maps the caller's value to an internal load-share value through offered table rows, taking the
// first match. An unmatched value is refused without an API error.
std::int32_t SetLoadShare(DriverContext* context, const void* record) {
  DWORD count = 0;
  const LoadShareRow* rows = GetLoadShareTable(&count);
  const DWORD value = RecordU32(record, 4);
  const LoadShareRow* chosen = nullptr;
  for (DWORD i = 0; i < count && !chosen; ++i)
    if (rows[i].offered && rows[i].callerValue == value) chosen = &rows[i];
  if (!chosen) return -1;
  const DWORD old = Raw(context, fid::kdmLoadShare);
  // The new value is written before the check because CheckPaperAgainstModel reads it from the
  // settings. A conflict puts the old value back and reports API_CONFLICT.
  Write(context, fid::kdmLoadShare, chosen->loadShareValue);
  if (CheckPaperAgainstModel(context)) {
    Write(context, fid::kdmLoadShare, old);
    SetApiError(context, API_CONFLICT);
    return -1;
  }
  return 1;
}

// Fails only when an offered row for the caller's value maps to a different internal value than
// the one stored. A caller value absent from the table verifies as 1.
std::int32_t VerifyLoadShare(DriverContext* context, const void* record) {
  DWORD count = 0;
  const LoadShareRow* rows = GetLoadShareTable(&count);
  const DWORD value = RecordU32(record, 4);
  for (DWORD i = 0; i < count; ++i)
    if (rows[i].offered && rows[i].callerValue == value && Raw(context, fid::kdmLoadShare) != rows[i].loadShareValue)
      return -1;
  return 1;
}

// Reverse mapping. If several offered rows share the stored value, the last one wins; with no
// match, offset 4 is not written.
std::int32_t GetLoadShare(DriverContext* context, void* record) {
  DWORD count = 0;
  const LoadShareRow* rows = GetLoadShareTable(&count);
  const DWORD now = Raw(context, fid::kdmLoadShare);
  for (DWORD i = 0; i < count; ++i)
    if (rows[i].offered && rows[i].loadShareValue == now && record) PutRecordU32(record, 4, rows[i].callerValue);
  return kPlainRecordSize;
}

// Value 0 clears both fields, 1 sets rotation only, and 2 sets rotation and shift. Values above 2
// are refused without an API error.
std::int32_t SetIndexRotation(DriverContext* context, const void* record) {
  const DWORD value = RecordU32(record, 4);
  if (value > 2) return -1;
  // Allowed only while the media type field holds 272; otherwise the call reports API_CONFLICT.
  if (Raw(context, fid::kdmMediaType) != 272) return SetApiError(context, API_CONFLICT), -1;
  Write(context, fid::kdmExtOutputIndexRotation, value >= 1 ? 1 : 0);
  Write(context, fid::kdmExtOutputShiftPrint, value == 2 ? 1 : 0);
  return 1;
}

// Nonzero fields count as on. Record values outside 0 to 2 verify as 1.
std::int32_t VerifyIndexRotation(DriverContext* context, const void* record) {
  const DWORD rotation = Raw(context, fid::kdmExtOutputIndexRotation) ? 1 : 0;
  const DWORD shift = Raw(context, fid::kdmExtOutputShiftPrint) ? 1 : 0;
  switch (RecordU32(record, 4)) {
    case 0: return !rotation && !shift ? 1 : -1;
    case 1: return rotation && !shift ? 1 : -1;
    case 2: return rotation && shift ? 1 : -1;
    default: return 1;
  }
}

// Set writes one value to all five fields; get reads back only the MP input media type.
constexpr WORD kSpecialMediaFields[5] = {fid::kdmCoverMediaType, fid::kdmBackCoverMediaType, fid::kdmMPInputMediaType,
                                         fid::kdmChapterMediaType, fid::kdmReverseCoverMediaType};

// API function bit that both set and get of page separation require from IsApiFunctionEnabled.
constexpr DWORD kPageSeparationBit = 0x200;

}  // namespace

// Returns the field of a table row, or 0 for items handled by the switch cases and for unknown
// ids.
WORD SingleItemField(DWORD id) {
  const SingleRow* row = FindSingleRow(id);
  return row ? row->field : 0;
}

// The record is required; the trailing BYTE* and count arguments are not used.
std::int32_t SetSingleItem(DriverContext* context, DWORD id, void* record, BYTE*, std::int32_t) {
  if (!context || !record) return -1;
  if (const SingleRow* row = FindSingleRow(id)) return SetCommon(context, *row, record);
  switch (id) {
    case STI_RESOLUTION: return SetResolution(context, record);
    case STI_CMYK_PLANES: {
      DWORD planes[4];
      bool any = false;
      for (int i = 0; i < 4; ++i) {
        planes[i] = RecordU32(record, 4 + 4 * i);
        any = any || planes[i];
      }
      // At least one plane must be nonzero. All four are checked before any is written, so a
      // refusal leaves the planes unchanged.
      if (!any) return -1;
      for (int i = 0; i < 4; ++i)
        if (!Acceptable(context, kPlaneFields[i], planes[i])) return -1;
      for (int i = 0; i < 4; ++i) Write(context, kPlaneFields[i], planes[i]);
      return 1;
    }
    case STI_COLOR_MODE: case STI_BRIGHTNESS: case STI_CONTRAST: case STI_SATURATION: case STI_COLOR_REVISION:
    case STI_ICM_INTENT: case STI_COLOR_MATCHING_MODE:
      return SetColour(context, id, record);
    // All three channels are checked before any write; each is checked against its base field but
    // written to the field AdjustTargetField gives for it.
    case STI_COLOR_BALANCE: {
      DWORD values[3];
      for (int i = 0; i < 3; ++i) {
        values[i] = SignExtended(RecordI16(record, 8 + 2 * i));
        if (!Acceptable(context, kBalanceFields[i], values[i])) return -1;
      }
      for (int i = 0; i < 3; ++i) Write(context, AdjustTargetField(context, kBalanceFields[i]), values[i]);
      return 1;
    }
    case STI_LOAD_SHARE: return SetLoadShare(context, record);
    case STI_INDEX_ROTATION: return SetIndexRotation(context, record);
    case STI_SPECIAL_MEDIA: {
      const DWORD value = RecordU32(record, 4);
      // The value is checked only against the cover media type field, then stored in all five
      // special media fields.
      if (!Acceptable(context, fid::kdmCoverMediaType, value)) return -1;
      for (WORD field : kSpecialMediaFields) Write(context, field, value);
      return 1;
    }
    case STI_PAGE_SEPARATION: {
      if (!IsApiFunctionEnabled(context, kPageSeparationBit)) return -1;
      const DWORD value = RecordU32(record, 4);
      // Only 0 and 1 are accepted; the value is written as given.
      if (value > 1) return -1;
      Write(context, fid::kdmFunc2SelectPageSeparation, value);
      return 1;
    }
    default: return -1;
  }
}

// The trailing BYTE* and count arguments are not used. Ids with no case here, such as resolution
// and special media, verify as 1.
std::int32_t VerifySingleItem(DriverContext* context, DWORD id, void* record, BYTE*, std::int32_t) {
  if (!context || !record) return -1;
  if (const SingleRow* row = FindSingleRow(id)) return Raw(context, row->field) == RecordU32(record, 4) ? 1 : -1;
  switch (id) {
    case STI_CMYK_PLANES:
      for (int i = 0; i < 4; ++i)
        if (Raw(context, kPlaneFields[i]) != RecordU32(record, 4 + 4 * i)) return -1;
      return 1;
    case STI_COLOR_MODE: case STI_BRIGHTNESS: case STI_CONTRAST: case STI_SATURATION: case STI_COLOR_REVISION:
    case STI_ICM_INTENT: case STI_COLOR_MATCHING_MODE: {
      const WORD target = AdjustTargetField(context, ColourBase(id));
      // Compares only the low 16 bits. For example, record -1 (0xFFFF) matches a target field
      // holding 0xFFFFFFFF or 0xFFFF.
      return static_cast<WORD>(RecordI16(record, 8)) == (Raw(context, target) & 0xFFFFu) ? 1 : -1;
    }
    case STI_COLOR_BALANCE:
      for (int i = 0; i < 3; ++i) {
        const WORD target = AdjustTargetField(context, kBalanceFields[i]);
        if (static_cast<WORD>(RecordI16(record, 8 + 2 * i)) != (Raw(context, target) & 0xFFFFu)) return -1;
      }
      return 1;
    case STI_LOAD_SHARE: return VerifyLoadShare(context, record);
    case STI_INDEX_ROTATION: return VerifyIndexRotation(context, record);
    case STI_PAGE_SEPARATION: return Raw(context, fid::kdmFunc2SelectPageSeparation) == RecordU32(record, 4) ? 1 : -1;
    default: return 1;
  }
}

// A null context refuses. A null record is allowed and only reports the size, except for items
// whose getter checks something first.
std::int32_t GetSingleItem(DriverContext* context, DWORD id, void* record, DWORD) {
  if (!context) return -1;
  if (const SingleRow* row = FindSingleRow(id)) return GetCommon(context, *row, record);
  switch (id) {
    case STI_RESOLUTION: return GetResolution(context, record);
    case STI_CMYK_PLANES:
      if (record)
        for (int i = 0; i < 4; ++i) PutRecordU32(record, 4 + 4 * i, Raw(context, kPlaneFields[i]));
      return kPlainRecordSize;
    case STI_COLOR_MODE: case STI_BRIGHTNESS: case STI_CONTRAST: case STI_SATURATION: case STI_COLOR_REVISION:
    case STI_ICM_INTENT: case STI_COLOR_MATCHING_MODE:
      return GetColour(context, id, record);
    // Layout: base red, green and blue at 8, 10 and 12, then three variant groups of 6 bytes at
    // 14, 20 and 26. For example, variant 1 green (kind 1, i 1) lands at 14 + 6 + 2 = 22.
    case STI_COLOR_BALANCE:
      if (record)
        for (int i = 0; i < 3; ++i) {
          PutRecordI16(record, 8 + 2 * i, Raw(context, kBalanceFields[i]));
          for (DWORD kind = 0; kind < 3; ++kind)
            PutRecordI16(record, 14 + 6 * kind + 2 * i, Raw(context, AdjustVariantField(context, kBalanceFields[i], kind)));
        }
      return kPlainRecordSize;
    case STI_LOAD_SHARE: return GetLoadShare(context, record);
    case STI_INDEX_ROTATION:
      if (record) {
        const bool rotation = Raw(context, fid::kdmExtOutputIndexRotation) != 0;
        const bool shift = Raw(context, fid::kdmExtOutputShiftPrint) != 0;
        // Rebuilds the 0/1/2 value of SetIndexRotation; with rotation off the answer is 0 whatever
        // the shift field holds.
        PutRecordU32(record, 4, !rotation ? 0 : shift ? 2 : 1);
      }
      return kPlainRecordSize;
    case STI_SPECIAL_MEDIA:
      // Only the MP input media type is read back, although set wrote the value to all five
      // fields.
      if (record) PutRecordU32(record, 4, Raw(context, fid::kdmMPInputMediaType));
      return kPlainRecordSize;
    case STI_PAGE_SEPARATION:
      if (!IsApiFunctionEnabled(context, kPageSeparationBit)) return -1;
      if (record) PutRecordU32(record, 4, Raw(context, fid::kdmFunc2SelectPageSeparation));
      return kPlainRecordSize;
    default: return -1;
  }
}
