/*
 * Turns the engine's text calls into device records. DrvTextOut checks the device and hands raster
 * jobs to EngTextOut. Otherwise it sets the clip, fills any opaque box, sends the foreground
 * brush, colour, paint mode and raster operation, and then picks a font route. SetDeviceTextFont
 * or SetDownloadTextFont builds a FontDescription, decides its mode and writes a font record only
 * when the device's cached font state differs. A resident mode sends the characters through
 * WriteDeviceText; other modes send the glyphs as outlines or downloads. CollectGlyphs copies
 * positions into a device-heap list that every caller releases with FreeGlyphs.
 */
#include "text_output.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "clip_records.h"
#include "colour_state.h"
#include "ddi.h"
#include "device_fonts.h"
#include "drawing_records.h"
#include "font_metrics.h"
#include "glyph_download.h"
#include "graphics_state.h"
#include "path_records.h"
#include "render_device.h"
#include "text_geometry.h"
#include "win/errors.h"

namespace rendara {

namespace {

// The longest name MetricsName returns, in UTF-16 characters.
constexpr std::size_t kNameCharacters = 128;
// The iSolidColor value that marks a brush as a pattern rather than a solid colour.
constexpr ULONG kPatternBrushColor = 0xFFFFFFFF;
constexpr DWORD kWhite = 0xFFFFFF;

// A name of the font metrics: at most 128 UTF-16 characters, and never read past the
// metrics' own size.
std::u16string_view MetricsName(const IFIMETRICS* ifi, PTRDIFF offset) {
  // An offset inside the fixed header, or at or past cjThis, gives an empty name. With cjThis 300
  // and offset 280 there is room for (300 - 280) / 2 = 10 characters, so a name with no terminator
  // stops at 10.
  if (!ifi || offset < static_cast<PTRDIFF>(sizeof(IFIMETRICS)) || offset >= static_cast<PTRDIFF>(ifi->cjThis))
    return {};
  const auto* text = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + offset);
  const std::size_t room = (ifi->cjThis - static_cast<std::size_t>(offset)) / sizeof(WCHAR);
  std::size_t n = 0;
  while (n < room && n < kNameCharacters && text[n]) ++n;
  return {text, n};
}

void ConvertName(std::u16string_view name, char* out) {
  // The name is passed by its byte length, bounded by kFaceNameMax on output; the returned count
  // places the terminator.
  const DWORD n = ConvertToPrinterText(reinterpret_cast<BYTE*>(out), kFaceNameMax, name.data(),
                                       static_cast<DWORD>(name.size() * sizeof(WCHAR)));
  out[n] = 0;
}

[[nodiscard]] bool Contains(std::u16string_view name, std::u16string_view part) { return name.find(part) != std::u16string_view::npos; }

[[nodiscard]] bool OnlyDigits(std::u16string_view name) {
  // An empty name never counts as all digits.
  if (name.empty()) return false;
  for (WCHAR c : name)
    if (c < u'0' || c > u'9') return false;
  return true;
}

[[nodiscard]] bool HasFullWidthEudcPrefix(const char* converted) {
  // Compares the first six bytes of the converted name with a fixed prefix; a shorter name never
  // matches.
  static const BYTE prefix[6] = {0x82, 0x63, 0x82, 0x65, 0x82, 0x66};
  return std::strlen(converted) >= 6 && std::memcmp(converted, prefix, 6) == 0;
}

constexpr std::u16string_view kGaiji = u"\u5916\u5B57";

// From major version 6, SetDeviceTextFont also treats names with three underscores and all-digit
// names as temporary.
[[nodiscard]] bool IsVersion6OrLater(const RenderDevice* device) { return device->osVersion.dwMajorVersion >= 6; }

[[nodiscard]] bool EudcOption(const RenderDevice* device) { return device->specialText != 0; }

// The font road of step 8 of a text call: printer fonts and outlines rather than bitmaps.
[[nodiscard]] bool UsesFontRoute(const RenderDevice* device) {
  // The device-text and outline route applies when text-as-bitmap is off, print method is 5, or
  // the API flag or a settings record is set; otherwise the download route is used.
  return !device->textAsBitmap || device->printMethod == 5 || device->apiUseFlag || device->settingsRecordWanted;
}

// The common part of both font steps: simulations, metrics, names, escapement, sizes and
// the glyph-index flag.
void DescribeFont(RenderDevice*, STROBJ* string, FONTOBJ* font, const IFIMETRICS* ifi, const FontSizes& sizes,
                  FontDescription* d) {
  // Zeroed first, so the mode and every field not set here start at 0 until the caller sets them.
  std::memset(static_cast<void*>(d), 0, sizeof *d);
  d->italic = (font->flFontType & FO_SIM_ITALIC) != 0;
  d->bold = (font->flFontType & FO_SIM_BOLD) != 0;
  d->vertical = (string->flAccel & SO_VERTICAL) != 0;
  d->charSet = ifi->jWinCharSet;
  d->pitchAndFamily = ifi->jWinPitchAndFamily;
  d->weight = ifi->usWinWeight;
  d->defaultChar = ifi->wcDefaultChar;
  d->fontIdentity = font->iUniq;
  d->escapement = EscapementOfTransform(FontTransform(font));
  // Sizes beyond the record's 16-bit slots are not wrapped: the caller sends such text as
  // outlines, whose boxes carry the real size.
  d->height = static_cast<WORD>(sizes.height > 0xFFFF ? 0xFFFF : sizes.height);
  d->width = static_cast<WORD>(sizes.width > 0xFFFF ? 0xFFFF : sizes.width);
  d->internalLeading = static_cast<WORD>(sizes.internalLeading > 0xFFFF ? 0xFFFF : sizes.internalLeading);
  ConvertName(MetricsName(ifi, ifi->dpwszFamilyName), d->familyName);
  ConvertName(MetricsName(ifi, ifi->dpwszFaceName), d->faceName);
  // 3 for glyph-index text, which SetDeviceTextFont always sends as outlines; 2 otherwise.
  d->glyphIndexFlag = (string->flAccel & SO_GLYPHINDEX_TEXTOUT) ? 3 : 2;
}

[[nodiscard]] bool TooLargeForRecord(const FontSizes& sizes) {
  return sizes.height > 0xFFFF || sizes.width > 0xFFFF || sizes.internalLeading > 0xFFFF;
}

// Step 9: a font record only when the font state does not hold this font.
[[nodiscard]] BOOL SelectFont(RenderDevice* device, const FontDescription& d, bool alwaysWrite) {
  FontState& state = device->drawing.font;
  // The record is skipped only when the cache is valid and holds the same font identity and
  // glyph-index flag.
  if (!alwaysWrite && state.valid && state.identity == d.fontIdentity && state.glyphIndexFlag == d.glyphIndexFlag)
    return TRUE;
  // Download mode writes a download-font record and every other mode an ordinary font record. A
  // null record marks the cache invalid, so the next call writes the font again.
  const BYTE* record = d.mode == FONTMODE_DOWNLOAD ? EmitDownloadFont(&device->records, d) : EmitFont(&device->records, d);
  if (!record) {
    state.valid = FALSE;
    return FALSE;
  }
  state.identity = d.fontIdentity;
  state.glyphIndexFlag = d.glyphIndexFlag;
  // A forced write leaves the cache invalid, so the next text call writes its font record again,
  // even for the same identity.
  state.valid = alwaysWrite ? FALSE : TRUE;
  return TRUE;
}

// Appends an underscore and the identity in hex, so identity 0x1a2b adds _1a2b. A name that would
// pass kFaceNameMax characters is left as it was.
void AppendIdentity(char* name, std::uintptr_t identity) {
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "_%llx", static_cast<unsigned long long>(identity));
  const std::size_t have = std::strlen(name);
  const std::size_t add = std::strlen(suffix);
  if (have + add > kFaceNameMax) return;  // no room: the name stays as it was
  std::memcpy(name + have, suffix, add + 1);
}

// The colours of a brush for the text: a pattern brush its two colours, a solid brush its
// colour on white; white on white when the brush could not be had.
void BrushColours(const BRUSHOBJ* brush, const RealizedBrush* realized, ColorDesc* desc, BYTE* paintMode) {
  // A pattern brush paints opaquely with its two realized colours; a solid brush paints
  // transparently with its colour on white.
  if (brush && brush->iSolidColor == kPatternBrushColor) {
    *paintMode = BKMODE_OPAQUE;
    // Without a realized brush, both colours fall back to white.
    desc->foregroundColor = realized ? realized->firstColor : kWhite;
    desc->backgroundColor = realized ? realized->secondColor : kWhite;
  } else {
    *paintMode = BKMODE_TRANSPARENT;
    desc->foregroundColor = brush ? brush->iSolidColor : kWhite;
    desc->backgroundColor = kWhite;
  }
  desc->thirdColor = 0;
  desc->thirdPresent = 0;
  desc->drawingKind = DRAW_TEXT;
}

// Fills the opaque rectangle with the opaque brush's colours; host matching follows the foreground
// brush, not the opaque one. An opaque brush that cannot be realized still paints, in white.
[[nodiscard]] BOOL OpaqueBox(RenderDevice* device, SURFOBJ* surface, const RECTL& box, BRUSHOBJ* opaque, BRUSHOBJ* fore,
               POINTL* origin, MIX mix) {
  ColorDesc desc{};
  MakeColorDesc(device, mix, &desc, 0);
  RealizedBrush* realized = LookupBrush(device, surface, opaque, origin);
  BYTE paintMode = BKMODE_TRANSPARENT;
  BrushColours(opaque, realized, &desc, &paintMode);
  desc.hostMatched = (fore && (fore->flColorType & BR_HOST_ICM)) ? 1 : 0;
  if (!SendColor(device, &desc)) return FALSE;
  if (!SendPaintMode(device, paintMode)) return FALSE;
  if (!SendRop(device, MixToRop(mix & 0xFF))) return FALSE;
  return EmitFillRect(&device->records, &box, &box, 1) ? TRUE : FALSE;
}

// A foreground brush that cannot be realized fails the whole text call, unlike the opaque box. The
// brush record goes ahead of the colour, paint mode and raster operation.
[[nodiscard]] BOOL Foreground(RenderDevice* device, SURFOBJ* surface, BRUSHOBJ* fore, POINTL* origin, MIX mix) {
  ColorDesc desc{};
  MakeColorDesc(device, mix, &desc, 0);
  RealizedBrush* realized = LookupBrush(device, surface, fore, origin);
  if (!realized) return FALSE;
  if (!SendBrush(device, realized)) return FALSE;
  BYTE paintMode = BKMODE_TRANSPARENT;
  BrushColours(fore, realized, &desc, &paintMode);
  desc.hostMatched = realized->hostMatched;
  if (!SendColor(device, &desc)) return FALSE;
  if (!SendPaintMode(device, paintMode)) return FALSE;
  return SendRop(device, MixToRop(mix & 0xFF));
}

// Zero width or zero height means no area; a negative extent still counts as area.
[[nodiscard]] bool HasArea(const RECTL& r) { return r.right != r.left && r.bottom != r.top; }

[[nodiscard]] bool FitsInt16(std::int64_t v) { return v >= -32768 && v <= 32767; }

// Used when the characters cannot go as one run: one box per glyph, with its top-left at the glyph
// origin moved back by the ascent along the escapement.
[[nodiscard]] BOOL WriteTextBoxes(RenderDevice* device, STROBJ* string, const GlyphList& glyphs, const FontDescription& font,
                    const FontSizes& sizes) {
  const std::int64_t sinA = SinQ(font.escapement);
  const std::int64_t cosA = CosQ(font.escapement);
  for (ULONG i = 0; i < glyphs.count; ++i) {
    const POINTL p = glyphs.items[i].ptl;
    // The shift by 14 takes the product back out of the fixed-point scale of SinQ and CosQ.
    const std::int64_t x = p.x - ((sizes.ascent * sinA) >> 14);
    const std::int64_t y = p.y - ((sizes.ascent * cosA) >> 14);
    // A box that leaves the 32-bit coordinates is left out rather than sent wrapped round.
    if (!FitsLong(x) || !FitsLong(y) || !FitsLong(x + sizes.width) || !FitsLong(y + sizes.height)) continue;
    const RECTL box{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + sizes.width),
                    static_cast<LONG>(y + sizes.height)};
    // A failed record stops the loop at once; boxes already written stay in the buffer.
    if (!EmitTextBox(&device->records, box, box.left, box.top, CharacterOf(string, i, glyphs.items[i]))) return FALSE;
  }
  return TRUE;
}

}  // namespace

// Each matrix entry is applied to ten times the design value, and (v + 5) / 10 rounds the tenths
// to whole units, so 256 tenths gives 26.
FontSizes FontSizesOf(const XFORML& m, const IFIMETRICS& ifi) {
  auto r = [](float e, std::int32_t v) -> std::int64_t {
    return (static_cast<std::int64_t>(ScaleTrunc(e, v * 10)) + 5) / 10;
  };
  FontSizes s{};
  const std::int32_t em = ifi.fwdUnitsPerEm;
  const std::int32_t a = ifi.fwdWinAscender;
  const std::int32_t d = ifi.fwdWinDescender;
  // Sizes are lengths of the transformed vectors, so a rotated font keeps its size.
  s.width = Hypot64(r(m.eM11, em), r(m.eM12, em));
  s.height = Hypot64(r(m.eM21, em), r(m.eM22, em));
  s.ascent = Hypot64(r(m.eM21, a), r(m.eM22, a));
  s.descent = Hypot64(r(m.eM21, d), r(m.eM22, d));
  // Internal leading is how far ascent plus descent exceeds the em height, clamped at zero.
  s.internalLeading = s.ascent + s.descent - s.height;
  if (s.internalLeading < 0) s.internalLeading = 0;
  return s;
}

WORD EscapementOfTransform(const XFORML& m) {
  // The baseline direction comes from the first matrix column; both parts get the same scale, so
  // their ratio is kept.
  std::int32_t x = ScaleTrunc(m.eM11, 5000);
  std::int32_t y = ScaleTrunc(m.eM12, 5000);
  // Large transforms are brought into 16 bits by halving both parts, which keeps the
  // direction, instead of wrapping them.
  while (x > 32767 || x < -32768 || y > 32767 || y < -32768) {
    x /= 2;
    y /= 2;
  }
  const std::int32_t f = EscapementOf(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  // Negates EscapementOf's angle and adds 360 when that angle was positive, so f = 90 gives 270
  // and f = -90 gives 90.
  std::int32_t e = -f;
  if (f > 0) e += 360;
  return static_cast<WORD>(e);
}

// Mirrored when the diagonal entries have opposite signs; a zero on the diagonal, as in a
// 90-degree rotation, never counts.
bool IsMirrored(const XFORML& m) {
  const std::int32_t a = ScaleTrunc(m.eM11, 5000);
  const std::int32_t d = ScaleTrunc(m.eM22, 5000);
  return a != 0 && d != 0 && ((a < 0) != (d < 0));
}

// On success, the list owns a device-heap block that the caller frees with FreeGlyphs; zero glyphs
// give an empty list and TRUE.
BOOL CollectGlyphs(RenderDevice* device, STROBJ* string, GlyphList* out) {
  out->items = nullptr;
  out->count = 0;
  const ULONG count = string->cGlyphs;
  if (count == 0) return TRUE;
  auto* items = static_cast<GLYPHPOS*>(DeviceAlloc(device->heap, sizeof(GLYPHPOS) * static_cast<std::size_t>(count)));
  if (!items) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  ULONG have = 0;
  // The string's own position array is copied whole; otherwise the engine's enumeration is copied
  // batch by batch, clipped so at most cGlyphs entries are stored.
  if (string->pgp) {
    std::memcpy(static_cast<void*>(items), string->pgp, sizeof(GLYPHPOS) * count);
    have = count;
  } else {
    STROBJ_vEnumStart(string);
    BOOL more = TRUE;
    while (more && have < count) {
      ULONG n = 0;
      GLYPHPOS* batch = nullptr;
      more = STROBJ_bEnum(string, &n, &batch);
      // A missing batch ends the copy early, and the list count then holds only the glyphs copied
      // so far.
      if (!batch) break;
      if (n > count - have) n = count - have;
      std::memcpy(static_cast<void*>(items + have), batch, sizeof(GLYPHPOS) * n);
      have += n;
    }
  }
  out->items = items;
  out->count = have;
  return TRUE;
}

void FreeGlyphs(RenderDevice* device, GlyphList* list) {
  if (list->items) DeviceFree(device->heap, list->items);
  list->items = nullptr;
  list->count = 0;
}

WCHAR CharacterOf(const STROBJ* string, ULONG i, const GLYPHPOS& glyph) {
  // Uses the original character when the string has one; otherwise the glyph handle cut to 16
  // bits.
  if (string->pwszOrg) return string->pwszOrg[i];
  return static_cast<WCHAR>(glyph.hg);
}

// True when CharacterOf gives the glyph's real code: either original text exists or the handle
// fits in 16 bits.
bool CodeNamesGlyph(const STROBJ* string, const GLYPHPOS& glyph) { return string->pwszOrg || glyph.hg <= 0xFFFF; }

bool FitsLong(std::int64_t v) {
  return v >= std::numeric_limits<LONG>::min() && v <= std::numeric_limits<LONG>::max();
}

WidePoint PlacedPosition(const STROBJ* string, const GlyphList& glyphs, ULONG i) {
  // With default placement and a fixed increment, glyph i sits i increments from the first along
  // the text direction; an increment of 20 puts glyph 3 at first.x + 60 for horizontal text.
  if ((string->flAccel & SO_FLAG_DEFAULT_PLACEMENT) && string->ulCharInc != 0 && glyphs.count > 0) {
    const POINTL first = glyphs.items[0].ptl;
    const std::int64_t step = static_cast<std::int64_t>(i) * string->ulCharInc;
    if (string->flAccel & SO_HORIZONTAL) return WidePoint{first.x + step, first.y};
    return WidePoint{first.x, first.y + step};
  }
  return WidePoint{glyphs.items[i].ptl.x, glyphs.items[i].ptl.y};
}

BOOL SetDeviceTextFont(RenderDevice* device, STROBJ* string, FONTOBJ* font, const FontSizes& sizes,
                       FontDescription* d) {
  const IFIMETRICS* ifi = FONTOBJ_pifi(font);
  DescribeFont(device, string, font, ifi, sizes, d);
  const XFORML m = FontTransform(font);
  const bool v6 = IsVersion6OrLater(device);
  const bool eudcOption = EudcOption(device);
  // The mode starts resident and each later rule can only force outlines, with one exception: an
  // exact EUDC name without the EUDC option turns outlines back to resident.
  int mode = FONTMODE_RESIDENT;
  if (ifi->flInfo & FM_INFO_TECH_STROKE) mode = FONTMODE_OUTLINES;
  if (!v6 && (ifi->flInfo & FM_INFO_TECH_OUTLINE_NOT_TRUETYPE)) mode = FONTMODE_OUTLINES;
  if (IsMirrored(m)) mode = FONTMODE_OUTLINES;

  const std::u16string_view family = MetricsName(ifi, ifi->dpwszFamilyName);
  const std::u16string_view face = MetricsName(ifi, ifi->dpwszFaceName);
  auto eudcRules = [&](const char* converted, std::u16string_view name) {
    if (std::strcmp(converted, "EUDC") == 0) {
      if (eudcOption)
        mode = FONTMODE_OUTLINES;
      else if (mode == FONTMODE_OUTLINES)
        mode = FONTMODE_RESIDENT;
    }
    if (mode != FONTMODE_OUTLINES && HasFullWidthEudcPrefix(converted)) mode = FONTMODE_OUTLINES;
    if (eudcOption && Contains(name, kGaiji)) mode = FONTMODE_OUTLINES;
  };
  // The family name is checked first. Before version 6 the temporary-name test looks only for .tmp
  // and .TMP; from version 6 it also treats three underscores and all-digit names as temporary.
  eudcRules(d->familyName, family);
  if (mode != FONTMODE_OUTLINES) {
    if (!v6) {
      if (Contains(family, u".tmp") || Contains(family, u".TMP")) mode = FONTMODE_OUTLINES;
    } else if (Contains(family, u".tmp") || Contains(family, u".TMP") || Contains(family, u"___") ||
               OnlyDigits(family)) {
      mode = FONTMODE_OUTLINES;
    }
  }
  // The face name goes through the same EUDC rules, so it can undo or add to what the family name
  // decided.
  eudcRules(d->faceName, face);
  if ((device->printMethod == 5 || device->apiUseFlag || device->settingsRecordWanted) &&
      mode != FONTMODE_OUTLINES && (Contains(face, u".tmp") || Contains(face, u".TMP")))
    mode = FONTMODE_OUTLINES;
  // Glyph-index text always goes as outlines.
  if (d->glyphIndexFlag == 3) mode = FONTMODE_OUTLINES;
  // A size the record cannot hold goes as outlines, whose boxes carry it.
  if (TooLargeForRecord(sizes)) mode = FONTMODE_OUTLINES;

  bool eudcText = false;
  // With the EUDC option, any original character in the private use range U+E000 to U+F8FF forces
  // outlines. An exact EUDC family or face name only marks the text as EUDC.
  if (eudcOption) {
    if (string->pwszOrg)
      for (ULONG i = 0; i < string->cGlyphs; ++i)
        if (string->pwszOrg[i] >= 0xE000 && string->pwszOrg[i] <= 0xF8FF) {
          mode = FONTMODE_OUTLINES;
          eudcText = true;
          break;
        }
    if (std::strcmp(d->familyName, "EUDC") == 0 || std::strcmp(d->faceName, "EUDC") == 0) eudcText = true;
  }
  d->mode = mode;
  const bool eudcRecord = eudcText && mode == FONTMODE_OUTLINES;
  // EUDC text sent as outlines gets the font identity added to both names and a forced font
  // record, so each such font is written afresh.
  if (eudcRecord) {
    AppendIdentity(d->familyName, d->fontIdentity);
    AppendIdentity(d->faceName, d->fontIdentity);
  }
  return SelectFont(device, *d, eudcRecord);
}

BOOL SetDownloadTextFont(RenderDevice* device, STROBJ* string, FONTOBJ* font, const FontSizes& sizes,
                         FontDescription* d) {
  const IFIMETRICS* ifi = FONTOBJ_pifi(font);
  DescribeFont(device, string, font, ifi, sizes, d);
  // Each name is copied into a null-terminated string for IsDeviceFontName; a match on either
  // keeps the font resident, and any other font is downloaded.
  const bool deviceFont = IsDeviceFontName(std::u16string(MetricsName(ifi, ifi->dpwszFamilyName)).c_str()) ||
                          IsDeviceFontName(std::u16string(MetricsName(ifi, ifi->dpwszFaceName)).c_str());
  d->mode = deviceFont ? FONTMODE_RESIDENT : FONTMODE_DOWNLOAD;
  return SelectFont(device, *d, false);
}

BOOL WriteDeviceText(RenderDevice* device, STROBJ* string, const FontDescription& font, const FontSizes& sizes) {
  const ULONG count = string->cGlyphs;
  if (count == 0) return TRUE;
  // A run needs the original characters and a count that fits its 16-bit slot.
  const bool fitsRun = count <= 0xFFFF && string->pwszOrg != nullptr;
  const FLONG accel = string->flAccel;
  RecordBuffer* records = &device->records;

  // Fixed pitch: one advance for all.
  if (fitsRun && (accel & SO_FLAG_DEFAULT_PLACEMENT) && string->ulCharInc != 0 && string->ulCharInc <= 32767) {
    // Reversed text steps backwards, so the advance is negated; the run is placed at the
    // background box's top-left.
    const std::int16_t advance = static_cast<std::int16_t>((accel & SO_REVERSED) ? -static_cast<LONG>(string->ulCharInc)
                                                                                 : static_cast<LONG>(string->ulCharInc));
    const RECTL& bg = string->rclBkGround;
    return EmitGlyphRun(records, bg, bg.left, bg.top, string->pwszOrg, &advance, count, 1) ? TRUE : FALSE;
  }

  GlyphList glyphs{};
  if (!CollectGlyphs(device, string, &glyphs)) return FALSE;
  BOOL answer = FALSE;
  bool written = false;
  // A run with per-glyph advances is tried only for unrotated horizontal or vertical text whose
  // glyph list is complete.
  if (fitsRun && font.escapement == 0 && (accel & (SO_HORIZONTAL | SO_VERTICAL)) && glyphs.count == count) {
    const bool horizontal = (accel & SO_HORIZONTAL) != 0;
    auto* advances = static_cast<std::int16_t*>(DeviceAlloc(device->heap, sizeof(std::int16_t) * count));
    if (!advances) {
      FreeGlyphs(device, &glyphs);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    bool oneLine = true;
    for (ULONG i = 0; i + 1 < count && oneLine; ++i) {
      const POINTL a = glyphs.items[i].ptl;
      const POINTL b = glyphs.items[i + 1].ptl;
      if (horizontal ? a.y != b.y : a.x != b.x) oneLine = false;
      // Each step must fit its 16-bit slot; a longer one is not wrapped but sent as boxes.
      const std::int64_t step = horizontal ? static_cast<std::int64_t>(b.x) - a.x : static_cast<std::int64_t>(b.y) - a.y;
      if (!FitsInt16(step)) oneLine = false;
      advances[i] = static_cast<std::int16_t>(step);
    }
    // The last glyph has no successor, so its advance is 0.
    advances[count - 1] = 0;
    if (oneLine) {
      const POINTL first = glyphs.items[0].ptl;
      // The run's y is the first glyph's baseline raised by the ascent.
      answer = EmitGlyphRun(records, string->rclBkGround, first.x, static_cast<LONG>(first.y - sizes.ascent),
                            string->pwszOrg, advances, count, count)
                   ? TRUE
                   : FALSE;
      written = true;
    }
    DeviceFree(device->heap, advances);
  }
  // Glyphs off one line, steps too long or rotated text all fall back to one box per glyph.
  if (!written) answer = WriteTextBoxes(device, string, glyphs, font, sizes);
  FreeGlyphs(device, &glyphs);
  return answer;
}

// Gets each glyph's path from the engine one at a time. A glyph with no path or a zero outline
// capacity ends the call with FALSE, while a glyph placed outside 32-bit coordinates is only
// skipped.
BOOL WriteOutlineText(RenderDevice* device, STROBJ* string, FONTOBJ* font) {
  GlyphList glyphs{};
  if (!CollectGlyphs(device, string, &glyphs)) return FALSE;
  BOOL answer = TRUE;
  for (ULONG i = 0; i < glyphs.count && answer; ++i) {
    HGLYPH hg = glyphs.items[i].hg;
    GLYPHDATA* data = nullptr;
    if (FONTOBJ_cGetGlyphs(font, FO_PATHOBJ, 1, &hg, reinterpret_cast<PVOID*>(&data)) != 1 || !data ||
        !data->gdf.ppo) {
      answer = FALSE;
      break;
    }
    PATHOBJ* path = data->gdf.ppo;
    RECTFX bounds{};
    PATHOBJ_vGetBounds(path, &bounds);
    // The box in 64 bits: a glyph whose box leaves the engine's 32-bit coordinates is left out.
    const WidePoint at = PlacedPosition(string, glyphs, i);
    // Bounds are 28.4 fixed point, so the shift by 4 gives whole pixels; an xLeft of 160 is 10
    // pixels.
    const std::int64_t left = (bounds.xLeft >> 4) + at.x;
    const std::int64_t top = (bounds.yTop >> 4) + at.y;
    const std::int64_t right = left + ((static_cast<std::int64_t>(bounds.xRight) - bounds.xLeft) >> 4);
    const std::int64_t bottom = top + ((static_cast<std::int64_t>(bounds.yBottom) - bounds.yTop) >> 4);
    if (!FitsLong(left) || !FitsLong(top) || !FitsLong(right) || !FitsLong(bottom)) continue;
    const RECTL box{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                    static_cast<LONG>(bottom)};
    const DWORD capacity = OutlineCapacity(path);
    if (capacity == 0) {
      answer = FALSE;
      break;
    }
    auto* buffer = static_cast<BYTE*>(DeviceAlloc(device->heap, capacity));
    if (!buffer) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      answer = FALSE;
      break;
    }
    // The outline is shifted by minus the bounds' left and top, so it is relative to the box. An
    // empty outline writes no record but does not fail.
    const DWORD length = WriteOutline(device, path, buffer, -bounds.xLeft, -bounds.yTop);
    if (length > 0 && !EmitTextOutline(&device->records, box, box.left, box.top,
                                       CharacterOf(string, i, glyphs.items[i]), buffer, length))
      answer = FALSE;
    DeviceFree(device->heap, buffer);
  }
  FreeGlyphs(device, &glyphs);
  return answer;
}

BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  // The records go in a fixed order: clip, opaque box, foreground brush and colour, font, text,
  // then the extra rectangles.
  RenderDevice* device = DeviceOfSurface(pso);
  if (!device || !pstro || !pfo || !FONTOBJ_pifi(pfo)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // When hiddenFunc18 is set, the text is dropped but the call reports success.
  if (device->hiddenFunc18) return TRUE;
  // Once output has failed for the job, every text call fails.
  if (device->jobFlags & JOB_OUTPUT_FAILED) return FALSE;
  POINTL origin{0, 0};
  if (pptlOrg) origin = *pptlOrg;
  // Raster mode hands the whole call to the engine's own text drawing, with a zero origin when
  // none was given.
  if (device->rasterMode)
    return EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, &origin, mix);

  if (SetClip(device, pco) == kClipFailed) return FALSE;
  if (pboOpaque && prclOpaque && HasArea(*prclOpaque) &&
      !OpaqueBox(device, pso, *prclOpaque, pboOpaque, pboFore, &origin, mix))
    return FALSE;
  if (!Foreground(device, pso, pboFore, &origin, mix)) return FALSE;

  const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  const FontSizes sizes = FontSizesOf(FontTransform(pfo), *ifi);
  FontDescription font;
  BOOL drawn = FALSE;
  // The font route sends resident text as characters and everything else as outlines; the download
  // route sends non-resident text as downloaded glyphs placed by the ascent.
  if (UsesFontRoute(device)) {
    if (!SetDeviceTextFont(device, pstro, pfo, sizes, &font)) return FALSE;
    drawn = font.mode == FONTMODE_RESIDENT ? WriteDeviceText(device, pstro, font, sizes)
                                           : WriteOutlineText(device, pstro, pfo);
  } else {
    if (!SetDownloadTextFont(device, pstro, pfo, sizes, &font)) return FALSE;
    drawn = font.mode == FONTMODE_RESIDENT ? WriteDeviceText(device, pstro, font, sizes)
                                           : DownloadText(device, pfo, pstro, sizes.ascent, font);
  }
  if (!drawn) return FALSE;

  // Underlines and strike-outs, until a rectangle without area.
  for (RECTL* r = prclExtra; r && HasArea(*r); ++r)
    if (!EmitFillRect(&device->records, r, r, 1)) return FALSE;
  return TRUE;
}

}  // namespace rendara
