/*
 * Carries settings across a device reset in the middle of a job. CarryJobControlSettings copies
 * the job strings, and the authentication fields when the new context supports feature kind 0,
 * from the old context's fields to the new one's through the field-access helpers.
 * CanCarryJobSettings goes through CarryChosenSettings. That function first requires
 * HasSameOutputSettings and equal total sizes, then puts the old device-mode copy over the new one
 * and writes the reset's own values back with TakeResetSettings. Each device-mode value is located
 * through the built-in field definitions, so an entry with no definition, or one outside area 1,
 * is skipped without notice.
 */
#include "reset_carry.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "base/build_switches.h"
#include "base/driver_context.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "render_device.h"
#include "render_fields.h"

namespace rendara {

namespace {

// Copied by id from the old context to the new one; a field missing from either context is skipped
// by CarryField.
constexpr WORD kCarriedJobFields[] = {fid::kdmUserCode,  fid::kdmOwnerName,    fid::kdmJOBPassword,
                                      fid::kdmUserID,    fid::kdmDocumentName, fid::kdmTelNo,
                                      fid::kdmTelLine,   fid::kdmStoredPassword};
constexpr WORD kCarriedAuthFields[] = {fid::wdmAuthenticationUserName, fid::wdmAuthenticationNetworkKey,
                                       fid::wdmAuthenticationPassword};

// Writes the source field's stored value into the target field; nothing happens when either
// context lacks the field or the source gives no address for its value.
void CarryField(DriverContext* to, DriverContext* from, WORD id) {
  SettingField* source = FindFieldById(from, id);
  SettingField* target = FindFieldById(to, id);
  if (!source || !target) return;
  const BYTE* value = GetFieldAddress(from, source);
  if (value) WriteFieldBlock(to, target, value);
}

// A field of the device-mode taken from the reset's device-mode: the field itself (one bit
// of a bit field), or `span` whole bytes from the field's first byte.
struct ResetEntry {
  WORD id;
  // Zero takes the field's own width, or its single bit; a non-zero span overrides that with this
  // many bytes from the field's offset, as in the entries marked below.
  BYTE span;
};

// Taken from the reset on every carry, before the paper check; kdmOutPaperSize is not among them.
constexpr ResetEntry kAlwaysFirst[] = {
    {fid::kdmExtPrintArea, 0}, {fid::dmOrientation, 0}, {fid::dmPaperSize, 0},
    {fid::dmCopies, 0},        {fid::kdmScaleH, 0},     {fid::kdmScaleV, 0},
};
// Taken only when the copy's out-paper-size field reads 1024; otherwise the old device-mode's
// paper size, source, media types and tray stay.
constexpr ResetEntry kWithFitPaper[] = {
    {fid::kdmOutPaperSize, 0}, {fid::dmDefaultSource, 0}, {fid::dmMediaType, 0},
    {fid::kdmMediaType, 0},    {fid::kdmOutputTrayID, 0},
};
// Taken on every carry, after the paper fields.
constexpr ResetEntry kAlwaysAfter[] = {
    {fid::kdmImagePrint, 0},
    {fid::kdmColorProcess, 0},
    {fid::kdmExtOutputEMFSpool, 0},
    {fid::kdmColorMatching, 0},
    {fid::kdmColorMatchingMode, 0},
    {fid::kdmICMType, 0},
    {fid::kdmICMIntent, 0},
    {fid::kdmAdjustMode, 0},
    {fid::kdmAdjustObject, 0},
    {fid::kdmColorMode, 0},
    {fid::kdmCharBlack, 1},  // the whole byte at 563
    {fid::kdmAutoCorrectPhoto, 0},
    {fid::kdmDitherType, 0},
    {fid::kdmBrightness, 0},
    {fid::kdmContrast, 0},
    {fid::kdmSaturation, 0},
    {fid::kdmColorBalanceR, 0},
    {fid::kdmColorBalanceG, 0},
    {fid::kdmColorBalanceB, 0},
    {fid::kdmPlaneUseCMYKCyan, 1},     // the byte at 574
    {fid::kdmDstResolutionBoth, 0},
    {fid::kdmQualityFunc168Line, 2},   // the word at 576
    {fid::kdmUseUserMacro, 7},         // the bytes 585 to 591
    {fid::kdmExtOutputprinterSide, 0},
    {fid::kdmCosmeticLine, 0},
    {fid::kdmFuncSelectTonerSave, 0},
    {fid::kdmTonerSave, 0},
    {fid::kdmTonerSaveDensityType, 0},
    {fid::kdmTonerSaveDensityText, 0},
    {fid::kdmTonerSaveDensityLine, 0},
    {fid::kdmTonerSaveDensityImage, 0},
};

// Linear search of the built-in definitions by id; the first match wins, and an unknown id gives
// null.
const SettingFieldDef* BuiltInField(WORD id) {
  const SettingFieldDef* defs = GetBuiltInFields();
  for (int i = 0; i < kBuiltInFieldCount; ++i)
    if (defs[i].id == id) return &defs[i];
  return nullptr;
}

// Position of a device-mode field: its byte offset, and for a bit field the mask of its bit.
struct Place {
  DWORD offset = 0;
  DWORD size = 0;  // bytes
  BYTE mask = 0;   // non-zero: one bit of the byte at offset
};

// Resolves an entry to bytes in the device-mode. For a bit field with code - FT_FIRST_BIT = 11,
// the offset grows by 1 and the mask is 1 << 3 = 0x08. Returns false for unknown fields, fields
// outside area 1 and a zero size.
[[nodiscard]] bool PlaceOf(const ResetEntry& e, Place& place) {
  const SettingFieldDef* def = BuiltInField(e.id);
  if (!def || FieldAreaOf(def->type) != 1) return false;
  const DWORD code = FieldCodeOf(def->type);
  place.offset = def->offset;
  // An explicit span wins even over a bit field, so the whole byte or bytes are taken.
  if (e.span) {
    place.size = e.span;
  } else if (IsBitFieldCode(code)) {
    place.offset += (code - FT_FIRST_BIT) / 8;
    place.size = 1;
    place.mask = static_cast<BYTE>(1u << ((code - FT_FIRST_BIT) % 8));
  } else {
    place.size = FieldSizeOf(def->type);
  }
  return place.size > 0;
}

// Leaves the copy unchanged when the field cannot be placed or would end past size bytes.
void Take(BYTE* copy, const BYTE* saved, DWORD size, const ResetEntry& e) {
  Place p;
  if (!PlaceOf(e, p) || p.offset + p.size > size) return;
  if (p.mask) {
    // Only the field's own bit is replaced; the byte's other bits keep the copy's values.
    copy[p.offset] = static_cast<BYTE>((copy[p.offset] & ~p.mask) | (saved[p.offset] & p.mask));
  } else if (std::memcmp(copy + p.offset, saved + p.offset, p.size) != 0) {
    std::memcpy(copy + p.offset, saved + p.offset, p.size);
  }
}

// Reads a field as an unsigned number: 0 when it cannot be placed or lies past size, 1 or 0 for a
// bit field. A wider field gives only its first four bytes, and memcpy fills the low bytes of
// value first.
DWORD ReadField(const BYTE* devmode, DWORD size, WORD id) {
  Place p;
  if (!PlaceOf(ResetEntry{id, 0}, p) || p.offset + p.size > size) return 0;
  if (p.mask) return (devmode[p.offset] & p.mask) ? 1 : 0;
  DWORD value = 0;
  std::memcpy(&value, devmode + p.offset, p.size < sizeof value ? p.size : sizeof value);
  return value;
}

// Fixed part plus driver-private part: the full length of the device-mode as it lies in memory.
DWORD TotalSize(const DEVMODEW* dm) { return static_cast<DWORD>(dm->dmSize) + dm->dmDriverExtra; }

}  // namespace

// Does nothing when either context or its settings are missing.
void CarryJobControlSettings(DriverContext* newContext, DriverContext* oldContext) {
  if (!newContext || !oldContext || !newContext->settings || !oldContext->settings) return;
  for (WORD id : kCarriedJobFields) CarryField(newContext, oldContext, id);
  if (IsFeatureKindSupported(newContext, 0, 0))
    for (WORD id : kCarriedAuthFields) CarryField(newContext, oldContext, id);
}

// Returns FALSE when either copy is missing or too short. The duplex switch is read within each
// copy's own full size, and a copy too short to hold it reads as 0.
BOOL HasSameOutputSettings(const DEVMODEW* oldCopy, const DEVMODEW* newCopy) {
  if (!oldCopy || !newCopy) return FALSE;
  // Copies too short to hold the quality and the colour cannot be compared.
  constexpr DWORD kReaches = offsetof(DEVMODEW, dmColor) + sizeof(SHORT);
  if (oldCopy->dmSize < kReaches || newCopy->dmSize < kReaches) return FALSE;
  if (oldCopy->dmPrintQuality != newCopy->dmPrintQuality || oldCopy->dmColor != newCopy->dmColor) return FALSE;
  const DWORD oldDuplex = ReadField(reinterpret_cast<const BYTE*>(oldCopy), TotalSize(oldCopy), fid::kdmFuncSelectDuplex);
  const DWORD newDuplex = ReadField(reinterpret_cast<const BYTE*>(newCopy), TotalSize(newCopy), fid::kdmFuncSelectDuplex);
  return oldDuplex == newDuplex ? TRUE : FALSE;
}

// The order is fixed: kAlwaysFirst, then the conditional paper block, then kAlwaysAfter. It
// returns 1 in every case, even when copy or saved is null.
int TakeResetSettings(DEVMODEW* copy, const BYTE* saved, DWORD size) {
  if (!copy || !saved) return 1;
  auto* bytes = reinterpret_cast<BYTE*>(copy);
  for (const ResetEntry& e : kAlwaysFirst) Take(bytes, saved, size, e);
  // This reads the copy, which still holds the old device-mode's out-paper size, because only
  // kWithFitPaper takes that field from saved.
  if (ReadField(bytes, size, fid::kdmOutPaperSize) == 1024)
    for (const ResetEntry& e : kWithFitPaper) Take(bytes, saved, size, e);
  for (const ResetEntry& e : kAlwaysAfter) Take(bytes, saved, size, e);
  return 1;
}

BOOL CarryChosenSettings(const DEVMODEW* oldCopy, DEVMODEW* newCopy) {
  if (!oldCopy || !newCopy || !HasSameOutputSettings(oldCopy, newCopy)) return FALSE;
  const DWORD size = TotalSize(newCopy);
  if (TotalSize(oldCopy) != size) return FALSE;
  // The scratch block is at least as large as the total device-mode size the fields code reports.
  const DWORD total = GetTotalDevmodeSize();
  const std::size_t scratchSize = size > total ? size : total;
  // Value-initialised, so any bytes past size read as zero.
  auto* scratch = new (std::nothrow) BYTE[scratchSize]();
  if (!scratch) return FALSE;
  // The reset's own device-mode is saved before the old copy overwrites newCopy; TakeResetSettings
  // then pulls the chosen fields back from this saved image.
  std::memcpy(scratch, newCopy, size);
  std::memcpy(newCopy, oldCopy, size);
  TakeResetSettings(newCopy, scratch, size);
  delete[] scratch;
  return TRUE;
}

// A null jobDevmode on either device makes CarryChosenSettings return FALSE, so nothing is
// carried.
BOOL CanCarryJobSettings(RenderDevice* oldDevice, RenderDevice* newDevice) {
  if (!oldDevice || !newDevice) return FALSE;
  return CarryChosenSettings(oldDevice->jobDevmode, newDevice->jobDevmode);
}

}  // namespace rendara
