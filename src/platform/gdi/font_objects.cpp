// Font objects: a realised font with its metrics, glyph set, glyph bitmaps and outlines
// (FONTOBJ_*).
#include <algorithm>
#include <cstring>

#include "gdi_internal.h"
#include "object_registry.h"
#include "plat/gdi_objects.h"
#include "win/errors.h"

namespace plat::gdi {

FontObject::FontObject(ULONG uniq, ULONG face, FLONG fontType, const void* metrics, ULONG metricsSize,
                       const XFORML& transform)
    : xform_(transform) {
  // uniq, face and font type come from the caller; the resolution is fixed at 600 by 600.
  obj_.iUniq = uniq;
  obj_.iFace = face;
  obj_.flFontType = fontType;
  obj_.sizLogResPpi = SIZEL{600, 600};
  // Metrics shorter than an IFIMETRICS are dropped, and Metrics then returns null.
  if (metrics && metricsSize >= sizeof(IFIMETRICS)) {
    const auto* p = static_cast<const BYTE*>(metrics);
    metrics_.assign(p, p + metricsSize);
  }
  Register(Kind::Font, &obj_, this);
}

FontObject::~FontObject() { Unregister(Kind::Font, &obj_); }

void FontObject::AddGlyph(HGLYPH hg, POINTL origin, SIZEL size, const std::vector<BYTE>& rows, FIX advance) {
  // Creates the glyph entry, or replaces the bitmap of an existing one.
  Glyph& g = glyphs_[hg];
  // Rows are 1 bit per pixel, padded to whole bytes. Example: cx 10 and cy 12 give 2-byte rows and
  // 24 bytes in all. Negative sizes count as zero.
  const std::size_t rowBytes = static_cast<std::size_t>(std::max<LONG>(size.cx, 0) + 7) / 8;
  const std::size_t need = rowBytes * static_cast<std::size_t>(std::max<LONG>(size.cy, 0));
  // At least one byte follows the header, so aj exists even for an empty glyph. If rows is shorter
  // than need, the rest stays zero.
  g.bits.assign(offsetof(GLYPHBITS, aj) + std::max<std::size_t>(need, 1), 0);
  auto* gb = reinterpret_cast<GLYPHBITS*>(g.bits.data());
  gb->ptlOrigin = origin;
  gb->sizlBitmap = size;
  if (const std::size_t n = std::min(need, rows.size()); n > 0) std::memcpy(gb->aj, rows.data(), n);
  // Both pointers aim into g.bits, which is why they are set again after every assign.
  g.def.pgb = gb;
  g.data.gdf.pgb = gb;
  g.data.hg = hg;
  g.data.fxD = advance;
  // Pixel values become 28.4 fixed point by multiplying by 16. The ink top and bottom use negated
  // y.
  g.data.fxA = origin.x * 16;
  g.data.fxAB = (origin.x + size.cx) * 16;
  g.data.fxInkTop = -origin.y * 16;
  g.data.fxInkBottom = -(origin.y + size.cy) * 16;
  g.data.rclInk = RECTL{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
  // The advance sits in the high 32 bits of the quad value.
  g.data.ptqD.x.QuadPart = static_cast<LONGLONG>(advance) << 32;
  if (size.cx > static_cast<LONG>(obj_.cxMax)) obj_.cxMax = static_cast<ULONG>(size.cx);
}

void FontObject::AddGlyphWithoutBits(HGLYPH hg, FIX advance) {
  Glyph& g = glyphs_[hg];
  // With no bits, FO_GLYPHBITS lookups and Definition both fail for this handle.
  g.bits.clear();
  g.def.pgb = nullptr;
  g.data = GLYPHDATA{};
  g.data.hg = hg;
  g.data.fxD = advance;
  g.data.ptqD.x.QuadPart = static_cast<LONGLONG>(advance) << 32;
}

PathObject& FontObject::GlyphOutline(HGLYPH hg) {
  // Creates the glyph entry if needed. outlineData is a copy of the glyph's current data, so
  // metrics added later do not reach it until this is called again.
  Glyph& g = glyphs_[hg];
  if (!g.outline) g.outline = std::make_unique<PathObject>();
  g.outlineDef.ppo = g.outline->get();
  g.outlineData = g.data;
  g.outlineData.gdf.ppo = g.outline->get();
  g.outlineData.hg = hg;
  return *g.outline;
}

void FontObject::SetGlyphSet(std::vector<BYTE> glyphSetBlob) { glyphSet_ = std::move(glyphSetBlob); }

ULONG FontObject::GetGlyphs(ULONG mode, ULONG count, HGLYPH* handles, PVOID* out) {
  // Handles one glyph per call; any other count returns 0.
  if (count != 1 || !handles || !out) return 0;
  auto it = glyphs_.find(handles[0]);
  if (it == glyphs_.end()) return 0;
  Glyph& g = it->second;
  if (mode == FO_GLYPHBITS) {
    // Hands out the stored GLYPHDATA, which points at the bitmap, or at the outline in FO_PATHOBJ
    // mode.
    if (g.bits.empty()) return 0;
    *out = &g.data;
    return 1;
  }
  if (mode == FO_PATHOBJ) {
    if (!g.outline) return 0;
    *out = &g.outlineData;
    return 1;
  }
  return 0;
}

IFIMETRICS* FontObject::Metrics() {
  return metrics_.empty() ? nullptr : reinterpret_cast<IFIMETRICS*>(metrics_.data());
}

void FontObject::Info(ULONG cj, FONTINFO* out) const {
  FONTINFO fi{};
  fi.cjThis = sizeof(FONTINFO);
  fi.cGlyphsSupported = static_cast<ULONG>(glyphs_.size());
  // cjMaxGlyph1 is the largest bitmap buffer, header included.
  for (const auto& [hg, g] : glyphs_) fi.cjMaxGlyph1 = std::max<ULONG>(fi.cjMaxGlyph1, static_cast<ULONG>(g.bits.size()));
  // At most cj bytes reach the caller.
  std::memcpy(out, &fi, std::min<std::size_t>(cj, sizeof(fi)));
}

ULONG FontObject::AllHandles(HGLYPH* out) const {
  // A null out asks only for the count. Otherwise out must have room for that many handles.
  if (out) {
    std::size_t i = 0;
    for (const auto& [hg, g] : glyphs_) out[i++] = hg;
  }
  return static_cast<ULONG>(glyphs_.size());
}

FD_GLYPHSET* FontObject::GlyphSet() {
  // A blob shorter than FD_GLYPHSET counts as absent.
  return glyphSet_.size() >= sizeof(FD_GLYPHSET) ? reinterpret_cast<FD_GLYPHSET*>(glyphSet_.data()) : nullptr;
}

GLYPHDEF* FontObject::Definition(HGLYPH hg) {
  auto it = glyphs_.find(hg);
  if (it == glyphs_.end() || it->second.bits.empty()) return nullptr;
  return &it->second.def;
}

}  // namespace plat::gdi

using namespace plat::gdi;

extern "C" {

ULONG WINAPI FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
  // An unknown font object sets ERROR_INVALID_PARAMETER here. The other exports simply return 0 or
  // null.
  FontObject* f = Find<FontObject>(Kind::Font, pfo);
  if (!f) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return f->GetGlyphs(iMode, cGlyph, phg, ppvGlyph);
}

XFORMOBJ* WINAPI FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
  FontObject* f = Find<FontObject>(Kind::Font, pfo);
  return f ? f->transform().get() : nullptr;
}

IFIMETRICS* WINAPI FONTOBJ_pifi(FONTOBJ* pfo) {
  FontObject* f = Find<FontObject>(Kind::Font, pfo);
  return f ? f->Metrics() : nullptr;
}

void WINAPI FONTOBJ_vGetInfo(FONTOBJ* pfo, ULONG cjSize, FONTINFO* pfi) {
  FontObject* f = Find<FontObject>(Kind::Font, pfo);
  if (f && pfi) f->Info(cjSize, pfi);
}

ULONG WINAPI FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg) {
  FontObject* f = Find<FontObject>(Kind::Font, pfo);
  return f ? f->AllHandles(phg) : 0;
}

FD_GLYPHSET* WINAPI FONTOBJ_pfdg(FONTOBJ* pfo) {
  FontObject* f = Find<FontObject>(Kind::Font, pfo);
  return f ? f->GlyphSet() : nullptr;
}

}  // extern "C"
