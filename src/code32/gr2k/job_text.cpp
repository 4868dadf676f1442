#include "job_text.h"

#include <cstring>
#include <new>

#include "fields/field_access.h"
#include "fields/field_table.h"
#include "win/kernel.h"

namespace rendara {

namespace {

struct ByteRange {
  BYTE first, last;
};

// The trail bytes of the double-byte code pages, as Windows gives them.
struct TrailBytes {
  UINT codePage;
  ByteRange ranges[3];
};
constexpr TrailBytes kTrailBytes[] = {
    {932, {{0x40, 0x7E}, {0x80, 0xFC}, {0, 0}}},
    {936, {{0x40, 0x7E}, {0x80, 0xFE}, {0, 0}}},
    {949, {{0x41, 0x5A}, {0x61, 0x7A}, {0x81, 0xFE}}},
    {950, {{0x40, 0x7E}, {0xA1, 0xFE}, {0, 0}}},
};
// Another double-byte code page: a trail byte is never a control byte, a blank, a digit or
// a sign (every one of the pages above starts its trail bytes at 0x40 or later).
constexpr ByteRange kOtherTrailBytes[3] = {{0x40, 0x7E}, {0x80, 0xFE}, {0, 0}};

constexpr char kLoneLeadByte = '?';

char SafeSingleByte(BYTE c) {
  if (c == '"') return '\'';
  if (c < 0x20 || c == 0x7F) return ' ';
  return static_cast<char>(c);
}

}  // namespace

bool IsPrinterSafeTrailByte(BYTE b) {
  const UINT cp = GetACP();
  const ByteRange* ranges = kOtherTrailBytes;
  for (const TrailBytes& t : kTrailBytes)
    if (t.codePage == cp) ranges = t.ranges;
  for (int i = 0; i < 3; ++i)
    if (ranges[i].first != 0 && b >= ranges[i].first && b <= ranges[i].last) return true;
  return false;
}

std::size_t PrinterSafeCharacter(const char* text, std::size_t n, char out[2], std::size_t* outLength) {
  const auto c = static_cast<BYTE>(text[0]);
  if (IsDBCSLeadByte(c)) {
    if (n >= 2 && IsPrinterSafeTrailByte(static_cast<BYTE>(text[1]))) {
      out[0] = text[0];
      out[1] = text[1];
      *outLength = 2;
      return 2;
    }
    out[0] = kLoneLeadByte;
    *outLength = 1;
    return 1;
  }
  out[0] = SafeSingleByte(c);
  *outLength = 1;
  return 1;
}

void MakePrinterSafe(char* text, std::size_t n) {
  if (!text) return;
  for (std::size_t i = 0; i < n && text[i];) {
    char safe[2];
    std::size_t length = 0;
    const std::size_t taken = PrinterSafeCharacter(text + i, n - i, safe, &length);
    for (std::size_t k = 0; k < length; ++k) text[i + k] = safe[k];
    i += taken;
  }
}

std::size_t CopyPrinterSafe(char* out, std::size_t outSize, const char* text, std::size_t n) {
  if (!out || !text) return 0;
  std::size_t written = 0;
  for (std::size_t i = 0; i < n && text[i];) {
    char safe[2];
    std::size_t length = 0;
    const std::size_t taken = PrinterSafeCharacter(text + i, n - i, safe, &length);
    if (length > outSize - written) break;
    for (std::size_t k = 0; k < length; ++k) out[written++] = safe[k];
    i += taken;
  }
  return written;
}

BOOL StoreJobText(DriverContext* context, WORD fieldId, const char* text, std::size_t n) {
  SettingField* field = FindFieldById(context, fieldId);
  const DWORD size = field ? FieldSizeOf(field->type) : 0;
  if (size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The job's texts fit in the frame's buffer, so storing one of them cannot fail for want of
  // memory; only a larger field takes its buffer from the heap.
  char local[1024];
  char* value = size <= sizeof local ? local : new (std::nothrow) char[size];
  if (!value) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  std::memset(value, 0, size);
  if (text) CopyPrinterSafe(value, size - 1, text, n);
  WriteFieldBlock(context, field, value);
  if (value != local) delete[] value;
  return TRUE;
}

}  // namespace rendara
