// Device life: enabling, completing, resetting and disabling a rendering device, its
// surface, and the bands of a raster page.
#include <cstring>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "context/caller_devmode.h"
#include "context/context_create.h"
#include "context/devmode_merge.h"
#include "ddi.h"
#include "fields/field_access.h"
#include "image_transfer.h"
#include "model/model_completeness.h"
#include "output_binding.h"
#include "render_device.h"
#include "render_fields.h"
#include "reset_carry.h"
#include "stored/merge_flags.h"
#include "win/errors.h"

namespace rendara {

namespace {

constexpr DWORD kMergeFlagsEnable = MERGE_KEEP_PRINT_METHOD | MERGE_IN_BUFFER;
constexpr DWORD kSrcCopy = 0xCC0020;

// Casts the engine's handle back to a device and tests it with IsValidRenderDevice; a handle that
// fails sets ERROR_INVALID_PARAMETER and yields null, so each DDI entry below can return at once.
RenderDevice* CheckedDevice(DHPDEV dhpdev) {
  auto* device = reinterpret_cast<RenderDevice*>(dhpdev);
  if (!IsValidRenderDevice(device)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return device;
}

// Finds the device behind a surface through DeviceOfSurface; when there is none, the last error is
// ERROR_INVALID_PARAMETER.
RenderDevice* CheckedSurface(SURFOBJ* pso) {
  RenderDevice* device = DeviceOfSurface(pso);
  if (!device) SetLastError(ERROR_INVALID_PARAMETER);
  return device;
}

// Lets each failing step of DrvEnablePDEV destroy the partly built device and answer null in a
// single return.
DHPDEV Fail(RenderDevice* device) {
  DestroyRenderDevice(device);
  return nullptr;
}

// Sets every byte of the band bitmap to 0xFF so that each band starts from the same blank state; a
// surface without bits or with zero size is left alone.
void FillBand(SURFOBJ* pso) {
  if (pso && pso->pvBits && pso->cjBits) std::memset(pso->pvBits, 0xFF, pso->cjBits);
}

}  // namespace

// Builds the device on a heap of its own in a fixed order: zeroed device, printer context, model
// check, device-mode merge, kept copy of the job device-mode, engine info, device fonts, clip
// cache. The returned pointer is the handle every later call checks.
DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR /*logAddress*/, ULONG patternCount, HSURF* patterns, ULONG gdiInfoSize,
                     ULONG* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo, HDEV /*hdev*/, LPWSTR /*deviceName*/,
                     HANDLE printer) {
  DeviceHeap* heap = CreateDeviceHeap();
  if (!heap) return nullptr;
  // Until the device exists, Fail cannot run, so a failed allocation destroys the heap here.
  auto* device = static_cast<RenderDevice*>(DeviceAlloc(heap, sizeof(RenderDevice)));
  if (!device) {
    DestroyDeviceHeap(heap);
    return nullptr;
  }
  // Zeroing leaves every pointer null, so Fail at any later step frees only what has been set so
  // far.
  std::memset(static_cast<void*>(device), 0, sizeof(RenderDevice));
  device->magic1 = device->magic2 = kRenderDeviceMagic;
  device->heap = heap;
  device->printer = printer;
  // The record buffer keeps a pointer back to its device, set before the buffer is reset.
  device->records.owner = device;
  ResetRecordBuffer(&device->records);

  device->module = RendaraModule();
  if (!device->module) return Fail(device);
  device->context = CreateContextForPrinter(printer, nullptr, 0, CTXK_RENDERING_REQUEST);
  if (!device->context) return Fail(device);
  // No job is rendered from a model without its options, papers or job commands (a file of
  // random bytes reads as an empty model): the printer would get a stream without a command.
  if (FindModelGap(device->context->model) != ModelGap::None) {
    Fail(device);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // The job's device-mode passes the check every caller's device-mode passes; one the
  // driver may not read is taken as none (the printer's settings stand).
  const DWORD readable = ReadableCallerDevmode(pdm, kCallerSizeNotGiven);
  // A zero readable size means the device-mode is dropped and MergeDevmode gets null.
  if (!readable) pdm = nullptr;
  if (!MergeDevmode(device->context, pdm, kMergeFlagsEnable)) return Fail(device);
  if (pdm) {
    // The copy keeps only the readable size; DrvStartDoc merges this copy again through
    // ApplyJobSettings.
    const std::size_t size = readable;
    device->jobDevmode = static_cast<DEVMODEW*>(DeviceAlloc(heap, size));
    if (!device->jobDevmode) return Fail(device);
    std::memcpy(device->jobDevmode, pdm, size);
  }
  InitRenderDevice(device);

  GDIINFO gdi;
  FillGdiInfo(device, sizeof gdi, &gdi);
  // The caller's buffer gets the smaller of its own size and the GDIINFO size, so a short buffer
  // is never overrun.
  if (gdiInfo) std::memcpy(gdiInfo, &gdi, gdiInfoSize < sizeof gdi ? gdiInfoSize : sizeof gdi);
  DEVINFO dev;
  // FillDevInfo takes the halftone pattern size that FillGdiInfo has just chosen, so the GDIINFO
  // must be filled first.
  if (!FillDevInfo(device, sizeof dev, &dev, gdi.ulHTPatternSize)) return Fail(device);

  // A raster device, or one whose driver-type field reads 1, reports no device fonts and loads
  // none.
  if (device->rasterMode || ReadFieldRawById(device->context, fid::kdmDriverType) == 1) {
    dev.cFonts = 0;
    device->deviceFontCount = 0;
  } else {
    device->deviceFonts = LoadDeviceFonts(device, device->module, &device->deviceFontCount);
    dev.cFonts = device->deviceFontCount;
  }
  if (devInfo) std::memcpy(devInfo, &dev, devInfoSize < sizeof dev ? devInfoSize : sizeof dev);
  // Every pattern slot the engine offers is set to null.
  if (patterns)
    for (ULONG i = 0; i < patternCount; ++i) patterns[i] = nullptr;

  if (!CreateClipCache(device)) return Fail(device);
  // GetVersionExW requires the structure size to be set before the call.
  device->osVersion.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
  GetVersionExW(&device->osVersion);
  return reinterpret_cast<DHPDEV>(device);
}

void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  // The engine handle stored here is needed later by EngAssociateSurface in DrvEnableSurface.
  if (RenderDevice* device = CheckedDevice(dhpdev)) device->engineDevice = hdev;
}

// Moves an open job from the old device to the new one; when no document has started, there is
// nothing to carry and the call succeeds at once.
BOOL DrvResetPDEV(DHPDEV oldHandle, DHPDEV newHandle) {
  RenderDevice* oldDevice = CheckedDevice(oldHandle);
  RenderDevice* newDevice = CheckedDevice(newHandle);
  if (!oldDevice || !newDevice) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!(oldDevice->jobFlags & JOB_DOC_STARTED)) return TRUE;

  newDevice->pageCount = oldDevice->pageCount;
  oldDevice->jobFlags |= JOB_CARRIED_OVER;
  // JOB_CARRIED_OVER makes DrvStartDoc skip binding and starting the output again, and makes the
  // next DrvStartPage write the job header anew.
  newDevice->jobFlags |= JOB_CARRIED_OVER | JOB_DOC_STARTED;
  newDevice->jobId = oldDevice->jobId;
  // Records still pending on the old device go out through the binding they were made for, before
  // that binding moves; on failure the binding stays with the old device.
  if (!FlushRecords(&oldDevice->records)) return FALSE;

  // The output binding moves to the new device: the old one keeps nothing that it could
  // close, unload or free a second time.
  RecordBuffer& from = oldDevice->records;
  RecordBuffer& to = newDevice->records;
  // The new buffer is reset before it takes over the binding fields.
  ResetRecordBuffer(&to);
  to.outputModule = from.outputModule;
  to.outputHandle = from.outputHandle;
  to.write = from.write;
  from.outputModule = nullptr;
  from.outputHandle = nullptr;
  from.write = nullptr;
  // The filter moves too, and the old device's pointers are cleared so that its own teardown
  // cannot release the filter a second time.
  newDevice->filterInUse = oldDevice->filterInUse;
  newDevice->filter = oldDevice->filter;
  newDevice->filterGetInterface = oldDevice->filterGetInterface;
  newDevice->filterDisposeInterface = oldDevice->filterDisposeInterface;
  oldDevice->filter = nullptr;
  oldDevice->filterGetInterface = nullptr;
  oldDevice->filterDisposeInterface = nullptr;
  // The open filter holds the path list's strings: the list goes with it.
  FreeFilterPathList(newDevice->filterPaths);
  newDevice->filterPaths = oldDevice->filterPaths;
  oldDevice->filterPaths = nullptr;

  // The name is copied onto the new device's heap with a terminating NUL; if the allocation fails,
  // the new device has no name and DrvStartDoc reads it again from the document name.
  if (newDevice->jobName) DeviceFree(newDevice->heap, newDevice->jobName);
  newDevice->jobName = nullptr;
  newDevice->jobNameLength = 0;
  if (oldDevice->jobName && oldDevice->jobNameLength > 0) {
    const std::size_t n = static_cast<std::size_t>(oldDevice->jobNameLength);
    newDevice->jobName = static_cast<char*>(DeviceAlloc(newDevice->heap, n + 1));
    if (newDevice->jobName) {
      std::memcpy(newDevice->jobName, oldDevice->jobName, n);
      newDevice->jobName[n] = 0;
      newDevice->jobNameLength = oldDevice->jobNameLength;
    }
  }
  // Colour transforms belong to one device at a time.
  newDevice->colorTransform = oldDevice->colorTransform;
  newDevice->colorProfile = oldDevice->colorProfile;
  oldDevice->colorTransform = nullptr;
  oldDevice->colorProfile = nullptr;

  if (newDevice->rasterMode) CarryJobControlSettings(newDevice->context, oldDevice->context);
  // The old device's glyph cache is emptied; the new one continues its generation count.
  DropAnswer(ClearGlyphCache(oldDevice), "the cache only frees its entries; it fails only without a device");
  newDevice->glyphs.generation = oldDevice->glyphs.generation;
  newDevice->settingsTakeOver = oldDevice->settingsTakeOver;
  // Raw mode and the print method are carried only when the take-over flag is set and
  // CanCarryJobSettings accepts the pair of devices.
  if (newDevice->settingsTakeOver && CanCarryJobSettings(oldDevice, newDevice)) {
    newDevice->rawMode = oldDevice->rawMode;
    newDevice->printMethod = oldDevice->printMethod;
  }
  return TRUE;
}

// Releases everything the device owns before DestroyRenderDevice. After a reset, the old device's
// output binding and filter paths are already null, so what was moved to the new device is not
// touched here.
void DrvDisablePDEV(DHPDEV dhpdev) {
  RenderDevice* device = CheckedDevice(dhpdev);
  if (!device) return;
  // A document the engine never ended still holds its output: end and unload it here.
  if (device->records.outputModule) OutputEndDoc(device);
  FreeClipCache(device);
  if (device->palette) {
    EngDeletePalette(device->palette);
    device->palette = nullptr;
  }
  FreeDeviceFonts(device, device->deviceFonts);
  device->deviceFonts = nullptr;
  device->deviceFontCount = 0;
  FreePluginList(device->plugins);
  device->plugins = nullptr;
  FreeFilterPathList(device->filterPaths);
  device->filterPaths = nullptr;
  DestroyRenderDevice(device);
}

HSURF DrvEnableSurface(DHPDEV dhpdev) {
  RenderDevice* device = CheckedDevice(dhpdev);
  if (!device) return nullptr;
  // The page size in pixels, from the device; a zero or negative side gives no surface.
  const LONG w = device->surfaceWidth;
  const LONG h = device->surfaceHeight;
  if (w <= 0 || h <= 0) return nullptr;
  // Monochrome only when both colour fields read 1; it picks a 1-bpp format, otherwise 24 bpp.
  const bool mono = device->colorProcess == 1 && device->color == 1;
  HSURF surface = nullptr;
  FLONG hooks = 0;
  if (device->rasterMode) {
    const LONG band = BandHeight(w, h);
    const ULONG format = mono ? BMF_1BPP : BMF_24BPP;
    // Rows are padded to four bytes: width 100 gives (131/32)*4 = 16 bytes at 1 bpp and
    // ((303)/4)*4 = 300 at 24 bpp; width 101 gives 304 at 24 bpp.
    const LONG row = mono ? ((w + 31) / 32) * 4 : ((w * 3 + 3) / 4) * 4;
    HBITMAP bitmap = EngCreateBitmap(SIZEL{w, band}, row, format, BMF_TOPDOWN, nullptr);
    surface = reinterpret_cast<HSURF>(bitmap);
    if (!surface) return nullptr;
    // Marking the bitmap as a banding surface is what makes the engine drive DrvStartBanding and
    // DrvNextBand over one band-high bitmap.
    EngMarkBandingSurface(surface);
    hooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT;
  } else {
    const ULONG format = (device->hiddenFunc30 && mono) ? BMF_1BPP : BMF_24BPP;
    surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(device), SIZEL{w, h}, format);
    if (!surface) return nullptr;
    hooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
            HOOK_STROKEANDFILLPATH | HOOK_COPYBITS;
    // The StretchBltROP hook is added only when hiddenFunc5 is zero.
    if (!device->hiddenFunc5) hooks |= HOOK_STRETCHBLTROP;
  }
  // A surface the engine will not associate is deleted, and device->surface is set only on
  // success.
  if (!EngAssociateSurface(surface, device->engineDevice, hooks)) {
    EngDeleteSurface(surface);
    return nullptr;
  }
  device->surface = surface;
  return surface;
}

// Checks the handle without setting an error; clearing the pointer makes a second call do nothing.
void DrvDisableSurface(DHPDEV dhpdev) {
  auto* device = reinterpret_cast<RenderDevice*>(dhpdev);
  if (!IsValidRenderDevice(device)) return;
  if (device->surface) {
    EngDeleteSurface(device->surface);
    device->surface = nullptr;
  }
}

BOOL DrvStartBanding(SURFOBJ* pso, POINTL* origin) {
  RenderDevice* device = CheckedSurface(pso);
  if (!device) return FALSE;
  // While metafile spooling, a band run that starts without DrvStartPage opens the page here;
  // pageStartSeen is then put back to 0.
  if (device->metafileSpooling && !device->pageStartSeen) {
    if (!DrvStartPage(pso)) return FALSE;
    device->pageStartSeen = 0;
  }
  device->bandX = 0;
  device->bandY = 0;
  device->bandCount = 0;
  if (origin) *origin = POINTL{0, 0};
  // Each page's banding starts with no clip and the copy raster operation selected before the
  // first band is filled.
  if (!RemoveClip(device) || !SelectRop(device, kSrcCopy)) return FALSE;
  FillBand(pso);
  return TRUE;
}

namespace {

// The finished band goes out through the image-copy road: the band bitmap from its first
// pixel into its rectangle on the page, cut at the page's last line.
[[nodiscard]] BOOL CopyBandOut(RenderDevice* device, SURFOBJ* band, LONG x, LONG y, LONG width, LONG height) {
  // The last band is cut at the page's end: page height 1000, band at y 900, height 256 copies 100
  // lines.
  if (device->surfaceHeight > y && device->surfaceHeight - y < height) height = device->surfaceHeight - y;
  // Nothing left to copy counts as success.
  if (width <= 0 || height <= 0) return TRUE;
  POINTL from{0, 0};
  RECTL target{x, y, x + width, y + height};
  return ImageCopy(device, nullptr, band, &from, &target);
}

}  // namespace

// Copies the finished band to its place on the page, clears it, and answers the next band's
// origin, or (-1, -1) after the last band, which also sends the page.
BOOL DrvNextBand(SURFOBJ* pso, POINTL* origin) {
  RenderDevice* device = CheckedSurface(pso);
  if (!device) return FALSE;
  ++device->bandCount;
  const LONG x = device->bandX;
  const LONG y = device->bandY;
  const LONG bandWidth = pso->sizlBitmap.cx;
  const LONG bandHeight = pso->sizlBitmap.cy;
  // The band that reaches the page's last line is the last one: a page whose height is a
  // multiple of the band height gets no empty band after it.
  POINTL next{x, y + bandHeight};
  // Page 1000 high, bands of 256: bands start at 0, 256, 512 and 768, and 768 + 256 reaches the
  // end, so the band at 768 is the last. A page 1024 high ends at the same band.
  if (bandHeight <= 0 || device->surfaceHeight <= y + bandHeight) next = POINTL{-1, -1};
  if (origin) *origin = next;
  const BOOL copied = CopyBandOut(device, pso, x, y, bandWidth, bandHeight);
  // The band is cleared and the position moved on even when the copy failed; the page is sent only
  // after the last band has been copied.
  FillBand(pso);
  device->bandX = next.x;
  device->bandY = next.y;
  if (!copied) return FALSE;
  if (next.x == -1 && next.y == -1) return DrvSendPage(pso);
  return TRUE;
}

}  // namespace rendara
