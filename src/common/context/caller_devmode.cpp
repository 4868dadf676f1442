/*
 * Measures a caller's device-mode before the driver uses it: the readable size after
 * IsValidDevmodeW, the writable size of an output, and the size an output of a given shape takes.
 * Header words are read with memcpy, which needs no alignment of the caller's buffer.
 */
#include "context/caller_devmode.h"

#include <cstddef>
#include <cstring>

#include "context/devmode_convert.h"
#include "field_ids.h"
#include "fields/product_record.h"
#include "model/option_lookup.h"
#include "win/spool.h"

namespace {

WORD HeaderWord(const DEVMODEW* devmode, std::size_t offset) {
  WORD value = 0;
  std::memcpy(&value, reinterpret_cast<const BYTE*>(devmode) + offset, sizeof value);
  return value;
}

DWORD Smaller(DWORD a, DWORD b) { return a < b ? a : b; }

}  // namespace

DWORD ReadableCallerDevmode(const DEVMODEW* devmode, DWORD callerSize) {
  if (!devmode) return 0;
  // Every caller's device-mode reaches the driver through a writable pointer of its entry
  // point; IsValidDevmodeW writes only to repair, within dmSize.
  auto* checked = const_cast<DEVMODEW*>(devmode);
  DWORD limit = callerSize;
  // Without a caller size the device-mode measures itself, e.g. dmSize 220 and dmDriverExtra 1000
  // give a limit of 1220.
  if (callerSize == kCallerSizeNotGiven) {
    limit = DWORD{HeaderWord(devmode, offsetof(DEVMODEW, dmSize))} +
            HeaderWord(devmode, offsetof(DEVMODEW, dmDriverExtra));
  }
  // With a size the check runs first: the header is read only once the size holds it.
  if (!IsValidDevmodeW(checked, limit)) return 0;
  // dmSize is read after the check, so a size IsValidDevmodeW repaired is the one that is used.
  const DWORD publicSize = HeaderWord(devmode, offsetof(DEVMODEW, dmSize));
  if (!IsReadablePublicSize(publicSize)) return 0;
  return publicSize + HeaderWord(devmode, offsetof(DEVMODEW, dmDriverExtra));
}

const DEVMODEW* UsableCallerDevmode(const DEVMODEW* devmode, DWORD callerSize) {
  return ReadableCallerDevmode(devmode, callerSize) != 0 ? devmode : nullptr;
}

DWORD WritableCallerDevmode(const DEVMODEW* output, DWORD callerSize) {
  if (!output) return 0;
  return callerSize == kCallerSizeNotGiven ? GetTotalDevmodeSize() : callerSize;
}

DWORD ShapedDevmodeSize(const DEVMODEW* shape) {
  // Each part is capped at the driver's own size, so a shape larger than the driver's device-mode
  // never makes the answer exceed the driver's total.
  if (!ReadableCallerDevmode(shape, kCallerSizeNotGiven) || IsOtherSystemShape(shape)) return GetTotalDevmodeSize();
  return Smaller(HeaderWord(shape, offsetof(DEVMODEW, dmSize)), GetPublicDevmodeSize()) +
         Smaller(HeaderWord(shape, offsetof(DEVMODEW, dmDriverExtra)), GetPrivateDevmodeSize());
}

void MarkOutputScale(DriverContext* context, DEVMODEW* output) {
  if (!context || !output || !GetOptionForFeature(fid::dmScale, context)) return;
  output->dmFields |= DM_SCALE;
}
