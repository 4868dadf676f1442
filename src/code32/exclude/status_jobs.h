// The status items of what a job is printed as and who sends it: the print method with the
// texts it needs (user ID, passwords, owner and document names, merge file, overlay path),
// the user ID alone, the printer's user authentication, and the numbered service commands
// (user code, stamp copy, tracking id, version texts, option lists).
#pragma once

#include <cstdint>
#include <string>

#include "win/types.h"

struct DriverContext;

std::int32_t SetJobItem(DriverContext* context, DWORD id, void* record, BYTE* changed, std::int32_t mode);
std::int32_t VerifyJobItem(DriverContext* context, DWORD id, void* record, BYTE* changed, std::int32_t mode);
std::int32_t GetJobItem(DriverContext* context, DWORD id, void* record, DWORD kind);

// A settings text field as ANSI text of the system code page, and such a text written to it
// (cut to the field without splitting a double-byte character).
std::string ReadFieldAnsi(DriverContext* context, WORD field);
void WriteFieldAnsi(DriverContext* context, WORD field, const std::string& text);
// The caller's block of service command 248 from the 32-bit slot of its record: the address
// when the slot names a live low-memory block that holds at least `needed` bytes (one byte
// when nothing is needed), else null. A stack or heap address never passes.
void* CallerNamesBlock(DWORD slot, std::int32_t needed);
// The text of a caller's fixed slot: true with the text when the slot holds its NUL, false
// when the slot is full without one (a text too long for its slot). Nothing past the slot
// is read.
[[nodiscard]] bool ReadSlotText(const void* record, DWORD offset, DWORD slotBytes, std::string* text);
// A text into a slot with its NUL when it fits (bytes before the NUL within slotBytes - 1),
// else an empty slot; nothing past the slot is written.
void PutSlotText(void* record, DWORD offset, DWORD slotBytes, const std::string& text);
