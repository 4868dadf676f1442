/*
 * Converts a NUL-terminated UTF-16 string to ANSI through RtlUnicodeToMultiByteN, which is handed
 * the source's whole length including its terminator.
 */
#include "fields/wide_to_ansi.h"

#include <cstdio>
#include <cstring>

#include "base/driver_context.h"
#include "base/wide_text.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "win/files.h"
#include "win/kernel.h"

void WideToAnsi(char* target, const WCHAR* source, int size) {
  if (!target || !source) return;
  const DWORD sourceChars = WideLength(source) + 1;
  // With size 0 and a 5-character source, 6 bytes are cleared and converted, terminator included.
  const DWORD bytes = size >= 1 ? static_cast<DWORD>(size) : sourceChars;
  std::memset(target, 0, bytes);
  ULONG written = 0;
  RtlUnicodeToMultiByteN(target, bytes, &written, source, sourceChars * sizeof(WCHAR));
}
