/*
 * Finds which resource module holds a picture or icon and loads it from there, turns BMP files on
 * disk into display bitmaps, adjusts picture colours by the paint state's six settings, and
 * reports the common controls version. PictureModule walks the range table, and every picture
 * loader goes through it. LoadDibFile checks the whole header against the file size before
 * ReadFileBlocks fills a movable global block with the rows. The functions share no state beyond
 * the context's modules and paint state.
 */
#include "context/ui_pictures.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/ui_string_completion.h"
#include "context/locale_text.h"
#include "context/ui_picture_paint.h"
#include "fields/wide_to_ansi.h"
#include "stored/ui_strings.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/paint.h"
#include "win/prsht.h"
#include "win/resources.h"

namespace {

// The rows cover 6001 to 10000 with no gaps or overlaps between them. The zero row ends the walk
// in PictureModule, so it must stay last.
constexpr PictureRange kRanges[] = {
    {8213, 10000, 1}, {6001, 6228, 0}, {6239, 6400, 0}, {7955, 7972, 0}, {7983, 7999, 0}, {8101, 8169, 0},
    {8184, 8212, 0},  {6229, 6238, 1}, {6401, 7954, 1}, {7973, 7982, 1}, {8000, 8100, 1}, {8170, 8183, 1},
    {0, 0, 0},
};

// ReadFileBlocks reads in chunks of at most this many bytes.
constexpr DWORD kReadSize = 16384;
// Sizes of the BMP file header and of BITMAPINFOHEADER; LoadDibFile reads the info header at
// offset kFileHeader.
constexpr std::uint32_t kFileHeader = 14;
constexpr std::uint32_t kInfoHeader = 40;
constexpr LONG kMaxSide = 32768;

}  // namespace

const PictureRange* GetPictureRangeTable() { return kRanges; }

HMODULE PictureModule(DriverContext* context, DWORD pictureId) {
  bool ranged = false;
  // The loop stops at the row whose first and last are both 0.
  for (const PictureRange* r = kRanges; r->first || r->last; ++r) {
    // The id is compared as a signed value, so an id above 0x7FFFFFFF turns negative and matches
    // no row.
    if (static_cast<std::int32_t>(pictureId) < r->first || static_cast<std::int32_t>(pictureId) > r->last) continue;
    ranged = true;
    HMODULE m = r->neutral ? GetNeutralResourceModule(context) : GetUiResourceModule(context);
    // When this row's module is not loaded, the walk goes on to later rows.
    if (m) return m;
  }
  // A picture that no range holds is an option value's picture, numbered as the value and
  // its display string (the orientation values 2026 and 2027, the papers, the trays...):
  // it lies in the UI resource module beside that string.
  return ranged || pictureId == 0 ? nullptr : GetUiResourceModule(context);
}

void DrawIconAt(DriverContext* context, HDC dc, int x, int y, DWORD iconId) {
  HMODULE m = GetUiResourceModule(context);
  if (!m || !dc) return;
  // Only the low 16 bits of the id name the resource, so 0x10001 loads icon 1.
  HICON icon = LoadIconW(m, MAKEINTRESOURCEW(static_cast<WORD>(iconId)));
  if (icon) DrawIcon(dc, x, y, icon);
}

void DrawValueIcon(DriverContext* context, HWND window, DWORD iconId) {
  if (!window) return;
  HDC dc = GetDC(window);
  if (!dc) return;
  DrawIconAt(context, dc, 0, 0, iconId);
  ReleaseDC(window, dc);
}

HBITMAP LoadPictureBitmap(DriverContext* context, DWORD pictureId) {
  HMODULE m = PictureModule(context, pictureId);
  return m ? LoadBitmapW(m, MAKEINTRESOURCEW(static_cast<WORD>(pictureId))) : nullptr;
}

HBITMAP LoadNeutralBitmap(DriverContext* context, const WCHAR* name) {
  HMODULE m = GetNeutralResourceModule(context);
  return m && name ? LoadBitmapW(m, name) : nullptr;
}

const void* FindPictureResource(DriverContext* context, DWORD pictureId, DWORD* size) {
  // Clearing the size first leaves 0 on every failure path.
  if (size) *size = 0;
  HMODULE m = PictureModule(context, pictureId);
  if (!m) return nullptr;
  HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(static_cast<WORD>(pictureId)), RT_BITMAP);
  if (!r) return nullptr;
  if (size) *size = SizeofResource(m, r);
  return LockResource(LoadResource(m, r));
}

BOOL ReadFileBlocks(HANDLE file, HGLOBAL block, DWORD bytes) {
  auto* p = static_cast<BYTE*>(GlobalLock(block));
  if (!p) return FALSE;
  BOOL ok = TRUE;
  // The loop stops at the first short or failed read, so `done` only counts bytes really read. For
  // example, 40000 bytes are read as 16384, 16384 and 7232.
  for (DWORD done = 0; ok && done < bytes;) {
    const DWORD n = std::min(kReadSize, bytes - done);
    DWORD got = 0;
    ok = ReadFile(file, p + done, n, &got, nullptr) && got == n;
    done += got;
  }
  GlobalUnlock(block);
  return ok;
}

HBITMAP LoadDibFile(const WCHAR* path, int* width, int* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  HANDLE file = INVALID_HANDLE_VALUE;
  if (!OpenBitmapFile(path, &file)) return nullptr;
  // The destructor closes the file on every return below.
  struct Close {
    HANDLE h;
    ~Close() { CloseHandle(h); }
  } close{file};
  const std::uint64_t fileSize = GetFileSize(file, nullptr);
  BYTE info[kInfoHeader] = {};
  DWORD got = 0;
  // Skips the 14-byte file header, so the 40 bytes read next are the info header.
  SetFilePointer(file, kFileHeader, nullptr, FILE_BEGIN);
  if (!ReadFile(file, info, kInfoHeader, &got, nullptr) || got != kInfoHeader) return nullptr;
  BITMAPINFOHEADER h;
  std::memcpy(&h, info, sizeof h);
  const WORD bits = h.biBitCount;
  // Every number of the header is checked against the file before anything is read.
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return nullptr;
  if (h.biCompression != BI_RGB) return nullptr;
  if (h.biWidth <= 0 || h.biWidth > kMaxSide || h.biHeight == 0 || h.biHeight > kMaxSide || h.biHeight < -kMaxSide)
    return nullptr;
  // Bit counts up to 8 carry a colour table of 2^bits four-byte entries. With 8 bits that is 40 +
  // 1024 = 1064 bytes; with 4 bits it is 104.
  const std::uint32_t headerSize = bits > 8 ? kInfoHeader : kInfoHeader + 4u * (1u << bits);
  // Rows are padded to 32 bits. For example, 24 bits and width 3 give (72 + 31) / 32 * 4 = 12
  // bytes.
  const std::uint64_t rowSize = (static_cast<std::uint64_t>(bits) * h.biWidth + 31) / 32 * 4;
  // A negative height marks a top-down image; its row count is the absolute value.
  const std::uint64_t rows = static_cast<std::uint64_t>(h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight);
  const std::uint64_t imageSize = rowSize * rows;
  // The sum is taken in 64 bits. GetFileSize reports at most a 32-bit size, so passing this check
  // also keeps imageSize within the DWORD casts below.
  if (kFileHeader + headerSize + imageSize > fileSize) return nullptr;
  // The width and height are set only once the checks pass, so later failures return null with
  // them set.
  if (width) *width = h.biWidth;
  if (height) *height = h.biHeight;
  std::vector<BYTE> header(headerSize);
  // Rereads from offset 14 so the buffer holds the info header followed by its colour table.
  SetFilePointer(file, kFileHeader, nullptr, FILE_BEGIN);
  if (!ReadFile(file, header.data(), headerSize, &got, nullptr) || got != headerSize) return nullptr;
  auto* bmi = reinterpret_cast<BITMAPINFO*>(header.data());
  bmi->bmiHeader.biSizeImage = static_cast<DWORD>(imageSize);
  // The rows follow the colour table, whatever the file header's data offset says.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(imageSize));
  if (!block) return nullptr;
  HBITMAP bitmap = nullptr;
  if (ReadFileBlocks(file, block, static_cast<DWORD>(imageSize))) {
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    if (display) {
      const void* pixels = GlobalLock(block);
      bitmap = CreateDIBitmap(display, &bmi->bmiHeader, CBM_INIT, pixels, bmi, DIB_RGB_COLORS);
      GlobalUnlock(block);
      DeleteDC(display);
    }
  }
  // The block is freed on success too, once CreateDIBitmap has taken the pixels.
  GlobalFree(block);
  return bitmap;
}

DWORD AdjustPictureColor(DriverContext* context, DWORD color, BOOL grey) {
  const PicturePaintState* ps = GetPaintState(context);
  if (!ps) return color;
  int b[6];
  bool unchanged = true;
  for (int i = 0; i < 6; ++i) {
    b[i] = ps->adjust[i];
    unchanged = unchanged && b[i] == 50;
  }
  // All six values at 50 mean no change.
  if (unchanged) return color;
  int r = GetRValue(color), g = GetGValue(color), bl = GetBValue(color);
  // Luma uses weights 30/59/11 (sum 100); pure red 255 gives y = 76.
  int y = (30 * r + 59 * g + 11 * bl) / 100;
  if (b[0] != 50 || b[2] != 50) {
    int cr = r - y, cb = bl - y;
    if (b[0] != 50) {
      // Maps 0..100 to -75..75, with 0 at 50. For example, b[0] = 100 gives k = 75, and y = 100
      // becomes 100 * 203 / 128 = 158.
      const int k = (3 * b[0] - 150) / 2;
      y = y > 128 ? ((128 - k) * y + 255 * k) / 128 : y * (k + 128) / 128;
    }
    if (b[2] != 50) {
      const int s = (3 * b[2] - 150) / 2;
      for (int* c : {&cr, &cb}) *c = *c <= 128 ? *c * (s + 128) / 128 : ((128 - s) * *c + 255 * s) / 128;
    }
    // Rebuilds RGB from the luma and the two colour differences. Green is solved from y = .30r +
    // .59g + .11b.
    r = std::max(0, y + cr);
    g = std::max(0, y - 30 * cr / 59 - 11 * cb / 59);
    bl = std::max(0, y + cb);
  }
  if (grey) {
    // Grey output takes the adjusted luma, so the colour balance below does not apply.
    r = g = bl = y;
  } else {
    // Each balance value moves its channel by value - 50; for example, 60 adds 10 to red.
    r += b[3] - 50;
    g += b[4] - 50;
    bl += b[5] - 50;
  }
  if (b[1] != 50) {
    // At 50 this gives m = 256 and t = 100, which is identity. Other values pivot near 128. For
    // example, b[1] = 70 gives 296 * 128 / 256 - 120 + 100 = 128.
    const int t = b[1] + 50, m = 2 * b[1] + 156;
    for (int* x : {&r, &g, &bl}) *x = m * *x / 256 - t + 100;
  }
  auto clamp = [](int v) { return static_cast<BYTE>(std::clamp(v, 0, 255)); };
  return RGB(clamp(r), clamp(g), clamp(bl));
}

DWORD GetCommonControlsVersion() {
  HMODULE m = LoadLibraryW(u"comctl32.dll");
  if (!m) return 0;
  DWORD version = 0;
  // The export is optional; without it the version stays 0.
  auto get = reinterpret_cast<DLLGETVERSIONPROC>(reinterpret_cast<void (*)()>(GetProcAddress(m, "DllGetVersion")));
  // cbSize must be set before the call.
  DLLVERSIONINFO info{sizeof info, 0, 0, 0, 0};
  // Version 6.0 gives 600; 5.82 gives 582.
  if (get && get(&info) == 0) version = info.dwMajorVersion * 100 + info.dwMinorVersion;
  FreeLibrary(m);
  return version;
}
