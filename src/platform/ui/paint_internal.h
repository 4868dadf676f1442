// The painting objects shared by the files of src/platform/ui.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win/paint.h"

namespace plat::ui {

enum class GdiKind { Bitmap, Brush, Pen, Font, Palette, Icon, Dc };

struct GdiObject {
  GdiKind kind;
  bool stock = false;
  // Bitmap and icon: pixels 0x00RRGGBB, rows top first.
  int width = 0;
  int height = 0;
  int bitCount = 32;  // what GetObjectW reports (the source DIB's depth)
  // The pixels to write. A bitmap filled with one colour keeps only that colour until a
  // pixel is written: then the rows down to that pixel's are written out (the rows below
  // still read as the colour), and Pixels() writes out every row. It reads the same either
  // way.
  std::vector<std::uint32_t>& Pixels() {
    WriteRows(height);
    return pixels_;
  }
  // Row y (0 <= y < height) to write, the rows above it written out.
  std::uint32_t* Row(int y) {
    WriteRows(y + 1);
    return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
  }
  // The pixel at index i (y * width + x), read without writing anything out.
  std::uint32_t At(std::size_t i) const { return i < pixels_.size() ? pixels_[i] : colour_; }
  // Whether every pixel is p, known without looking at them (false when not known).
  bool AllOf(std::uint32_t p) const { return pixels_.empty() && colour_ == p; }
  // Every pixel set to p (kept as one colour, unless the pixels are shared with their
  // owner through KeepPixelsWritten).
  void FillAll(std::uint32_t p);
  // Pixels whose address was handed out (a DIB section's): always written out.
  void KeepPixelsWritten() {
    Pixels();
    pixelsShared_ = true;
  }
  std::vector<std::uint8_t> mask;  // icons: 1 = transparent
  std::vector<RGBQUAD> colorTable;  // the source DIB's colours (8 bits or less)
  WORD resourceId = 0;              // icons and bitmaps of modules, for the paint log
  // Brush and pen.
  COLORREF color = 0;
  bool null = false;
  // Font.
  LOGFONTW font{};
  // Palette.
  std::vector<PALETTEENTRY> entries;

 private:
  void WriteRows(int rows);
  // The rows written out, from the top; the rest are colour_.
  std::vector<std::uint32_t> pixels_;
  bool pixelsShared_ = false;
  std::uint32_t colour_ = 0;
};

struct DeviceContext;
using GdiPtr = std::shared_ptr<GdiObject>;

GdiPtr FindGdi(HGDIOBJ h);
// A window's own pixels, made at its client size on first use; null for no window.
GdiObject* SurfaceOf(HWND hwnd);
HGDIOBJ InsertGdi(GdiPtr object);
// A bitmap of width x height filled with a colour.
HBITMAP MakeBitmap(int width, int height, std::uint32_t fill);
// Pixels from a packed DIB (header, colour table, bits); false for a form not read here.
bool DecodeDib(const BITMAPINFOHEADER* header, const RGBQUAD* colors, std::size_t colorCount, const BYTE* bits,
               std::size_t bitsSize, GdiObject& out);
// The pixels a device context draws into (null for a context without pixels).
GdiObject* TargetOf(HDC hdc);
// The window of a window's device context (null otherwise).
HWND WindowOf(HDC hdc);
// Appends a line to the paint log of a device context's window.
void LogPaint(HDC hdc, const std::string& line);
std::string ColorText(COLORREF c);
// Forgets the paint log of a window being destroyed.
void DropPaintLog(HWND window);
inline std::uint32_t ToPixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
inline COLORREF FromPixel(std::uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

struct DcState {
  HWND window = nullptr;
  bool display = false;
  HBITMAP bitmap = nullptr;
  HBRUSH brush = nullptr;
  HPEN pen = nullptr;
  HFONT font = nullptr;
  HPALETTE palette = nullptr;
  COLORREF textColor = 0;
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = 2;
  POINT pos{0, 0};
  std::function<int(int, int, const void*, int, void*)> escape;
  // ExcludeClipRect: rectangles nothing is drawn into.
  std::vector<RECT> excluded;
  // BeginPath ... EndPath: the figures drawn meanwhile (polylines, closed or not) and the
  // pixels of text drawn meanwhile, kept until StrokePath draws their outlines.
  bool pathOpen = false;
  std::vector<std::vector<POINT>> pathFigures;
  std::vector<POINT> pathTextPixels;
};
DcState* DcOf(HDC hdc);
// The pixels a device context's state draws into (TargetOf of its context).
GdiObject* TargetOf(const DcState* dc);
// False where a device context's clipping keeps a pixel out (ExcludeClipRect).
bool DrawsAt(const DcState* dc, int x, int y);
// The display's palette: with a palette-based display colours are shown as the nearest of
// the twenty static colours (SetPaletteDisplay).
bool PaletteDisplay();
COLORREF NearestStaticColor(COLORREF c);
// The pixel of a solid ink (text and pens): a palette-based display draws them in the nearest
// static colour, as it does not dither them (brushes keep their colour).
inline std::uint32_t SolidInk(COLORREF c) { return ToPixel(PaletteDisplay() ? NearestStaticColor(c) : c); }

}  // namespace plat::ui
