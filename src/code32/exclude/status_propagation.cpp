/*
 * Propagates a status item that has just been set. PropagateStatusChange applies the option
 * transacts of the item's main feature and its item-specific features, stores the print method and
 * merge file name, rederives dependent fields while keeping a custom paper size, and reconciles
 * the device mode. When given a bitmap, it then marks each enabled item whose fields differ from
 * the snapshot. Moved compares current fields with that snapshot. The chapter list is copied first
 * so FillChanged can detect moved chapter pages, and kdmUIModeChange is cleared while this runs
 * and set back at every exit after it is read.
 */
#include "status_propagation.h"

#include <cstring>
#include <initializer_list>

#include "api_frame.h"
#include "api_tables.h"
#include "base/driver_context.h"
#include "base/printer_paths.h"
#include "capability_engine.h"
#include "context/derived_fields.h"
#include "context/devmode_checks.h"
#include "context/rule_apply.h"
#include "devmode_exports.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "item_tables.h"
#include "model/capability_conditions.h"
#include "model/option_lookup.h"
#include "model/rule_eval.h"
#include "option_services.h"
#include "status_engine.h"
#include "status_item_ids.h"
#include "stored/device_settings.h"
#include "stored/devmode_version_tag.h"
#include "stored/lock_data.h"
#include "stored/paths_and_names.h"
#include "win/devmode.h"
#include "win/errors.h"

namespace {

// Each row links a status item id to its on/off field and an extra word. FieldMarks uses bit 1 of
// the extra to skip changes while the on/off option is disabled or hidden. It uses bit 2 to skip
// cover and mark paper type changes while the on/off field is 0.
constexpr FunctionSelectRow kFunctionSelectRows[] = {
    {11, fid::kdmFuncSelectScale, 0},      {12, fid::kdmFuncSelectCover, 3},
    {13, fid::kdmFuncSelectMark, 2},       {14, fid::kdmFuncSelectNup, 0},
    {15, fid::kdmFuncSelectDuplex, 0},     {17, fid::kdmFuncSelectWaterMark, 0},
    {18, fid::kdmFuncSelectMargin, 0},     {19, fid::kdmFuncSelectSort, 0},
    {20, fid::kdmFuncSelectStaple, 0},     {21, fid::kdmFuncSelectPunch, 0},
    {262, fid::kdmUseUserMacro, 0},        {264, fid::kdmFuncSelectTonerSave, 0},
    {51, fid::kdmFuncSelectFold, 0},       {55, fid::kdmFuncSelectCopyProtect, 0},
    {58, fid::kdmExtOutput2OrientationManualTray, 0}, {79, fid::kdmFunc2SelectFolding, 0},
};
static_assert(sizeof kFunctionSelectRows / sizeof kFunctionSelectRows[0] == 16);

// Reads an unaligned 32-bit word by memcpy; a null record reads as 0, so handlers given no record
// see zeros.
DWORD RecordWord(const void* record, DWORD offset) {
  DWORD value = 0;
  if (record) std::memcpy(&value, static_cast<const BYTE*>(record) + offset, 4);
  return value;
}

DWORD Now(DriverContext* context, WORD field) { return ReadFieldRawById(context, field); }
DWORD Before(DriverContext* context, WORD field) { return ReadSnapshotRawById(context, field); }
[[nodiscard]] bool Moved(DriverContext* context, WORD field) { return Now(context, field) != Before(context, field); }

// The feature's transacts with a work field set to 1 around them.
void ApplyFeatureTransactsWith(DriverContext* context, WORD flagField, std::initializer_list<WORD> features) {
  WriteFieldRawById(context, flagField, 1);
  for (WORD feature : features) ApplyFeatureTransacts(context, feature);
  WriteFieldRawById(context, flagField, 0);
}

// Print method (offset 4) and its flags (offset 8): the features whose transacts follow.
void ApplyPrintMethodTransacts(DriverContext* context, const void* record) {
  const DWORD method = RecordWord(record, 4);
  const DWORD flags = RecordWord(record, 8);
  struct Pick {
    DWORD methodMask;  // bit n: method n
    DWORD flags;
    WORD feature;
  };
  constexpr Pick kPicks[] = {
      {0x705, 0x1, fid::kdmUserID},
      {0x2, 0x1, fid::kdmUserID},
      {0x2, 0x82, fid::kdmJOBPassword},
      {0x8, 0x1, fid::kdmUserID},
      {0x8, 0x104, fid::kdmStoredPassword},
      {0x8, 0x8, fid::kdmOwnerName},
      {0x8, 0x10, fid::kdmDocumentName},
      {0x20, 0x20, fid::kdmMergeFileName},
      {0x80, 0x40, fid::wdmOvlPath},
      {0x100, 0x200, fid::kdmDocumentName},
      {0x200, 0x400, fid::kdmDocumentName},
      {0x200, 0x800, fid::kdmStoredPassword},
      {0x200, 0x4000, fid::kdmSharedPrnData},
      {0x400, 0x1000, fid::kdmDocumentName},
      {0x400, 0x2000, fid::kdmStoredPassword},
      {0x400, 0x4000, fid::kdmSharedPrnData},
  };
  if (method > 10) return;
  for (const Pick& pick : kPicks)
    if ((pick.methodMask & (1u << method)) && (flags & pick.flags)) ApplyFeatureTransacts(context, pick.feature);
}

// Items not listed get no transacts beyond the main feature applied by the caller.
void ApplyItemTransacts(DriverContext* context, DWORD id, const void* record) {
  switch (id) {
    case STI_USER_MACRO:
      ApplyFeatureTransactsWith(context, fid::wdmCtrlWorkPrompt, {176, 177, 178, 179});
      break;
    case STI_MEDIA_TYPE:
      ApplyFeatureTransactsWith(context, fid::wdmUIStart, {fid::kdmMediaType});
      break;
    case STI_SORT: ApplyFeatureTransacts(context, fid::kdmSortType); break;
    case STI_PRINT_METHOD: ApplyPrintMethodTransacts(context, record); break;
    case STI_SCALING: {
      ApplyFeatureTransacts(context, fid::kdmScaleType);
      // The type is read after its own transacts ran. Type 3 also applies vertical and horizontal
      // scale, type 1 applies horizontal only, and other types apply neither.
      const DWORD type = Now(context, fid::kdmScaleType);
      if (type == 3) ApplyFeatureTransacts(context, fid::kdmScaleV);
      if (type == 1 || type == 3) ApplyFeatureTransacts(context, fid::kdmScaleH);
      break;
    }
    case STI_NUP:
      ApplyFeatureTransacts(context, fid::kdmNUPPOSTKind);
      ApplyFeatureTransacts(context, fid::kdmNUPType);
      break;
    case STI_DUPLEX: ApplyFeatureTransacts(context, fid::kdmDuplexType); break;
    case STI_STAPLE: ApplyFeatureTransacts(context, fid::kdmStapleType); break;
    case STI_PUNCH: ApplyFeatureTransacts(context, fid::kdmPunchType); break;
    case STI_CMYK_PLANES:
      for (WORD feature : {fid::kdmPlaneUseCMYKMagenta, fid::kdmPlaneUseCMYKYellow, fid::kdmPlaneUseCMYKBlack})
        ApplyFeatureTransacts(context, feature);
      break;
    case STI_FOLD: ApplyFeatureTransacts(context, fid::kdmFoldType); break;
    case STI_FOLDING:
      // The model is walked once, so matching options are applied in model order, not in the order
      // of the list.
      if (context->model)
        for (ImageRef o = FirstModelOption(context->model); o; o = OptionNext(o))
          if (IsAnyOf(OptionFeatureId(o),
                      {fid::kdmFunc2SelectFoldingPunch, fid::kdmFunc2SelectFoldingCorner, fid::kdmFoldingType,
                       fid::kdmFoldingLongFanType, fid::kdmFoldingCustomType, fid::kdmFoldingProgramType}))
            ApplyOptionTransacts(o, context);
      break;
    default: break;
  }
}

// The tests that mark the item that was set.
[[nodiscard]] bool SelfMarked(DriverContext* context, DWORD id, const void* record) {
  const DWORD value = RecordWord(record, 4);
  struct Pair {
    DWORD now, asked;
  };
  auto inPairs = [](DWORD now, DWORD asked, std::initializer_list<Pair> pairs) {
    for (const Pair& p : pairs)
      if (p.now == now && p.asked == asked) return true;
    return false;
  };
  switch (id) {
    case STI_NUP:
      return inPairs(Now(context, fid::kdmNUPType), value,
                     {{1, 3}, {3, 1}, {3, 2}, {129, 130}, {130, 129}, {161, 163}, {163, 161}, {163, 162}});
    case STI_DUPLEX:
      return inPairs(Now(context, fid::kdmDuplexType), value,
                     {{18, 17}, {17, 18}, {17, 19}, {21, 20}, {20, 21}, {20, 22}});
    case STI_SORT: {
      const std::int32_t sheets = QueryCapability(context, 76, nullptr);
      return sheets != -1 && sheets != 0 && Now(context, fid::kdmExtOutput2SeparationSheet) &&
             Now(context, fid::kdmSeparationSheetCycle) != RecordWord(record, 12);
    }
    case STI_CHAPTER_PAGES: return Now(context, fid::kdmFuncSelectChapter) != value;
    case STI_PAPER_ROTATION:
      return GetApiVersion() >= 14 && Moved(context, fid::kdmRotationMode) &&
             (Moved(context, fid::kdmNupLayout) || Moved(context, fid::kdmBookLayout));
    default: return false;
  }
}

// Codes 10 and 11 are compared as terminated texts by TextsDiffer; codes 7, 13, 14 and 15 are
// compared as whole blocks.
[[nodiscard]] bool IsTextCode(DWORD code) { return code == 7 || code == 10 || code == 11 || code == 13 || code == 14 || code == 15; }

// Whether two texts of a field differ, each read within the field's size: ANSI and UTF-16
// texts up to their terminator (what lies behind it is no part of the text), any other
// kind as the whole block.
[[nodiscard]] bool TextsDiffer(const BYTE* a, const BYTE* b, DWORD code, DWORD size) {
  if (code == 10) {
    for (DWORD i = 0; i < size; ++i) {
      if (a[i] != b[i]) return true;
      if (a[i] == 0) return false;
    }
    return false;
  }
  if (code == 11) {
    // Pairs are compared only while both bytes fit in the size; with size 5, bytes 0 to 3 are
    // compared and the odd last byte is ignored.
    for (DWORD i = 0; i + 1 < size; i += 2) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return true;
      if (a[i] == 0 && a[i + 1] == 0) return false;
    }
    return false;
  }
  return std::memcmp(a, b, size) != 0;
}

// Whether the item-state slot of the item's related field j recorded the option hidden.
[[nodiscard]] bool WasHidden(DriverContext* context, DWORD id, int j) {
  // Slots are indexed by id minus 1. Each related field has an 8-byte entry whose second word is
  // the hidden flag, so j = 2 reads bytes 20 to 23.
  BYTE* slot = ItemStateSlot(ApiStateOf(context), id - 1);
  if (!slot) return false;
  DWORD hidden = 0;
  std::memcpy(&hidden, slot + j * 8 + 4, 4);
  return hidden != 0;
}

// The general test of one field of an item: 1 when it marks the item.
[[nodiscard]] bool FieldMarks(DriverContext* context, const StatusItem* row, int j, WORD field) {
  SettingField* descriptor = FindFieldById(context, field);
  if (!descriptor) return false;
  bool changed = false;
  if (IsTextCode(FieldCodeOf(descriptor->type))) {
    const BYTE* now = GetFieldAddress(context, descriptor);
    const BYTE* before = GetFieldAddressInSnapshot(context, descriptor);
    changed = now && before && TextsDiffer(now, before, FieldCodeOf(descriptor->type), FieldSizeOf(descriptor->type));
    if (changed && IsAnyOf(field, {fid::kdmUserID, fid::kdmJOBPassword, fid::kdmStoredPassword, fid::kdmOwnerName,
                                   fid::kdmDocumentName, fid::kdmMergeFileName, fid::wdmOvlPath}))
      return true;
  } else {
    changed = ReadFieldRaw(context, descriptor) != ReadFieldRawInSnapshot(context, descriptor);
  }
  if (!changed) return false;
  const FunctionSelectRow* select = nullptr;
  const WORD onOff = FindFunctionSelectField(row->id, &select);
  // select is non-null here because FindFunctionSelectField sets it whenever it returns a field;
  // the on/off field itself is exempt from its own gate.
  if (onOff && onOff != field && (select->extra & 1)) {
    ImageRef option = FindFieldOption(onOff, context);
    if (option && (IsItemDisabled(option, 0, context) || IsItemHidden(option, 0, context))) return false;
  }
  if (onOff && onOff != field && (select->extra & 2) && Now(context, onOff) == 0 &&
      (field == fid::kdmCoverType || field == fid::kdmMarkPaperType))
    return false;
  ImageRef option = FindFieldOption(field, context);
  ApiState* state = ApiStateOf(context);
  if (option && state && state->itemStates) {
    if (IsItemDisabled(option, 0, context)) return false;
    if (IsItemHidden(option, 0, context) && WasHidden(context, row->id, j)) return false;
  }
  return true;
}

// Whether any related field of another item marks it.
[[nodiscard]] bool ItemMarked(DriverContext* context, const StatusItem* row) {
  const DWORD id = row->id;
  const bool colour = IsAnyOf(id, {STI_COLOR_MODE, STI_BRIGHTNESS, STI_CONTRAST, STI_SATURATION, STI_COLOR_BALANCE,
                                   STI_COLOR_REVISION, STI_ICM_INTENT, STI_COLOR_MATCHING_MODE});
  int lock = 0;
  if (id == STI_RESOLUTION) {
    // A lock result of -1 leaves the item unmarked. Result 0 skips the both-directions resolution
    // field, and result 1 skips the width resolution field.
    lock = CheckFeature38Lock(context);
    if (lock == -1) return false;
  }
  for (int j = 0; j < 8 && row->related[j]; ++j) {
    const WORD field = row->related[j];
    if ((field == fid::kdmExtOutput2SeparationSheet || field == fid::kdmSeparationSheetCycle) && GetApiVersion() < 10)
      continue;
    // The paper width or length marks only when both are non-zero, both dmFields bits are set and
    // that field moved; otherwise it is skipped without the general test.
    if (id == STI_PAPER_SIZE && (field == fid::dmPaperLength || field == fid::dmPaperWidth)) {
      const DWORD fields = Now(context, fid::dmFields);
      const DWORD both = DM_PAPERLENGTH | DM_PAPERWIDTH;
      if (Now(context, fid::dmPaperLength) && Now(context, fid::dmPaperWidth) && (fields & both) == both &&
          Moved(context, field))
        return true;
      continue;
    }
    if (id == STI_SCALING) {
      const DWORD type = Now(context, fid::kdmScaleType);
      if (type <= 2 && field == fid::kdmScaleV) continue;
      if (type == 2 && field == fid::kdmScaleH) {
        if (Moved(context, field)) return true;
        continue;
      }
    }
    if (id == STI_RESOLUTION &&
        ((lock == 0 && field == fid::kdmDstResolutionBoth) || (lock == 1 && field == fid::kdmDstResolutionW)))
      continue;
    // The margin select field is skipped. If it did not move, the item is unmarked, whatever its
    // other fields did.
    if (id == STI_MARGIN_SHIFT) {
      if (field == fid::kdmFuncSelectMargin) continue;
      if (!Moved(context, fid::kdmFuncSelectMargin)) return false;
    }
    if (id == STI_COLOR_MATCHING || id == STI_PRINTER_SIDE) {
      if (Moved(context, field)) return true;
      continue;
    }
    if (colour) {
      // Colour items examine the field itself, then the variants AdjustVariantField gives for 0, 1
      // and 2.
      for (DWORD kind = 0; kind < 4; ++kind) {
        const WORD examined = kind == 0 ? field : AdjustVariantField(context, field, kind - 1);
        if (FieldMarks(context, row, j, examined)) return true;
      }
      continue;
    }
    if (FieldMarks(context, row, j, field)) return true;
  }
  return false;
}

void FillChanged(DriverContext* context, const StatusItem* set, const void* record, BYTE* changed,
                 const ChapterListCopy* chapters, DWORD chapterNumber) {
  std::memset(changed, 0, ChangedBitmapBytes());
  const DWORD low = GetStatusMaxId(0);
  const DWORD high = GetStatusMaxId(1);
  // Ids run from 1 to the first maximum and then jump to 257. With maxima of 120 and 300, items 1
  // to 120 and then 257 to 300 are visited.
  for (DWORD id = 1; id <= high; id = id == low ? 257 : id + 1) {
    const StatusItem* row = FindStatusItem(id);
    if (!row || !row->enabled) continue;
    if (id != set->id) {
      if (ItemMarked(context, row)) MarkChangedItem(changed, id);
      continue;
    }
    // Setting special media marks the back cover or, failing that, the reverse cover when the
    // reverse-outside field moved, whichever option is usable.
    if (id == STI_SPECIAL_MEDIA) {
      if (Moved(context, fid::kdmExtOutput2ReverseCoverOutside)) {
        if (IsFieldOptionUsable(context, fid::kdmFuncSelectBack, 0, 3))
          MarkChangedItem(changed, STI_BACK_COVER);
        else if (IsFieldOptionUsable(context, fid::kdmFuncSelectReverseCover, 0, 3))
          MarkChangedItem(changed, STI_REVERSE_COVER);
      }
    } else if (SelfMarked(context, id, record)) {
      MarkChangedItem(changed, id);
    }
  }
  const bool chaptersMoved = ChapterListDiffers(context, chapters, chapterNumber) != 0;
  if (chaptersMoved) MarkChangedItem(changed, STI_CHAPTER_PAGES);
  // Settings are saved when the chapters moved or the chapter pages item itself was set.
  if (chaptersMoved || set->id == STI_CHAPTER_PAGES) SaveDeviceSettings(context->hPrinter, context, 3, DSS_INI_MODE);
}

}  // namespace

// Returns the first matching row's on/off field (low 16 bits) and sets *row to that row; with no
// match it sets *row to null and returns 0.
WORD FindFunctionSelectField(DWORD item, const FunctionSelectRow** row) {
  for (const FunctionSelectRow& each : kFunctionSelectRows) {
    if (each.item != item) continue;
    if (row) *row = &each;
    return static_cast<WORD>(each.onOffField & 0xFFFFu);
  }
  if (row) *row = nullptr;
  return 0;
}

// Every model option whose feature matches is applied; without a model nothing happens.
void ApplyFeatureTransacts(DriverContext* context, WORD feature) {
  if (!context || !context->model) return;
  for (ImageRef o = FirstModelOption(context->model); o; o = OptionNext(o))
    if (OptionFeatureId(o) == feature) ApplyOptionTransacts(o, context);
}

// Returns true with nothing done when the context, row, work area or saved settings is missing,
// and true after restoring the UI flag when the chapter copy fails. It returns false only when
// ReconcileApiDevmode fails.
bool PropagateStatusChange(DriverContext* context, const StatusItem* row, const void* record, BYTE* changed) {
  if (!context || !row || !context->work || !context->work->savedSettings) return true;
  const bool uiModeChange = Now(context, fid::kdmUIModeChange) == 1;
  if (uiModeChange) WriteFieldRawById(context, fid::kdmUIModeChange, 0);
  const DWORD chapterNumber = Now(context, fid::wdmChapterNum);
  ChapterListCopy chapters{0, nullptr};
  if (!TakeChapterListCopy(context, chapterNumber + 1, &chapters)) {
    if (uiModeChange) WriteFieldRawById(context, fid::kdmUIModeChange, 1);
    return true;
  }
  if (row->mainField) ApplyFeatureTransacts(context, static_cast<WORD>(row->mainField));
  ApplyItemTransacts(context, row->id, record);
  // The print method and the file a job merge merges into are kept together.
  for (WORD id : {fid::kdmPrnMethod, fid::kdmMergeFileName})
    if (SettingField* field = FindFieldById(context, id))
      WriteFeatureToStore(context->hPrinter, context, field, GetUserIniPath(context));

  // Captured before ApplyDerivedFields so that a size already custom keeps its width and length
  // after the derivation.
  const bool custom = Now(context, fid::dmPaperSize) == 256;
  const DWORD width = Now(context, fid::dmPaperWidth);
  const DWORD length = Now(context, fid::dmPaperLength);
  ApplyDerivedFields(context->settings, context, 3);
  // A paper size set to custom takes its size from the record via SetCustomPaperFromRecord instead
  // of the captured values.
  if (row->id == STI_PAPER_SIZE && RecordWord(record, 4) == 256) {
    SetCustomPaperFromRecord(context, static_cast<const BYTE*>(record));
  } else if (Now(context, fid::dmPaperSize) == 256) {
    // A custom size keeps the width and length it had before the derivation, when it had
    // them (a size that became custom only now keeps what the derivation gave).
    if (custom) {
      WriteFieldRawById(context, fid::dmPaperWidth, width);
      WriteFieldRawById(context, fid::dmPaperLength, length);
    }
    const DWORD fields = Now(context, fid::dmFields);
    WriteFieldRawById(context, fid::dmFields, (fields | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~DM_PAPERSIZE);
  }
  if (GetApiVersion() < 6 && row->id == STI_CMYK_PLANES) WriteFieldRawById(context, fid::kdmUseUserMacro, 1);
  // A merge that failed ends the change with its error: nothing after it is stored.
  if (!ReconcileApiDevmode(context, nullptr)) {
    // The error is taken first, because freeing the copy and writing the field may change the last
    // error; it is set again before returning.
    const DWORD error = GetLastError();
    FreeChapterListCopy(&chapters);
    if (uiModeChange) WriteFieldRawById(context, fid::kdmUIModeChange, 1);
    SetLastError(error);
    return false;
  }
  SendModuleEvent11(context);
  // Marks are computed only after a successful reconcile and before the chapter copy is freed,
  // since FillChanged compares against it.
  if (changed) FillChanged(context, row, record, changed, &chapters, chapterNumber);
  FreeChapterListCopy(&chapters);
  if (uiModeChange) WriteFieldRawById(context, fid::kdmUIModeChange, 1);
  return true;
}
