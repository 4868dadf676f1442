/*
 * Reads, writes and checks three page-geometry status items: the paper size, the print size and
 * the paper rotation. Each item travels in a 32-byte record whose first word is the record kind,
 * with values at offsets 4 to 16. SetPaperItem, VerifyPaperItem and GetPaperItem dispatch on the
 * item id to per-item handlers. The setters validate before writing, write through the field table
 * and through the DEVMODEW in context->settings, restore saved values when CheckPaperAgainstModel
 * reports a conflict, and finish with ApplyPaperChange. Custom sizes are in the user's unit in
 * records and public fields, and pass through FromUserUnits and ToUserUnits for the free-size
 * fields.
 */
#include "status_paper.h"

#include <cstring>
#include <utility>

#include "api_frame.h"
#include "base/driver_context.h"
#include "capability_engine.h"
#include "context/paper_sizes.h"
#include "context/units.h"
#include "devmode_exports.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/field_checks.h"
#include "model/option_rules.h"
#include "model/paper_and_lock_bits.h"
#include "option_services.h"
#include "status_engine.h"
#include "status_item_ids.h"
#include "stored/user_units.h"
#include "win/devmode.h"

namespace {

// Record size for all three items: GetRotation returns it as is, and the other getters pass it to
// RecordSizeOfKind.
constexpr std::int32_t kPaperRecordSize = 32;
constexpr DWORD kCustomPaper = 256;
constexpr DWORD kSameAsPaper = 1024;
constexpr DWORD kCustomPrintSize = 448;

DWORD Raw(DriverContext* context, WORD field) { return ReadFieldRawById(context, field); }
void Write(DriverContext* context, WORD field, DWORD value) { WriteFieldRawById(context, field, value); }
// Only a result of exactly 1 accepts; any other return from IsFieldValueAcceptable refuses the
// value.
[[nodiscard]] bool Acceptable(DriverContext* context, WORD field, DWORD value) {
  return IsFieldValueAcceptable(field, value, context) == 1;
}
DWORD At(const void* record, DWORD offset) { return RecordU32(record, offset); }

// The record's kind as the handlers read it: a kind newer than the item's is read as the
// item's newest layout, and 0 (on reading) asks for the newest.
DWORD KindOf(DWORD item, DWORD kind) {
  // Item 7 (the paper size) has 2 as its newest kind and every other item has 3, so KindOf(7, 5)
  // gives 2, KindOf(8, 0) gives 3 and KindOf(28, 2) gives 2.
  const DWORD newest = item == 7 ? 2 : 3;
  return kind == 0 || kind > newest ? newest : kind;
}

// The getters read the size of these list codes from the wdmFreeSize fields rather than from the
// public width and length.
[[nodiscard]] bool IsFreeSizeListPaper(DWORD paper) { return paper >= 384 && paper <= 393; }

// Values above 0x7FFFFFFF are clamped before the cast to int, so 0x80000000 reaches the conversion
// as 0x7FFFFFFF rather than as a negative number.
DWORD ToDots(DriverContext* context, DWORD units) {
  return static_cast<DWORD>(FromUserUnits(context, 0, static_cast<int>(units > 0x7FFFFFFFu ? 0x7FFFFFFFu : units)));
}
DWORD ToUnits(DriverContext* context, DWORD dots) {
  return static_cast<DWORD>(ToUserUnits(context, 0, static_cast<int>(dots > 0x7FFFFFFFu ? 0x7FFFFFFFu : dots)));
}

// The settings block is used in place as a DEVMODEW, so writes through this pointer change
// context->settings directly.
DEVMODEW* Public(DriverContext* context) { return reinterpret_cast<DEVMODEW*>(context->settings); }

// The option check of a field: 1 only for a value the option offers and the rules leave.
int OptionCheck(DriverContext* context, WORD field, DWORD value) {
  SettingField* descriptor = FindFieldById(context, field);
  if (!descriptor) return OPTION_INVALID;
  return ValidateFeatureValueByOption(descriptor, field, value, context, FindFieldOption(field, context));
}

// Every test (kind, paper code, lock alert, custom limits, orientation) runs before the first
// write, so a refused record returns -1 with nothing changed.
std::int32_t SetPaperSize(DriverContext* context, void* record) {
  const DWORD kind = KindOf(7, At(record, 0));
  if (KindNeedsNewerApi(7, At(record, 0))) return -1;
  const DWORD paper = At(record, 4);
  if (!Acceptable(context, fid::dmPaperSize, paper)) return -1;
  // While any lock bit is set, a paper code for which IsAlertRaisedByValue reports alert 10205 is
  // refused.
  if (AnyLockBitSet(context) && IsAlertRaisedByValue(context, fid::dmPaperSize, 10205, paper, 1)) return -1;
  DWORD width = At(record, 8);
  DWORD length = At(record, 12);
  if (paper == kCustomPaper) {
    if (!CheckCustomSizeLimits(context, width, length)) return -1;
    if (kind >= 2 && !Acceptable(context, fid::kdmPaperFreeSizeOrient, At(record, 16))) return -1;
  }
  // The old code is kept so that a model conflict below can put it back.
  const DWORD oldPaper = Raw(context, fid::dmPaperSize);
  Write(context, fid::dmPaperSize, paper);
  DEVMODEW* dm = Public(context);
  if (paper == kCustomPaper) {
    // The size is stored with the shorter side as the width. A record of 2970 by 2100 becomes
    // width 2100 and length 2970, and the swapped pair is written back into the caller's record,
    // so VerifyPaperSize compares against what was stored.
    if (width > length) {
      std::swap(width, length);
      PutRecordU32(record, 8, width);
      PutRecordU32(record, 12, length);
    }
    // Snapshot of the public fields and free-size fields, used for the rollback when the model
    // check fails.
    const short oldWidth = dm->dmPaperWidth;
    const short oldLength = dm->dmPaperLength;
    const DWORD oldFields = dm->dmFields;
    const DWORD oldFreeWidth = Raw(context, fid::kdmPaperFreeSizeWidth);
    const DWORD oldFreeLength = Raw(context, fid::kdmPaperFreeSizeLength);
    const DWORD dotsWidth = ToDots(context, width);
    const DWORD dotsLength = ToDots(context, length);
    // The test uses the user-unit values. A width of 40000 exceeds kPublicPaperLimit (32760), so
    // the size is kept only in the free-size fields and kdmFuncSelectFreeShortOver becomes 1.
    if (width > kPublicPaperLimit || length > kPublicPaperLimit) {
      // The public fields cannot carry the size: they are cleared, never given a wrapped value.
      Write(context, fid::kdmFuncSelectFreeShortOver, 1);
      dm->dmPaperWidth = 0;
      dm->dmPaperLength = 0;
      // With the public width and length cleared, DM_PAPERSIZE is set and the width and length
      // bits are dropped, so readers of the public block rely on the paper code.
      dm->dmFields = (dm->dmFields & ~static_cast<DWORD>(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_PAPERSIZE;
    } else {
      Write(context, fid::kdmFuncSelectFreeShortOver, 0);
      dm->dmPaperWidth = static_cast<short>(width);
      dm->dmPaperLength = static_cast<short>(length);
      // Here the public width and length carry the size, so their bits are set and DM_PAPERSIZE is
      // cleared.
      dm->dmFields = (dm->dmFields | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~static_cast<DWORD>(DM_PAPERSIZE);
    }
    // The free-size fields receive the converted size in both branches.
    Write(context, fid::kdmPaperFreeSizeWidth, dotsWidth);
    Write(context, fid::kdmPaperFreeSizeLength, dotsLength);
    // A non-zero result is a conflict. The paper code, the public width, length and dmFields, and
    // both free-size fields are restored from the saved copies before the error is set.
    if (CheckPaperAgainstModel(context)) {
      Write(context, fid::dmPaperSize, oldPaper);
      dm->dmPaperWidth = oldWidth;
      dm->dmPaperLength = oldLength;
      dm->dmFields = oldFields;
      Write(context, fid::kdmPaperFreeSizeWidth, oldFreeWidth);
      Write(context, fid::kdmPaperFreeSizeLength, oldFreeLength);
      // The comma expression records API_CONFLICT and then yields -1.
      return SetApiError(context, API_CONFLICT), -1;
    }
    if (kind >= 2) Write(context, fid::kdmPaperFreeSizeOrient, At(record, 16));
  } else {
    // A non-custom code only switches the dmFields bits; the public width and length values are
    // left as they were.
    dm->dmFields = (dm->dmFields & ~static_cast<DWORD>(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_PAPERSIZE;
  }
  // Runs only after every write above succeeded; its failure is reported as API_INTERNAL.
  if (!ApplyPaperChange(context, 1)) return SetApiError(context, API_INTERNAL), -1;
  return 1;
}

// Returns 1 when the stored state matches the record as the set left it (including any swapped
// width and length), otherwise -1.
std::int32_t VerifyPaperSize(DriverContext* context, const void* record) {
  const DWORD paper = At(record, 4);
  if (Raw(context, fid::dmPaperSize) != paper) return -1;
  if (paper != kCustomPaper) return 1;
  const DWORD width = At(record, 8);
  const DWORD length = At(record, 12);
  // The public width and length are compared only while kdmFuncSelectFreeShortOver is 0, because
  // above the public limit the set cleared them.
  if (Raw(context, fid::kdmFuncSelectFreeShortOver) == 0) {
    const DEVMODEW* dm = Public(context);
    // The public fields are short; going through WORD compares them as 0..65535 without sign
    // extension.
    if (static_cast<DWORD>(static_cast<WORD>(dm->dmPaperWidth)) != width ||
        static_cast<DWORD>(static_cast<WORD>(dm->dmPaperLength)) != length)
      return -1;
  }
  if (Raw(context, fid::kdmPaperFreeSizeWidth) != ToDots(context, width) ||
      Raw(context, fid::kdmPaperFreeSizeLength) != ToDots(context, length))
    return -1;
  if (KindOf(7, At(record, 0)) >= 2 && Raw(context, fid::kdmPaperFreeSizeOrient) != At(record, 16)) return -1;
  return 1;
}

// With a null record only the size for the kind is returned, so callers can size a buffer first. A
// kind the API version cannot serve fails before that.
std::int32_t GetPaperSize(DriverContext* context, void* record, DWORD callerKind) {
  if (KindNeedsNewerApi(7, callerKind)) return SetApiError(context, API_NEWER_KIND), -1;
  const DWORD kind = KindOf(7, callerKind);
  const std::int32_t size = RecordSizeOfKind(7, kind, kPaperRecordSize);
  if (!record) return size;
  const DWORD paper = Raw(context, fid::dmPaperSize);
  const DEVMODEW* dm = Public(context);
  // By default the public width and length are reported. When kdmFuncSelectFreeShortOver is set,
  // they are replaced by free-size values converted back to user units: kdmPaperFreeSize for the
  // custom code, wdmFreeSize for list codes.
  DWORD width = static_cast<WORD>(dm->dmPaperWidth);
  DWORD length = static_cast<WORD>(dm->dmPaperLength);
  if (Raw(context, fid::kdmFuncSelectFreeShortOver)) {
    if (paper == kCustomPaper) {
      width = ToUnits(context, Raw(context, fid::kdmPaperFreeSizeWidth));
      length = ToUnits(context, Raw(context, fid::kdmPaperFreeSizeLength));
    } else if (IsFreeSizeListPaper(paper)) {
      width = ToUnits(context, Raw(context, fid::wdmFreeSizeWidth));
      length = ToUnits(context, Raw(context, fid::wdmFreeSizeLength));
    }
  }
  PutRecordU32(record, 4, paper);
  PutRecordU32(record, 8, width);
  PutRecordU32(record, 12, length);
  DWORD orientation = 0;
  if (kind >= 2) {
    if (paper == kCustomPaper) orientation = Raw(context, fid::kdmPaperFreeSizeOrient);
    else if (IsFreeSizeListPaper(paper)) orientation = Raw(context, fid::wdmSrcFreeSizeOrient);
  }
  // Offset 16 is always written: kind 1 gets 0, and codes without an orientation field get 0 too.
  PutRecordU32(record, 16, orientation);
  return size;
}

// The print code kSameAsPaper skips every option check. A custom print size is refused for kind 1.
// Kind 2 adds width and length, and kind 3 adds orientation. Width and length are converted before
// the checks, so the option checks see converted values.
std::int32_t SetPrintSize(DriverContext* context, const void* record) {
  if (KindNeedsNewerApi(8, At(record, 0))) return -1;
  const DWORD kind = KindOf(8, At(record, 0));
  const DWORD print = At(record, 4);
  if (!Acceptable(context, fid::kdmOutPaperSize, print)) return -1;
  const DWORD width = ToDots(context, At(record, 8));
  const DWORD length = ToDots(context, At(record, 12));
  if (print != kSameAsPaper) {
    if (OptionCheck(context, fid::kdmOutPaperSize, print) != OPTION_VALID) return -1;
    if (print == kCustomPrintSize) {
      if (kind == 1) return -1;
      if (OptionCheck(context, fid::kdmPrintFreeSizeWidth, width) != OPTION_VALID ||
          OptionCheck(context, fid::kdmPrintFreeSizeLength, length) != OPTION_VALID)
        return -1;
      if (kind >= 3 && !Acceptable(context, fid::kdmPrintFreeSizeOrient, At(record, 16))) return -1;
    }
  }
  // The print code is written for every kind. The free-size fields change only for a custom print
  // size with kind 2 or more, and on a conflict these three fields are restored.
  const DWORD oldPrint = Raw(context, fid::kdmOutPaperSize);
  Write(context, fid::kdmOutPaperSize, print);
  if (print == kCustomPrintSize && kind >= 2) {
    const DWORD oldWidth = Raw(context, fid::kdmPrintFreeSizeWidth);
    const DWORD oldLength = Raw(context, fid::kdmPrintFreeSizeLength);
    Write(context, fid::kdmPrintFreeSizeWidth, width);
    Write(context, fid::kdmPrintFreeSizeLength, length);
    if (CheckPaperAgainstModel(context)) {
      Write(context, fid::kdmOutPaperSize, oldPrint);
      Write(context, fid::kdmPrintFreeSizeWidth, oldWidth);
      Write(context, fid::kdmPrintFreeSizeLength, oldLength);
      return SetApiError(context, API_CONFLICT), -1;
    }
    if (kind >= 3) Write(context, fid::kdmPrintFreeSizeOrient, At(record, 16));
  }
  if (!ApplyPaperChange(context, 1)) return SetApiError(context, API_INTERNAL), -1;
  return 1;
}

// Unlike VerifyPaperSize, the stored free-size values are converted back to user units and
// compared with the record's values.
std::int32_t VerifyPrintSize(DriverContext* context, const void* record) {
  const DWORD kind = KindOf(8, At(record, 0));
  const DWORD print = At(record, 4);
  if (Raw(context, fid::kdmOutPaperSize) != print) return -1;
  if (print == kCustomPrintSize && kind >= 2) {
    if (ToUnits(context, Raw(context, fid::kdmPrintFreeSizeWidth)) != At(record, 8) ||
        ToUnits(context, Raw(context, fid::kdmPrintFreeSizeLength)) != At(record, 12))
      return -1;
    if (kind >= 3 && Raw(context, fid::kdmPrintFreeSizeOrient) != At(record, 16)) return -1;
  }
  return 1;
}

// A kind-1 record has no room for a custom print size, so that case is reported as API_NEWER_KIND
// rather than returned partly filled.
std::int32_t GetPrintSize(DriverContext* context, void* record, DWORD callerKind) {
  if (KindNeedsNewerApi(8, callerKind)) return SetApiError(context, API_NEWER_KIND), -1;
  const DWORD kind = KindOf(8, callerKind);
  const DWORD print = Raw(context, fid::kdmOutPaperSize);
  if (kind == 1 && print == kCustomPrintSize) return SetApiError(context, API_NEWER_KIND), -1;
  const std::int32_t size = RecordSizeOfKind(8, kind, kPaperRecordSize);
  if (!record) return size;
  PutRecordU32(record, 4, print);
  // Offset 16 is zeroed before the kind-1 return, so kind 1 and kind 2 always report orientation
  // 0.
  PutRecordU32(record, 16, 0);
  if (kind < 2) return size;
  const DWORD paper = Raw(context, fid::dmPaperSize);
  DWORD width = 0, length = 0, orientation = 0;
  // kSameAsPaper mirrors GetPaperSize's width and length choice without an orientation. The custom
  // print code uses kdmPrintFreeSize, list codes use wdmFreeSize, and any other code asks the
  // model, leaving 0 by 0 when GetModelPaperSize fails.
  if (print == kSameAsPaper) {
    const DEVMODEW* dm = Public(context);
    width = static_cast<WORD>(dm->dmPaperWidth);
    length = static_cast<WORD>(dm->dmPaperLength);
    if (Raw(context, fid::kdmFuncSelectFreeShortOver) && paper == kCustomPaper) {
      width = ToUnits(context, Raw(context, fid::kdmPaperFreeSizeWidth));
      length = ToUnits(context, Raw(context, fid::kdmPaperFreeSizeLength));
    } else if (Raw(context, fid::kdmFuncSelectFreeShortOver) && IsFreeSizeListPaper(paper)) {
      width = ToUnits(context, Raw(context, fid::wdmFreeSizeWidth));
      length = ToUnits(context, Raw(context, fid::wdmFreeSizeLength));
    }
  } else if (print == kCustomPrintSize) {
    width = ToUnits(context, Raw(context, fid::kdmPrintFreeSizeWidth));
    length = ToUnits(context, Raw(context, fid::kdmPrintFreeSizeLength));
    orientation = Raw(context, fid::kdmPrintFreeSizeOrient);
  } else if (IsFreeSizeListPaper(print)) {
    width = ToUnits(context, Raw(context, fid::wdmFreeSizeWidth));
    length = ToUnits(context, Raw(context, fid::wdmFreeSizeLength));
    orientation = Raw(context, fid::wdmFreeSizeOrient);
  } else {
    POINTL extent{0, 0};
    if (GetModelPaperSize(context, &extent, fid::kdmOutPaperSize)) {
      width = static_cast<DWORD>(extent.x);
      length = static_cast<DWORD>(extent.y);
    }
  }
  PutRecordU32(record, 8, width);
  PutRecordU32(record, 12, length);
  if (kind >= 3) PutRecordU32(record, 16, orientation);
  return size;
}

// The flags are passed through unchanged: the setter and verifier use 3, the getter uses 1.
[[nodiscard]] bool LayoutUsable(DriverContext* context, WORD field, DWORD flags) {
  return IsFieldOptionUsable(context, field, 0, flags) != 0;
}

// Kind 0 on setting means no change and returns 1 without writing. Kind 1 carries only the
// rotation. Mode 2 writes the rotation with the mode. Kind 2 with another mode writes only the
// mode and ignores the rotation. Kind 3 writes nothing for modes other than 1 and 2.
std::int32_t SetRotation(DriverContext* context, const void* record) {
  const DWORD recordKind = At(record, 0);
  if (KindNeedsNewerApi(28, recordKind)) return -1;
  if (recordKind == 0) return 1;
  const DWORD kind = KindOf(28, recordKind);
  const DWORD rotation = At(record, 4);
  if (kind == 1) {
    if (!Acceptable(context, fid::kdmExtOutputPaperRotation, rotation)) return -1;
    Write(context, fid::kdmExtOutputPaperRotation, rotation);
    return 1;
  }
  const DWORD mode = At(record, 8);
  if (!Acceptable(context, fid::kdmRotationMode, mode)) return -1;
  if (mode == 2) {
    if (!Acceptable(context, fid::kdmExtOutputPaperRotation, rotation)) return -1;
    Write(context, fid::kdmExtOutputPaperRotation, rotation);
    Write(context, fid::kdmRotationMode, mode);
    return 1;
  }
  if (kind == 2) {
    Write(context, fid::kdmRotationMode, mode);
    return 1;
  }
  if (mode != 1) return 1;
  Write(context, fid::kdmRotationMode, mode);
  const WORD layouts[2] = {fid::kdmNupLayout, fid::kdmBookLayout};
  for (int i = 0; i < 2; ++i) {
    // Each layout is written only when its option is usable; an unusable one keeps its value and
    // its record word is ignored.
    if (!LayoutUsable(context, layouts[i], 3)) continue;
    const DWORD value = At(record, 12 + 4 * static_cast<DWORD>(i));
    // A refusal here returns -1 but leaves in place the mode written above and, for the booklet
    // layout, the N-up layout already written.
    if (!Acceptable(context, layouts[i], value)) return -1;
    Write(context, layouts[i], value);
  }
  return 1;
}

// For kind 1 only the rotation is compared. Every other kind compares the mode, and compares the
// rotation when the mode is 2. Kind 3 with a mode other than 2 also compares each usable layout.
std::int32_t VerifyRotation(DriverContext* context, const void* record) {
  const DWORD recordKind = At(record, 0);
  if (recordKind == 0) return 1;
  const DWORD kind = KindOf(28, recordKind);
  const DWORD rotation = At(record, 4);
  if (kind == 1) return Raw(context, fid::kdmExtOutputPaperRotation) == rotation ? 1 : -1;
  const DWORD mode = At(record, 8);
  if (mode == 2 && Raw(context, fid::kdmExtOutputPaperRotation) != rotation) return -1;
  if (Raw(context, fid::kdmRotationMode) != mode) return -1;
  if (kind == 3 && mode != 2) {
    const WORD layouts[2] = {fid::kdmNupLayout, fid::kdmBookLayout};
    for (int i = 0; i < 2; ++i)
      if (LayoutUsable(context, layouts[i], 3) && Raw(context, layouts[i]) != At(record, 12 + 4 * static_cast<DWORD>(i)))
        return -1;
  }
  return 1;
}

// The size returned is kPaperRecordSize for every kind. A layout whose option is not usable under
// flags 1 is reported as 0.
std::int32_t GetRotation(DriverContext* context, void* record, DWORD callerKind) {
  if (KindNeedsNewerApi(28, callerKind)) return SetApiError(context, API_NEWER_KIND), -1;
  if (!record) return kPaperRecordSize;
  const DWORD kind = KindOf(28, callerKind);
  PutRecordU32(record, 4, Raw(context, fid::kdmExtOutputPaperRotation));
  if (kind >= 2) PutRecordU32(record, 8, Raw(context, fid::kdmRotationMode));
  if (kind >= 3) {
    PutRecordU32(record, 12, LayoutUsable(context, fid::kdmNupLayout, 1) ? Raw(context, fid::kdmNupLayout) : 0);
    PutRecordU32(record, 16, LayoutUsable(context, fid::kdmBookLayout, 1) ? Raw(context, fid::kdmBookLayout) : 0);
  }
  return kPaperRecordSize;
}

}  // namespace

// A zero width or length returns 0 before any capability is queried. With minimum {1000, 1480} and
// maximum {2970, 4320}, a width of 2100 and a length of 2970 give 1, while a width of 3000 gives
// 0.
int CheckCustomSizeLimits(DriverContext* context, DWORD width, DWORD length) {
  if (width == 0 || length == 0) return 0;
  DWORD maximum[2] = {};
  DWORD minimum[2] = {};
  if (GetApiVersion() < 16) {
    // Below API version 16 the bounds arrive as WORD pairs and are widened to DWORD; from version
    // 16 they arrive as DWORD pairs.
    WORD pair[2] = {};
    QueryCapability(context, 13, pair);
    maximum[0] = pair[0];
    maximum[1] = pair[1];
    // The pair is cleared so that a query which writes nothing yields a minimum of 0 rather than
    // the maximum just read.
    pair[0] = pair[1] = 0;
    QueryCapability(context, 14, pair);
    minimum[0] = pair[0];
    minimum[1] = pair[1];
  } else {
    QueryCapability(context, 124, maximum);
    QueryCapability(context, 125, minimum);
  }
  return width >= minimum[0] && width <= maximum[0] && length >= minimum[1] && length <= maximum[1] ? 1 : 0;
}

// A null context, settings block or record returns -1, as does an id outside these three items;
// the changed bitmap and mode arguments are not used.
std::int32_t SetPaperItem(DriverContext* context, DWORD id, void* record, BYTE*, std::int32_t) {
  if (!context || !context->settings || !record) return -1;
  switch (id) {
    case STI_PAPER_SIZE: return SetPaperSize(context, record);
    case STI_PRINT_SIZE: return SetPrintSize(context, record);
    case STI_PAPER_ROTATION: return SetRotation(context, record);
    default: return -1;
  }
}

std::int32_t VerifyPaperItem(DriverContext* context, DWORD id, void* record, BYTE*, std::int32_t) {
  if (!context || !context->settings || !record) return -1;
  switch (id) {
    case STI_PAPER_SIZE: return VerifyPaperSize(context, record);
    case STI_PRINT_SIZE: return VerifyPrintSize(context, record);
    case STI_PAPER_ROTATION: return VerifyRotation(context, record);
    default: return -1;
  }
}

// The record may be null here, so each getter can return the record size alone.
std::int32_t GetPaperItem(DriverContext* context, DWORD id, void* record, DWORD kind) {
  if (!context || !context->settings) return -1;
  switch (id) {
    case STI_PAPER_SIZE: return GetPaperSize(context, record, kind);
    case STI_PRINT_SIZE: return GetPrintSize(context, record, kind);
    case STI_PAPER_ROTATION: return GetRotation(context, record, kind);
    default: return -1;
  }
}
