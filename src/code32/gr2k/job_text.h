// Text that reaches a PJL line from the job or the application (the job name, the job
// strings of the private escapes, the items of the job-control library, the text fields a
// model sends in its commands): it must not end the line or start a command of its own.
//
// One filter makes such text printer-safe, whichever road it takes: a quotation mark becomes
// an apostrophe; CR, LF, the escape byte (0x1B) and any other control byte become a blank.
// A double-byte character of the system code page (a lead byte and a trail byte that the
// code page allows after it) is kept whole; a lead byte without such a trail byte becomes a
// question mark, and the byte after it is filtered as any single byte.
#pragma once

#include <cstddef>

#include "win/types.h"

struct DriverContext;

namespace rendara {

// A trail byte that the system code page allows after a lead byte (on a code page without
// double-byte characters: none).
[[nodiscard]] bool IsPrinterSafeTrailByte(BYTE b);

// The character at text (at most n bytes, n > 0, text[0] not NUL) in its printer-safe form:
// out receives 1 or 2 bytes, *outLength their count; answers how many bytes of the source it
// took (a lead byte without a valid trail byte takes 1, so a NUL after it is never passed).
std::size_t PrinterSafeCharacter(const char* text, std::size_t n, char out[2], std::size_t* outLength);

// Makes 8-bit text printer-safe in place (same length). Stops at the first NUL or after n
// bytes.
void MakePrinterSafe(char* text, std::size_t n);

// Copies text (up to its NUL or n bytes) into out, printer-safe, at most outSize bytes and
// never half a double-byte character; no NUL is added. Answers the bytes written.
std::size_t CopyPrinterSafe(char* out, std::size_t outSize, const char* text, std::size_t n);

// Stores 8-bit text into a text field: read up to its NUL or n bytes, at most the field's
// size less one byte without splitting a double-byte character, made printer-safe; null or
// empty text clears the field. FALSE when the field does not exist or memory runs out.
[[nodiscard]] BOOL StoreJobText(DriverContext* context, WORD fieldId, const char* text, std::size_t n);

}  // namespace rendara
