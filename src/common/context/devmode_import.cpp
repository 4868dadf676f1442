/*
 * Copies an incoming device-mode into the driver's working copy and checks how far an incoming
 * buffer can be read. ImportDevmode picks one path by the source's shape: a 0x320 source goes to
 * the loose conversion, the other system's driver device-mode goes to CopyAcrossShapes, and any
 * other source gets a public copy followed by a private copy only when its size and version match.
 * The checks read header words with memcpy, so the buffer needs no alignment.
 */
#include "context/devmode_import.h"

#include <cstddef>
#include <cstring>

#include "context/devmode_convert.h"
#include "fields/devmode_header.h"
#include "fields/product_record.h"

namespace {

const BYTE* Bytes(const DEVMODEW* d) { return reinterpret_cast<const BYTE*>(d); }

}  // namespace

int ImportDevmode(const DEVMODEW* source, DEVMODEW* destination) {
  if (!source || !destination) return -1;
  if (GetDevmodeSpecVersion(source) == DM_SPECVERSION_0320) return ConvertDevmodeLoose(source, destination);
  // The driver's own device-mode of the other system (a printer's stored settings from
  // before the machine changed) is converted, not dropped: its fields keep their positions.
  if (IsOtherSystemShape(source) && IsDriverShape(destination) &&
      source->dmDriverVersion == destination->dmDriverVersion && GetDevmodeSpecVersion(destination) != 0)
    return static_cast<int>(CopyAcrossShapes(source, destination));
  // The public part is copied before the private-part test, so a refusal still leaves it in the
  // destination.
  const DWORD publicLength = CopyDevmodePublicPart(source, destination, GetDevmodeSpecVersion(destination));
  if (source->dmDriverExtra != GetPrivateDevmodeSize() || source->dmDriverVersion != destination->dmDriverVersion) {
    return -1;
  }
  const DWORD privateLength = CopyDevmodePrivatePart(source, destination);
  return static_cast<int>(publicLength + privateLength);
}

bool IsIncomingDevmodeReadable(const void* buffer, DWORD size) {
  // dmSize and dmDriverExtra both sit before dmFields, so this minimum size covers both reads.
  if (!buffer || size < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) return false;
  const DEVMODEW* d = static_cast<const DEVMODEW*>(buffer);
  WORD dmSize = 0;
  WORD extra = 0;
  std::memcpy(&dmSize, Bytes(d) + offsetof(DEVMODEW, dmSize), sizeof dmSize);
  std::memcpy(&extra, Bytes(d) + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
  // For example, dmSize 220 and extra 100 need a size of at least 320 bytes.
  return IsKnownPublicSize(dmSize) && static_cast<DWORD>(dmSize) + extra <= size;
}

bool AreIncomingAreaOffsetsInside(const DEVMODEW* devmode) {
  if (!devmode || (devmode->dmDriverExtra != GetPrivateDevmodeSize() && !IsOtherSystemShape(devmode))) return false;
  WORD offsets[3] = {};
  std::memcpy(offsets, Bytes(devmode) + PrivateHeaderPosition(devmode->dmSize, kDmArea1OffsetPos), sizeof offsets);
  const DWORD total = GetTotalDevmodeSize();
  // Each sum is taken as a DWORD, so an offset near 0xFFFF plus an area size cannot wrap past the
  // buffer-size limit.
  return offsets[0] == 0 && offsets[1] >= total && offsets[2] >= static_cast<DWORD>(offsets[1]) + GetArea2Size() &&
         static_cast<DWORD>(offsets[2]) + GetArea3Size() <= GetSettingsBufferSize();
}
