/*
 * Draws one text call of a job file. DrawText first asks the driver for a device font whose family
 * name equals the call's font; when there is none, it opens a TrueType file found by FontFile and
 * realizes it at the call's size, spacing and angle. Either way it ends with a font object and a
 * string object placed at the call's point less the band origin. These go to the driver's
 * DrvTextOut when the surface hooks text, and to EngTextOut when the driver declines or does not
 * hook and the surface has bits. The answer is a report line; `error` is set only for faults of
 * the job file.
 */
#include "print_text.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>

#include "host_text.h"
#include "plat/gdi_objects.h"
#include "plat/truetype.h"

namespace fs = std::filesystem;

namespace drvhost {
namespace {

// Where a font file named without a folder is looked for.
const char* const kFontFolders[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype"};

// A name that is itself a regular file is used as it stands; a bare name (no '/') is looked for in
// each of kFontFolders in turn. Errors of the file system count as not found, and the empty answer
// makes DrawText report that there is no font file.
std::string FontFile(const std::string& name) {
  std::error_code ec;
  if (fs::is_regular_file(name, ec)) return name;
  if (name.find('/') == std::string::npos)
    for (const char* folder : kFontFolders) {
      const fs::path p = fs::path(folder) / name;
      if (fs::is_regular_file(p, ec)) return p.string();
    }
  return {};
}

// The engine's unique value of a realized font: the same font, size and escapement give
// the same value.
ULONG UniqueOf(const std::string& font, LONG size, int escapement = 0) {
  // The escapement is added only when it is not 0, so an unturned font keeps the key of its font
  // and size alone, e.g. "DejaVuSans.ttf/12".
  std::string key = font + "/" + std::to_string(size);
  if (escapement != 0) key += "/" + std::to_string(escapement);
  // The hash is cut to 31 bits and bit 0 is set, so the value is never 0 and stays positive as a
  // signed number.
  return static_cast<ULONG>(std::hash<std::string>{}(key) & 0x7FFFFFFF) | 1;
}

// A string in a device font of the driver, or null when the driver has no font of that
// name. The glyph handles come from the font's glyph set, the advances from the driver.
struct DeviceText {
  // The string object is made with a pointer to this font object, so the font must live as long as
  // the string; both stay null when no device font matches.
  std::unique_ptr<plat::gdi::FontObject> font;
  std::unique_ptr<plat::gdi::StringObject> string;
};

DeviceText MakeDeviceText(plat::engine::Device& device, const DrawCall& call, POINTL at) {
  DeviceText out;
  const auto queryFont = device.driver().Get<PFN_DrvQueryFont>(INDEX_DrvQueryFont);
  const auto queryTree = device.driver().Get<PFN_DrvQueryFontTree>(INDEX_DrvQueryFontTree);
  const auto widths = device.driver().Get<PFN_DrvQueryAdvanceWidths>(INDEX_DrvQueryAdvanceWidths);
  // Without all three hooks there is no device text, and DrawText falls back to a font file.
  if (!queryFont || !queryTree || !widths) return out;
  const std::u16string wanted = U16(call.font);
  // The driver's faces are numbered from 1 to the count in its device information.
  for (ULONG face = 1; face <= device.devInfo().cFonts; ++face) {
    ULONG_PTR id = 0;
    IFIMETRICS* ifi = queryFont(device.pdev(), 0, face, &id);
    // A face whose family-name offset does not lie inside its own cjThis bytes is skipped.
    if (!ifi || ifi->dpwszFamilyName <= 0 || static_cast<ULONG>(ifi->dpwszFamilyName) >= ifi->cjThis) continue;
    const auto* family = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName);
    if (wanted != family) continue;
    auto* set = static_cast<FD_GLYPHSET*>(queryTree(device.pdev(), 0, face, QFT_GLYPHSET, &id));
    // A matching face without a glyph set ends the search with no device text; later faces are not
    // tried.
    if (!set) return out;
    // Scales font units to the call's size: size 12 on 2048 units per em gives about 0.00586; a
    // face with 0 units per em is taken as 1000.
    const float s = static_cast<float>(call.size) / static_cast<float>(ifi->fwdUnitsPerEm ? ifi->fwdUnitsPerEm : 1000);
    out.font = std::make_unique<plat::gdi::FontObject>(UniqueOf(call.font, call.size), face, FO_TYPE_DEVICE, ifi,
                                                       ifi->cjThis, XFORML{s, 0, 0, s, 0, 0});
    std::vector<HGLYPH> handles;
    for (char16_t c : call.text) {
      HGLYPH hg = HGLYPH_INVALID;
      for (ULONG r = 0; r < set->cRuns; ++r) {
        const WCRUN& run = set->awcrun[r];
        if (c >= run.wcLow && c < run.wcLow + run.cGlyphs) {
          // Inside a run, the handle comes from the run's table, or is the character itself when
          // the run has no table.
          hg = run.phg ? run.phg[c - run.wcLow] : c;
          break;
        }
      }
      // A character outside every run is sent as handle 0x20.
      handles.push_back(hg == HGLYPH_INVALID ? 0x20 : hg);
    }
    std::vector<USHORT> advance(handles.size(), 0);
    widths(device.pdev(), out.font->get(), QAW_GETWIDTHS, handles.data(), advance.data(),
           static_cast<ULONG>(handles.size()));
    // Positions are summed in 64 bits: the string stops before the first glyph whose
    // advance would carry it out of the engine's 32-bit coordinates.
    std::vector<GLYPHPOS> glyphs;
    std::int64_t x = at.x;
    for (std::size_t i = 0; i < handles.size(); ++i) {
      // The driver's widths are in sixteenths, rounded to whole units: 200 gives (200 + 8) >> 4 =
      // 13. A spacing value of the call overrides the width of its glyph.
      const std::int64_t next = x + (i < call.spacing.size() ? call.spacing[i] : (advance[i] + 8) >> 4);
      if (next < std::numeric_limits<LONG>::min() || next > std::numeric_limits<LONG>::max()) break;
      glyphs.push_back(GLYPHPOS{handles[i], nullptr, POINTL{static_cast<LONG>(x), at.y}});
      x = next;
    }
    // The bounding box spans the scaled ascender above the baseline and the scaled descender below
    // it, and ends at the last x reached.
    const LONG ascent = static_cast<LONG>(ifi->fwdWinAscender * s + 0.5f);
    const LONG descent = static_cast<LONG>(ifi->fwdWinDescender * s + 0.5f);
    // The text is cut to the glyphs kept, so characters and positions stay equal in count.
    out.string = std::make_unique<plat::gdi::StringObject>(
        call.text.substr(0, glyphs.size()), std::move(glyphs), out.font.get(), SO_HORIZONTAL, 0,
        RECTL{at.x, at.y - ascent, static_cast<LONG>(x), at.y + descent}, true);
    return out;
  }
  return out;
}

}  // namespace

std::string DrawText(plat::engine::Device& device, const DrawCall& call, std::string& error) {
  SURFOBJ* so = device.surface();
  plat::engine::SurfaceInfo info;
  plat::engine::QuerySurface(device.surfaceHandle(), info);
  const POINTL o = device.bandOrigin();
  // Taking the band origin away places the text within the current band, so each band draws its
  // own part of the page.
  const POINTL at{call.coords[0] - o.x, call.coords[1] - o.y};
  const RECTL area{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy};
  // A clip of the job file is a rectangle clip object, even one that misses the string.
  auto clip = call.clip.size() == 4 ? plat::gdi::ClipObject::Rect(RECTL{call.clip[0] - o.x, call.clip[1] - o.y,
                                                                         call.clip[2] - o.x, call.clip[3] - o.y})
                                    : plat::gdi::ClipObject::Trivial(area);
  plat::gdi::BrushObject brush(call.color);
  POINTL brushOrg{0, 0};
  constexpr MIX kTransparent = 0x0B0D;  // copy pen, background left

  FONTOBJ* font = nullptr;
  STROBJ* string = nullptr;
  std::string kind;
  // A device font can take neither glyph indexes nor an angle; setting `error` makes the fault end
  // the job.
  DeviceText deviceText = MakeDeviceText(device, call, at);
  if (deviceText.font && (call.glyphIndexes || call.escapement != 0)) {
    error = "line " + std::to_string(call.lineNumber) + ": glyphs and angle= want a TrueType font file";
    return "DrvTextOut: glyph indexes and turned text want a TrueType font file";
  }
  plat::gdi::RealizedText trueType;
  std::unique_ptr<plat::gdi::StringObject> trueTypeString;
  std::unique_ptr<plat::gdi::TrueTypeFace> face;
  if (deviceText.font) {
    font = deviceText.font->get();
    string = deviceText.string->get();
    kind = "device font";
  } else {
    const std::string file = FontFile(call.font);
    if (!file.empty()) face = plat::gdi::TrueTypeFace::Open(file);
    if (!face) {
      error = "line " + std::to_string(call.lineNumber) + ": no device font or font file \"" + call.font + "\"";
      return "DrvTextOut: no device font or font file \"" + call.font + "\"";
    }
    // The unique value is keyed on the file path with the escapement, so each size and angle of a
    // face gets its own value.
    trueType = face->Realize(UniqueOf(file, call.size, call.escapement), call.size, call.text, {}, call.escapement);
    // No error is set here: the call is reported and the job goes on.
    if (!trueType.font) return "DrvTextOut: the face cannot be had at this size";
    // Spacing replaces advances only as far as both lists reach; extra values are ignored.
    for (std::size_t i = 0; i < call.spacing.size() && i < trueType.advances.size(); ++i)
      trueType.advances[i] = call.spacing[i];
    // Glyph-index text: the string holds the face's glyph indexes in place of the characters.
    std::u16string characters = call.text;
    if (call.glyphIndexes) {
      characters.clear();
      for (HGLYPH hg : trueType.glyphs) characters.push_back(static_cast<char16_t>(hg));
    }
    trueTypeString = plat::gdi::LayOutString(trueType, std::move(characters), at);
    // The flag is set after layout so that the driver reads the string's characters as the face's
    // glyph indexes.
    if (call.glyphIndexes) trueTypeString->get()->flAccel |= SO_GLYPHINDEX_TEXTOUT;
    font = trueType.font->get();
    string = trueTypeString->get();
    kind = "TrueType face " + U8(face->familyName());
    if (call.glyphIndexes) kind += ", glyph indexes";
    if (call.escapement != 0) kind += ", turned " + std::to_string(call.escapement) + " degrees";
  }

  const bool hasBits = so->pvScan0 != nullptr;
  auto textOut = device.driver().Get<PFN_DrvTextOut>(INDEX_DrvTextOut);
  const bool hooked = textOut && (info.hooks & HOOK_TEXTOUT);
  BOOL byDriver = FALSE;
  BOOL byEngine = FALSE;
  if (hooked)
    byDriver = textOut(so, string, font, clip->get(), nullptr, nullptr, brush.get(), nullptr, &brushOrg, kTransparent);
  // The engine draws only into a surface with bits; a device surface that the driver declined
  // leaves the text undrawn.
  if (!byDriver && hasBits)
    byEngine = EngTextOut(so, string, font, clip->get(), nullptr, nullptr, brush.get(), nullptr, &brushOrg, kTransparent);
  std::string line = "DrvTextOut (" + kind + "): " +
                     (hooked ? (byDriver ? "drawn by the driver" : "declined by the driver") : "not hooked");
  if (!byDriver) line += hasBits ? (byEngine ? ", drawn by the engine" : ", the engine could not draw it")
                                 : ", nothing drawn (a device surface has no bits)";
  return line;
}

}  // namespace drvhost
