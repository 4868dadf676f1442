/*
 * Turns the engine's bitmap transfers (bit-block, copy, stretch) into image records in the
 * device's record buffer. Each entry point works out the destination corner and the signed extent.
 * It then decides whether the source must first be drawn into a work surface: for a format the
 * record cannot carry, a mask, a size mismatch, a mirror or a stretch that shrinks. It then picks
 * the palette and host flag and passes the result to PlaceImage. Masked transfers first send the
 * mask as a 1-bit image between two raster-operation records. Every work surface made with
 * CreateWorkSurface is released with DeleteWorkSurface before the entry point returns.
 */
#include "image_transfer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "drawing_records.h"
#include "graphics_state.h"
#include "image_records.h"
#include "page_records.h"
#include "render_device.h"
#include "win/errors.h"

namespace rendara {

namespace {

constexpr ROP4 kMaskKeepsSource = 0xAACC;   // source where the mask is set
constexpr ROP4 kMaskTransparent = 0xCCAA;   // source where the mask is clear
// WriteMask copies the mask with this code instead of kCopySource when rop4 is kMaskTransparent.
constexpr ROP4 kInvertMask = 0x6666;
constexpr ROP4 kCopySource = 0xCCCC;
constexpr BYTE kRopMaskOnto = 0xEE;
constexpr BYTE kRopAndOnto = 0x88;
// ImageCopyWindow copies 24-bit rows straight from the source, so its records never carry a
// palette.
constexpr DWORD kWindowFlags = IMAGE_24BPP | IMAGE_NO_PALETTE;

// A result of 0 (an unknown format) makes CreateWorkSurface refuse the format.
ULONG BitsOf(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

// Only indexed formats have a palette; 0 here makes IsIdentityGrey and ImagePalette return 0 at
// once.
ULONG PaletteEntries(ULONG format) {
  return format == BMF_1BPP ? 2 : format == BMF_4BPP ? 16 : format == BMF_8BPP ? 256 : 0;
}

// Without a translation, each index stands for itself.
ULONG Translate(XLATEOBJ* xlate, ULONG index) { return xlate ? XLATEOBJ_iXlate(xlate, index) : index; }

// With any other rop4, a given mask is ignored and the source goes as a plain copy.
[[nodiscard]] bool MaskCode(ROP4 rop4, SURFOBJ* mask) { return mask && (rop4 == kMaskKeepsSource || rop4 == kMaskTransparent); }

// Compares signed values, so a negative (mirrored) width or height never matches and forces a work
// surface.
[[nodiscard]] bool SizeOf(const SURFOBJ* s, LONG w, LONG h) { return s->sizlBitmap.cx == w && s->sizlBitmap.cy == h; }

// The signed width and height of a rectangle; false when either, or its size, does not fit
// a LONG (no such image can be sent).
[[nodiscard]] bool Extent(const RECTL& r, LONG* width, LONG* height) {
  // Subtracts in 64 bits: right 0x7FFFFFFF and left -1 give 0x80000000, which is rejected rather
  // than wrapping negative.
  const long long w = static_cast<long long>(r.right) - r.left;
  const long long h = static_cast<long long>(r.bottom) - r.top;
  constexpr long long kMost = 0x7FFFFFFF;
  if (w < -kMost || w > kMost || h < -kMost || h > kMost) return false;
  *width = static_cast<LONG>(w);
  *height = static_cast<LONG>(h);
  return true;
}

// Writes the image, or its row-by-row form when the record cannot be had whole; a failure
// of both does not fail the call.
void PlaceImage(RenderDevice* device, LONG x, LONG y, LONG width, LONG height, LONG sourceX, LONG sourceY,
                DWORD pixelsPerRow, DWORD rows, DWORD flags, SURFOBJ* source, const BYTE* palette) {
  // Without BMF_TOPDOWN the rows are read stepping backwards from pvScan0.
  const BYTE* firstRow = static_cast<const BYTE*>(source->pvScan0);
  const BOOL bottomUp = (source->fjBitmap & BMF_TOPDOWN) ? FALSE : TRUE;
  // EmitImage returns null when its plan or an allocation fails; the row-by-row form is then tried
  // with the same arguments.
  if (EmitImage(&device->records, x, y, width, height, sourceX, sourceY, pixelsPerRow, rows, flags, firstRow, palette,
                bottomUp))
    return;
  EmitImageRows(&device->records, x, y, width, height, sourceX, sourceY, pixelsPerRow, rows, flags, firstRow,
                palette, bottomUp);
}

// The host flag of the call's translation added to `flags` (the colours were matched by
// the host whether or not the source went through a work surface), and the palette of the
// image sent: from the call's translation when the source goes as it is, none for a
// converted source. The palette or null.
const BYTE* PaletteAndHost(ULONG format, XLATEOBJ* xlate, bool converted, BYTE* room, DWORD* flags) {
  // The host flag is added even for a converted source, because the colours were already matched.
  if (xlate && (xlate->flXlate & XO_HOST_ICM)) *flags |= IMAGE_HOST_MATCHED;
  // A converted source holds final colours in the work format, so the call's palette would no
  // longer apply.
  if (converted) return nullptr;
  // ImagePalette gives 0 for a format without a palette, a missing translation or an identity grey
  // ramp, so those images go without a palette.
  return ImagePalette(format, xlate, room) ? room : nullptr;
}

// The mask step of a masked transfer at 1:1: the mask as a 1-bit image without a palette
// at the destination, ORed as 0xEE, then raster operation 0x88 for the colour image.
[[nodiscard]] BOOL WriteMask(RenderDevice* device, SURFOBJ* mask, POINTL* maskPoint, ROP4 rop4, LONG x, LONG y, LONG width,
               LONG height, LONG destWidth, LONG destHeight) {
  WorkSurface work;
  // The surface has the mask's size (width, height); the image is placed at destWidth by
  // destHeight, so a stretched call sends the mask unscaled.
  if (!CreateWorkSurface(device, width, height, BMF_1BPP, &work)) return FALSE;
  RECTL all{0, 0, width, height};
  POINTL origin = maskPoint ? *maskPoint : POINTL{0, 0};
  // The surface starts all ones because CreateWorkSurface leaves its bits uninitialised.
  BOOL ok = EngEraseSurface(work.surface, &all, 0xFFFFFFFFu) &&
            EngBitBlt(work.surface, mask, nullptr, nullptr, nullptr, &all, &origin, nullptr, nullptr, nullptr,
                      rop4 == kMaskTransparent ? kInvertMask : kCopySource);
  // The mask image goes only after its raster operation was sent; a failed copy sends nothing.
  if (ok) ok = SendRop(device, kRopMaskOnto);
  if (ok)
    PlaceImage(device, x, y, destWidth, destHeight, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height),
               IMAGE_1BPP | IMAGE_NO_PALETTE, work.surface, nullptr);
  // The surface is released on every path before the closing raster operation.
  DeleteWorkSurface(&work);
  // 0x88 is sent only when the mask went out, so a failure leaves no unpaired operation.
  return ok && SendRop(device, kRopAndOnto);
}

// The 56-byte image record header.
void PutImageHeader(BYTE* record, DWORD flags, DWORD length, LONG x, LONG y, LONG width, LONG height, LONG sourceX,
                    LONG sourceY, DWORD pixelsPerRow, DWORD rows) {
  // Zeroes the header first, so any byte not written below stays 0.
  std::memset(record, 0, kImageRecordHeaderLength);
  record[0] = kOpImage;
  // Flag bytes go in the order bits 16-23, 0-7, 8-15: flags 0x030201 give bytes 0x03, 0x01, 0x02.
  record[1] = static_cast<BYTE>(flags >> 16);
  record[2] = static_cast<BYTE>(flags);
  record[3] = static_cast<BYTE>(flags >> 8);
  PutU32(record + 4, length);
  PutU32(record + 8, static_cast<DWORD>(x));
  PutU32(record + 12, static_cast<DWORD>(y));
  // The right and bottom edges are summed in 64 bits before truncation; a negative width gives a
  // right edge left of x.
  PutU32(record + 16, static_cast<DWORD>(static_cast<long long>(x) + width));
  PutU32(record + 20, static_cast<DWORD>(static_cast<long long>(y) + height));
  PutU32(record + 24, static_cast<DWORD>(sourceX));
  PutU32(record + 28, static_cast<DWORD>(sourceY));
  PutU32(record + 32, pixelsPerRow);
  PutU32(record + 36, rows);
  // The position and size appear a second time at offsets 40 to 52.
  PutU32(record + 40, static_cast<DWORD>(x));
  PutU32(record + 44, static_cast<DWORD>(y));
  PutU32(record + 48, static_cast<DWORD>(width));
  PutU32(record + 52, static_cast<DWORD>(height));
}

// Limits one axis of a source rectangle to the bitmap's extent, in either direction.
void ClampAxis(LONG* low, LONG* high, LONG extent) {
  // Example for an extent of 10: low -5 and high 20 become 0 and 10; reversed, low 20 and high -5
  // become 10 and 0. Equal ends are left as they are.
  if (*high > *low && (*high > 0 || *low < extent)) {
    *high = std::min(*high, extent);
    *low = std::max<LONG>(*low, 0);
  } else if (*low > *high && (*low > 0 || *high < extent)) {
    *low = std::min(*low, extent);
    *high = std::max<LONG>(*high, 0);
  }
}

}  // namespace

// Gives the record's format flag, the work-surface format and whether conversion is needed; any
// format other than 1, 4, 8 or 24 bits goes through a 24-bit work surface.
ImageFormat ImageFormatOf(ULONG bitmapFormat) {
  switch (bitmapFormat) {
    case BMF_1BPP: return {IMAGE_1BPP, BMF_1BPP, false};
    case BMF_4BPP: return {IMAGE_4BPP, BMF_4BPP, false};
    case BMF_8BPP: return {IMAGE_8BPP, BMF_8BPP, false};
    case BMF_24BPP: return {IMAGE_24BPP, BMF_24BPP, false};
    default: return {IMAGE_24BPP, BMF_24BPP, true};
  }
}

BOOL CreateWorkSurface(RenderDevice* device, LONG width, LONG height, ULONG format, WorkSurface* out) {
  if (!device || !out || width <= 0 || height <= 0 || BitsOf(format) == 0) return FALSE;
  const long long bits = static_cast<long long>(width) * BitsOf(format);
  // Rows are padded to 4 bytes: 10 pixels at 1 bit give 2 bytes, stride 4; at 24 bits, 30 bytes,
  // stride 32.
  const long long stride = format == BMF_32BPP ? 4LL * width : ((bits + 7) / 8 + 3) / 4 * 4;
  if (stride > 0x7FFFFFFF) return FALSE;
  // BMF_NOZEROINIT leaves the bits undefined, so every caller erases the surface or draws over all
  // of it.
  HBITMAP bitmap = EngCreateBitmap(SIZEL{width, height}, static_cast<LONG>(stride), format,
                                   BMF_TOPDOWN | BMF_NOZEROINIT, nullptr);
  if (!bitmap) return FALSE;
  out->handle = reinterpret_cast<HSURF>(bitmap);
  // The surface is tied to the engine device only when the device has one.
  if (device->engineDevice) EngAssociateSurface(out->handle, device->engineDevice, 0);
  out->surface = EngLockSurface(out->handle);
  // When the lock fails, the bitmap is deleted here so the caller has nothing to release.
  if (!out->surface) {
    EngDeleteSurface(out->handle);
    out->handle = nullptr;
    return FALSE;
  }
  return TRUE;
}

void DeleteWorkSurface(WorkSurface* work) {
  if (!work) return;
  if (work->surface) EngUnlockSurface(work->surface);
  if (work->handle) EngDeleteSurface(work->handle);
  // Clearing both fields makes a second call do nothing.
  work->surface = nullptr;
  work->handle = nullptr;
}

bool IsIdentityGrey(ULONG bitmapFormat, XLATEOBJ* xlate) {
  const ULONG count = PaletteEntries(bitmapFormat);
  if (!count || !xlate || xlate->cEntries != count) return false;
  for (ULONG i = 0; i < count; ++i) {
    // The expected ramp spreads 0..255 over the entries: at 4 bits entry i must be i*17 in all
    // three bytes; at 1 bit, 0 and 0xFFFFFF.
    const ULONG g = i * 255 / (count - 1);
    if (Translate(xlate, i) != g * 0x010101u) return false;
  }
  return true;
}

// Writes three bytes per entry (the translated colour's low, middle and high byte) and returns the
// length written: 6, 48 or 768. It returns 0, writing nothing, when no palette is needed.
DWORD ImagePalette(ULONG bitmapFormat, XLATEOBJ* xlate, BYTE* out) {
  const ULONG count = PaletteEntries(bitmapFormat);
  if (!count || !xlate || !out || IsIdentityGrey(bitmapFormat, xlate)) return 0;
  for (ULONG i = 0; i < count; ++i) {
    const ULONG c = Translate(xlate, i);
    out[3 * i] = static_cast<BYTE>(c);
    out[3 * i + 1] = static_cast<BYTE>(c >> 8);
    out[3 * i + 2] = static_cast<BYTE>(c >> 16);
  }
  return count * 3;
}

BOOL ImageBlt(RenderDevice* device, XLATEOBJ* xlate, SURFOBJ* source, POINTL* sourcePoint, RECTL* targetRect,
              SURFOBJ* mask, POINTL* maskPoint, ROP4 rop4) {
  // x and y are the rectangle's left and top even when it is reversed; the width and height stay
  // signed.
  if (!device || !source || !targetRect) return FALSE;
  const ImageFormat format = ImageFormatOf(source->iBitmapFormat);
  const LONG x = targetRect->left;
  const LONG y = targetRect->top;
  LONG width = 0, height = 0;
  if (!Extent(*targetRect, &width, &height)) return FALSE;
  POINTL from = sourcePoint ? *sourcePoint : POINTL{0, 0};
  const bool masked = MaskCode(rop4, mask);
  // A mirrored rectangle never matches the source size, so it also goes through a work surface.
  const bool convert = format.convert || masked || !SizeOf(source, width, height);

  SURFOBJ* image = source;
  ULONG imageFormat = source->iBitmapFormat;
  WorkSurface work;
  if (convert) {
    // The mask goes out before the image, at 1:1 and the absolute size.
    if (masked && !WriteMask(device, mask, maskPoint, rop4, x, y, std::abs(width), std::abs(height), std::abs(width),
                             std::abs(height)))
      return FALSE;
    if (!CreateWorkSurface(device, std::abs(width), std::abs(height), format.workFormat, &work)) return FALSE;
    RECTL all{0, 0, std::abs(width), std::abs(height)};
    // When the work format equals the source's, the indices are copied untranslated and the
    // palette is later built from xlate.
    XLATEOBJ* through = format.workFormat != source->iBitmapFormat ? xlate : nullptr;
    BOOL ok = TRUE;
    // The masked copy draws onto a white surface, so pixels the mask excludes stay white.
    if (masked) {
      ok = EngEraseSurface(work.surface, &all, 0xFFFFFFFFu) &&
           EngBitBlt(work.surface, source, mask, nullptr, through, &all, &from, maskPoint, nullptr, nullptr, rop4);
    } else {
      ok = EngBitBlt(work.surface, source, nullptr, nullptr, through, &all, &from, nullptr, nullptr, nullptr,
                     kCopySource);
    }
    if (!ok) {
      DeleteWorkSurface(&work);
      return FALSE;
    }
    image = work.surface;
    imageFormat = format.workFormat;
    // The work surface holds only the part drawn, so reading restarts at its corner.
    from = POINTL{0, 0};
  }
  // Large enough for the largest palette: 256 entries of 3 bytes.
  BYTE room[768];
  DWORD flags = format.nibble | IMAGE_FROM_BLT;
  const BYTE* palette =
      PaletteAndHost(imageFormat, xlate, convert && imageFormat != source->iBitmapFormat, room, &flags);
  if (!palette) flags |= IMAGE_NO_PALETTE;
  // The signed extent goes into the header; the pixel counts are absolute.
  PlaceImage(device, x, y, width, height, from.x, from.y, static_cast<DWORD>(std::abs(width)),
             static_cast<DWORD>(std::abs(height)), flags, image, palette);
  DeleteWorkSurface(&work);
  // Succeeds even when PlaceImage could write neither form.
  return TRUE;
}

// Copies a window of a 24-bit source into one record without a work surface. It fails unless the
// window lies wholly inside the bitmap.
BOOL ImageCopyWindow(RenderDevice* device, SURFOBJ* source, POINTL* sourcePoint, RECTL* targetRect) {
  if (!device || !source || !targetRect || source->iBitmapFormat != BMF_24BPP || !source->pvScan0) return FALSE;
  const LONG x = std::min(targetRect->left, targetRect->right);
  const LONG y = std::min(targetRect->top, targetRect->bottom);
  LONG width = 0, height = 0;
  if (!Extent(*targetRect, &width, &height)) return FALSE;
  width = std::abs(width);
  height = std::abs(height);
  const POINTL from = sourcePoint ? *sourcePoint : POINTL{0, 0};
  if (width <= 0 || height <= 0 || from.x < 0 || from.y < 0 ||
      static_cast<long long>(from.x) + width > source->sizlBitmap.cx ||
      static_cast<long long>(from.y) + height > source->sizlBitmap.cy)
    return FALSE;
  // Rows are padded to 4 bytes: a width of 5 gives 15 bytes, stride 16.
  const unsigned long long stride = (static_cast<unsigned long long>(width) * 3 + 3) / 4 * 4;
  const unsigned long long length = kImageRecordHeaderLength + stride * static_cast<unsigned long long>(height);
  if (length > 0xFFFFFFFFull) return FALSE;
  BYTE* record = AllocRecord(&device->records, static_cast<DWORD>(length));
  if (!record) return FALSE;
  // Zeroing first leaves each row's padding bytes 0.
  std::memset(record, 0, static_cast<std::size_t>(length));
  PutImageHeader(record, kWindowFlags, static_cast<DWORD>(length), x, y, width, height, 0, 0,
                 static_cast<DWORD>(width), static_cast<DWORD>(height));
  const BYTE* scan0 = static_cast<const BYTE*>(source->pvScan0);
  for (LONG r = 0; r < height; ++r) {
    // Stepping by lDelta follows the source's own row order.
    const BYTE* row = scan0 + static_cast<std::ptrdiff_t>(from.y + r) * source->lDelta + from.x * 3;
    std::memcpy(record + kImageRecordHeaderLength + r * stride, row, static_cast<std::size_t>(width) * 3);
  }
  return TRUE;
}

BOOL ImageCopy(RenderDevice* device, XLATEOBJ* xlate, SURFOBJ* source, POINTL* sourcePoint, RECTL* targetRect) {
  if (!device || !source || !targetRect) return FALSE;
  const LONG x = std::min(targetRect->left, targetRect->right);
  const LONG y = std::min(targetRect->top, targetRect->bottom);
  LONG width = 0, height = 0;
  if (!Extent(*targetRect, &width, &height)) return FALSE;
  width = std::abs(width);
  height = std::abs(height);
  const ImageFormat format = ImageFormatOf(source->iBitmapFormat);
  POINTL from = sourcePoint ? *sourcePoint : POINTL{0, 0};
  // A reversed horizontal extent forces a work surface.
  bool convert = format.convert || targetRect->right < targetRect->left;
  if (!SizeOf(source, width, height)) {
    // A 24-bit source of another size is first tried as a direct window copy.
    if (source->iBitmapFormat == BMF_24BPP && width > 0 && height > 0 &&
        ImageCopyWindow(device, source, sourcePoint, targetRect))
      return TRUE;
    convert = true;
  }
  SURFOBJ* image = source;
  ULONG imageFormat = source->iBitmapFormat;
  LONG rowsWide = width;
  LONG rows = height;
  WorkSurface work;
  if (convert) {
    // The work surface covers only the source from the source point on: source width 100, from.x
    // 80 and width 50 give 20 columns. A point at or past the edge gives 0 or less, and
    // CreateWorkSurface then fails the call.
    rowsWide = std::min<LONG>(width, source->sizlBitmap.cx - from.x);
    rows = std::min<LONG>(height, source->sizlBitmap.cy - from.y);
    if (!CreateWorkSurface(device, rowsWide, rows, format.workFormat, &work)) return FALSE;
    RECTL all{0, 0, rowsWide, rows};
    XLATEOBJ* through = format.workFormat != source->iBitmapFormat ? xlate : nullptr;
    if (!EngCopyBits(work.surface, source, nullptr, through, &all, &from)) {
      DeleteWorkSurface(&work);
      return FALSE;
    }
    image = work.surface;
    imageFormat = format.workFormat;
    from = POINTL{0, 0};
  }
  BYTE room[768];
  DWORD flags = format.nibble;
  const BYTE* palette = PaletteAndHost(imageFormat, xlate, imageFormat != source->iBitmapFormat, room, &flags);
  if (!palette) flags |= IMAGE_NO_PALETTE;
  // The rows sent are those the source holds: a work surface reduced to the part of the
  // source beyond the source point is never read past its end.
  PlaceImage(device, x, y, width, height, 0, 0, static_cast<DWORD>(rowsWide), static_cast<DWORD>(rows), flags, image,
             palette);
  DeleteWorkSurface(&work);
  return TRUE;
}

BOOL ImageStretch(RenderDevice* device, XLATEOBJ* xlate, SURFOBJ* source, COLORADJUSTMENT* adjustment,
                  POINTL* halftoneOrigin, RECTL* targetRect, RECTL* sourceRect, SURFOBJ* mask, POINTL* maskPoint,
                  ROP4 rop4) {
  if (!device || !source || !targetRect || !sourceRect) return FALSE;
  // Clamped to the bitmap before the extents are taken, so the engine never reads outside the
  // source.
  RECTL src = *sourceRect;
  ClampAxis(&src.left, &src.right, source->sizlBitmap.cx);
  ClampAxis(&src.top, &src.bottom, source->sizlBitmap.cy);
  const LONG x = std::min(targetRect->left, targetRect->right);
  const LONG y = std::min(targetRect->top, targetRect->bottom);
  LONG width = 0, height = 0, sourceWidth = 0, sourceHeight = 0;
  if (!Extent(*targetRect, &width, &height) || !Extent(src, &sourceWidth, &sourceHeight)) return FALSE;
  LONG fromX = src.left;
  LONG fromY = src.top;

  const ImageFormat format = ImageFormatOf(source->iBitmapFormat);
  // A source rectangle other than the whole bitmap, or any mirrored destination, needs a work
  // surface.
  bool convert = format.convert || !SizeOf(source, sourceWidth, sourceHeight) || width < 0 || height < 0;
  LONG workWidth = std::abs(sourceWidth);
  LONG workHeight = std::abs(sourceHeight);
  const bool trueColour = source->iBitmapFormat == BMF_24BPP || source->iBitmapFormat == BMF_32BPP;
  // With the device's stretch option, a plain source copy (0xCC) of a true-colour source shrinking
  // on either axis is scaled by the engine into a destination-sized surface: 1000x800 to 500x400
  // sends 500x400 pixels.
  if (device->stretchImage && device->drawing.ropValid && device->drawing.rop == 0xCC && trueColour && width &&
      height && sourceWidth && sourceHeight &&
      (std::abs(width) < std::abs(sourceWidth) || std::abs(height) < std::abs(sourceHeight))) {
    convert = true;
    workWidth = std::abs(width);
    workHeight = std::abs(height);
  }
  const bool masked = MaskCode(rop4, mask);
  if (masked) {
    convert = true;
    // The masked stretch draws from the source rectangle into the work surface, so the record
    // reads from its corner.
    fromX = fromY = 0;
    if (!WriteMask(device, mask, maskPoint, rop4, x, y, std::abs(sourceWidth), std::abs(sourceHeight), std::abs(width),
                   std::abs(height)))
      return FALSE;
  }

  SURFOBJ* image = source;
  ULONG imageFormat = source->iBitmapFormat;
  DWORD flags = format.nibble;
  WorkSurface work;
  if (convert) {
    if (!CreateWorkSurface(device, workWidth, workHeight, format.workFormat, &work)) {
      const ULONG f = source->iBitmapFormat;
      // When no surface can be had, 8, 24 and 32-bit sources with a positive extent go row by row
      // instead.
      if ((f == BMF_8BPP || f == BMF_24BPP || f == BMF_32BPP) && sourceWidth > 0 && sourceHeight > 0)
        return ImageScaledRows(device, source, targetRect, &src, xlate, adjustment, halftoneOrigin,
                               IsIdentityGrey(f, xlate));
      bool made = false;
      // Otherwise the surface is tried at one half to one fifth of its size; a height of 3 fails
      // once the divisor reaches 4, since the height becomes 0.
      for (LONG divisor = 2; divisor <= 5 && !made; ++divisor) {
        const LONG w = workWidth / divisor;
        const LONG h = workHeight / divisor;
        if (w == 0 || h == 0) return FALSE;
        made = CreateWorkSurface(device, w, h, format.workFormat, &work) != FALSE;
        if (made) {
          workWidth = w;
          workHeight = h;
        }
      }
      if (!made) return FALSE;
      flags |= IMAGE_REDUCED;
    }
    // A mirrored destination mirrors the work surface.
    RECTL all{width < 0 ? workWidth : 0, height < 0 ? workHeight : 0, width < 0 ? 0 : workWidth,
              height < 0 ? 0 : workHeight};
    XLATEOBJ* through = format.workFormat != source->iBitmapFormat ? xlate : nullptr;
    BOOL ok;
    if (masked) {
      // The erase uses an unreversed rectangle; all may be reversed for a mirror.
      RECTL whole{0, 0, workWidth, workHeight};
      ok = EngEraseSurface(work.surface, &whole, 0xFFFFFFFFu) &&
           EngStretchBltROP(work.surface, source, mask, nullptr, through, adjustment, halftoneOrigin, &all, &src,
                            maskPoint, COLORONCOLOR, nullptr, rop4);
    } else {
      ok = EngStretchBlt(work.surface, source, nullptr, nullptr, through, adjustment, halftoneOrigin, &all, &src,
                         nullptr, COLORONCOLOR);
    }
    if (!ok) {
      DeleteWorkSurface(&work);
      return FALSE;
    }
    image = work.surface;
    imageFormat = format.workFormat;
    fromX = fromY = 0;
  }
  BYTE room[768];
  const BYTE* palette = PaletteAndHost(imageFormat, xlate, imageFormat != source->iBitmapFormat, room, &flags);
  if (!palette) flags |= IMAGE_NO_PALETTE;
  PlaceImage(device, x, y, std::abs(width), std::abs(height), fromX, fromY,
             static_cast<DWORD>(convert ? workWidth : std::abs(sourceWidth)),
             static_cast<DWORD>(convert ? workHeight : std::abs(sourceHeight)), flags, image, palette);
  DeleteWorkSurface(&work);
  return TRUE;
}

// Writes the header and palette first, then one allocated record piece per row, so no whole-image
// surface is needed. 8 and 24-bit rows are copied straight; each 32-bit row is converted by the
// engine into a one-row 24-bit surface.
BOOL ImageScaledRows(RenderDevice* device, SURFOBJ* source, RECTL* targetRect, RECTL* sourceRect, XLATEOBJ* xlate,
                     COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, bool identityGrey) {
  if (!device || !source || !targetRect || !sourceRect || !source->pvScan0) return FALSE;
  const ULONG format = source->iBitmapFormat;
  DWORD bytesIn = 0;
  DWORD bytesOut = 0;
  DWORD flags = IMAGE_24BPP | IMAGE_NO_PALETTE;
  BYTE room[768];
  const BYTE* palette = nullptr;
  if (format == BMF_24BPP) {
    bytesIn = bytesOut = 3;
  } else if (format == BMF_32BPP) {
    bytesIn = 4;
    bytesOut = 3;
  } else if (format == BMF_8BPP) {
    bytesIn = bytesOut = 1;
    flags = IMAGE_8BPP;
    // 8-bit data keeps its indices; a palette is sent unless the translation is an identity grey
    // ramp or is missing.
    if (!identityGrey && ImagePalette(format, xlate, room)) palette = room;
    else flags |= IMAGE_NO_PALETTE;
  } else {
    return FALSE;
  }
  const LONG sx = sourceRect->left;
  const LONG sy = sourceRect->top;
  LONG columns = 0, rows = 0, width = 0, height = 0;
  if (!Extent(*sourceRect, &columns, &rows) || !Extent(*targetRect, &width, &height)) return FALSE;
  width = std::abs(width);
  height = std::abs(height);
  if (columns <= 0 || rows <= 0 || sx < 0 || sy < 0 || static_cast<long long>(sx) + columns > source->sizlBitmap.cx ||
      static_cast<long long>(sy) + rows > source->sizlBitmap.cy)
    return FALSE;
  const LONG x = std::min(targetRect->left, targetRect->right);
  const LONG y = std::min(targetRect->top, targetRect->bottom);
  LONG step = 1;
  // 32-bit sources take every second pixel and row when the destination is smaller on both axes or
  // the 24-bit data exceed the limit: 4000x3000 gives 36,000,000 bytes, so 2000x1500 is sent.
  if (format == BMF_32BPP && ((width < columns && height < rows) ||
                              static_cast<long long>(columns) * rows * 3 > 0xA00000LL)) {
    step = 2;
    flags |= IMAGE_REDUCED;
    columns /= 2;
    rows /= 2;
    if (columns == 0 || rows == 0) return FALSE;
  }
  // Record rows are padded to 4 bytes: 5 columns at 3 bytes give 16.
  const DWORD rowLength = (static_cast<DWORD>(columns) * bytesOut + 3) / 4 * 4;
  const DWORD paletteLength = palette ? 768 : 0;
  const unsigned long long length =
      kImageRecordHeaderLength + paletteLength + static_cast<unsigned long long>(rowLength) * static_cast<DWORD>(rows);
  if (length > 0xFFFFFFFFull) return FALSE;

  WorkSurface line;
  // The line holds the full source span (columns*step pixels); the loop below then takes every
  // step-th pixel.
  if (format == BMF_32BPP && !CreateWorkSurface(device, columns * step, 1, BMF_24BPP, &line)) return FALSE;
  // A row that cannot be had takes the whole record out again: a header whose length
  // promises rows that never follow would swallow the records behind it.
  const RecordMark mark = MarkRecords(&device->records);
  // The header and palette are allocated together; each row then gets its own allocation.
  BYTE* header = AllocRecord(&device->records, kImageRecordHeaderLength + paletteLength);
  if (!header) {
    DeleteWorkSurface(&line);
    return FALSE;
  }
  PutImageHeader(header, flags, static_cast<DWORD>(length), x, y, width, height, 0, 0, static_cast<DWORD>(columns),
                 static_cast<DWORD>(rows));
  if (palette) std::memcpy(header + kImageRecordHeaderLength, palette, paletteLength);

  const BYTE* scan0 = static_cast<const BYTE*>(source->pvScan0);
  BOOL ok = TRUE;
  for (LONG r = 0; r < rows && ok; ++r) {
    const LONG sourceRow = sy + r * step;
    BYTE* out = AllocRecord(&device->records, rowLength);
    if (!out) {
      ok = FALSE;
      break;
    }
    // Zeroes the row so its padding is 0.
    std::memset(out, 0, rowLength);
    if (format == BMF_32BPP) {
      RECTL one{0, 0, columns * step, 1};
      RECTL from{sx, sourceRow, sx + columns * step, sourceRow + 1};
      // Equal source and destination widths make this a 1:1 conversion to 24 bits through xlate.
      if (!EngStretchBlt(line.surface, source, nullptr, nullptr, xlate, adjustment, halftoneOrigin, &one, &from,
                         nullptr, COLORONCOLOR)) {
        ok = FALSE;
        break;
      }
      const BYTE* in = static_cast<const BYTE*>(line.surface->pvScan0);
      for (LONG c = 0; c < columns; ++c) std::memcpy(out + c * 3, in + c * step * 3, 3);
    } else {
      const BYTE* in = scan0 + static_cast<std::ptrdiff_t>(sourceRow) * source->lDelta + sx * bytesIn;
      std::memcpy(out, in, static_cast<std::size_t>(columns) * bytesIn);
    }
  }
  DeleteWorkSurface(&line);
  // The header's length promises every row, so on any failure the record is dropped back to the
  // mark.
  if (!ok) DropToMark(&device->records, mark);
  return ok;
}

}  // namespace rendara
