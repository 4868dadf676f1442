/*
 * Handles the stamp item (16), the header and footer item (47) and the copy-protection item (55),
 * plus a get-only tray item (63). Each setter checks the whole record against value sets,
 * capabilities, installed fonts and usable files before it writes any field. Stamp fields are
 * written between PushSettingsSnapshot and PopSettingsSnapshot and persisted with SaveStamp under
 * kSpareStampIndex; GetStamp reverses this with ApplyStamp inside its own snapshot. The record
 * kind at offset 0 picks the layout and size. Getters return that size, and a null record asks
 * only for the size.
 */
#include "status_stamps.h"

#include <cstring>
#include <string>

#include "api_frame.h"
#include "api_printer.h"
#include "api_tables.h"
#include "base/driver_context.h"
#include "base/ini_files.h"
#include "base/system_checks.h"
#include "context/field_value_checks.h"
#include "context/stamp_apply.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "input_tests.h"
#include "model/custom_paper_ranges.h"
#include "model/field_checks.h"
#include "model/option_lookup.h"
#include "model/option_rules.h"
#include "model/paper_and_lock_bits.h"
#include "model/rule_eval.h"
#include "model/value_sets.h"
#include "option_services.h"
#include "status_engine.h"
#include "status_item_ids.h"
#include "status_jobs.h"
#include "status_propagation.h"
#include "stored/list_sections.h"
#include "stored/paths_and_names.h"
#include "stored/snapshot_ring.h"
#include "stored/stamp_list.h"
#include "stored/user_units.h"
#include "win/profile.h"

namespace {

DWORD Raw(DriverContext* context, WORD field) { return ReadFieldRawById(context, field); }
void Write(DriverContext* context, WORD field, DWORD value) { WriteFieldRawById(context, field, value); }
[[nodiscard]] bool Acceptable(DriverContext* context, WORD field, DWORD value) {
  return IsFieldValueAcceptable(field, value, context) == 1;
}
// Checks the item's fixed value set, unlike Acceptable, which asks IsFieldValueAcceptable with the
// context; only an answer of 1 passes.
[[nodiscard]] bool InSet(WORD field, DWORD value) { return IsValueAllowedForItem(field, value) == 1; }
DWORD At(const void* record, DWORD offset) { return RecordU32(record, offset); }
void Put(void* record, DWORD offset, DWORD value) { PutRecordU32(record, offset, value); }
// Unsigned comparison, so a negative int from the record arrives as a large DWORD and fails.
[[nodiscard]] bool ZeroOrOne(DWORD value) { return value <= 1; }

// Records the API error and yields -1, so a refusal with an error fits in one return statement.
std::int32_t Refuse(DriverContext* context, std::int32_t error) { return SetApiError(context, error), -1; }

// The stamp record (item 16).
enum : DWORD {
  // Values of the stamp kind at record offset 4 and in kdmWmKind; they decide which parts of the
  // record are read and written.
  kStampOff = 0, kStampText = 1, kStampImage = 2, kStampOverlay = 3, kStampPattern = 128,
};
// Slot offsets and byte capacities: text 44 to 76, font 77 to 108, path 109 to 371. The pattern
// fields start at 372, where the path slot ends (109 + 263).
constexpr DWORD kStampTextSlot = 44, kStampTextBytes = 33, kStampFontSlot = 77, kStampFontBytes = 32,
                kStampPathSlot = 109, kStampPathBytes = 263;

// Writes the index, then copies the table's RGB into red, red + 1 and red + 2, which relies on
// green and blue having the next two field ids. An index missing from the colour table leaves the
// RGB fields as they were.
void WriteColour(DriverContext* context, WORD indexField, WORD red, DWORD index) {
  Write(context, indexField, index);
  if (const WatermarkColour* row = FindWatermarkColour(index)) {
    Write(context, red, row->red);
    Write(context, static_cast<WORD>(red + 1), row->green);
    Write(context, static_cast<WORD>(red + 2), row->blue);
  }
}

// The plane modes of capability item 77: whether the list holds 1 and 2; false on memory
// failure.
struct Planes {
  bool one = false, two = false;
};
// Both lookups run before either result is used; on failure, *planes keeps its previous values.
[[nodiscard]] bool ReadPlanes(DriverContext* context, Planes* planes) {
  const int one = CapabilityListHolds(context, 77, 1);
  const int two = CapabilityListHolds(context, 77, 2);
  if (one == -1 || two == -1) return false;
  planes->one = one == 1;
  planes->two = two == 1;
  return true;
}

// Validates the whole record first and writes nothing until every check has passed, apart from the
// two strings cleared before the offsets are read.
std::int32_t SetStamp(DriverContext* context, void* record) {
  const DWORD recordKind = At(record, 0);
  // Refuses record kinds that the current API version does not know.
  if (KindNeedsNewerApi(16, recordKind)) return -1;
  // Kind 0 carries the oldest layout; a kind past the newest is read as the newest.
  const DWORD kind = recordKind == 0 ? 1 : recordKind > 3 ? 3 : recordKind;
  const DWORD stamp = At(record, 4);
  if (!InSet(fid::kdmWmKind, stamp)) return -1;
  const bool text = stamp == kStampText, image = stamp == kStampImage, overlay = stamp == kStampOverlay,
             pattern = stamp == kStampPattern;
  Planes planes;
  // Plane modes are needed only for kind-3 text and image stamps. In every other case planes stays
  // false, which keeps twoPlane false below.
  if (kind >= 3 && (text || image) && !ReadPlanes(context, &planes)) return Refuse(context, API_INTERNAL);
  std::string words, font, path;
  // Each slot must hold NUL-terminated text within its byte count; otherwise the record is
  // refused.
  if (!ReadSlotText(record, kStampTextSlot, kStampTextBytes, &words) ||
      !ReadSlotText(record, kStampFontSlot, kStampFontBytes, &font) ||
      !ReadSlotText(record, kStampPathSlot, kStampPathBytes, &path))
    return -1;
  // A pattern stamp needs API version 3 or later, a record of kind 2 or later, and API function
  // bit 0x1.
  if (pattern && (GetApiVersion() < 3 || kind < 2 || !IsApiFunctionEnabled(context, 0x1))) return -1;
  // A pattern that carries text gets the text-stamp checks and writes for font, colour, density
  // and angle.
  const bool patternText = pattern && !words.empty();
  const bool textLike = text || patternText;

  // Both strings are emptied here, so a stamp kind that writes neither of them stores both as
  // empty.
  WriteFieldAnsi(context, fid::wdmWmChar, "");
  WriteFieldAnsi(context, fid::wdmWmImage, "");

  const DWORD position = At(record, 8), opaque = At(record, 12), firstPage = At(record, 16),
              style = At(record, 20), effect = At(record, 24), density = At(record, 32), size = At(record, 36),
              angle = At(record, 40);
  if ((textLike || image) && !InSet(fid::wdmWmPosi, position)) return -1;
  if ((text || image || overlay || patternText) && !ZeroOrOne(opaque)) return -1;
  if (!ZeroOrOne(firstPage)) return -1;
  if (textLike) {
    if (!InSet(fid::wdmWmFontStyle, style) || !InSet(fid::wdmWmEffect, effect)) return -1;
    // For a kind-3 text stamp with plane mode 1, colour 0 is forced in the caller's record before
    // the colour check, and that 0 is what gets written.
    if (text && kind >= 3 && planes.one) Put(record, 28, 0);
    const DWORD colour = At(record, 28);
    if (!InSet(fid::wdmWmColor, colour)) return -1;
    // Pattern text accepts only colours 0, 4 and 5 from the colour set.
    if (patternText && colour != 0 && colour != 4 && colour != 5) return -1;
    if (density > 100) return -1;
  }
  // Text point size must be 6 to 999; an image scale must be 30 to 999.
  if (text && (size <= 5 || size >= 1000)) return -1;
  if (image && (size < 30 || size > 999)) return -1;
  if (textLike) {
    if (angle >= 360) return -1;
    if (text && words.empty()) return -1;
    if (font.empty()) return -1;
    // A font name that is not installed reports API_FONT_MISSING; other failed checks return -1
    // without an error.
    if (!IsFontInstalled(context, font.c_str())) return Refuse(context, API_FONT_MISSING);
    // Text at an angle must use position 0 or 64.
    if (text && angle != 0 && position != 0 && position != 64) return -1;
  }
  if (image || overlay) {
    // An empty path counts as unusable without calling IsUsableFilePath. A negative answer means
    // the check itself failed and reports API_INTERNAL.
    const int usable = path.empty() ? 0 : IsUsableFilePath(context, stamp, path.c_str());
    if (usable < 0) return Refuse(context, API_INTERNAL);
    if (!usable) return Refuse(context, API_FILE_UNUSABLE);
  }
  // The path slot of a pattern stamp may hold at most 32 characters.
  if (pattern && path.size() > 32) return -1;
  if (patternText) {
    // Pattern-text fields: line pitch below 1000 at 372, pattern, tile and colour set values at
    // 376 to 384, tile density up to 100 at 388, tile mask at 392.
    if (At(record, 372) >= 1000 || !InSet(fid::wdmWmTextPattern, At(record, 376)) ||
        !InSet(fid::wdmWmTilePattern, At(record, 380)) || !InSet(fid::wdmWmTileColor, At(record, 384)) ||
        At(record, 388) > 100 || !InSet(fid::wdmWmTileMask, At(record, 392)))
      return -1;
  }
  if (pattern && !InSet(fid::wdmWmSecretPattern, At(record, 400))) return -1;
  // Offsets 412 and 416 are checked and written only for kind-3 records on models that offer those
  // functions; otherwise they are ignored.
  const bool twoPlane = kind >= 3 && ((text && planes.one) || (image && planes.two));
  const bool order = kind >= 3 && (text || image) && IsCapabilityPresent(context, 78);
  if (twoPlane && !ZeroOrOne(At(record, 412))) return -1;
  if (order && !ZeroOrOne(At(record, 416))) return -1;

  // The snapshot is pushed only after all checks, so every refusal above returns without pushing
  // or popping.
  if (!PushSettingsSnapshot(context)) return Refuse(context, API_INTERNAL);
  Write(context, fid::kdmWmKind, stamp);
  if (text) Write(context, fid::wdmWmUnit, 0);
  if (textLike || image) Write(context, fid::wdmWmPosi, position);
  Write(context, fid::wdmWmOpaque, opaque);
  Write(context, fid::wdmWmPage, firstPage);
  // Start and end page are set to 1 whatever the record holds.
  Write(context, fid::wdmWmStartPage, 1);
  Write(context, fid::wdmWmEndPage, 1);
  if (textLike) {
    Write(context, fid::wdmWmFontStyle, style);
    Write(context, fid::wdmWmEffect, effect);
    WriteColour(context, fid::wdmWmColor, fid::wdmWmColorR, At(record, 28));
    Write(context, fid::wdmWmDensity, density);
    Write(context, fid::wdmWmFontPoint, size);
    Write(context, fid::wdmWmAngle, angle);
    WriteFieldAnsi(context, fid::wdmWmChar, words);
    WriteFieldAnsi(context, fid::wdmWmFontName, font);
  }
  // An image stamp stores its size as the font scale; GetStamp puts it back at offset 36.
  if (image) Write(context, fid::wdmWmFontScale, size);
  if (image || overlay || pattern) WriteFieldAnsi(context, fid::wdmWmImage, path);
  if (patternText) {
    Write(context, fid::wdmWmLinePitch, At(record, 372));
    Write(context, fid::wdmWmTextPattern, At(record, 376));
    Write(context, fid::wdmWmTilePattern, At(record, 380));
    WriteColour(context, fid::wdmWmTileColor, fid::wdmWmTileColorR, At(record, 384));
    Write(context, fid::wdmWmTileDensity, At(record, 388));
    Write(context, fid::wdmWmTileMask, At(record, 392));
    // Bit 0 of offset 396 selects tile rotation 2, otherwise 0; GetStamp maps 2 back to 1.
    Write(context, fid::wdmWmTileRotate, (At(record, 396) & 1) ? 2 : 0);
  }
  if (pattern) {
    // The pattern text is written even when empty, so a pattern without text stores an empty
    // string.
    WriteFieldAnsi(context, fid::wdmWmChar, words);
    Write(context, fid::wdmWmSecretPattern, At(record, 400));
  }
  if (twoPlane) Write(context, fid::wdmWMPrinterStamp2PlanePrint, At(record, 412));
  if (order) Write(context, fid::wdmWMFuncSelectOrder, At(record, 416));
  // A stamp that was not stored is refused, never answered as set.
  const bool stored = SaveStamp(context, kSpareStampIndex) == 1;
  // The snapshot is popped whether or not SaveStamp succeeded; the result is checked only
  // afterwards.
  PopSettingsSnapshot(context, 1);
  return stored ? 1 : Refuse(context, API_INTERNAL);
}

std::int32_t GetStamp(DriverContext* context, void* record, DWORD callerKind) {
  if (KindNeedsNewerApi(16, callerKind)) return Refuse(context, API_NEWER_KIND);
  // Kind 0 and kinds above 3 read as 3 here, whereas SetStamp reads kind 0 as 1.
  const DWORD kind = callerKind == 0 || callerKind > 3 ? 3 : callerKind;
  const std::int32_t size = RecordSizeOfKind(16, kind, 372);
  // The size is returned before any stored data is touched.
  if (!record) return size;
  // A failed read reports API_INTERNAL; no saved stamp kind reports API_NO_WATERMARK_TEXT.
  const int hasText = HasWatermarkText(context);
  if (hasText < 0) return Refuse(context, API_INTERNAL);
  if (!hasText) return Refuse(context, API_NO_WATERMARK_TEXT);
  if (!PushSettingsSnapshot(context)) return Refuse(context, API_INTERNAL);
  // Emptied before ApplyStamp, so strings the saved stamp lacks read back as empty.
  WriteFieldAnsi(context, fid::wdmWmChar, "");
  WriteFieldAnsi(context, fid::wdmWmImage, "");
  // A stamp that could not be read is never answered as the stamp.
  if (ApplyStamp(context, kSpareStampIndex) != 1) {
    PopSettingsSnapshot(context, 1);
    return Refuse(context, API_INTERNAL);
  }
  const DWORD stamp = Raw(context, fid::kdmWmKind);
  // Pattern stamps have no place in a kind 0 or 1 record. Kind 0 is refused too, even though it
  // reads as 3 for the size.
  if (stamp == kStampPattern && callerKind <= 1) {
    PopSettingsSnapshot(context, 1);
    return Refuse(context, API_NEWER_KIND);
  }
  // Clears everything after offset 4 up to the kind's size, so fields that do not apply to this
  // stamp kind read as 0; offset 0 keeps the caller's kind.
  std::memset(static_cast<BYTE*>(record) + 4, 0, static_cast<std::size_t>(size) - 4);
  const std::string words = ReadFieldAnsi(context, fid::wdmWmChar);
  const bool text = stamp == kStampText, image = stamp == kStampImage, overlay = stamp == kStampOverlay,
             pattern = stamp == kStampPattern;
  const bool patternText = pattern && !words.empty();
  const bool textLike = text || patternText;
  Put(record, 4, stamp);
  if (textLike || image) Put(record, 8, Raw(context, fid::wdmWmPosi));
  Put(record, 12, Raw(context, fid::wdmWmOpaque));
  Put(record, 16, Raw(context, fid::wdmWmPage));
  if (textLike) {
    Put(record, 20, Raw(context, fid::wdmWmFontStyle));
    Put(record, 24, Raw(context, fid::wdmWmEffect));
    Put(record, 28, Raw(context, fid::wdmWmColor));
    Put(record, 32, Raw(context, fid::wdmWmDensity));
    Put(record, 36, Raw(context, fid::wdmWmFontPoint));
    Put(record, 40, Raw(context, fid::wdmWmAngle));
    PutSlotText(record, kStampTextSlot, kStampTextBytes, words);
    PutSlotText(record, kStampFontSlot, kStampFontBytes, ReadFieldAnsi(context, fid::wdmWmFontName));
  }
  // An image stamp overwrites offset 36 with its scale, the reverse of SetStamp.
  if (image) Put(record, 36, Raw(context, fid::wdmWmFontScale));
  if (image || overlay || pattern)
    PutSlotText(record, kStampPathSlot, kStampPathBytes, ReadFieldAnsi(context, fid::wdmWmImage));
  // Pattern parts are returned only in kind 2 and later records; the plane and order words only in
  // kind 3.
  if (kind >= 2 && patternText) {
    Put(record, 372, Raw(context, fid::wdmWmLinePitch));
    Put(record, 376, Raw(context, fid::wdmWmTextPattern));
    Put(record, 380, Raw(context, fid::wdmWmTilePattern));
    Put(record, 384, Raw(context, fid::wdmWmTileColor));
    Put(record, 388, Raw(context, fid::wdmWmTileDensity));
    Put(record, 392, Raw(context, fid::wdmWmTileMask));
    Put(record, 396, Raw(context, fid::wdmWmTileRotate) == 2 ? 1 : 0);
  }
  if (kind >= 2 && pattern) Put(record, 400, Raw(context, fid::wdmWmSecretPattern));
  if (kind >= 3 && (text || image)) {
    Planes planes;
    // If the plane modes cannot be read here, 412 and 416 stay 0 and the get still succeeds.
    if (ReadPlanes(context, &planes)) {
      if ((text && planes.one) || (image && planes.two)) Put(record, 412, Raw(context, fid::wdmWMPrinterStamp2PlanePrint));
      if (IsCapabilityPresent(context, 78)) Put(record, 416, Raw(context, fid::wdmWMFuncSelectOrder));
    }
  }
  PopSettingsSnapshot(context, 1);
  return size;
}

// The header and footer record (item 47).
struct HeaderPart {
  // Flag bit in record offset 4 that turns this part on; the date part has bit 0x1, page 0x2 and
  // string 0x4.
  DWORD bit;
  WORD on, position, form;
  // Record offsets of this part's position and form words: 44/48, 52/56 and 60/64.
  DWORD positionOffset, formOffset;
};
constexpr HeaderPart kHeaderParts[] = {
    {0x1, fid::kdmHFFuncSelectDate, fid::kdmHFDatePosi, fid::kdmHFDateForm, 44, 48},
    {0x2, fid::kdmHFFuncSelectPage, fid::kdmHFPagePosi, fid::kdmHFPageForm, 52, 56},
    {0x4, fid::kdmHFFuncSelectString, fid::kdmHFStrPosi, fid::kdmHFStrForm, 60, 64},
};
// Font slot 8 to 39, font point at 40, text slot 68 to 100, order word at 104.
constexpr DWORD kHeaderFontSlot = 8, kHeaderFontBytes = 32, kHeaderTextSlot = 68, kHeaderTextBytes = 33;

// True only when the margin option exists and reports itself hidden; a missing option counts as
// shown.
[[nodiscard]] bool MarginOptionHidden(DriverContext* context) {
  const ImageRef option = FindFieldOption(fid::kdmFuncSelectMargin, context);
  return option && IsItemHidden(option, 0, context) != 0;
}

std::int32_t SetHeaderFooter(DriverContext* context, void* record) {
  const DWORD recordKind = At(record, 0);
  if (KindNeedsNewerApi(47, recordKind)) return -1;
  const DWORD kind = recordKind == 0 ? 1 : recordKind > 2 ? 2 : recordKind;
  if (MarginOptionHidden(context)) return -1;
  // Only the three part bits are kept, and they are written back into the caller's record; for
  // example, 0xF becomes 0x7.
  const DWORD flags = At(record, 4) & 0x7;
  Put(record, 4, flags);
  std::string font, words;
  if (!ReadSlotText(record, kHeaderFontSlot, kHeaderFontBytes, &font) ||
      !ReadSlotText(record, kHeaderTextSlot, kHeaderTextBytes, &words))
    return -1;
  for (const HeaderPart& part : kHeaderParts) {
    if (!(flags & part.bit)) continue;
    if (!Acceptable(context, part.position, At(record, part.positionOffset)) ||
        !Acceptable(context, part.form, At(record, part.formOffset)))
      return -1;
  }
  // The string text is used only when the string part is on and its form at offset 64 is 2; empty
  // text is then refused.
  const bool textForm = (flags & 0x4) && At(record, 64) == 2;
  if (textForm && words.empty()) return -1;
  // The order word at 104 exists only in kind 2 records and is used only on models with capability
  // 79.
  const bool order = kind >= 2 && IsCapabilityPresent(context, 79);
  // Font, point and order are checked only when some part is on; with every part off, no font is
  // needed.
  if (flags) {
    if (font.empty()) return -1;
    if (!IsFontInstalled(context, font.c_str())) return Refuse(context, API_FONT_MISSING);
    if (!Acceptable(context, fid::kdmHFFontPoint, At(record, 40))) return -1;
    if (order && !Acceptable(context, fid::kdmHFFuncSelectOrder, At(record, 104))) return -1;
  }
  for (const HeaderPart& part : kHeaderParts) {
    // Every part's on field is written, but positions and forms only for parts that are on, so
    // parts turned off keep their old values.
    Write(context, part.on, (flags & part.bit) ? 1 : 0);
    if (!(flags & part.bit)) continue;
    Write(context, part.position, At(record, part.positionOffset));
    Write(context, part.form, At(record, part.formOffset));
  }
  if (textForm) WriteFieldAnsi(context, fid::kdmHFString, words);
  // With every part off, the margin, font and point fields are left as they were.
  if (!flags) return 1;
  // Turning any part on also sets kdmFuncSelectMargin to 1.
  Write(context, fid::kdmFuncSelectMargin, 1);
  WriteFieldAnsi(context, fid::kdmHFFontName, font);
  Write(context, fid::kdmHFFontPoint, At(record, 40));
  if (order) Write(context, fid::kdmHFFuncSelectOrder, At(record, 104));
  return 1;
}

std::int32_t VerifyHeaderFooter(DriverContext* context, const void* record) {
  // Kind 0 and kinds above 2 count as 2, matching the kinds GetHeaderFooter returns.
  const DWORD kind = At(record, 0) == 0 || At(record, 0) > 2 ? 2 : At(record, 0);
  const DWORD flags = At(record, 4) & 0x7;
  for (const HeaderPart& part : kHeaderParts) {
    if (Raw(context, part.on) != ((flags & part.bit) ? 1u : 0u)) return -1;
    if (!(flags & part.bit)) continue;
    if (Raw(context, part.position) != At(record, part.positionOffset) ||
        Raw(context, part.form) != At(record, part.formOffset))
      return -1;
  }
  // A slot without its NUL is refused by the set, so no setting matches it.
  std::string font, words;
  if (!ReadSlotText(record, kHeaderFontSlot, kHeaderFontBytes, &font) ||
      !ReadSlotText(record, kHeaderTextSlot, kHeaderTextBytes, &words))
    return -1;
  // The stored text is compared only where set writes it: string part on with form 2.
  if ((flags & 0x4) && At(record, 64) == 2 && ReadFieldAnsi(context, fid::kdmHFString) != words) return -1;
  if (!flags) return 1;
  if (ReadFieldAnsi(context, fid::kdmHFFontName) != font || Raw(context, fid::kdmHFFontPoint) != At(record, 40))
    return -1;
  // Reads the order field only when a kind-2 record meets a model with capability 79, the same
  // condition set uses.
  if (kind >= 2 && IsCapabilityPresent(context, 79) && Raw(context, fid::kdmHFFuncSelectOrder) != At(record, 104))
    return -1;
  return 1;
}

std::int32_t GetHeaderFooter(DriverContext* context, void* record, DWORD callerKind) {
  if (KindNeedsNewerApi(47, callerKind)) return Refuse(context, API_NEWER_KIND);
  const DWORD kind = callerKind == 0 || callerKind > 2 ? 2 : callerKind;
  const std::int32_t size = RecordSizeOfKind(47, kind, 104);
  if (!record) return size;
  DWORD flags = 0;
  for (const HeaderPart& part : kHeaderParts) {
    // The flags are rebuilt from the three on fields. Positions and forms are returned for every
    // part, including parts that are off.
    if (Raw(context, part.on)) flags |= part.bit;
    Put(record, part.positionOffset, Raw(context, part.position));
    Put(record, part.formOffset, Raw(context, part.form));
  }
  Put(record, 4, flags);
  PutSlotText(record, kHeaderFontSlot, kHeaderFontBytes, ReadFieldAnsi(context, fid::kdmHFFontName));
  Put(record, 40, Raw(context, fid::kdmHFFontPoint));
  PutSlotText(record, kHeaderTextSlot, kHeaderTextBytes, ReadFieldAnsi(context, fid::kdmHFString));
  // Order reads as 0 on models without capability 79.
  if (kind >= 2) Put(record, 104, IsCapabilityPresent(context, 79) ? Raw(context, fid::kdmHFFuncSelectOrder) : 0);
  return size;
}

// The copy-protection record (item 55).
constexpr std::int32_t kProtectionRecordSize = 172;
// Text slot 24 to 88 (64 characters plus NUL) and font slot 89 to 120; numeric fields follow from
// 124.
constexpr DWORD kProtectionTextSlot = 24, kProtectionTextBytes = 65, kProtectionFontSlot = 89,
                kProtectionFontBytes = 32;
// Position value for repeated tiling. It is kept as the repeat flag instead of in
// kdmCopyProtectPosi, and get maps the flag back to 64.
constexpr DWORD kRepeated = 64;

// Bounds come from the feature's option; if they cannot be read, the value is refused. The
// comparison is signed, so 0xFFFFFFFF counts as -1.
[[nodiscard]] bool InNumericRange(DriverContext* context, WORD field, DWORD value) {
  std::int32_t minimum = 0, maximum = 0;
  if (!GetNumericBounds(GetOptionForFeature(field, context), &minimum, &maximum)) return false;
  const auto v = static_cast<std::int32_t>(value);
  return v >= minimum && v <= maximum;
}

std::int32_t SetCopyProtection(DriverContext* context, const void* record) {
  const DWORD mode = At(record, 4);
  // Mode 0 writes only the on/off field; every other copy-protection field keeps its value.
  if (mode == 0) return Write(context, fid::kdmFuncSelectCopyProtect, 0), 1;
  if (mode != 1 && mode != 2 && mode != 3) return -1;
  std::string words, font;
  // Text and font slots are read only for modes 2 and 3; mode 1 ignores them.
  if (mode != 1 && (!ReadSlotText(record, kProtectionTextSlot, kProtectionTextBytes, &words) ||
                    !ReadSlotText(record, kProtectionFontSlot, kProtectionFontBytes, &font)))
    return -1;
  const DWORD colour = At(record, 8), density = At(record, 12), mask = At(record, 16), pattern = At(record, 20),
              point = At(record, 124), style = At(record, 128), angle = At(record, 132), position = At(record, 136),
              pitch = At(record, 140), reverse = At(record, 144), border = At(record, 148);
  // Colour, density, tile mask and switch pattern are checked only in mode 2; a mask of 0 means no
  // mask pattern.
  if (mode == 2) {
    if (!Acceptable(context, fid::kdmCopyProtectColor, colour) ||
        !Acceptable(context, fid::kdmCopyProtectDensity, density) ||
        (mask != 0 && !Acceptable(context, fid::kdmCopyProtectTileMask, mask)) || !ZeroOrOne(pattern))
      return -1;
  }
  if (mode != 1) {
    // The slot holds 65 bytes including the NUL, so the text may have at most 64 characters.
    if (words.size() > 64) return -1;
    if (font.empty()) return -1;
    if (!IsFontInstalled(context, font.c_str())) return Refuse(context, API_FONT_MISSING);
    if (!InNumericRange(context, fid::kdmCopyProtectFontPoint, point)) return -1;
    if (!Acceptable(context, fid::kdmCopyProtectFontStyle, style)) return -1;
    // Position 64 skips the position set and needs a pitch in range and a reverse of 0 or 1
    // instead.
    if (position != kRepeated && !Acceptable(context, fid::kdmCopyProtectPosi, position)) return -1;
    if (position == kRepeated &&
        (!InNumericRange(context, fid::kdmCopyProtectLinePitch, pitch) || !ZeroOrOne(reverse)))
      return -1;
    // The angle is checked only for repeated text and position 0, the cases where set stores it.
    if ((position == kRepeated || position == 0) && !InNumericRange(context, fid::kdmCopyProtectAngle, angle))
      return -1;
    // Border 0 turns outline and white background off, 3 turns outline on, and 255 turns white
    // background on (mode 2 only).
    if (border != 0 && border != 3 && border != 255) return -1;
  }
  Write(context, fid::kdmFuncSelectCopyProtect, 1);
  if (mode == 1) {
    // Mode 1 turns on the copy guard and empties the text, which is how GetCopyProtection tells
    // mode 1 from mode 3.
    Write(context, fid::kdmCopyProtectFuncSelectCopyGuard, 1);
    WriteFieldAnsi(context, fid::kdmCopyProtectChar, "");
    return 1;
  }
  // Mode 3 keeps the guard on together with text; mode 2 clears it.
  Write(context, fid::kdmCopyProtectFuncSelectCopyGuard, mode == 3 ? 1 : 0);
  if (mode == 2) {
    Write(context, fid::kdmCopyProtectColor, colour);
    Write(context, fid::kdmCopyProtectDensity, density);
    Write(context, fid::kdmCopyProtectFuncSelectMaskPattern, mask != 0 ? 1 : 0);
    if (mask != 0) Write(context, fid::kdmCopyProtectTileMask, mask);
    Write(context, fid::kdmCopyProtectFuncSelectSwitchPattern, pattern);
    // Border 255 changes the flags only in mode 2; in mode 3 it leaves both outline and white
    // background as they were.
    if (border == 255) {
      Write(context, fid::kdmCopyProtectFuncSelectWhiteBackground, 1);
      Write(context, fid::kdmCopyProtectFuncSelectOutline, 0);
    }
  }
  // Repeated tiling writes pitch and reverse and keeps the old fixed position; a fixed position
  // clears the repeat flag.
  if (position == kRepeated) {
    Write(context, fid::kdmCopyProtectFuncSelectRepeat, 1);
    Write(context, fid::kdmCopyProtectFuncSelectReverse, reverse);
    Write(context, fid::kdmCopyProtectLinePitch, pitch);
  } else {
    Write(context, fid::kdmCopyProtectPosi, position);
    Write(context, fid::kdmCopyProtectFuncSelectRepeat, 0);
  }
  // Stores 0 as the angle for fixed positions other than 0.
  Write(context, fid::kdmCopyProtectAngle, position == kRepeated || position == 0 ? angle : 0);
  if (border == 3) {
    Write(context, fid::kdmCopyProtectFuncSelectOutline, 1);
    Write(context, fid::kdmCopyProtectFuncSelectWhiteBackground, 0);
  } else if (border == 0) {
    Write(context, fid::kdmCopyProtectFuncSelectOutline, 0);
    Write(context, fid::kdmCopyProtectFuncSelectWhiteBackground, 0);
  }
  WriteFieldAnsi(context, fid::kdmCopyProtectChar, words);
  WriteFieldAnsi(context, fid::kdmCopyProtectFontName, font);
  Write(context, fid::kdmCopyProtectFontPoint, point);
  Write(context, fid::kdmCopyProtectFontStyle, style);
  return 1;
}

std::int32_t VerifyCopyProtection(DriverContext* context, const void* record) {
  const DWORD mode = At(record, 4);
  // Switching off holds whenever the item has its on/off field, offered by the model or not.
  if (mode == 0 && FindFunctionSelectField(55)) return 1;
  // Every mode other than a recognised switch-off needs the on/off field set.
  if (!Raw(context, fid::kdmFuncSelectCopyProtect)) return -1;
  const std::string stored = ReadFieldAnsi(context, fid::kdmCopyProtectChar);
  const bool guard = Raw(context, fid::kdmCopyProtectFuncSelectCopyGuard) != 0;
  // Mode 1 matches only when the guard is on and the text is empty.
  if (mode == 1) return guard && stored.empty() ? 1 : -1;
  if (mode == 3 && (!guard || stored.empty())) return -1;
  if (mode == 2) {
    const DWORD mask = At(record, 16);
    // A record mask of 0 matches a cleared mask-pattern flag rather than a tile mask value.
    if (Raw(context, fid::kdmCopyProtectColor) != At(record, 8) ||
        Raw(context, fid::kdmCopyProtectDensity) != At(record, 12) ||
        (mask != 0 ? Raw(context, fid::kdmCopyProtectTileMask) != mask
                   : Raw(context, fid::kdmCopyProtectFuncSelectMaskPattern) != 0) ||
        Raw(context, fid::kdmCopyProtectFuncSelectSwitchPattern) != At(record, 20))
      return -1;
    if (At(record, 148) == 255 && !Raw(context, fid::kdmCopyProtectFuncSelectWhiteBackground)) return -1;
  }
  const DWORD position = At(record, 136);
  if (position == kRepeated) {
    if (!Raw(context, fid::kdmCopyProtectFuncSelectRepeat) ||
        Raw(context, fid::kdmCopyProtectFuncSelectReverse) != At(record, 144) ||
        Raw(context, fid::kdmCopyProtectLinePitch) != At(record, 140))
      return -1;
  } else if (Raw(context, fid::kdmCopyProtectPosi) != position) {
    return -1;
  }
  // The angle is compared only where set stores it: repeated tiling or position 0.
  if ((position == kRepeated || position == 0) && Raw(context, fid::kdmCopyProtectAngle) != At(record, 132)) return -1;
  const DWORD border = At(record, 148);
  if (border == 3 && (Raw(context, fid::kdmCopyProtectFuncSelectWhiteBackground) ||
                      !Raw(context, fid::kdmCopyProtectFuncSelectOutline)))
    return -1;
  if (border == 0 && (Raw(context, fid::kdmCopyProtectFuncSelectWhiteBackground) ||
                      Raw(context, fid::kdmCopyProtectFuncSelectOutline)))
    return -1;
  // A slot without its NUL is refused by the set, so no setting matches it.
  std::string words, font;
  if (!ReadSlotText(record, kProtectionTextSlot, kProtectionTextBytes, &words) ||
      !ReadSlotText(record, kProtectionFontSlot, kProtectionFontBytes, &font))
    return -1;
  if (stored != words || ReadFieldAnsi(context, fid::kdmCopyProtectFontName) != font) return -1;
  return Raw(context, fid::kdmCopyProtectFontPoint) == At(record, 124) &&
                 Raw(context, fid::kdmCopyProtectFontStyle) == At(record, 128)
             ? 1
             : -1;
}

std::int32_t GetCopyProtection(DriverContext* context, void* record) {
  // Capability 84 is required even for the size query.
  if (!IsCapabilityPresent(context, 84)) return -1;
  if (!record) return kProtectionRecordSize;
  const std::string words = ReadFieldAnsi(context, fid::kdmCopyProtectChar);
  const bool on = Raw(context, fid::kdmFuncSelectCopyProtect) != 0;
  const bool guard = Raw(context, fid::kdmCopyProtectFuncSelectCopyGuard) != 0;
  // Off gives 0. Guard with empty text gives 1, guard with text 3, text without guard 2; on with
  // neither guard nor text reads as 0.
  const DWORD mode = !on ? 0 : guard ? (words.empty() ? 1 : 3) : (words.empty() ? 0 : 2);
  Put(record, 4, mode);
  Put(record, 8, Raw(context, fid::kdmCopyProtectColor));
  Put(record, 12, Raw(context, fid::kdmCopyProtectDensity));
  // Reports mask 0 while the mask-pattern flag is off, whatever the tile mask field holds.
  Put(record, 16, Raw(context, fid::kdmCopyProtectFuncSelectMaskPattern) ? Raw(context, fid::kdmCopyProtectTileMask) : 0);
  Put(record, 20, Raw(context, fid::kdmCopyProtectFuncSelectSwitchPattern));
  PutSlotText(record, kProtectionTextSlot, kProtectionTextBytes, words);
  PutSlotText(record, kProtectionFontSlot, kProtectionFontBytes, ReadFieldAnsi(context, fid::kdmCopyProtectFontName));
  Put(record, 124, Raw(context, fid::kdmCopyProtectFontPoint));
  Put(record, 128, Raw(context, fid::kdmCopyProtectFontStyle));
  Put(record, 132, Raw(context, fid::kdmCopyProtectAngle));
  // The repeat flag overrides the stored position with 64.
  Put(record, 136, Raw(context, fid::kdmCopyProtectFuncSelectRepeat) ? kRepeated : Raw(context, fid::kdmCopyProtectPosi));
  Put(record, 140, Raw(context, fid::kdmCopyProtectLinePitch));
  Put(record, 144, Raw(context, fid::kdmCopyProtectFuncSelectReverse));
  const bool outline = Raw(context, fid::kdmCopyProtectFuncSelectOutline) != 0;
  const bool white = Raw(context, fid::kdmCopyProtectFuncSelectWhiteBackground) != 0;
  // Outline takes priority: outline on gives 3, else white background gives 255, else 0.
  Put(record, 148, outline ? 3 : white ? 255 : 0);
  return kProtectionRecordSize;
}

// The tray record (item 63).
constexpr std::int32_t kTrayRecordSize = 56;

const CustomPaperLimitRow* CustomPaperTableOf(DriverContext* context) {
  // The context's special model mask picks a model table. With no work data, a zero mask or no
  // table sharing a bit, the default table is used.
  const DWORD mask = context->work ? context->work->specialModelMask : 0;
  if (mask)
    for (const CustomPaperModelTable* m = GetCustomPaperModelTables(); m->table; ++m)
      if (m->mask & mask) return m->table;
  return GetDefaultCustomPaperTable();
}

// The tray id is input at offset 4. If capability list 2 does not hold it, or the lookup fails,
// the call reports API_NOT_CHANGEABLE.
std::int32_t GetTray(DriverContext* context, void* record) {
  if (!record) return kTrayRecordSize;
  const DWORD tray = At(record, 4);
  const int offered = CapabilityListHolds(context, 2, tray);
  if (offered != 1) return Refuse(context, API_NOT_CHANGEABLE);
  // Clears offsets 8 to 55, so parts with no matching row read as 0.
  std::memset(static_cast<BYTE*>(record) + 8, 0, kTrayRecordSize - 8);
  const ImageRef source = FindFieldOption(fid::dmDefaultSource, context);
  const WORD value8 = FindOptionValueByKey(context, fid::dmDefaultSource, 8);
  // Tray list index 28 counts only when the default-source option has a value for key 8 and that
  // value is not disabled.
  const bool eightUsable = source && value8 != 0 && !IsOptionValueDisabled(context, fid::dmDefaultSource, value8);
  DWORD count = 0;
  const DWORD* list = GetTrayIdList(&count);
  // The list index is added to each field base, so index i reads the i-th tray's paper,
  // orientation, media and lock fields. Tray 0 never matches, and if several indices hold the
  // tray, the last one's values remain.
  for (DWORD i = 0; list && i < count; ++i) {
    if (list[i] != tray || tray == 0) continue;
    if (i == 28 && !eightUsable) continue;
    const auto at = static_cast<WORD>(i);
    Put(record, 8, Raw(context, static_cast<WORD>(fid::kdmTray1Paper + at)));
    Put(record, 12, Raw(context, static_cast<WORD>(fid::kdmTrayOrient0 + at)));
    Put(record, 16, Raw(context, static_cast<WORD>(fid::kdmTray1Media + at)));
    Put(record, 20, Raw(context, static_cast<WORD>(fid::kdmTrayLock0 + at)));
  }
  // Rows with platform 3 apply on both platforms; otherwise the row's platform must be 1 on Win9x
  // or 2 elsewhere.
  const DWORD platform = IsWin9x() ? 1 : 2;
  bool seen1 = false, seen2 = false;
  // The row list ends at tray 0, and the loop stops early once both orientations are seen. A later
  // row for an orientation already seen overwrites the earlier values.
  for (const CustomPaperLimitRow* row = CustomPaperTableOf(context); row->tray != 0 && !(seen1 && seen2); ++row) {
    if (row->tray != tray || (row->platform != 3 && row->platform != platform)) continue;
    // Orientation 1 fills offsets 24 to 36 and any other orientation fills 40 to 52, each as
    // maximum length, minimum length, maximum width and minimum width converted from millimetres
    // to user units.
    const DWORD base = row->orientation == 1 ? 24 : 40;
    (row->orientation == 1 ? seen1 : seen2) = true;
    Put(record, base, static_cast<DWORD>(ToUserUnits(context, 0, static_cast<int>(row->lengthMaxMm))));
    Put(record, base + 4, static_cast<DWORD>(ToUserUnits(context, 0, static_cast<int>(row->lengthMinMm))));
    Put(record, base + 8, static_cast<DWORD>(ToUserUnits(context, 0, static_cast<int>(row->widthMaxMm))));
    Put(record, base + 12, static_cast<DWORD>(ToUserUnits(context, 0, static_cast<int>(row->widthMinMm))));
  }
  return kTrayRecordSize;
}

}  // namespace

std::int32_t SetStampItem(DriverContext* context, DWORD id, void* record, BYTE*, std::int32_t) {
  // Unlike the verifier, the setter also requires the context's settings; the trailing BYTE* and
  // count arguments are not used.
  if (!context || !context->settings || !record) return -1;
  switch (id) {
    case STI_STAMP_DEFINITION: return SetStamp(context, record);
    case STI_HEADER_FOOTER: return SetHeaderFooter(context, record);
    case STI_COPY_PROTECTION: return SetCopyProtection(context, record);
    default: return -1;
  }
}

// Items without a verifier here, such as the stamp definition and trays, verify as 1.
std::int32_t VerifyStampItem(DriverContext* context, DWORD id, void* record, BYTE*, std::int32_t) {
  if (!context || !record) return -1;
  switch (id) {
    case STI_HEADER_FOOTER: return VerifyHeaderFooter(context, record);
    case STI_COPY_PROTECTION: return VerifyCopyProtection(context, record);
    default: return 1;
  }
}

// The caller's kind is passed only to the stamp and header/footer getters; the copy-protection and
// tray records have one size.
std::int32_t GetStampItem(DriverContext* context, DWORD id, void* record, DWORD kind) {
  if (!context || !context->settings) return -1;
  switch (id) {
    case STI_STAMP_DEFINITION: return GetStamp(context, record, kind);
    case STI_HEADER_FOOTER: return GetHeaderFooter(context, record, kind);
    case STI_COPY_PROTECTION: return GetCopyProtection(context, record);
    case STI_TRAYS: return GetTray(context, record);
    default: return -1;
  }
}

// Returns 1 when the spare stamp's section holds a non-empty kdmWmKind entry, 0 when it does not
// or when no section or key name can be formed, and -1 when the read fails.
int HasWatermarkText(DriverContext* context) {
  if (!context) return 0;
  WCHAR section[kListSectionChars] = {};
  MakeStampSection(section, kSpareStampIndex, context);
  const WCHAR* key = GetFieldName(context, fid::kdmWmKind);
  WCHAR value[8] = {};
  if (!key || !section[0]) return 0;
  // Reads at most 8 wide characters; only whether the first one is non-zero matters.
  if (!ReadIniStringChecked(section, key, u"", value, 8, GetUserIniPath(context))) return -1;
  return value[0] ? 1 : 0;
}
