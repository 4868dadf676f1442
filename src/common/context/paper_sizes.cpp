/*
 * Answers paper sizes and printable areas. Model papers come from the paper option's value items
 * and their page value records; user paper codes come from the free-size records or from the
 * free-size setting fields. GetSourcePaperSize chooses between GetUserPaperSize and
 * GetModelPaperSize by the raw paper code. GetOutputPaperSize reuses that path by writing the
 * output code into dmPaperSize for one call and then restoring it. Every record walk stops after
 * 65536 steps, and free sizes are converted from dots with a resolution of 1200 into 0.1 mm.
 */
#include "context/paper_sizes.h"

#include "base/deliverable.h"
#include "base/driver_context.h"
#include "context/devmode_checks.h"
#include "context/free_size_load_save.h"
#include "context/units.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/free_size_entries.h"
#include "model/model_image.h"
#include "model/option_lookup.h"
#include "model/paper_and_lock_bits.h"
#include "model/paper_map_rows.h"
#include "stored/devmode_version_tag.h"
#include "stored/field_value_or_string.h"
#include "stored/free_size_list.h"
#include "stored/paper_map.h"
#include "stored/user_units.h"

namespace {

constexpr DWORD kUserPaper256 = 256;
constexpr DWORD kUserPaper448 = 448;
// Page records of one item are bounded by the reader.
constexpr DWORD kMaxRecordWalk = 65536;

// A page value record: next, first key, second key, condition item and value, then
// x0, y0, w, h, px, py.
std::int32_t Number(ImageRef record, int n) { return static_cast<std::int32_t>(record.U32(pv::kNumbers + 4 * n)); }

// A linear walk of the option's value items, comparing each value id. The result is null when no
// item matches or the step cap is reached.
ImageRef FindItem(ImageRef option, DWORD valueId) {
  DWORD walked = 0;
  for (ImageRef it = OptionValues(option); it && walked < kMaxRecordWalk; it = ItemNext(it), ++walked) {
    if (static_cast<DWORD>(ItemValueId(it)) == valueId) return it;
  }
  return ImageRef{};
}

// A condition item of 0 makes the record unconditional. A condition whose field cannot be found by
// keyword rejects the record rather than accepting it.
[[nodiscard]] bool ConditionHolds(DriverContext* context, ImageRef record) {
  const WORD item = record.U16(pv::kConditionItem);
  if (item == 0) return true;
  SettingField* field = FindFieldByKeyword(context, static_cast<std::int16_t>(item));
  if (!field) return false;
  return GetFieldValue(context, field) == record.U16(pv::kConditionValue);
}

// The free-size record of a list index, or null outside the twelve records.
const FreeSizeRecord* FreeSizeAt(DriverContext* context, int index) {
  // A null context or work area gives null as well, so callers need only the one check.
  if (!context || !context->work || index < 0 || index >= kFreeSizeRecordCount) return nullptr;
  return &context->work->freeSizes[index];
}

int TenthMmOf(DWORD dots) { return DotsToUserUnits(kUnitTenthMm, static_cast<int>(dots), 1200); }

[[nodiscard]] bool FreeSizeFromRecord(DriverContext* context, int index, int* width, int* length) {
  const FreeSizeRecord* record = FreeSizeAt(context, index);
  if (!record) return false;
  *width = TenthMmOf(record->width);
  *length = TenthMmOf(record->length);
  return true;
}

void FreeSizeFromFields(DriverContext* context, int* width, int* length) {
  *width = TenthMmOf(GetFieldValueById(context, fid::wdmFreeSizeWidth));
  *length = TenthMmOf(GetFieldValueById(context, fid::wdmFreeSizeLength));
}

std::int32_t SignedRaw(DriverContext* context, WORD id) { return static_cast<std::int32_t>(ReadFieldRawById(context, id)); }

}  // namespace

DWORD ScaleDotsToResolution(DWORD value, DWORD resolution) {
  if (resolution == 0) return 0;
  // Splitting by 1200 keeps the products small. For example, value 2500 at resolution 600 gives 2
  // x 600 = 1200 plus (100 x 600) / 1200 = 50, so 1250, the same as 2500 x 600 / 1200, without
  // forming 1,500,000. Only the remainder term truncates.
  return (value / 1200u) * resolution + ((value % 1200u) * resolution) / 1200u;
}

int GetPaperImageableArea(DriverContext* context, RECTL* rect, POINTL* size, DWORD paperValue) {
  if (rect) *rect = RECTL{};
  if (size) *size = POINTL{};
  if (!context || !context->model) return 0;
  ImageRef option = GetOptionForFeature(fid::dmPaperSize, context);
  if (!option) return 0;
  // The record's first key must equal this resolution on both passes. Orientation o is compared
  // with the second key only on the first pass.
  const DWORD r = GetFieldValueById(context, fid::kdmDstResolutionW);
  const DWORD o = GetFieldValueById(context, fid::dmOrientation);
  ImageRef paper = FindItem(option, paperValue);
  if (!paper) return 0;
  ImageRef first = paper.Plain(item::kPageValues);
  // Same orientation first, then a record of the other orientation, turned.
  for (int pass = 0; pass < 2; ++pass) {
    DWORD walked = 0;
    // Records are chained through their next field from the item's first page record. The first
    // record that passes the keys and its condition wins.
    for (ImageRef rec = first; rec && walked < kMaxRecordWalk; rec = rec.Plain(pv::kNext), ++walked) {
      if (rec.U16(pv::kFirstKey) != r) continue;
      if (pass == 0 && rec.U16(pv::kSecondKey) != o) continue;
      if (!ConditionHolds(context, rec)) continue;
      const std::int32_t x0 = Number(rec, 0), y0 = Number(rec, 1), w = Number(rec, 2), h = Number(rec, 3);
      const std::int32_t px = Number(rec, 4), py = Number(rec, 5);
      RECTL area{};
      POINTL paperSize{};
      if (pass == 0) {
        area = RECTL{x0, y0, x0 + w, y0 + h};
        paperSize = POINTL{px, py};
      } else {
        // Turning swaps the axes. For x0=10, y0=20, w=100, h=200 the rectangle becomes {20, 10,
        // 220, 110}, and the paper size is swapped to {py, px}.
        area = RECTL{y0, x0, y0 + h, x0 + w};
        paperSize = POINTL{py, px};
      }
      if (rect) *rect = area;
      if (size) *size = paperSize;
      return 1;
    }
  }
  return 0;
}

int GetModelPaperSize(DriverContext* context, POINTL* out, WORD fieldId) {
  if (!context || !context->model || !out) return 0;
  ImageRef option = GetOptionForFeature(fid::dmPaperSize, context);
  if (!option) return 0;
  DWORD value = 0;
  if (fieldId != 0) {
    value = GetFieldValueById(context, fieldId);
  } else {
    // With fieldId 0, the paper field is the one whose keyword equals the paper option's item id.
    SettingField* paperField = FindFieldByKeyword(context, static_cast<std::int16_t>(OptionItemId(option)));
    if (!paperField) return 0;
    value = GetFieldValue(context, paperField);
  }
  ImageRef paper = FindItem(option, value);
  if (!paper) return 0;
  const auto first = static_cast<std::int32_t>(paper.U32(item::kFirstSize));
  const auto second = static_cast<std::int32_t>(paper.U32(item::kSecondSize));
  // A raw orientation of 2 swaps the item's two sizes, so x is always the width as printed.
  if (ReadFieldRawById(context, fid::dmOrientation) == 2) {
    *out = POINTL{second, first};
  } else {
    *out = POINTL{first, second};
  }
  return 1;
}

int GetSourcePaperSize(DriverContext* context, POINTL* out) {
  if (!context || !context->model || !out) return 0;
  ImageRef option = GetOptionForFeature(fid::dmPaperSize, context);
  if (!option) return 0;
  SettingField* paperField = FindFieldByKeyword(context, static_cast<std::int16_t>(OptionItemId(option)));
  // The raw value of dmPaperSize is used when the option's own field cannot be found by keyword.
  const DWORD p = paperField ? ReadFieldRaw(context, paperField) : ReadFieldRawById(context, fid::dmPaperSize);
  if (IsUserPaperCode(p)) return GetUserPaperSize(context, out, p, kUserPaperSource);
  return GetModelPaperSize(context, out, 0);
}

int GetOutputPaperSize(DriverContext* context, POINTL* out) {
  if (!context || !out) return 0;
  const DWORD p = ReadFieldRawById(context, fid::kdmOutPaperSize);
  if (IsSameAsSourcePaper(p)) return GetSourcePaperSize(context, out);
  if (IsUserPaperCode(p)) return GetUserPaperSize(context, out, p, kUserPaperOutput);
  // The output code is put into dmPaperSize only while GetSourcePaperSize runs. The saved value is
  // written back whatever the result, so the caller's source paper is unchanged.
  const DWORD saved = ReadFieldRawById(context, fid::dmPaperSize);
  WriteFieldRawById(context, fid::dmPaperSize, p);
  const int found = GetSourcePaperSize(context, out);
  WriteFieldRawById(context, fid::dmPaperSize, saved);
  return found;
}

int GetUserPaperSize(DriverContext* context, POINTL* out, DWORD paperCode, int sourceSide) {
  if (!context || !out) return 0;
  // An index outside the twelve records makes FreeSizeAt answer null, so the record-based paths
  // answer 0.
  const int index = FreeSizeIndexFromPaperId(paperCode, context);
  int width = 0, length = 0;
  bool publicSize = false;
  if (sourceSide) {
    const bool hasPaperSize = (ReadFieldRawById(context, fid::dmFields) & DM_PAPERSIZE) != 0;
    // On the source side there are three sources. The free-size fields are reread when dmFields
    // has DM_PAPERSIZE and the code is not 256. The stored record is used when
    // kdmFuncSelectFreeShortOver is 1. Otherwise the public width and length fields are used.
    if (hasPaperSize && ReadFieldRawById(context, fid::dmPaperSize) != kUserPaper256) {
      LoadUserPaperNames(context, paperCode, index);
      if (!ReadFreeSize(context, index)) return 0;
      FreeSizeFromFields(context, &width, &length);
    } else if (ReadFieldRawById(context, fid::kdmFuncSelectFreeShortOver) == 1) {
      LoadUserPaperNames(context, paperCode, index);
      if (!FreeSizeFromRecord(context, index, &width, &length)) return 0;
    } else {
      width = SignedRaw(context, fid::dmPaperWidth);
      length = SignedRaw(context, fid::dmPaperLength);
      // The rendering build and the settings API return the public width and length as they are.
      publicSize = true;
    }
    // Landscape swaps width and length, except for public sizes outside the interface build.
    if (ReadFieldRawById(context, fid::dmOrientation) == 2 && !(publicSize && !IsInterfaceBuild())) {
      const int t = width;
      width = length;
      length = t;
    }
  } else {
    // On the output side, code 448 takes the stored record after its names are loaded. Every other
    // code reads the free size into the setting fields first.
    if (paperCode == kUserPaper448) {
      LoadUserPaperNames(context, paperCode, index);
      if (!FreeSizeFromRecord(context, index, &width, &length)) return 0;
    } else {
      if (!ReadFreeSize(context, index)) return 0;
      FreeSizeFromFields(context, &width, &length);
    }
    // The rendering build turns the output size by the free-size record's own orientation.
    const FreeSizeRecord* record = IsRenderingBuild() ? FreeSizeAt(context, index) : nullptr;
    if (record && record->orientation == 2) {
      const int t = width;
      width = length;
      length = t;
    }
  }
  *out = POINTL{width, length};
  return 1;
}

// The names are loaded before the record is read, so the tray comes from the record for this code.
// The tray is 0 when the index has no record.
DWORD GetUserPaperTray(DriverContext* context, DWORD paperCode, int mode) {
  if (!IsUserPaperCode(paperCode)) return 0;
  const int index = FreeSizeIndexFromPaperId(paperCode, context);
  LoadUserPaperNames(context, paperCode, index);
  const FreeSizeRecord* record = FreeSizeAt(context, index);
  const DWORD tray = record ? record->tray : 0;
  // Mode 0 answers the tray itself, so a tray of 0 cannot be told apart from the failure answer.
  if (mode == 0) return tray;
  if (mode == 1) {
    WriteFieldRawById(context, fid::dmDefaultSource, tray);
    return 1;
  }
  return 0;
}
