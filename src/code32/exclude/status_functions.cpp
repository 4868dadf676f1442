/*
 * Sets, verifies and reads the function-type status items (scaling, covers, N-up, duplex, stamp,
 * margins, sorting, finishing, folding, user macros and toner save) from fixed records whose
 * values sit at offsets 4 to 16 and whose on/off value sits at offset 28. SetFunctionItem
 * dispatches by item id to one setter per item or family; most setters check every value with the
 * field rules before writing any, so a refused record leaves the fields as they were. Where a
 * value can only be judged in a changed state, a setter or TrySetWithFunctionOn takes a devmode
 * snapshot, writes a trial state, asks the rules and restores the snapshot before the real writes.
 * VerifyFunctionItem re-reads the fields after a change and compares them with the record, and
 * GetFunctionItem fills a record from the fields, turning 1200-dpi lengths back into tenths of a
 * millimetre.
 */
#include "status_functions.h"

#include <cstring>

#include "api_frame.h"
#include "base/driver_context.h"
#include "capability_engine.h"
#include "context/derived_fields.h"
#include "context/quality_apply.h"
#include "devmode_exports.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/field_checks.h"
#include "model/option_rules.h"
#include "model/paper_and_lock_bits.h"
#include "option_services.h"
#include "settings_snapshots.h"
#include "status_engine.h"
#include "status_item_ids.h"
#include "status_propagation.h"
#include "status_stamps.h"
#include "stored/quality_list.h"
#include "stored/stamp_list.h"
#include "stored/user_units.h"

namespace {

// The size GET returns for items with one layout; items 11, 14 and 19 pass it as the fallback to
// RecordSizeOfKind, so their size follows the record kind.
constexpr std::int32_t kFunctionRecordSize = 32;
constexpr DWORD kOnOff = 28;  // offset of the on/off value

DWORD Raw(DriverContext* context, WORD field) { return ReadFieldRawById(context, field); }
void Write(DriverContext* context, WORD field, DWORD value) { WriteFieldRawById(context, field, value); }
// Only an answer of exactly 1 accepts, so any other answer from the field rules counts as a
// refusal.
[[nodiscard]] bool Acceptable(DriverContext* context, WORD field, DWORD value) {
  return IsFieldValueAcceptable(field, value, context) == 1;
}
DWORD At(const void* record, DWORD offset) { return RecordU32(record, offset); }
// Every record keeps its kind in its first u32, the value RefusedKind, the kind-2 checks and
// FindRecordKindRow work from.
DWORD KindOf(const void* record) { return RecordU32(record, 0); }

// Lengths of the records are 0.1 mm; the fields hold 1200-dpi units. A caller's length is
// held to 100 m either way first: no setting comes near it, and the conversion of a larger
// one would overflow and then search for its answer two dots at a time.
constexpr int kLongestLength = 1000000;
// Reading the DWORD as int lets a negative length through as negative: 0xFFFFFFFF becomes -1
// before the clamp, while 2,000,000 tenths is cut to 1,000,000 first.
DWORD ToDots(DWORD tenths) {
  int length = static_cast<int>(tenths);
  if (length > kLongestLength) length = kLongestLength;
  if (length < -kLongestLength) length = -kLongestLength;
  return static_cast<DWORD>(UserUnitsToDots(1, length, 1200));
}
// No clamp here: the stored dots are whatever the field holds. VERIFY compares lengths in tenths
// after this conversion, not in dots.
DWORD ToTenths(DWORD dots) { return static_cast<DWORD>(DotsToUserUnits(1, static_cast<int>(dots), 1200)); }

// A record of a kind that needs a newer API version than the caller's: the change is
// refused with the engine's error, as every family refuses it.
[[nodiscard]] bool RefusedKind(DriverContext*, DWORD item, const void* record) { return KindNeedsNewerApi(item, KindOf(record)) != 0; }

// The common part of VERIFY: -1 without an on/off field; 1 when the record switches the
// function off; -1 when the function is off; else 0 (the item's own comparisons follow).
int VerifyOnOff(DriverContext* context, DWORD item, const void* record) {
  // An item without a function-select field yields 0 here and always fails the common check.
  const WORD onOff = FindFunctionSelectField(item);
  if (!onOff) return -1;
  // A record that switches the function off passes at once; no other field of it is compared.
  if (At(record, kOnOff) == 0) return 1;
  // The record asks for the function on but the field stayed off, so the change did not take.
  if (Raw(context, onOff) == 0) return -1;
  return 0;
}

// Maps a comparison to VERIFY's answers: 1 passed, -1 failed.
std::int32_t Result(bool ok) { return ok ? 1 : -1; }

// Recomputes the public duplex setting from the settings; every write to the duplex on/off field
// is followed by it.
void DeriveDuplex(DriverContext* context) { DerivePublicDuplex(context->settings, context); }

// Scaling record: type at 4, horizontal at 8, vertical at 12, centering at 16 for kind 2 and
// later.
std::int32_t SetScaling(DriverContext* context, const void* record) {
  if (RefusedKind(context, 11, record)) return -1;
  // Switching off writes only the on/off field; the type and percentages keep their stored values.
  if (At(record, kOnOff) == 0) return Write(context, fid::kdmFuncSelectScale, 0), 1;
  const DWORD type = At(record, 4);
  const bool kind2 = KindOf(record) >= 2;
  // All checks come before any write, so a refusal at any step changes nothing.
  if (!Acceptable(context, fid::kdmScaleType, type)) return -1;
  // Types 1 and 3 carry a horizontal value and only type 3 a vertical one; a type 1 record checks
  // and writes offset 8 and ignores offset 12.
  if ((type == 1 || type == 3) && !Acceptable(context, fid::kdmScaleH, At(record, 8))) return -1;
  if (type == 3 && !Acceptable(context, fid::kdmScaleV, At(record, 12))) return -1;
  if (kind2 && !Acceptable(context, fid::kdmScaleCentering, At(record, 16))) return -1;
  Write(context, fid::kdmScaleType, type);
  if (type == 1 || type == 3) Write(context, fid::kdmScaleH, At(record, 8));
  if (type == 3) Write(context, fid::kdmScaleV, At(record, 12));
  if (kind2) Write(context, fid::kdmScaleCentering, At(record, 16));
  // The on/off field is written last with the record's own nonzero value.
  Write(context, fid::kdmFuncSelectScale, At(record, kOnOff));
  // Type 2 needs the paper change applied after the fields are written; its failure returns -1
  // with API_INTERNAL.
  if (type == 2 && !ApplyPaperChangeForApi(context, 1)) return SetApiError(context, API_INTERNAL), -1;
  return 1;
}

// Items 12 and 13: the type's option value found by its key must be usable.
[[nodiscard]] bool TypeValueUsable(DriverContext* context, WORD field, DWORD type) {
  // A key with no option value gives 0, which is refused before the usability check at level 3.
  const WORD valueId = FindOptionValueByKey(context, field, static_cast<WORD>(type));
  return valueId != 0 && IsFieldOptionUsable(context, field, valueId, 3);
}

// Cover record: type at 4, input tray at 8.
std::int32_t SetCover(DriverContext* context, const void* record) {
  if (At(record, kOnOff) == 0) return Write(context, fid::kdmFuncSelectCover, 0), 1;
  const DWORD type = At(record, 4);
  const DWORD tray = At(record, 8);
  if (!Acceptable(context, fid::kdmCoverType, type) || !Acceptable(context, fid::kdmCoverInputTray, tray)) return -1;
  // The snapshot lets the type be judged in a trial state with the new tray; it is restored
  // whatever the outcome.
  BYTE* snapshot = SnapshotDevmode(context);
  if (!snapshot) return SetApiError(context, API_INTERNAL), -1;
  // The tray goes in first so that the type's option is judged against the tray the record asks
  // for.
  Write(context, fid::kdmCoverInputTray, tray);
  bool refused = false;
  // Type 3 is refused when its option turns out hidden in the trial state.
  if (type == 3) {
    SettingField* field = FindFieldById(context, fid::kdmCoverType);
    refused = field && ValidateFeatureValueByOption(field, fid::kdmCoverType, type, context,
                                                    FindFieldOption(fid::kdmCoverType, context)) == OPTION_HIDDEN;
  }
  const DWORD duplexType = Raw(context, fid::kdmDuplexType);
  // With duplex on and a duplex type from 17 to 19, the cover type must also be usable as found by
  // its key.
  if (!refused && Raw(context, fid::kdmFuncSelectDuplex) && duplexType >= 17 && duplexType <= 19)
    refused = !TypeValueUsable(context, fid::kdmCoverType, type);
  // Restored before the refusal is acted on, so the trial writes never persist; the real writes
  // follow only when nothing refused.
  RestoreDevmodeSnapshot(context, snapshot, 1);
  if (refused) return -1;
  Write(context, fid::kdmCoverType, type);
  Write(context, fid::kdmCoverInputTray, tray);
  Write(context, fid::kdmFuncSelectCover, At(record, kOnOff));
  return 1;
}

// Mark-page record: paper type at 4, input tray at 8; unlike the cover, no trial state is needed,
// only acceptance and usability by key.
std::int32_t SetMark(DriverContext* context, const void* record) {
  if (At(record, kOnOff) == 0) return Write(context, fid::kdmFuncSelectMark, 0), 1;
  const DWORD type = At(record, 4);
  const DWORD tray = At(record, 8);
  if (!Acceptable(context, fid::kdmMarkPaperType, type) || !Acceptable(context, fid::kdmMPInputTray, tray)) return -1;
  if (!TypeValueUsable(context, fid::kdmMarkPaperType, type)) return -1;
  Write(context, fid::kdmMarkPaperType, type);
  Write(context, fid::kdmMPInputTray, tray);
  Write(context, fid::kdmFuncSelectMark, At(record, kOnOff));
  return 1;
}

// The N-up kind of an N-up type; 0 leaves the kind alone.
DWORD NupKindOf(DWORD type) {
  if (type >= 1 && type <= 3) return 1;
  if (type == 33 || type == 34 || type == 37 || type == 38) return 2;
  if (type == 65 || type == 66 || type == 69 || type == 70) return 3;
  if (type == 97 || type == 98 || type == 101 || type == 102) return 4;
  if (type == 129 || type == 130) return 11;
  if (type >= 161 && type <= 163) return 10;
  if (type >= 32769 && type <= 32772) return 9;
  return 0;
}

// N-up record: type at 4, line at 8 for kind 2 and later.
std::int32_t SetNup(DriverContext* context, const void* record) {
  if (RefusedKind(context, 14, record)) return -1;
  const DWORD type = At(record, 4);
  // Checked before the on/off value, so a type 0 record is refused while N-up is locked even when
  // it switches the function off.
  if (type == 0 && IsNupLocked(context)) return -1;
  if (At(record, kOnOff) == 0) return Write(context, fid::kdmFuncSelectNup, 0), 1;
  if (!Acceptable(context, fid::kdmNUPType, type)) return -1;
  // Kept so that a later refusal can put the kind back; the kind is written before the trial.
  const DWORD oldKind = Raw(context, fid::kdmNUPPOSTKind);
  const DWORD kind = NupKindOf(type);
  // Kinds 10 and 11 (types 129, 130 and 161 to 163) need API version 15 or later.
  if ((kind == 10 || kind == 11) && GetApiVersion() < 15) return -1;
  if (kind) {
    // The kind is written before TrySetWithFunctionOn so that the trial judges the type with its
    // kind already in place.
    if (!Acceptable(context, fid::kdmNUPPOSTKind, kind)) return -1;
    Write(context, fid::kdmNUPPOSTKind, kind);
  }
  // The line value applies only to kind 2 records with types below 32769; VERIFY uses the same
  // limit as at most 0x8000.
  const bool line = KindOf(record) >= 2 && type < 32769;
  if (!TrySetWithFunctionOn(context, 14, fid::kdmFuncSelectNup, fid::kdmNUPType, type) ||
      (line && !Acceptable(context, fid::kdmNUPLine, At(record, 8)))) {
    // Undoes the early kind write, the only field this setter writes before its checks are done.
    Write(context, fid::kdmNUPPOSTKind, oldKind);
    return -1;
  }
  Write(context, fid::kdmNUPType, type);
  if (line) Write(context, fid::kdmNUPLine, At(record, 8));
  Write(context, fid::kdmFuncSelectNup, At(record, kOnOff));
  return 1;
}

// Duplex record: type at 4, odd and even margins at 8 and 12 in tenths of a millimetre.
std::int32_t SetDuplex(DriverContext* context, const void* record) {
  const DWORD type = At(record, 4);
  // While duplex is locked, the type must be in capability 104's list, even for a record that
  // switches duplex off; a list that cannot be allocated gives API_INTERNAL.
  if (IsDuplexLocked(context)) {
    const int listed = CapabilityListHolds(context, 104, type);
    if (listed == -1) return SetApiError(context, API_INTERNAL), -1;
    if (listed != 1) return -1;
  }
  if (At(record, kOnOff) == 0) {
    Write(context, fid::kdmFuncSelectDuplex, 0);
    DeriveDuplex(context);
    return 1;
  }
  if (!Acceptable(context, fid::kdmDuplexType, type)) return -1;
  // Item 15 makes the trial derive duplex before the transacts run, as well as after.
  if (!TrySetWithFunctionOn(context, 15, fid::kdmFuncSelectDuplex, fid::kdmDuplexType, type)) return -1;
  // Types 1 to 3 carry margins; the lengths are converted for every type but checked and written
  // only for these.
  const bool margins = type >= 1 && type <= 3;
  const DWORD odd = ToDots(At(record, 8));
  const DWORD even = ToDots(At(record, 12));
  if (margins && (!Acceptable(context, fid::kdmMarginOdd, odd) || !Acceptable(context, fid::kdmMarginEven, even)))
    return -1;
  Write(context, fid::kdmDuplexType, type);
  Write(context, fid::kdmFuncSelectDuplex, At(record, kOnOff));
  DeriveDuplex(context);
  if (margins) {
    // Writing margins turns the margin function on, which GET needs to report margin lengths
    // instead of 0.
    Write(context, fid::kdmFuncSelectMargin, 1);
    Write(context, fid::kdmMarginOdd, odd);
    Write(context, fid::kdmMarginEven, even);
  }
  return 1;
}

// Stamp record: stamp number at 4; the record counts stamps from 1, the field from 0.
std::int32_t SetStamp(DriverContext* context, const void* record) {
  if (At(record, kOnOff) == 0) return Write(context, fid::kdmFuncSelectWaterMark, 0), 1;
  const DWORD number = At(record, 4);
  // The spare stamp index is stored as itself and needs watermark text; a negative answer from the
  // text check is an internal error.
  if (number == kSpareStampIndex) {
    const int hasText = HasWatermarkText(context);
    if (hasText < 0) return SetApiError(context, API_INTERNAL), -1;
    if (!hasText) return -1;
    Write(context, fid::kdmWmID, kSpareStampIndex);
  } else {
    // Other numbers must be in capability 32's list; record number 3 is stored as 2, and 0 is
    // refused because it has no stored index.
    const int listed = CapabilityListHolds(context, 32, number);
    if (listed == -1) return SetApiError(context, API_INTERNAL), -1;
    if (listed != 1 || number == 0) return -1;
    Write(context, fid::kdmWmID, number - 1);
  }
  Write(context, fid::kdmFuncSelectWaterMark, At(record, kOnOff));
  return 1;
}

// Margin-shift record: direction at 4, x and y at 8 and 12 in tenths; it has no off path and
// always turns the margin function on.
std::int32_t SetShift(DriverContext* context, const void* record) {
  const DWORD direction = At(record, 4);
  const DWORD x = ToDots(At(record, 8));
  const DWORD y = ToDots(At(record, 12));
  if (!Acceptable(context, fid::kdmShiftDir, direction) || !Acceptable(context, fid::kdmShiftMarginX, x) ||
      !Acceptable(context, fid::kdmShiftMarginY, y))
    return -1;
  Write(context, fid::kdmShiftDir, direction);
  Write(context, fid::kdmShiftMarginX, x);
  Write(context, fid::kdmShiftMarginY, y);
  Write(context, fid::kdmFuncSelectMargin, 1);
  return 1;
}

// Sort record: type at 4, separation sheet at 8 and its cycle at 12, both used only for kind 2
// records on a model with capability 76.
std::int32_t SetSort(DriverContext* context, const void* record) {
  if (RefusedKind(context, 19, record)) return -1;
  if (At(record, kOnOff) == 0) return Write(context, fid::kdmFuncSelectSort, 0), 1;
  const DWORD type = At(record, 4);
  const bool sheets = KindOf(record) >= 2 && IsCapabilityPresent(context, 76);
  const DWORD separation = At(record, 8);
  if (!Acceptable(context, fid::kdmSortType, type)) return -1;
  if (sheets && !Acceptable(context, fid::kdmExtOutput2SeparationSheet, separation)) return -1;
  // The cycle is checked and written only when the separation sheet value is 1.
  if (sheets && separation == 1 && !Acceptable(context, fid::kdmSeparationSheetCycle, At(record, 12))) return -1;
  Write(context, fid::kdmSortType, type);
  if (sheets) {
    Write(context, fid::kdmExtOutput2SeparationSheet, separation);
    if (separation == 1) Write(context, fid::kdmSeparationSheetCycle, At(record, 12));
  }
  Write(context, fid::kdmFuncSelectSort, At(record, kOnOff));
  return 1;
}

// Staple, punch and fold: a value that must stand with the function on.
WORD FinishingValueField(DWORD item) {
  // Item 20 maps to the staple type, 21 to the punch type, any other id to the fold type.
  return item == 20 ? fid::kdmStapleType : item == 21 ? fid::kdmPunchType : fid::kdmFoldType;
}

// Shared by staple, punch and fold: the value at 4 must be acceptable now and still acceptable
// once the function is switched on.
std::int32_t SetFinishing(DriverContext* context, DWORD item, const void* record) {
  const WORD onOff = FindFunctionSelectField(item);
  const WORD field = FinishingValueField(item);
  if (At(record, kOnOff) == 0) return Write(context, onOff, 0), 1;
  const DWORD value = At(record, 4);
  if (!Acceptable(context, field, value)) return -1;
  if (!TrySetWithFunctionOn(context, item, onOff, field, value)) return -1;
  Write(context, field, value);
  Write(context, onOff, At(record, kOnOff));
  return 1;
}

// The on value sits at 4, not at 28; 0 switches it off and leaves the stored orientation alone.
std::int32_t SetManualTrayOrientation(DriverContext* context, const void* record) {
  const DWORD on = At(record, 4);
  if (on == 0) return Write(context, fid::kdmExtOutput2OrientationManualTray, 0), 1;
  if (!Acceptable(context, fid::kdmExtOutput2OrientationManualTray, on) ||
      !Acceptable(context, fid::kdmOrientationManualTray, At(record, 8)))
    return -1;
  Write(context, fid::kdmExtOutput2OrientationManualTray, on);
  Write(context, fid::kdmOrientationManualTray, At(record, 8));
  return 1;
}

// Folding types 5 to 7 carry a sub-type of their own field.
WORD FoldingSubField(DWORD type) {
  // Types without a sub-type give 0, so no value at 8 is checked, written or read back.
  return type == 5 ? fid::kdmFoldingLongFanType : type == 6 ? fid::kdmFoldingCustomType
                                                : type == 7 ? fid::kdmFoldingProgramType : 0;
}
// A type of 255 at offset 4 stands for folding off; the folding record has no on/off value at 28.
constexpr DWORD kFoldingOff = 255;

// Folding record: type at 4, sub-type at 8, and at 12 bit 0 for punch and bit 1 for corner; 3 at
// 12 asks for both.
std::int32_t SetFolding(DriverContext* context, const void* record) {
  const DWORD type = At(record, 4);
  if (type == kFoldingOff) return Write(context, fid::kdmFunc2SelectFolding, 0), 1;
  const DWORD punch = At(record, 12) & 1;
  const DWORD corner = (At(record, 12) >> 1) & 1;
  const WORD sub = FoldingSubField(type);
  // The function being on is checked as well, so folding that cannot be switched on refuses the
  // whole record before any write.
  if (!Acceptable(context, fid::kdmFunc2SelectFolding, 1) ||
      !Acceptable(context, fid::kdmFunc2SelectFoldingPunch, punch) ||
      !Acceptable(context, fid::kdmFunc2SelectFoldingCorner, corner) || !Acceptable(context, fid::kdmFoldingType, type) ||
      (sub && !Acceptable(context, sub, At(record, 8))))
    return -1;
  Write(context, fid::kdmFunc2SelectFolding, 1);
  Write(context, fid::kdmFunc2SelectFoldingPunch, punch);
  Write(context, fid::kdmFunc2SelectFoldingCorner, corner);
  Write(context, fid::kdmFoldingType, type);
  if (sub) Write(context, sub, At(record, 8));
  return 1;
}

// Capability 274 answering 0 refuses the item; answering 2 also requires the user macro check to
// pass, else API_USER_MACRO.
std::int32_t SetTonerSave(DriverContext* context, const void* record) {
  const std::int32_t support = QueryCapability(context, 274, nullptr);
  if (support == 0) return -1;
  if (support == 2 && !IsUserMacroColourSafe(context)) return SetApiError(context, API_USER_MACRO), -1;
  if (At(record, kOnOff) == 0) return Write(context, fid::kdmFuncSelectTonerSave, 0), 1;
  const DWORD value = At(record, 4);
  // When capability 275 answers 1 the toner-save value cannot be changed: only the stored value is
  // accepted, and nothing is written for it.
  if (QueryCapability(context, 275, nullptr) == 1) {
    if (Raw(context, fid::kdmTonerSave) != value) return -1;
  } else {
    if (!Acceptable(context, fid::kdmTonerSave, value)) return -1;
    Write(context, fid::kdmTonerSave, value);
  }
  Write(context, fid::kdmFuncSelectTonerSave, At(record, kOnOff));
  return 1;
}

// Item 262: which parts of the user print macros the model has.
struct MacroParts {
  // Each part is present when its capability answers neither -1 nor 0.
  bool print;    // capability 266
  bool balance;  // capability 268
};
MacroParts MacroPartsOf(DriverContext* context) {
  return {IsCapabilityPresent(context, 266) != 0, IsCapabilityPresent(context, 268) != 0};
}
// A macro value of 160 stores the current settings as the API's quality-list entry instead of
// loading one.
constexpr DWORD kSafeUserMacro = 160;
constexpr DWORD kApiQualityEntry = 128;
// Macro values from 32 up name quality-list entries: value 35 is entry 3.
constexpr DWORD kFirstUserMacro = 32;

// The quality-list entry of a user macro value (macros count from 32).
// False, with the load's error, when the entry could not be applied.
[[nodiscard]] bool ApplyUserMacroEntry(DriverContext* context, DWORD macro) {
  // Values below 32 name no entry and count as applied.
  return macro < kFirstUserMacro || ApplyQualityByIndex(context, static_cast<int>(macro - kFirstUserMacro));
}

// User-macro record: print macro at 4, balance macro at 8, macro at 12, on/off at 28.
std::int32_t SetUserMacro(DriverContext* context, const void* record) {
  const MacroParts parts = MacroPartsOf(context);
  const DWORD on = At(record, kOnOff);
  // Switching off still sets the print and balance macros the model has, checked first.
  if (on == 0) {
    const DWORD print = At(record, 4);
    const DWORD balance = At(record, 8);
    if (parts.print && !Acceptable(context, fid::kdmPrintMacro, print)) return -1;
    if (parts.balance && !Acceptable(context, fid::kdmBalanceMacro, balance)) return -1;
    Write(context, fid::kdmUseUserMacro, 0);
    if (parts.print) Write(context, fid::kdmPrintMacro, print);
    if (parts.balance) {
      // The user macro is reset to 32 and the media-type transacts applied with wdmUIStart at 1,
      // which is put back to 0 right after.
      Write(context, fid::wdmUIStart, 1);
      Write(context, fid::kdmUserPrintMacro, kFirstUserMacro);
      ApplyFeatureTransacts(context, fid::kdmMediaType);
      Write(context, fid::wdmUIStart, 0);
      Write(context, fid::kdmBalanceMacro, balance);
      // An entry that could not be applied refuses the change (the settings go back) with the
      // load's error.
      if (balance == kFirstUserMacro && !ApplyUserMacroEntry(context, Raw(context, fid::kdmUserPrintMacro)))
        return SetApiError(context, API_INTERNAL), -1;
    }
    return 1;
  }
  const DWORD macro = At(record, 12);
  // When on, the macro value is checked first; 160 saves an entry, any other value must be offered
  // and its entry loaded.
  if (!Acceptable(context, fid::kdmUserPrintMacro, macro)) return -1;
  if (macro == kSafeUserMacro) {
    // The API's own entry takes the current settings; one that could not be stored refuses the
    // change (the settings go back) with the save's error.
    if (!SaveQualityEntry(context, static_cast<int>(kApiQualityEntry))) return SetApiError(context, API_INTERNAL), -1;
  } else {
    if (!IsFieldOptionOffered(context, fid::kdmUserPrintMacro)) return -1;
    if (!ApplyUserMacroEntry(context, macro)) return SetApiError(context, API_INTERNAL), -1;
  }
  Write(context, fid::kdmUseUserMacro, on);
  Write(context, fid::kdmUserPrintMacro, macro);
  // A model with a balance macro but no print macro gets its balance reset to 32 whenever a macro
  // is switched on.
  if (!parts.print && parts.balance) Write(context, fid::kdmBalanceMacro, kFirstUserMacro);
  return 1;
}

// Mirrors SetUserMacro: on compares the macro, off compares the print macro and the balance macro,
// then the use flag either way.
std::int32_t VerifyUserMacro(DriverContext* context, const void* record) {
  const MacroParts parts = MacroPartsOf(context);
  if (At(record, kOnOff) != 0) {
    if (Raw(context, fid::kdmUserPrintMacro) != At(record, 12)) return -1;
  } else {
    if (parts.print && Raw(context, fid::kdmPrintMacro) != At(record, 4)) return -1;
    // A balance value of 32 passes at once, before the use flag is compared.
    if (At(record, 8) == kFirstUserMacro) return 1;
    if (parts.balance && Raw(context, fid::kdmBalanceMacro) != At(record, 8)) return -1;
  }
  return Result(Raw(context, fid::kdmUseUserMacro) == At(record, kOnOff));
}

// Back (64) and reverse (65) covers: the record's mode and the stored type.
struct CoverFields {
  WORD onOff, type, tray;
  // Count of modes the record may ask for: 3 for the back cover, 2 for the reverse cover.
  DWORD modes;
};
CoverFields CoverFieldsOf(DWORD item) {
  if (item == 64) return {fid::kdmFuncSelectBack, fid::kdmBackCoverType, fid::kdmBackCoverInputTray, 3};
  return {fid::kdmFuncSelectReverseCover, fid::kdmReverseCoverType, fid::kdmReverseCoverInputTray, 2};
}
DWORD CoverTypeOfMode(DWORD item, DWORD mode) {
  // The back cover stores mode 1 as type 0; other modes keep their number.
  if (item == 64) return mode == 1 ? 0 : mode;  // 1, 2, 3 -> 0, 2, 3
  return mode;                                   // 1, 2 -> 1, 2
}
// The mode of a stored type, 0 when none matches.
DWORD CoverModeOfType(DWORD item, DWORD type) {
  for (DWORD mode = 1; mode <= CoverFieldsOf(item).modes; ++mode)
    if (CoverTypeOfMode(item, mode) == type) return mode;
  return 0;
}
[[nodiscard]] bool OutsideUsable(DriverContext* context) {
  // Whether the outside option, looked up by value 0, is usable at level 3; only then is offset 12
  // checked and written.
  return IsFieldOptionUsable(context, fid::kdmExtOutput2ReverseCoverOutside, 0, 3) != 0;
}

// Back and reverse cover: mode at 4 (0 switches off), tray at 8, outside value at 12.
std::int32_t SetCoverPage(DriverContext* context, DWORD item, const void* record) {
  const CoverFields f = CoverFieldsOf(item);
  const DWORD mode = At(record, 4);
  const DWORD tray = At(record, 8);
  if (mode == 0) return Write(context, f.onOff, 0), 1;
  if (mode > f.modes) return -1;
  // Back-cover mode 3 needs duplex already on; otherwise API_CONFLICT.
  if (item == 64 && mode == 3 && !Raw(context, fid::kdmFuncSelectDuplex)) return SetApiError(context, API_CONFLICT), -1;
  if (!Acceptable(context, f.tray, tray)) return -1;
  const DWORD type = CoverTypeOfMode(item, mode);
  const bool outside = OutsideUsable(context);
  // The trial switches the function on with the new tray, and for the reverse cover the new type,
  // then asks the rules.
  BYTE* snapshot = SnapshotDevmode(context);
  if (!snapshot) return SetApiError(context, API_INTERNAL), -1;
  Write(context, f.onOff, 1);
  Write(context, f.tray, tray);
  if (item == 65) Write(context, f.type, type);
  bool refused = false;
  // Back-cover mode 3 is refused with API_CONFLICT when its type is hidden in the trial state.
  if (item == 64 && mode == 3) {
    SettingField* field = FindFieldById(context, f.type);
    if (field && ValidateFeatureValueByOption(field, f.type, type, context, FindFieldOption(f.type, context)) ==
                     OPTION_HIDDEN) {
      SetApiError(context, API_CONFLICT);
      refused = true;
    }
  }
  if (!refused && outside && !Acceptable(context, fid::kdmExtOutput2ReverseCoverOutside, At(record, 12))) refused = true;
  // Restored before acting, so nothing of the trial remains; the writes after it are the real
  // ones.
  RestoreDevmodeSnapshot(context, snapshot, 1);
  if (refused) return -1;
  Write(context, f.onOff, 1);
  Write(context, f.type, type);
  Write(context, f.tray, tray);
  if (outside) Write(context, fid::kdmExtOutput2ReverseCoverOutside, At(record, 12));
  return 1;
}

// Items 68 to 71 need the margin function's option present and not hidden.
[[nodiscard]] bool MarginOptionUsable(DriverContext* context) {
  // The margin function's option looked up by value 0 must be usable at level 2.
  return IsFieldOptionUsable(context, fid::kdmFuncSelectMargin, 0, 2) != 0;
}

// Edge corner, overlap, crop marks and creep margin all need the margin option and each turns the
// margin function on when it writes.
std::int32_t SetMarginDependent(DriverContext* context, DWORD item, const void* record) {
  if (!MarginOptionUsable(context)) return -1;
  switch (item) {
    case 68: {
      // Edge-corner off writes only its own on/off field; the corner position and margin function
      // stay as they are.
      if (At(record, kOnOff) == 0) return Write(context, fid::kdmFunc2SelectEdgeCorner, 0), 1;
      if (!Acceptable(context, fid::kdmCornerPosi, At(record, 4))) return -1;
      Write(context, fid::kdmFuncSelectMargin, 1);
      Write(context, fid::kdmFunc2SelectEdgeCorner, At(record, kOnOff));
      Write(context, fid::kdmCornerPosi, At(record, 4));
      return 1;
    }
    case 69:
      if (!Acceptable(context, fid::kdmFuncSelectMarginOverlap, At(record, 4))) return -1;
      Write(context, fid::kdmFuncSelectMargin, 1);
      Write(context, fid::kdmFuncSelectMarginOverlap, At(record, 4));
      return 1;
    case 70: {
      const DWORD crops = At(record, 4);
      if (!Acceptable(context, fid::kdmFuncSelectCrops, crops)) return -1;
      // The first-page crop value at 8 is used only when crops at 4 is 1.
      if (crops == 1 && !Acceptable(context, fid::kdmFuncSelectCropsFirst, At(record, 8))) return -1;
      Write(context, fid::kdmFuncSelectCrops, crops);
      if (crops == 1) Write(context, fid::kdmFuncSelectCropsFirst, At(record, 8));
      Write(context, fid::kdmFuncSelectMargin, 1);
      return 1;
    }
    // Reached only for the creep-margin item, the one id of the four dispatched here without its
    // own case; inside and outside are in tenths at 4 and 8.
    default: {
      const DWORD inside = ToDots(At(record, 4));
      const DWORD outside = ToDots(At(record, 8));
      if (!Acceptable(context, fid::kdmCreepMarginInside, inside) ||
          !Acceptable(context, fid::kdmCreepMarginOutside, outside))
        return -1;
      Write(context, fid::kdmCreepMarginInside, inside);
      Write(context, fid::kdmCreepMarginOutside, outside);
      Write(context, fid::kdmFuncSelectMargin, 1);
      return 1;
    }
  }
}

}  // namespace

// Answers whether value would still be acceptable once the function is on: 1 without a trial when
// the function is already on, 0 with API_INTERNAL when no snapshot can be taken.
int TrySetWithFunctionOn(DriverContext* context, DWORD item, WORD onOffField, WORD valueField, DWORD value) {
  if (Raw(context, onOffField)) return 1;
  BYTE* copy = SnapshotDevmode(context);
  if (!copy) return SetApiError(context, API_INTERNAL), 0;
  Write(context, onOffField, 1);
  Write(context, valueField, value);
  if (item == 15) DeriveDuplex(context);
  // The function-on transacts may change other fields or switch the function back off, so the
  // answer is asked after them.
  ApplyFeatureTransacts(context, onOffField);
  DeriveDuplex(context);
  // A merge that failed accepts nothing.
  const bool merged = RefreshPublicDevmode(context, nullptr);
  if (!merged) SetApiError(context, API_INTERNAL);
  // 1 only when the merge worked, the function is still on and the value is still acceptable after
  // the transacts.
  const int answer = merged && Raw(context, onOffField) != 0 && Acceptable(context, valueField, value) ? 1 : 0;
  // Always restored, so the trial leaves no trace; callers write the real values afterwards.
  RestoreDevmodeSnapshot(context, copy, 1);
  return answer;
}

// The changed bitmap and mode are not used here; a null context or record, or an id without a
// setter, gives -1.
std::int32_t SetFunctionItem(DriverContext* context, DWORD id, void* record, BYTE*, std::int32_t) {
  if (!context || !record) return -1;
  switch (id) {
    case STI_SCALING: return SetScaling(context, record);
    case STI_COVER: return SetCover(context, record);
    case STI_MARK_PAGE: return SetMark(context, record);
    case STI_NUP: return SetNup(context, record);
    case STI_DUPLEX: return SetDuplex(context, record);
    case STI_STAMP: return SetStamp(context, record);
    case STI_MARGIN_SHIFT: return SetShift(context, record);
    case STI_SORT: return SetSort(context, record);
    case STI_STAPLE: case STI_PUNCH: case STI_FOLD: return SetFinishing(context, id, record);
    case STI_MANUAL_TRAY_ORIENTATION: return SetManualTrayOrientation(context, record);
    case STI_BACK_COVER: case STI_REVERSE_COVER: return SetCoverPage(context, id, record);
    case STI_EDGE_CORNER: case STI_MARGIN_OVERLAP: case STI_CROP_MARKS: case STI_CREEP_MARGIN:
      return SetMarginDependent(context, id, record);
    case STI_FOLDING: return SetFolding(context, record);
    case STI_USER_MACRO: return SetUserMacro(context, record);
    case STI_TONER_SAVE: return SetTonerSave(context, record);
    default: return -1;
  }
}

// Called after a SET to compare the fields with the record: 1 when they match, -1 when not.
std::int32_t VerifyFunctionItem(DriverContext* context, DWORD id, void* record, BYTE*, std::int32_t) {
  if (!context || !record) return -1;
  switch (id) {
    // These items share the on/off check: an off record passes, an item left off fails, and only a
    // function left on goes on to the item's own comparisons.
    case STI_SCALING: case STI_COVER: case STI_MARK_PAGE: case STI_NUP: case STI_DUPLEX: case STI_MARGIN_SHIFT:
    case STI_SORT: case STI_STAPLE: case STI_PUNCH: case STI_FOLD: case STI_TONER_SAVE: {
      const int common = VerifyOnOff(context, id, record);
      if (common != 0) return common;
      break;
    }
    default: break;
  }
  switch (id) {
    case STI_SCALING: {
      const DWORD type = At(record, 4);
      bool ok = Raw(context, fid::kdmScaleType) == type;
      if (type == 1 || type == 3) ok = ok && Raw(context, fid::kdmScaleH) == At(record, 8);
      if (type == 3) ok = ok && Raw(context, fid::kdmScaleV) == At(record, 12);
      if (KindOf(record) >= 2) ok = ok && Raw(context, fid::kdmScaleCentering) == At(record, 16);
      return Result(ok);
    }
    case STI_COVER:
      return Result(Raw(context, fid::kdmCoverType) == At(record, 4) &&
                    Raw(context, fid::kdmCoverInputTray) == At(record, 8));
    case STI_MARK_PAGE:
      return Result(Raw(context, fid::kdmMarkPaperType) == At(record, 4) &&
                    Raw(context, fid::kdmMPInputTray) == At(record, 8));
    case STI_NUP:
      // Only the line value is compared, and only for kind 2 records with types up to 0x8000;
      // otherwise N-up passes.
      if (KindOf(record) >= 2 && At(record, 4) <= 0x8000) return Result(Raw(context, fid::kdmNUPLine) == At(record, 8));
      return 1;
    case STI_SORT:
      // Only the separation sheet is compared, and only when the record is kind 2 and capability
      // 76 is present.
      if (KindOf(record) >= 2 && IsCapabilityPresent(context, 76))
        return Result(Raw(context, fid::kdmExtOutput2SeparationSheet) == At(record, 8));
      return 1;
    case STI_MANUAL_TRAY_ORIENTATION:
      if (Raw(context, fid::kdmExtOutput2OrientationManualTray) != At(record, 4)) return -1;
      // The orientation is compared only when the record switched the manual tray on.
      return Result(At(record, 4) == 0 || Raw(context, fid::kdmOrientationManualTray) == At(record, 8));
    case STI_BACK_COVER: case STI_REVERSE_COVER: {
      const CoverFields f = CoverFieldsOf(id);
      const DWORD mode = At(record, 4);
      // Mode 0 passes when the function is off; other modes compare the type the mode maps to, the
      // tray and, when usable, the outside value.
      if (mode == 0) return Result(Raw(context, f.onOff) == 0);
      bool ok = Raw(context, f.type) == CoverTypeOfMode(id, mode) && Raw(context, f.tray) == At(record, 8);
      if (OutsideUsable(context)) ok = ok && Raw(context, fid::kdmExtOutput2ReverseCoverOutside) == At(record, 12);
      return Result(ok);
    }
    case STI_EDGE_CORNER:
      // An edge-corner record switched off passes without reading the fields.
      if (At(record, kOnOff) == 0) return 1;
      return Result(Raw(context, fid::kdmFunc2SelectEdgeCorner) && Raw(context, fid::kdmCornerPosi) == At(record, 4));
    case STI_MARGIN_OVERLAP: return Result(Raw(context, fid::kdmFuncSelectMarginOverlap) == At(record, 4));
    case STI_CROP_MARKS:
      return Result(Raw(context, fid::kdmFuncSelectCrops) == At(record, 4) &&
                    (At(record, 4) != 1 || Raw(context, fid::kdmFuncSelectCropsFirst) == At(record, 8)));
    case STI_CREEP_MARGIN:
      // Compared in tenths after converting the stored dots, so the record's lengths as given are
      // what must come back.
      return Result(ToTenths(Raw(context, fid::kdmCreepMarginInside)) == At(record, 4) &&
                    ToTenths(Raw(context, fid::kdmCreepMarginOutside)) == At(record, 8));
    case STI_FOLDING:
      if (At(record, 4) == kFoldingOff) return 1;
      // Only the folding function being on is compared, not the type or sub-type.
      return Result(Raw(context, fid::kdmFunc2SelectFolding) != 0);
    case STI_USER_MACRO: return VerifyUserMacro(context, record);
    case STI_TONER_SAVE:
      return Result(Raw(context, fid::kdmFuncSelectTonerSave) == At(record, kOnOff) &&
                    Raw(context, fid::kdmTonerSave) == At(record, 4));
    // Items without a case here pass: duplex, margin shift, staple, punch and fold once the on/off
    // check passed, the stamp without any check.
    default: return 1;
  }
}

// Fills the record from the fields and returns its size, or -1; a kind newer than the API version
// is refused with API_NEWER_KIND.
std::int32_t GetFunctionItem(DriverContext* context, DWORD id, void* record, DWORD kind) {
  if (!context) return -1;
  if (KindNeedsNewerApi(id, kind)) return SetApiError(context, API_NEWER_KIND), -1;
  auto put = [record](DWORD offset, DWORD value) { PutRecordU32(record, offset, value); };
  // With the margin function off, every length reported below is 0 instead of the stored value.
  const bool margin = Raw(context, fid::kdmFuncSelectMargin) != 0;
  switch (id) {
    case STI_SCALING: {
      // A stored scaling type 2 applies the paper change before reading, and its failure fails the
      // read.
      if (Raw(context, fid::kdmScaleType) == 2 && !ApplyPaperChangeForApi(context, 1))
        return SetApiError(context, API_INTERNAL), -1;
      put(4, Raw(context, fid::kdmScaleType));
      put(8, Raw(context, fid::kdmScaleH));
      put(12, Raw(context, fid::kdmScaleV));
      if (kind >= 2) put(16, Raw(context, fid::kdmScaleCentering));
      put(kOnOff, Raw(context, fid::kdmFuncSelectScale));
      return RecordSizeOfKind(11, kind, kFunctionRecordSize);
    }
    case STI_COVER: case STI_MARK_PAGE: {
      const bool cover = id == STI_COVER;
      put(4, Raw(context, cover ? fid::kdmCoverType : fid::kdmMarkPaperType));
      put(8, Raw(context, cover ? fid::kdmCoverInputTray : fid::kdmMPInputTray));
      put(kOnOff, Raw(context, cover ? fid::kdmFuncSelectCover : fid::kdmFuncSelectMark));
      return kFunctionRecordSize;
    }
    case STI_NUP:
      put(4, Raw(context, fid::kdmNUPType));
      if (kind >= 2) put(8, Raw(context, fid::kdmNUPLine));
      put(kOnOff, Raw(context, fid::kdmFuncSelectNup));
      return RecordSizeOfKind(14, kind, kFunctionRecordSize);
    case STI_DUPLEX:
      put(4, Raw(context, fid::kdmDuplexType));
      put(8, margin ? ToTenths(Raw(context, fid::kdmMarginOdd)) : 0);
      put(12, margin ? ToTenths(Raw(context, fid::kdmMarginEven)) : 0);
      put(kOnOff, Raw(context, fid::kdmFuncSelectDuplex));
      return kFunctionRecordSize;
    case STI_STAMP: {
      const DWORD stamp = Raw(context, fid::kdmWmID);
      // Gives back the number the record counts from 1; the spare index is reported as itself.
      put(4, stamp == kSpareStampIndex ? kSpareStampIndex : stamp + 1);
      put(kOnOff, Raw(context, fid::kdmFuncSelectWaterMark));
      return kFunctionRecordSize;
    }
    case STI_MARGIN_SHIFT:
      put(4, Raw(context, fid::kdmShiftDir));
      put(8, margin ? ToTenths(Raw(context, fid::kdmShiftMarginX)) : 0);
      put(12, margin ? ToTenths(Raw(context, fid::kdmShiftMarginY)) : 0);
      return kFunctionRecordSize;
    case STI_SORT: {
      const bool sheets = IsCapabilityPresent(context, 76);
      put(4, Raw(context, fid::kdmSortType));
      if (kind >= 2) {
        // Kind 2 records get the separation values only when capability 76 is present, otherwise
        // 0.
        put(8, sheets ? Raw(context, fid::kdmExtOutput2SeparationSheet) : 0);
        put(12, sheets ? Raw(context, fid::kdmSeparationSheetCycle) : 0);
      }
      put(kOnOff, Raw(context, fid::kdmFuncSelectSort));
      return RecordSizeOfKind(19, kind, kFunctionRecordSize);
    }
    case STI_STAPLE: case STI_PUNCH: case STI_FOLD:
      put(4, Raw(context, FinishingValueField(id)));
      put(kOnOff, Raw(context, FindFunctionSelectField(id)));
      return kFunctionRecordSize;
    case STI_MANUAL_TRAY_ORIENTATION:
      put(4, Raw(context, fid::kdmExtOutput2OrientationManualTray));
      put(8, Raw(context, fid::kdmOrientationManualTray));
      return kFunctionRecordSize;
    case STI_BACK_COVER: case STI_REVERSE_COVER: {
      const CoverFields f = CoverFieldsOf(id);
      // When the function is on but its type matches no mode, offset 4 is left as the caller's
      // record had it.
      if (!Raw(context, f.onOff)) {
        put(4, 0);
      } else if (const DWORD mode = CoverModeOfType(id, Raw(context, f.type))) {
        put(4, mode);
      }
      put(8, Raw(context, f.tray));
      // The outside value is written whether or not its option is usable.
      put(12, Raw(context, fid::kdmExtOutput2ReverseCoverOutside));
      return kFunctionRecordSize;
    }
    case STI_EDGE_CORNER:
      put(4, Raw(context, fid::kdmCornerPosi));
      put(kOnOff, Raw(context, fid::kdmFunc2SelectEdgeCorner));
      return kFunctionRecordSize;
    case STI_MARGIN_OVERLAP:
      put(4, Raw(context, fid::kdmFuncSelectMarginOverlap));
      return kFunctionRecordSize;
    case STI_CROP_MARKS:
      put(4, Raw(context, fid::kdmFuncSelectCrops));
      put(8, Raw(context, fid::kdmFuncSelectCropsFirst));
      return kFunctionRecordSize;
    case STI_CREEP_MARGIN:
      put(4, margin ? ToTenths(Raw(context, fid::kdmCreepMarginInside)) : 0);
      put(8, margin ? ToTenths(Raw(context, fid::kdmCreepMarginOutside)) : 0);
      return kFunctionRecordSize;
    case STI_FOLDING: {
      const DWORD type = Raw(context, fid::kdmFoldingType);
      const bool on = Raw(context, fid::kdmFunc2SelectFolding) != 0;
      const WORD sub = FoldingSubField(type);
      // Folding off reports type 255, the value SetFolding reads as off.
      put(4, on ? type : kFoldingOff);
      put(8, sub ? Raw(context, sub) : 0);
      // Packs punch into bit 0 and corner into bit 1, as SetFolding unpacks them.
      put(12, (Raw(context, fid::kdmFunc2SelectFoldingPunch) == 1 ? 1u : 0u) |
                  (Raw(context, fid::kdmFunc2SelectFoldingCorner) == 1 ? 2u : 0u));
      return kFunctionRecordSize;
    }
    case STI_USER_MACRO: {
      const MacroParts parts = MacroPartsOf(context);
      const DWORD macro = Raw(context, fid::kdmUserPrintMacro);
      put(4, Raw(context, fid::kdmPrintMacro));
      put(8, Raw(context, fid::kdmBalanceMacro));
      put(12, macro);
      // A model with a balance macro but no print macro reports the macro off unless the stored
      // macro is 160.
      put(kOnOff, !parts.print && parts.balance && macro != kSafeUserMacro ? 0 : Raw(context, fid::kdmUseUserMacro));
      return kFunctionRecordSize;
    }
    case STI_TONER_SAVE:
      put(4, Raw(context, fid::kdmTonerSave));
      put(kOnOff, Raw(context, fid::kdmFuncSelectTonerSave));
      return kFunctionRecordSize;
    default: return -1;
  }
}
