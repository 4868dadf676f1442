/*
 * Reads and writes fixed positions in the driver's device-mode bytes: the private header with its
 * signature, sizes and version, the identity texts, the area-offset table, packed function words
 * and one byte per state field. Multi-byte values go through GetU16/GetU32 and PutU16/PutU32,
 * which handle little-endian bytes one at a time, so positions need no alignment. IsDriverShape
 * and IsOtherSystemShape tell the two known sizes apart, and CopyAcrossShapes moves content
 * between them while keeping the destination's own header. Readers give 0 and writers do nothing
 * on a null buffer.
 */
#include "fields/devmode_header.h"

#include <cstring>

#include "base/deliverable.h"
#include "base/driver_context.h"
#include "fields/product_record.h"
#include "fields/wide_to_ansi.h"

namespace {

// Assembled byte by byte in little-endian order, so an odd offset reads as well as an even one,
// whatever the host's byte order.
DWORD GetU32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}
void PutU32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}
WORD GetU16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
void PutU16(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v & 0xFF);
  p[1] = static_cast<BYTE>(v >> 8);
}

// Length of the NUL-terminated text at p, read for at most limit bytes.
DWORD BoundedLength(const BYTE* p, DWORD limit) {
  // Stops at limit when no zero byte comes first, so an unterminated text counts as limit bytes
  // long.
  DWORD n = 0;
  while (n < limit && p[n]) ++n;
  return n;
}

// The text passes when its length, counted over at most readLimit bytes from pos, is no more than
// maxLength, and that count may run past the field into the bytes after it. For the ini name, 16
// characters followed by a zero pass, while 31 non-zero bytes count as 31 and fail.
[[nodiscard]] BOOL TextFits(const BYTE* devmode, DWORD pos, DWORD readLimit, DWORD maxLength) {
  if (!devmode) return FALSE;
  return BoundedLength(devmode + pos, readLimit) <= maxLength ? TRUE : FALSE;
}

// The field is zeroed first, so a null product string leaves an all-zero field and a short text
// ends in zero padding.
void WriteIdentityText(BYTE* target, ProductRef ref) {
  const WCHAR* text = GetProductString(ref);
  std::memset(target, 0, kDmIdentityTextSize);
  if (text) WideToAnsi(reinterpret_cast<char*>(target), text, static_cast<int>(kDmIdentityTextSize));
  // A text of 16 bytes or more has no terminator of its own inside the field; the field
  // keeps its 16 bytes and nothing spills into the next one.
}

BYTE* DevmodeOf(DriverContext* context) { return context ? context->settings : nullptr; }

[[nodiscard]] bool IsStateField(WORD id) { return id >= kFirstStateField && id <= kLastStateField; }

}  // namespace

// Only the two known pairs of public size and private extra are accepted; any other pair is not
// the driver's shape, whatever its signature says.
bool IsDriverShape(const DEVMODEW* devmode) {
  if (!devmode) return false;
  return (devmode->dmSize == kDevmodePublicSize && devmode->dmDriverExtra == kDevmodePrivateSize) ||
         (devmode->dmSize == kDevmodePublicSize9x && devmode->dmDriverExtra == kDevmodePrivateSize9x);
}

// True for the driver's shape when its sizes differ from those GetPublicDevmodeSize and
// GetPrivateDevmodeSize give for the running system.
bool IsOtherSystemShape(const DEVMODEW* devmode) {
  return IsDriverShape(devmode) &&
         !(devmode->dmSize == GetPublicDevmodeSize() && devmode->dmDriverExtra == GetPrivateDevmodeSize());
}

DWORD CopyAcrossShapes(const DEVMODEW* source, DEVMODEW* destination) {
  // The destination's header values are saved before the copy overwrites them. A full-size
  // destination gets DM_SPECVERSION, while a smaller one keeps its own spec version.
  const WORD spec = destination->dmSize == kDevmodePublicSize ? DM_SPECVERSION : destination->dmSpecVersion;
  const WORD driverVersion = destination->dmDriverVersion;
  const WORD size = destination->dmSize;
  const WORD extra = destination->dmDriverExtra;
  const DWORD sourceTotal = DWORD{source->dmSize} + source->dmDriverExtra;
  // Copies the smaller of the two totals, so bytes of a larger destination beyond it keep what
  // they held, and memmove allows the buffers to overlap.
  const DWORD total = sourceTotal < DWORD{size} + extra ? sourceTotal : DWORD{size} + extra;
  std::memmove(destination, source, total);
  destination->dmSpecVersion = spec;
  destination->dmDriverVersion = driverVersion;
  destination->dmSize = size;
  destination->dmDriverExtra = extra;
  auto* bytes = reinterpret_cast<BYTE*>(destination);
  // The private size word then matches the destination's extra, not the source's, and the area
  // offsets are rewritten to the fixed values.
  PutU32(bytes + kDmPrivateSizePos, extra);
  WriteAreaOffsets(bytes);
  return total;
}

void WritePrivateHeader(BYTE* devmode, const ProductRecord* product) {
  if (!devmode || !product) return;
  std::memcpy(devmode + kDmSignaturePos, "KOVA", 4);
  PutU32(devmode + kDmJobfoldPos, 0);  // its low byte ends the signature
  PutU32(devmode + kDmProductTagPos, product->privateTag);
  // The private size written is always the running system's, whatever buffer receives it.
  PutU32(devmode + kDmPrivateSizePos, GetPrivateDevmodeSize());
  PutU32(devmode + kDmVersionPos, product->devmodeVersion);
  WriteAreaOffsets(devmode);
}

void WritePrivateIdentity(BYTE* devmode, const ProductRecord* product, bool commonBlockInUse) {
  if (!devmode || !product) return;
  WriteIdentityText(devmode + kDmIniFileNamePos, product->modelIniName);
  WriteIdentityText(devmode + kDmCdcVersionPos, product->cdcVersion);
  WriteIdentityText(devmode + kDmKpjlVersionPos, product->pjlVersion);
  // The mark is cleared before the choice, so when the block is not in use it reads as eight zero
  // bytes with version 0.
  std::memset(devmode + kDmKcomMarkPos, 0, 8);
  // The settings API never marks the common-settings block.
  if (commonBlockInUse && !IsSettingsApiBuild()) {
    // Copying 8 bytes writes the seven letters and their terminator.
    std::memcpy(devmode + kDmKcomMarkPos, "KCOMMON", 8);
    devmode[kDmKcomVersionPos] = kKcomVersion;
  } else {
    devmode[kDmKcomVersionPos] = 0;
  }
  // Everything from the member position up to the product tag is zeroed, the product tag being the
  // next field.
  std::memset(devmode + kDmKcomMemberPos, 0, kDmProductTagPos - kDmKcomMemberPos);
}

void WriteAreaOffsets(BYTE* devmode) {
  if (!devmode) return;
  // The areas follow the last field of area 1 on every system (0, 1236, 6500): on Windows 9x
  // the device-mode ends at 1172, but area 1 holds fields up to byte 1235 there too, and no
  // byte of the buffer may belong to two fields.
  PutU16(devmode + kDmArea1OffsetPos, kArea1Offset);
  PutU16(devmode + kDmArea2OffsetPos, kArea2Offset);
  PutU16(devmode + kDmArea3OffsetPos, kArea3Offset);
}

WORD ReadAreaOffset(const BYTE* devmode, int area) {
  if (!devmode || area < 1 || area > 3) return 0;
  // Entries lie two bytes apart from area 1's, so area 3 is read at kDmArea1OffsetPos + 4; an area
  // outside 1-3 gives 0.
  return GetU16(devmode + kDmArea1OffsetPos + 2 * static_cast<DWORD>(area - 1));
}

DWORD ReadPrivateTag(const BYTE* devmode) { return devmode ? GetU32(devmode + kDmProductTagPos) : 0; }
DWORD ReadPrivateSize(const BYTE* devmode) { return devmode ? GetU32(devmode + kDmPrivateSizePos) : 0; }
DWORD ReadDevmodeVersion(const BYTE* devmode) { return devmode ? GetU32(devmode + kDmVersionPos) : 0; }
BYTE ReadMachineId(const BYTE* devmode) { return devmode ? devmode[kDmMachineIdPos] : 0; }
BYTE ReadDriverType(const BYTE* devmode) { return devmode ? devmode[kDmDriverTypePos] : 0; }
// Only the four letters are compared; the terminating byte in the jobfold word is not checked.
BOOL HasKovaSignature(const BYTE* devmode) {
  return devmode && std::memcmp(devmode + kDmSignaturePos, "KOVA", 4) == 0 ? TRUE : FALSE;
}

BOOL IsIniFileNameLengthValid(const BYTE* devmode) { return TextFits(devmode, kDmIniFileNamePos, 31, 16); }
BOOL IsCdcVersionLengthValid(const BYTE* devmode) { return TextFits(devmode, kDmCdcVersionPos, 31, 16); }
BOOL IsKpjlVersionLengthValid(const BYTE* devmode) { return TextFits(devmode, kDmKpjlVersionPos, 31, 16); }
BOOL IsTrackIdLengthValid(const BYTE* devmode) { return TextFits(devmode, kDmTrackIdPos, 31, 21); }
BOOL IsCopyProtectFontNameLengthValid(const BYTE* devmode) {
  return TextFits(devmode, kDmCopyProtectFontNamePos, 63, 32);
}
BOOL IsHfFontNameLengthValid(const BYTE* devmode) { return TextFits(devmode, kDmHfFontNamePos, 63, 32); }
BOOL IsHfStringLengthValid(const BYTE* devmode) { return TextFits(devmode, kDmHfStringPos, 63, 33); }

DWORD ReadFrontFunc(const BYTE* devmode) { return devmode ? GetU32(devmode + kDmFrontFuncPos) : 0; }
void WriteFrontFunc(BYTE* devmode, DWORD value) {
  if (devmode) PutU32(devmode + kDmFrontFuncPos, value);
}
WORD ReadQualityFuncBits(const BYTE* devmode) { return devmode ? GetU16(devmode + kDmQualityFuncBitsPos) : 0; }
void WriteQualityFuncBits(BYTE* devmode, WORD value) {
  if (devmode) PutU16(devmode + kDmQualityFuncBitsPos, value);
}
DWORD ReadHidden2FuncBits(const BYTE* devmode) { return devmode ? GetU32(devmode + kDmHidden2FuncBitsPos) : 0; }
void WriteHidden2FuncBits(BYTE* devmode, DWORD value) {
  if (devmode) PutU32(devmode + kDmHidden2FuncBitsPos, value);
}
DWORD ReadSupportFunc2Bits(const BYTE* devmode) {
  return devmode ? GetU32(devmode + kDmSupportFunc2BitsPos) : 0;
}
void WriteJobCompleteSelect(BYTE* devmode, DWORD value) {
  if (!devmode) return;
  DWORD word = GetU32(devmode + kDmSupportFunc2BitsPos);
  // Only bit 0 of value is used, so 3 sets bit 0 and leaves bit 1 as it was.
  PutU32(devmode + kDmSupportFunc2BitsPos, (word & ~1u) | (value & 1u));
}
void WriteJobErrorSelect(BYTE* devmode, DWORD value) {
  if (!devmode) return;
  DWORD word = GetU32(devmode + kDmSupportFunc2BitsPos);
  // Bit 1 is taken from value in place. WriteJobErrorSelect(devmode, 1) therefore clears it, since
  // 1 & 2 is 0, and 2 sets it.
  PutU32(devmode + kDmSupportFunc2BitsPos, (word & ~2u) | (value & 2u));
}
BYTE ReadLockPrnMethod(const BYTE* devmode) { return devmode ? devmode[kDmLockPrnMethodPos] : 0; }
void WriteLockPrnMethod(BYTE* devmode, BYTE value) {
  if (devmode) devmode[kDmLockPrnMethodPos] = value;
}
BYTE ReadMachineTypeBits(const BYTE* devmode) { return devmode ? devmode[kDmMachineTypeBitsPos] : 0; }
BYTE ReadNupPostKind(const BYTE* devmode) { return devmode ? devmode[kDmNupPostKindPos] : 0; }
std::int16_t ReadPublicColor(const BYTE* devmode) {
  return devmode ? static_cast<std::int16_t>(GetU16(devmode + kDmPublicColorPos)) : 0;
}

DWORD ReadStateByte(const BYTE* devmode, WORD fieldId) {
  if (!devmode || !IsStateField(fieldId)) return 0;
  // One byte per state field, in id order from kFirstStateField; ids outside that range read 0 and
  // are never written.
  return devmode[kDmStateBytesPos + (fieldId - kFirstStateField)];
}
void WriteStateByte(BYTE* devmode, WORD fieldId, DWORD value) {
  if (!devmode || !IsStateField(fieldId)) return;
  // Only the low byte is kept, so 0x1FF is stored as 0xFF.
  devmode[kDmStateBytesPos + (fieldId - kFirstStateField)] = static_cast<BYTE>(value & 0xFF);
}
DWORD GetStateByte(DriverContext* context, WORD fieldId) { return ReadStateByte(DevmodeOf(context), fieldId); }
void SetStateByte(DriverContext* context, WORD fieldId, DWORD value) {
  WriteStateByte(DevmodeOf(context), fieldId, value);
}

// Each macro takes a literal field number n and defines named wrappers by token pasting. For
// example, KOVA_STATE_FIXED(n, a, b) gives SetStateByte<n>To<a> and SetStateByte<n>To<b>, each
// writing its fixed value.
#define KOVA_STATE_GET(n) \
  DWORD GetStateByte##n(DriverContext* context) { return GetStateByte(context, n); }
#define KOVA_STATE_SET(n) \
  void SetStateByte##n(DriverContext* context, DWORD value) { SetStateByte(context, n, value); }
#define KOVA_STATE_RW(n)                                                                          \
  DWORD ReadStateByte##n(const BYTE* devmode) { return ReadStateByte(devmode, n); }                \
  void WriteStateByte##n(BYTE* devmode, DWORD value) { WriteStateByte(devmode, n, value); }
#define KOVA_STATE_FIXED(n, a, b)                                                   \
  void SetStateByte##n##To##a(DriverContext* context) { SetStateByte(context, n, a); } \
  void SetStateByte##n##To##b(DriverContext* context) { SetStateByte(context, n, b); }

KOVA_STATE_BYTE_ACCESSORS
