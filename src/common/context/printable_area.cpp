/*
 * Turns a paper value into the dot geometry of the context's source and output paper fields and,
 * for the source side, into the device-mode's public paper length, width and dmFields bits.
 * DerivePaper fills the source fields from a free-size record or from the model's paper table.
 * DeriveOutput does the same for the output fields, and ComputePrintableArea takes the source size
 * from explicit public length and width instead. Each side is six consecutive field ids written by
 * WriteSide, and PublicFields sends public reads and writes either through the field engine or
 * straight into another device-mode buffer.
 */
#include "context/printable_area.h"

#include <cstddef>
#include <cstring>

#include "base/deliverable.h"
#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "context/devmode_checks.h"
#include "context/free_size_load_save.h"
#include "context/module_loading.h"
#include "context/paper_sizes.h"
#include "context/units.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "fields/value_maps.h"
#include "model/free_size_entries.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "model/paper_and_lock_bits.h"
#include "model/paper_map_rows.h"
#include "model/tray_matches.h"
#include "stored/devmode_version_tag.h"
#include "stored/field_value_or_string.h"
#include "stored/free_size_list.h"
#include "stored/paper_map.h"
#include "stored/user_units.h"
#include "win/devmode.h"

namespace {

// An output paper value meaning the output takes the source paper; DeriveOutput then resolves it
// to the public paper size.
constexpr DWORD kSameAsSource = 1024;
constexpr DWORD kUserPaper256 = 256;

DWORD U(std::int32_t v) { return static_cast<DWORD>(v); }

// A public member of a device-mode: through the field engine when it is the context's own
// device-mode, else into the given buffer.
struct PublicFields {
  DriverContext* context;
  BYTE* devmode;

  // A null buffer counts as own when the context has no device-mode either, so the field engine is
  // used then; otherwise a null buffer makes reads give 0 and writes do nothing.
  [[nodiscard]] bool Own() const { return devmode == GetContextDevmode(context); }

  SHORT ReadShort(WORD id, std::size_t offset) const {
    if (Own()) return static_cast<SHORT>(ReadFieldRawById(context, id));
    SHORT v = 0;
    if (devmode) std::memcpy(&v, devmode + offset, sizeof v);
    return v;
  }
  void WriteShort(WORD id, std::size_t offset, int value) const {
    if (Own()) {
      WriteFieldRawById(context, id, static_cast<DWORD>(value));
    } else if (devmode) {
      const auto v = static_cast<SHORT>(value);
      std::memcpy(devmode + offset, &v, sizeof v);
    }
  }
  DWORD Fields() const {
    if (Own()) return ReadFieldRawById(context, fid::dmFields);
    DWORD v = 0;
    if (devmode) std::memcpy(&v, devmode + offsetof(DEVMODEW, dmFields), sizeof v);
    return v;
  }
  // Clears before it sets, so a bit in both masks ends set; e.g. set DM_PAPERSIZE with clear
  // DM_PAPERLENGTH|DM_PAPERWIDTH keeps every other bit and leaves only the paper size among the
  // three.
  void SetFields(DWORD set, DWORD clear) const {
    const DWORD v = (Fields() & ~clear) | set;
    if (Own()) {
      WriteFieldRawById(context, fid::dmFields, v);
    } else if (devmode) {
      std::memcpy(devmode + offsetof(DEVMODEW, dmFields), &v, sizeof v);
    }
  }
  SHORT PaperSize() const { return ReadShort(fid::dmPaperSize, offsetof(DEVMODEW, dmPaperSize)); }
  SHORT PaperLength() const { return ReadShort(fid::dmPaperLength, offsetof(DEVMODEW, dmPaperLength)); }
  SHORT PaperWidth() const { return ReadShort(fid::dmPaperWidth, offsetof(DEVMODEW, dmPaperWidth)); }
  void SetPaperLength(int v) const { WriteShort(fid::dmPaperLength, offsetof(DEVMODEW, dmPaperLength), v); }
  void SetPaperWidth(int v) const { WriteShort(fid::dmPaperWidth, offsetof(DEVMODEW, dmPaperWidth), v); }
};

void WriteRaw(DriverContext* context, WORD id, std::int32_t value) { WriteFieldRawById(context, id, U(value)); }

// The six fields of one side: length, width, printable length, printable width, x, y.
void WriteSide(DriverContext* context, WORD first, std::int32_t length, std::int32_t width, std::int32_t printLength,
               std::int32_t printWidth, std::int32_t x, std::int32_t y) {
  // Relies on the six fields of a side having consecutive ids from first; the printable sizes come
  // from the caller, e.g. length 9921 with a top margin of 118 gives 9685.
  WriteRaw(context, first, length);
  WriteRaw(context, static_cast<WORD>(first + 1), width);
  WriteRaw(context, static_cast<WORD>(first + 2), printLength);
  WriteRaw(context, static_cast<WORD>(first + 3), printWidth);
  WriteRaw(context, static_cast<WORD>(first + 4), x);
  WriteRaw(context, static_cast<WORD>(first + 5), y);
}

// Length and width (1200 dpi) of a free-size record; false outside the twelve records.
[[nodiscard]] bool RecordSize(DriverContext* context, int index, DWORD* length, DWORD* width) {
  if (!context->work || index < 0 || index >= kFreeSizeRecordCount) return false;
  *length = context->work->freeSizes[index].length;
  *width = context->work->freeSizes[index].width;
  return true;
}

// A 1200-dpi length held within the product's limits of the field, in the user's unit.
DWORD HoldWithinLimits(DriverContext* context, WORD limitField, DWORD dots) {
  int minimum = 0, maximum = 0;
  // When the product gives no limits for the field, the length passes unchanged.
  if (!GetFreeSizeLimits(context, limitField, &minimum, &maximum)) return dots;
  // The test is made in the user's unit and only a clamped value goes back to 1200 dpi: with
  // limits 100..300, a length of 50 user units returns FromUserUnits(100), while 200 returns the
  // original dots untouched.
  const int u = ToUserUnits(context, 0, static_cast<int>(dots));
  if (u < minimum) return static_cast<DWORD>(FromUserUnits(context, 0, minimum));
  if (u > maximum) return static_cast<DWORD>(FromUserUnits(context, 0, maximum));
  return dots;
}

// Orientation 2 is the device-mode's landscape value.
[[nodiscard]] bool Landscape(DriverContext* context) { return ReadFieldRawById(context, fid::dmOrientation) == 2; }

void DerivePaper(DWORD a, WORD b, DriverContext* context, BYTE* d, bool turn) {
  if (!context || !context->settings) return;
  const PublicFields pub{context, d};
  SettingField* field = FindFieldById(context, b);
  // The imageable-area lookup takes the field's option index, so the raw value is mapped first;
  // with no field the raw value is used as is.
  const DWORD v = field ? RawToOptionIndex(context, field, a) : a;
  RECTL rect{};
  POINTL size{};
  const int found = GetPaperImageableArea(context, &rect, &size, v);
  // Reset before branching so that every path except an oversized free size leaves the flag 0.
  WriteFieldRawById(context, fid::kdmFuncSelectFreeShortOver, 0);

  if (IsFreeSizeListPaper(a, context)) {
    // Free sizes that could not be read give no size: the paper fields stay as they were
    // (never the sizes the records held before), the read's error the last error.
    if (!InitFreeSizes(context)) return;
    const DWORD res = ReadFieldRawById(context, fid::kdmDstResolutionW);
    const int index = FreeSizeIndexFromPaperId(a, context);
    LoadUserPaperNames(context, a, index);
    FreeSizeRecordToCurrent(context, index);
    DWORD length = 0, width = 0;
    DropAnswer(RecordSize(context, index, &length, &width), "an index outside the list gives no size: length and width stay 0, which the limits below hold");
    width = HoldWithinLimits(context, fid::wdmFreeSizeWidth, width);
    length = HoldWithinLimits(context, fid::wdmFreeSizeLength, length);
    // The settings API keeps the portrait length and width in the public fields.
    const DWORD publicLength = length, publicWidth = width;
    const bool portraitPublic = IsSettingsApiBuild();
    // Only the source dot fields follow the swap; in a settings API build the public fields below
    // keep the unswapped pair.
    if (turn && Landscape(context)) {
      const DWORD t = length;
      length = width;
      width = t;
    }
    // A size the 16-bit public fields cannot hold; e.g. a length of 160000 sets the flag, the
    // public length and width are zeroed and dmFields drops their bits at the end.
    const DWORD over = (length > kFreeSizeShortLimit || width > kFreeSizeShortLimit) ? 1 : 0;
    WriteFieldRawById(context, fid::kdmFuncSelectFreeShortOver, over);
    const auto scaledLength = static_cast<std::int32_t>(ScaleDotsToResolution(length, res));
    const auto scaledWidth = static_cast<std::int32_t>(ScaleDotsToResolution(width, res));
    // The margins come from the paper's imageable area and are taken as equal on both sides, so
    // printable length is the scaled length less twice the top margin.
    WriteSide(context, fid::kdmSrcPaperLengthDot, scaledLength, scaledWidth, scaledLength - 2 * rect.top,
              scaledWidth - 2 * rect.left, rect.left, rect.top);
    if (over == 0) {
      PaperSizeEventBlock block{d, 0};
      NotifyModules(context, MODEV_PUBLIC_PAPER_OUT, &block);
      if (!block.handled) {
        // The 1200-dpi size is converted to tenths of a millimetre for the public fields; a module
        // that marked the block handled keeps what it wrote.
        pub.SetPaperLength(
            DotsToUserUnits(kUnitTenthMm, static_cast<int>(portraitPublic ? publicLength : length), 1200));
        pub.SetPaperWidth(DotsToUserUnits(kUnitTenthMm, static_cast<int>(portraitPublic ? publicWidth : width), 1200));
      }
      // A fitting free size is described by explicit length and width, so all three bits are set
      // and the common ending below, which clears two of them, is skipped.
      pub.SetFields(DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH, 0);
      return;
    }
    // An oversized free size cannot be given in the public fields, so they hold 0 and the ending
    // clears their bits.
    pub.SetPaperLength(0);
    pub.SetPaperWidth(0);
  } else {
    // A value that is neither a free-size list paper nor a model paper, or that has no imageable
    // area, leaves every field as it was, with the over flag already 0.
    if (!IsModelPaperSize(a, context) || !found) return;
    WriteSide(context, fid::kdmSrcPaperLengthDot, size.y, size.x, rect.bottom - rect.top, rect.right - rect.left, rect.left,
              rect.top);
    POINTL paper{};
    if (GetModelPaperSize(context, &paper, 0)) {
      pub.SetPaperLength(paper.y);
      pub.SetPaperWidth(paper.x);
    }
  }
  // Reached by model papers and oversized free sizes: the paper is then named by dmPaperSize
  // alone.
  pub.SetFields(DM_PAPERSIZE, DM_PAPERLENGTH | DM_PAPERWIDTH);
}

// Fills the output side; turn matters only for a free size outside the rendering build.
void DeriveOutput(DWORD a, WORD b, DriverContext* context, BYTE* d, bool turn) {
  if (!context || !context->settings) return;
  const PublicFields pub{context, d};
  POINTL out{};
  if (GetOutputPaperSize(context, &out)) {
    WriteRaw(context, fid::kdmDstPaperLengthMM, out.y);
    WriteRaw(context, fid::kdmDstPaperWidthMM, out.x);
  }
  // Copies whatever the six source fields hold at this moment, so the source side should be
  // derived first, as ComputeResolutionLimit and ApplyResolutionLimit do.
  if (a == kSameAsSource && IsRenderingBuild()) {
    // The rendering build takes the source sizes as the output sizes at once, and for a
    // free-size list paper brings the list's record into the free-size fields; nothing more.
    for (WORD k = 0; k < 6; ++k) {
      WriteFieldRawById(context, static_cast<WORD>(fid::kdmDstPaperLengthDot + k),
                        ReadFieldRawById(context, static_cast<WORD>(fid::kdmSrcPaperLengthDot + k)));
    }
    const auto source = static_cast<DWORD>(static_cast<std::int32_t>(pub.PaperSize()));
    if (IsFreeSizeListPaper(source, context)) {
      if (!InitFreeSizes(context)) return;  // the fields as they were, as above
      const int index = FreeSizeIndexFromPaperId(source, context);
      LoadUserPaperNames(context, source, index);
      FreeSizeRecordToFeatures(context, index);
    }
    return;
  }
  if (a == kSameAsSource) {
    // Outside the rendering build the output paper becomes the public paper size; only a free-size
    // list paper copies the source side, any other continues below as if it had been chosen as
    // output paper.
    a = static_cast<DWORD>(static_cast<std::int32_t>(pub.PaperSize()));
    if (IsFreeSizeListPaper(a, context)) {
      for (WORD k = 0; k < 6; ++k) {
        WriteFieldRawById(context, static_cast<WORD>(fid::kdmDstPaperLengthDot + k),
                          ReadFieldRawById(context, static_cast<WORD>(fid::kdmSrcPaperLengthDot + k)));
      }
      return;
    }
  }
  SettingField* field = FindFieldById(context, b);
  // The given field may not know a value taken from the public paper, so dmPaperSize's field maps
  // it instead.
  if (!field || !IsRawValueMapped(context, field, a)) field = FindFieldById(context, fid::dmPaperSize);
  const DWORD v = field ? RawToOptionIndex(context, field, a) : a;
  RECTL rect{};
  POINTL size{};
  const int found = GetPaperImageableArea(context, &rect, &size, v);

  if (IsFreeSizeListPaper(a, context)) {
    if (!InitFreeSizes(context)) return;  // the fields as they were, as above
    const int index = FreeSizeIndexFromPaperId(a, context);
    LoadUserPaperNames(context, a, index);
    FreeSizeRecordToFeatures(context, index);
    // Length scales by the vertical resolution and width by the horizontal one, whereas the source
    // side uses the horizontal resolution for both.
    const DWORD rw = ReadFieldRawById(context, fid::kdmDstResolutionW);
    const DWORD rh = ReadFieldRawById(context, fid::kdmDstResolutionH);
    DWORD length = 0, width = 0;
    DropAnswer(RecordSize(context, index, &length, &width), "an index outside the list gives no size: length and width stay 0, which the limits below hold");
    // The rendering build turns the size by the record's own orientation.
    const bool recordLandscape = index >= 0 && index < kFreeSizeRecordCount && context->work &&
                                 context->work->freeSizes[index].orientation == 2;
    if (IsRenderingBuild() ? recordLandscape : (turn && Landscape(context))) {
      const DWORD t = length;
      length = width;
      width = t;
    }
    const auto scaledLength = static_cast<std::int32_t>(ScaleDotsToResolution(length, rh));
    const auto scaledWidth = static_cast<std::int32_t>(ScaleDotsToResolution(width, rw));
    WriteSide(context, fid::kdmDstPaperLengthDot, scaledLength, scaledWidth, scaledLength - 2 * rect.top,
              scaledWidth - 2 * rect.left, rect.left, rect.top);
    return;
  }
  if (!IsModelPaperSize(a, context) || !found) return;
  WriteSide(context, fid::kdmDstPaperLengthDot, size.y, size.x, rect.bottom - rect.top, rect.right - rect.left, rect.left,
            rect.top);
}

}  // namespace

void DerivePaperGeometry(DWORD paper, WORD fieldId, DriverContext* context, BYTE* devmode) {
  // The rendering build always swaps a free size in landscape.
  DerivePaper(paper, fieldId, context, devmode, IsRenderingBuild());
}

void DerivePaperGeometryOriented(DWORD paper, WORD fieldId, DriverContext* context, BYTE* devmode) {
  DerivePaper(paper, fieldId, context, devmode, true);
}

void DeriveImageableArea(DWORD paper, WORD fieldId, DriverContext* context, BYTE* devmode) {
  DeriveOutput(paper, fieldId, context, devmode, false);
}

void DeriveImageableAreaOriented(DWORD paper, WORD fieldId, DriverContext* context, BYTE* devmode) {
  DeriveOutput(paper, fieldId, context, devmode, true);
}

// The resolution is dmPrintQuality, and the margins are those of the user paper whatever
// dmPaperSize holds; the public length and width, in tenths of a millimetre, are used as they
// stand.
void ComputePrintableArea(BYTE* devmode, DriverContext* context) {
  if (!context || !context->settings) return;
  const PublicFields pub{context, devmode};
  const auto res = static_cast<std::int32_t>(ReadFieldRawById(context, fid::dmPrintQuality));
  SettingField* paperField = FindFieldById(context, fid::dmPaperSize);
  const DWORD v = paperField ? RawToOptionIndex(context, paperField, kUserPaper256) : kUserPaper256;
  RECTL rect{};
  GetPaperImageableArea(context, &rect, nullptr, v);
  const std::int32_t length = UserUnitsToDots(kUnitTenthMm, pub.PaperLength(), res);
  const std::int32_t width = UserUnitsToDots(kUnitTenthMm, pub.PaperWidth(), res);
  WriteSide(context, fid::kdmSrcPaperLengthDot, length, width, length - 2 * rect.top, width - 2 * rect.left, rect.left,
            rect.top);
}
