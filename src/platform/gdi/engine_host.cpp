// The engine's side of a rendering driver: loading it, and the DDI road of a print job.
#include <cstring>

#include "gdi_internal.h"
#include "plat/engine.h"
#include "win/errors.h"
#include "win/loader.h"
#include "win/printer_interface.h"

namespace plat::engine {

PFN RenderingDriver::Function(ULONG index) const {
  // Searches the driver's DRVFN table linearly for the function index. Returns null when there is
  // no table or the index is absent.
  if (!enableData.pdrvfn) return nullptr;
  for (ULONG i = 0; i < enableData.c; ++i)
    if (enableData.pdrvfn[i].iFunc == index) return enableData.pdrvfn[i].pfn;
  return nullptr;
}

bool LoadRenderingDriver(LPCWSTR windowsName, RenderingDriver& out) {
  // Cleared first, so a failed load leaves out empty.
  out = RenderingDriver{};
  HMODULE module = LoadLibraryW(windowsName);
  if (!module) return false;
  auto enable = ProcCast<PFN_DrvEnableDriver>(GetProcAddress(module, "DrvEnableDriver"));
  if (!enable) {
    // The error is read before FreeLibrary can overwrite it. A missing export with no error code
    // reports ERROR_PROC_NOT_FOUND.
    const DWORD err = GetLastError();
    FreeLibrary(module);
    SetLastError(err ? err : ERROR_PROC_NOT_FOUND);
    return false;
  }
  DRVENABLEDATA data{};
  if (!enable(DDI_DRIVER_VERSION_NT5_01, sizeof(DRVENABLEDATA), &data)) {
    const DWORD err = GetLastError();
    FreeLibrary(module);
    SetLastError(err);
    return false;
  }
  // A function table that is empty, or longer than the number of function indexes, is refused.
  if (!data.pdrvfn || data.c == 0 || data.c > INDEX_LAST + 1) {
    FreeLibrary(module);
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  out.module = module;
  out.enableData = data;
  return true;
}

void UnloadRenderingDriver(RenderingDriver& driver) {
  if (driver.module) {
    // DrvDisableDriver is called only if the driver exports it, and always before the module is
    // unloaded.
    if (auto disable = ProcCast<PFN_DrvDisableDriver>(GetProcAddress(driver.module, "DrvDisableDriver"))) disable();
    FreeLibrary(driver.module);
  }
  driver = RenderingDriver{};
}

Device::Device(const RenderingDriver& driver) : driver_(driver) {}

Device::~Device() {
  // An open document is ended as aborted first, while surfobj_ and pdev_ still exist for the
  // driver call.
  if (docOpen_) EndDoc(ED_ABORTDOC);
  Disable();
}

// Fills the caller's outputs instead of members, so Reset can build a second device while the
// first is still live. The call name is recorded even when the driver lacks the export.
bool Device::EnableInto(const DEVMODEW* devmode, HANDLE printer, std::u16string_view deviceName, HDEV& hdev,
                        DHPDEV& pdev, GDIINFO& gdi, DEVINFO& dev, std::vector<BYTE>& devmodeCopy) {
  auto enablePdev = driver_.Get<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
  calls_.push_back("DrvEnablePDEV");
  if (!enablePdev) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return false;
  }
  devmodeCopy.clear();
  if (devmode) {
    // The devmode must reach at least through dmFields before its size and extra-size fields are
    // used to copy it.
    if (devmode->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    // Copies the public part plus the driver-private extra bytes. The driver receives this copy,
    // which lives in devmodeCopy.
    const std::size_t total = static_cast<std::size_t>(devmode->dmSize) + devmode->dmDriverExtra;
    const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
    devmodeCopy.assign(bytes, bytes + total);
  }
  hdev = CreateEngineDevice();
  gdi = GDIINFO{};
  dev = DEVINFO{};
  HSURF patterns[HS_DDI_MAX] = {};
  // A writable copy, because the driver entry takes a non-const name pointer.
  std::u16string name(deviceName);
  pdev = enablePdev(devmodeCopy.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devmodeCopy.data()), nullptr,
                    HS_DDI_MAX, patterns, sizeof(GDIINFO), reinterpret_cast<ULONG*>(&gdi), sizeof(DEVINFO), &dev,
                    hdev, name.data(), printer);
  if (!pdev) {
    // On failure, the engine device made by this call is deleted and the driver's error is kept.
    const DWORD err = GetLastError();
    DeleteEngineDevice(hdev);
    hdev = nullptr;
    SetLastError(err);
    return false;
  }
  // The engine device learns the driver's device and function table before the optional
  // DrvCompletePDEV call.
  BindEngineDevice(hdev, pdev, &driver_.enableData);
  if (auto complete = driver_.Get<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)) {
    calls_.push_back("DrvCompletePDEV");
    complete(pdev, hdev);
  }
  return true;
}

bool Device::Enable(const DEVMODEW* devmode, HANDLE printer, std::u16string_view deviceName) {
  // A second Enable on a live device is refused; Reset is what replaces a device.
  if (pdev_) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // The printer and name are kept for Reset, which enables its new device with them.
  printer_ = printer;
  deviceName_ = deviceName;
  return EnableInto(devmode, printer, deviceName, hdev_, pdev_, gdiInfo_, devInfo_, devmode_);
}

bool Device::EnableSurfaceFor(HDEV hdev, DHPDEV pdev, HSURF& surface, SURFOBJ*& surfobj) {
  auto enableSurface = driver_.Get<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface);
  calls_.push_back("DrvEnableSurface");
  if (!enableSurface) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return false;
  }
  surface = enableSurface(pdev);
  if (!surface) return false;
  SurfaceInfo info;
  // The surface must be one the engine knows, and it must be bound to this very engine device.
  if (!QuerySurface(surface, info) || info.hdev != hdev) {
    // The driver must associate its surface with this device; the engine cannot use it.
    // The handle is kept so that DrvDisableSurface frees what the driver made.
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // Locking yields the SURFOBJ that every later document and page call receives. A null result
  // fails the enable.
  surfobj = EngLockSurface(surface);
  return surfobj != nullptr;
}

bool Device::EnableSurface() {
  if (!pdev_ || surface_) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!EnableSurfaceFor(hdev_, pdev_, surface_, surfobj_)) {
    // What the driver made is its own to free.
    const DWORD err = GetLastError();
    // surface_ may already hold the driver's handle. DisableSurface lets the driver free it and
    // unlocks any surfobj_.
    DisableSurface();
    SetLastError(err);
    return false;
  }
  return true;
}

bool Device::banding() const {
  SurfaceInfo info;
  // Banding is a property of the surface the driver made, so without a surface the answer is
  // false.
  return surface_ && QuerySurface(surface_, info) && info.banding;
}

bool Device::StartDoc(std::u16string_view documentName, DWORD jobId) {
  auto startDoc = driver_.Get<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
  calls_.push_back("DrvStartDoc");
  if (!startDoc || !surfobj_) {
    SetLastError(startDoc ? ERROR_INVALID_PARAMETER : ERROR_PROC_NOT_FOUND);
    return false;
  }
  std::u16string name(documentName);
  // The name and job id are kept so Reset can start the document again on a new device.
  documentName_ = name;
  jobId_ = jobId;
  if (!startDoc(surfobj_, name.data(), jobId)) return false;
  // docOpen_ turns true only after the driver accepts the document.
  docOpen_ = true;
  return true;
}

bool Device::StartPage() {
  auto startPage = driver_.Get<PFN_DrvStartPage>(INDEX_DrvStartPage);
  calls_.push_back("DrvStartPage");
  if (!startPage || !surfobj_) {
    SetLastError(startPage ? ERROR_INVALID_PARAMETER : ERROR_PROC_NOT_FOUND);
    return false;
  }
  return startPage(surfobj_) != FALSE;
}

ULONG Device::Escape(ULONG code, ULONG inSize, const void* in, ULONG outSize, void* out) {
  auto escape = driver_.Get<PFN_DrvEscape>(INDEX_DrvEscape);
  // Only an escape the driver exports is recorded.
  if (escape) calls_.push_back("DrvEscape");
  if (!escape || !pdev_) {
    SetLastError(escape ? ERROR_INVALID_PARAMETER : ERROR_PROC_NOT_FOUND);
    return 0;
  }
  // Before the surface exists the engine hands the driver a surface object of the device.
  SURFOBJ deviceOnly{};
  deviceOnly.dhpdev = pdev_;
  // deviceOnly lives on the stack, so it exists only for the duration of this call.
  return escape(surfobj_ ? surfobj_ : &deviceOnly, code, inSize, const_cast<void*>(in), outSize, out);
}

bool Device::SendPage(const std::function<bool(Device&)>& drawBand) {
  if (!surfobj_) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // A banding surface gets one draw callback per band, with bandOrigin_ set for each. Otherwise
  // the page is drawn once and sent with DrvSendPage.
  if (banding()) {
    auto startBanding = driver_.Get<PFN_DrvStartBanding>(INDEX_DrvStartBanding);
    auto nextBand = driver_.Get<PFN_DrvNextBand>(INDEX_DrvNextBand);
    calls_.push_back("DrvStartBanding");
    if (!startBanding || !nextBand) {
      SetLastError(ERROR_PROC_NOT_FOUND);
      return false;
    }
    POINTL origin{0, 0};
    if (!startBanding(surfobj_, &origin)) return false;
    // A page has at most as many bands as it has lines; a driver that never reports the
    // end is stopped there.
    const LONG maxBands = gdiInfo_.ulVertRes > 0 ? static_cast<LONG>(gdiInfo_.ulVertRes) + 1 : 1 << 16;
    for (LONG band = 0; band < maxBands; ++band) {
      bandOrigin_ = origin;
      if (drawBand && !drawBand(*this)) return false;
      calls_.push_back("DrvNextBand");
      if (!nextBand(surfobj_, &origin)) return false;
      // The driver marks the last band with an origin of (-1, -1).
      if (origin.x == -1 && origin.y == -1) return true;
    }
    // Reaching the band limit without that mark counts as a failure.
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  bandOrigin_ = POINTL{0, 0};
  // An empty drawBand skips drawing, but the page is still sent.
  if (drawBand && !drawBand(*this)) return false;
  auto sendPage = driver_.Get<PFN_DrvSendPage>(INDEX_DrvSendPage);
  calls_.push_back("DrvSendPage");
  if (!sendPage) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return false;
  }
  return sendPage(surfobj_) != FALSE;
}

bool Device::EndDoc(FLONG flags) {
  auto endDoc = driver_.Get<PFN_DrvEndDoc>(INDEX_DrvEndDoc);
  calls_.push_back("DrvEndDoc");
  // Cleared before any check, so neither the destructor nor a failure path ends the same document
  // twice.
  docOpen_ = false;
  if (!endDoc || !surfobj_) {
    SetLastError(endDoc ? ERROR_INVALID_PARAMETER : ERROR_PROC_NOT_FOUND);
    return false;
  }
  return endDoc(surfobj_, flags) != FALSE;
}

bool Device::Reset(const DEVMODEW* devmode) {
  auto reset = driver_.Get<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
  // The error code distinguishes a device that was never enabled from a driver without
  // DrvResetPDEV.
  if (!pdev_ || !reset) {
    SetLastError(pdev_ ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return false;
  }
  HDEV newHdev = nullptr;
  DHPDEV newPdev = nullptr;
  GDIINFO newGdi{};
  DEVINFO newDev{};
  std::vector<BYTE> newDevmode;
  // The new device is enabled with the same printer and name; only the devmode changes.
  if (!EnableInto(devmode, printer_, deviceName_, newHdev, newPdev, newGdi, newDev, newDevmode)) return false;
  calls_.push_back("DrvResetPDEV");
  // DrvResetPDEV lets the driver carry state from the old device to the new one while both exist.
  if (!reset(pdev_, newPdev)) {
    // The old device stays in use; the new one is given up.
    const DWORD err = GetLastError();
    HSURF none = nullptr;
    SURFOBJ* noObj = nullptr;
    DisableDevice(newHdev, newPdev, none, noObj);
    SetLastError(err);
    return false;
  }
  // The engine's order: the old device's surface and device go, then the new device gets
  // its surface and, inside a document, the document starts on it again.
  const bool hadSurface = surface_ != nullptr;
  // Both flags are read before DisableDevice clears surface_ and the old document is dropped.
  const bool inDocument = docOpen_;
  DisableDevice(hdev_, pdev_, surface_, surfobj_);
  // The old document went away with the old device. StartDoc below sets the flag again if it
  // succeeds.
  docOpen_ = false;
  hdev_ = newHdev;
  pdev_ = newPdev;
  gdiInfo_ = newGdi;
  devInfo_ = newDev;
  devmode_ = std::move(newDevmode);
  // A failure here leaves the new device enabled, but without a surface and without a document.
  if (hadSurface && !EnableSurface()) return false;
  if (inDocument && !StartDoc(documentName_, jobId_)) return false;
  return true;
}

void Device::DisableDevice(HDEV& hdev, DHPDEV& pdev, HSURF& surface, SURFOBJ*& surfobj) {
  // Tears down in this order: unlock the SURFOBJ, let the driver free its surface, disable the
  // driver device, delete the engine device. Each handle is nulled, so a second call does nothing.
  if (surfobj) {
    EngUnlockSurface(surfobj);
    surfobj = nullptr;
  }
  // DrvDisableSurface needs the driver device, so it is called only while pdev is still set.
  if (pdev && surface) {
    if (auto disableSurface = driver_.Get<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)) {
      calls_.push_back("DrvDisableSurface");
      disableSurface(pdev);
    }
  }
  surface = nullptr;
  if (pdev) {
    if (auto disablePdev = driver_.Get<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)) {
      calls_.push_back("DrvDisablePDEV");
      disablePdev(pdev);
    }
    pdev = nullptr;
  }
  if (hdev) {
    DeleteEngineDevice(hdev);
    hdev = nullptr;
  }
}

// Mirrors the surface half of DisableDevice for the members; the device itself stays enabled.
void Device::DisableSurface() {
  if (surfobj_) {
    EngUnlockSurface(surfobj_);
    surfobj_ = nullptr;
  }
  if (pdev_ && surface_) {
    if (auto disableSurface = driver_.Get<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)) {
      calls_.push_back("DrvDisableSurface");
      disableSurface(pdev_);
    }
  }
  surface_ = nullptr;
}

void Device::Disable() { DisableDevice(hdev_, pdev_, surface_, surfobj_); }

JobOutcome RunJob(const RenderingDriver& driver, const JobRequest& request) {
  JobOutcome outcome;
  Device device(driver);
  // Records the failing step and the last error first, because ending the document and disabling
  // the device can change that error. Returns the outcome with the calls made so far.
  auto fail = [&](const char* step) {
    outcome.ok = false;
    outcome.failedStep = step;
    outcome.lastError = GetLastError();
    // An abandoned document still ends, marked as aborted.
    if (device.documentOpen()) device.EndDoc(ED_ABORTDOC);
    device.Disable();
    outcome.calls = device.calls();
    return outcome;
  };
  if (!device.Enable(request.devmode, request.printer, request.deviceName)) return fail("DrvEnablePDEV");
  if (!device.EnableSurface()) return fail("DrvEnableSurface");
  // The document's device context, for the document events.
  HDC dc = request.documentEvent ? CreateDeviceContext(device) : nullptr;
  // Deletes the device context on every return, failures included.
  struct DcGuard {
    HDC dc;
    ~DcGuard() {
      if (dc) DeleteDeviceContext(dc);
    }
  } guard{dc};
  // Without a callback, every event answers 1 and the job goes on. Only a negative answer to
  // STARTDOC or STARTPAGE stops the job; answers to the other events are ignored.
  auto event = [&](int code) { return request.documentEvent ? request.documentEvent(device, dc, code) : 1; };
  if (event(DOCUMENTEVENT_STARTDOC) < 0) return fail("DrvDocumentEvent");
  // Work before the document, such as escapes, runs after the start event and before DrvStartDoc.
  // Its failure is reported as DrvEscape.
  if (request.beforeDocument && !request.beforeDocument(device)) return fail("DrvEscape");
  if (!device.StartDoc(request.documentName, request.jobId)) return fail("DrvStartDoc");
  event(DOCUMENTEVENT_STARTDOCPOST);
  for (const JobPage& page : request.pages) {
    // A page may switch devmode. Reset runs before that page's events and before DrvStartPage.
    if (page.resetDevmode && !device.Reset(page.resetDevmode)) return fail("DrvResetPDEV");
    if (event(DOCUMENTEVENT_STARTPAGE) < 0) return fail("DrvDocumentEvent");
    if (!device.StartPage()) return fail("DrvStartPage");
    // The reported step name depends on whether the surface bands.
    if (!device.SendPage(page.draw)) return fail(device.banding() ? "DrvNextBand" : "DrvSendPage");
    event(DOCUMENTEVENT_ENDPAGE);
  }
  event(DOCUMENTEVENT_ENDDOC);
  if (!device.EndDoc()) return fail("DrvEndDoc");
  event(DOCUMENTEVENT_ENDDOCPOST);
  // Normal teardown releases the surface first, then the devices. The device context is deleted at
  // return, before the Device object is destroyed.
  device.DisableSurface();
  device.Disable();
  outcome.ok = true;
  outcome.calls = device.calls();
  return outcome;
}

}  // namespace plat::engine
