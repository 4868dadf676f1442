// Typed field access: raw values, option values and text, with the write side effects.
#include "fields/field_access.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/page_records.h"
#include "base/ui_string_completion.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/dictionary_pages.h"
#include "fields/field_table.h"
#include "fields/value_maps.h"
#include "win/kernel.h"

namespace {

// This is the text GetFieldString gives for a field that is neither ANSI nor wide text.
constexpr WCHAR kWrongType[] = u"wrong";

// Resolves a bit field to its byte and bit: codes 16-23 the byte at the address, 24-31
// the next byte, and so on.
BYTE* BitByte(BYTE* address, DWORD code, int* bit) {
  // For example, the code FT_FIRST_BIT + 10 gives n = 10: the byte at address + 1, bit 2.
  const DWORD n = code - FT_FIRST_BIT;
  *bit = static_cast<int>(n % 8);
  return address + n / 8;
}

// A null address reads 0. Signed types are sign-extended to 32 bits, so an s8 byte 0xFF reads as
// 0xFFFFFFFF and an s16 0x8000 as 0xFFFF8000. memcpy is used so that unaligned positions can be
// read.
DWORD ReadAt(BYTE* address, const SettingField* field) {
  if (!address) return 0;
  const DWORD code = FieldCodeOf(field->type);
  if (IsBitFieldCode(code)) {
    int bit = 0;
    const BYTE* b = BitByte(address, code, &bit);
    return (*b >> bit) & 1u;
  }
  switch (code) {
    case FT_S8: return static_cast<DWORD>(static_cast<std::int32_t>(static_cast<std::int8_t>(address[0])));
    case FT_U8: return address[0];
    case FT_S16: {
      std::int16_t v;
      std::memcpy(&v, address, 2);
      return static_cast<DWORD>(static_cast<std::int32_t>(v));
    }
    case FT_U16: {
      WORD v;
      std::memcpy(&v, address, 2);
      return v;
    }
    case FT_S32:
    case FT_U32: {
      DWORD v;
      std::memcpy(&v, address, 4);
      return v;
    }
    default:
      return 0;  // text and blocks: reached through their address
  }
}

// Stores a number or bit; for text and block fields copies from data or clears.
void StoreAt(BYTE* address, const SettingField* field, DWORD value, const void* data, bool isBlock) {
  if (!address) return;
  const DWORD code = FieldCodeOf(field->type);
  // A bit field changes only its own bit and leaves the other seven bits of its byte as they were.
  if (IsBitFieldCode(code)) {
    int bit = 0;
    BYTE* b = BitByte(address, code, &bit);
    if (value) *b = static_cast<BYTE>(*b | (1u << bit)); else *b = static_cast<BYTE>(*b & ~(1u << bit));
    return;
  }
  // Numbers keep only the field's width: the value 0x1234 stores 0x34 in a u8 field. For text and
  // blocks, isBlock with data copies exactly FieldSizeOf bytes; any other call zero-fills the
  // field, which is how a raw write of 0 clears text.
  switch (code) {
    case FT_S8:
    case FT_U8:
      address[0] = static_cast<BYTE>(value);
      return;
    case FT_S16:
    case FT_U16: {
      const WORD v = static_cast<WORD>(value);
      std::memcpy(address, &v, 2);
      return;
    }
    case FT_S32:
    case FT_U32:
      std::memcpy(address, &value, 4);
      return;
    default: {
      const DWORD size = FieldSizeOf(field->type);
      if (isBlock && data) std::memcpy(address, data, size); else std::memset(address, 0, size);
      return;
    }
  }
}

// Every write through the context marks the field changed and the context dirty. When kdmScaleType
// reads 1, a kdmScaleH write is mirrored into kdmScaleV through WriteFieldRawById, which runs
// these steps again for kdmScaleV. The field's change-flag bits are passed on last.
void AfterWrite(DriverContext* context, SettingField* field, DWORD value) {
  SetFieldChangeMark(field, 1);
  SetDirtyFlag(context, 1);
  if (field->id == fid::kdmScaleH && ReadFieldRawById(context, fid::kdmScaleType) == 1) {
    WriteFieldRawById(context, fid::kdmScaleV, value);
  }
  if (field->runtimeFlags & FRF_CHANGE_FLAG_MASK) SetChangeFlags(context, field->runtimeFlags & FRF_CHANGE_FLAG_MASK);
}

// The loop stops at max even when no NUL comes first, so unterminated buffers are never read past
// max.
std::size_t BoundedLength(const WCHAR* s, std::size_t max) {
  std::size_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}

}  // namespace

DWORD ReadFieldRaw(DriverContext* context, const SettingField* field) {
  return field ? ReadAt(GetFieldAddress(context, field), field) : 0;
}

void WriteFieldRaw(DriverContext* context, SettingField* field, DWORD value) {
  if (!context || !field) return;
  StoreAt(GetFieldAddress(context, field), field, value, nullptr, false);
  AfterWrite(context, field, value);
}

// Number and bit fields take their value from the start of data: 1 byte for a bit, else the field
// size capped at 4 (2 bytes for a u16). Null data writes 0. Other fields copy the full field size
// from data, so the caller must supply that many bytes.
void WriteFieldBlock(DriverContext* context, SettingField* field, const void* data) {
  if (!context || !field) return;
  const DWORD code = FieldCodeOf(field->type);
  if (IsNumberFieldCode(code) || IsBitFieldCode(code)) {
    DWORD value = 0;
    if (data) std::memcpy(&value, data, IsBitFieldCode(code) ? 1 : FieldSizeOf(field->type) < 4 ? FieldSizeOf(field->type) : 4);
    WriteFieldRaw(context, field, value);
    return;
  }
  StoreAt(GetFieldAddress(context, field), field, 0, data, true);
  AfterWrite(context, field, 0);
}

// Reads and writes in the snapshot carry no side effects: no change mark, dirty flag or change
// flags.
DWORD ReadFieldRawInSnapshot(DriverContext* context, const SettingField* field) {
  return field ? ReadAt(GetFieldAddressInSnapshot(context, field), field) : 0;
}

void WriteFieldRawInSnapshot(DriverContext* context, const SettingField* field, DWORD value) {
  if (field) StoreAt(GetFieldAddressInSnapshot(context, field), field, value, nullptr, false);
}

DWORD ReadFieldRawInLockDefaults(DriverContext* context, const SettingField* field) {
  return field ? ReadAt(GetFieldAddressInLockDefaults(context, field), field) : 0;
}

namespace {
// The field found, or null, is also reported through outField, so a caller can use it again
// without a second lookup.
SettingField* Find(DriverContext* context, WORD id, SettingField** outField) {
  SettingField* f = FindFieldById(context, id);
  if (outField) *outField = f;
  return f;
}
}  // namespace

DWORD ReadFieldRawById(DriverContext* context, WORD id, SettingField** outField) {
  return ReadFieldRaw(context, Find(context, id, outField));
}

void WriteFieldRawById(DriverContext* context, WORD id, DWORD value, SettingField** outField) {
  WriteFieldRaw(context, Find(context, id, outField), value);
}

DWORD ReadSnapshotRawById(DriverContext* context, WORD id, SettingField** outField) {
  return ReadFieldRawInSnapshot(context, Find(context, id, outField));
}

void WriteSnapshotRawById(DriverContext* context, WORD id, DWORD value, SettingField** outField) {
  WriteFieldRawInSnapshot(context, Find(context, id, outField), value);
}

DWORD ReadSavedRawById(DriverContext* context, WORD id, SettingField** outField) {
  return ReadFieldRawInLockDefaults(context, Find(context, id, outField));
}

// The stored raw value is mapped to the option index the field's value map gives for it.
DWORD GetFieldValue(DriverContext* context, const SettingField* field) {
  return RawToOptionIndex(context, field, ReadFieldRaw(context, field));
}

void SetFieldValue(DriverContext* context, SettingField* field, DWORD value) {
  WriteFieldRaw(context, field, OptionIndexToRaw(context, field, value));
}

DWORD GetFieldValueById(DriverContext* context, WORD id, SettingField** outField) {
  return GetFieldValue(context, Find(context, id, outField));
}

void SetFieldValueById(DriverContext* context, WORD id, DWORD value, SettingField** outField) {
  SetFieldValue(context, Find(context, id, outField), value);
}

// The keyword is the control's item id, which the lookup takes as signed 16 bits.
DWORD GetFieldValueByKeyword(DriverContext* context, std::int16_t itemId, SettingField** outField) {
  SettingField* f = FindFieldByKeyword(context, itemId);
  if (outField) *outField = f;
  return GetFieldValue(context, f);
}

// The answer is 0 only for null arguments, a zero-sized destination or a field with no address.
// Any other field answers 1, even when the text is empty or is the wrong-type text. The
// destination is always NUL-terminated.
int GetFieldString(DriverContext* context, const SettingField* field, WCHAR* destination,
                   std::size_t destinationChars) {
  if (!context || !field || !destination || destinationChars == 0) return 0;
  BYTE* address = GetFieldAddress(context, field);
  if (!address) return 0;
  const DWORD size = FieldSizeOf(field->type);
  std::u16string text;
  switch (FieldCodeOf(field->type)) {
    case FT_ANSI_TEXT: {
      const char* bytes = reinterpret_cast<const char*>(address);
      // The length is bounded by the field size, so a field without a NUL is read only to its end.
      const int length = static_cast<int>(strnlen(bytes, size));
      text.resize(static_cast<std::size_t>(length));  // never more characters than bytes
      const int n = length > 0 ? MultiByteToWideChar(CP_ACP, 0, bytes, length, text.data(), length) : 0;
      text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
      break;
    }
    case FT_WIDE_TEXT: {
      // size / 2 characters are copied, then the text is cut at the first NUL among them.
      const std::size_t chars = size / 2;
      text.resize(chars);
      std::memcpy(text.data(), address, chars * 2);
      text.resize(BoundedLength(text.data(), chars));
      break;
    }
    default:
      text = kWrongType;
      break;
  }
  // Text longer than the destination is cut to destinationChars - 1: 10 characters into a
  // 4-character buffer give 3 characters and the NUL.
  const std::size_t n = text.size() < destinationChars ? text.size() : destinationChars - 1;
  std::memcpy(destination, text.data(), n * sizeof(WCHAR));
  destination[n] = 0;
  return 1;
}

// The text is converted to the ANSI code page, then only whole characters that fit in size - 1
// bytes are kept, leaving room for a NUL. With size 16, a lead byte at offset 14 needs bytes
// 14-15: 16 > 15, so the text stops at 14 bytes.
std::string AnsiTextWithin(std::u16string_view text, DWORD size) {
  if (size == 0 || text.empty()) return {};
  std::string bytes;
  const int chars = static_cast<int>(text.size());
  const int needed = WideCharToMultiByte(CP_ACP, 0, text.data(), chars, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  bytes.resize(static_cast<std::size_t>(needed));
  const int written = WideCharToMultiByte(CP_ACP, 0, text.data(), chars, bytes.data(), needed, nullptr, nullptr);
  bytes.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  std::size_t n = 0;
  while (n < bytes.size()) {
    // A lead byte with no byte after it is counted as one byte.
    const std::size_t step = IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(bytes[n])) && n + 1 < bytes.size() ? 2 : 1;
    if (n + step > size - 1) break;
    n += step;
  }
  bytes.resize(n);
  return bytes;
}

// The answer is the text the field would hold after SetFieldString. Wide fields keep size / 2 - 1
// characters. ANSI text makes the round trip through the code page, so the answer shows what the
// conversion changes as well as the cut.
std::u16string TextAsFieldHolds(const SettingField* field, std::u16string_view text) {
  const DWORD size = FieldSizeOf(field->type);
  if (FieldCodeOf(field->type) == FT_WIDE_TEXT) {
    const std::size_t chars = size / 2 ? size / 2 - 1 : 0;
    return std::u16string(text.substr(0, chars));
  }
  const std::string bytes = AnsiTextWithin(text, size);
  const std::size_t n = bytes.size();
  if (n == 0) return {};
  std::vector<WCHAR> back(n + 1, 0);
  const int got = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(n), back.data(), static_cast<int>(n));
  return std::u16string(back.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
}

BYTE* SetFieldString(DriverContext* context, SettingField* field, const WCHAR* source, std::size_t sourceChars) {
  if (!context || !field || !source) return nullptr;
  // The whole field is zeroed first, so the text that follows always ends in NUL bytes. The source
  // is read up to sourceChars or its first NUL.
  WriteFieldRaw(context, field, 0);  // clears the field, with the side effects
  BYTE* address = GetFieldAddress(context, field);
  if (!address) return nullptr;
  const DWORD size = FieldSizeOf(field->type);
  const std::u16string_view text(source, BoundedLength(source, sourceChars));
  switch (FieldCodeOf(field->type)) {
    case FT_ANSI_TEXT: {
      const std::string bytes = AnsiTextWithin(text, size);
      std::memcpy(address, bytes.data(), bytes.size());
      break;
    }
    case FT_WIDE_TEXT: {
      const std::size_t chars = size / 2;
      if (chars == 0) break;
      // One character is left for the NUL: a 32-byte wide field holds at most 15 characters.
      const std::size_t n = text.size() < chars - 1 ? text.size() : chars - 1;
      std::memcpy(address, text.data(), n * sizeof(WCHAR));
      break;
    }
    default:
      break;  // other types stay cleared
  }
  return address;
}

SettingField* GetControlField(DriverContext* context, ControlRecord* control) {
  if (!context || !control) return nullptr;
  if (control->field) return control->field;
  // A control not bound yet (or whose binding stopped part way) is bound to the field it
  // finds, so that a caller that reads control->field after this answer finds it there.
  control->field = FindFieldByKeyword(context, static_cast<std::int16_t>(control->itemId));
  return control->field;
}

DWORD GetControlFieldValue(DriverContext* context, ControlRecord* control) {
  return GetFieldValue(context, GetControlField(context, control));
}

void SetControlFieldValue(DriverContext* context, ControlRecord* control, DWORD value) {
  SetFieldValue(context, GetControlField(context, control), value);
}

// The control is found by id across all pages of the context. An unknown id gives no control and
// no field, so the answer is 0.
int GetControlFieldString(DriverContext* context, WORD controlId, WCHAR* destination,
                          std::size_t destinationChars) {
  ControlRecord* control = FindControlById(context, nullptr, controlId);
  return GetFieldString(context, GetControlField(context, control), destination, destinationChars);
}

// An unknown control id answers null and writes nothing.
BYTE* SetControlFieldString(DriverContext* context, WORD controlId, const WCHAR* source, std::size_t sourceChars) {
  ControlRecord* control = FindControlById(context, nullptr, controlId);
  return SetFieldString(context, GetControlField(context, control), source, sourceChars);
}
