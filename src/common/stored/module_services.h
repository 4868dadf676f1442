// What the common code and the page extension modules share outside the modules' hooks:
// the blocks of the module events the common code sends, the custom paper table, the
// chapter entry and the preset-list steps.
#pragma once

#include <cstdint>

#include "win/types.h"

struct ControlRecord;
struct DriverContext;

struct UiStringEventBlock {
  DWORD stringId;
  WCHAR* text;
  int size;  // characters of text
};

// The custom paper table (the model's own or the default one): 1 and the limits of the tray
// and orientation in 1200-dpi units, rounded inward to values the display unit shows, for
// the length (length nonzero) or the width; 0 when no row applies on this platform.
int FindCustomPaperEntry(DriverContext* context, DWORD tray, DWORD orientation, int* maximum, int* minimum,
                         std::int32_t length);

// One chapter entry (38 bytes).
#pragma pack(push, 1)
struct ChapterEntry {
  WORD pageNumber;
  WORD trayValue;
  BYTE kind;   // 0 copy or blank page, 3 page range, others a break
  BYTE mode;
  WCHAR rangeText[16];
};
#pragma pack(pop)
static_assert(sizeof(ChapterEntry) == 38, "ChapterEntry is 38 bytes");

// Adds a preset at the end of the printer's preset list; the result of the count write.
[[nodiscard]] BOOL AppendPreset(DriverContext* context, const WCHAR* filePath, const WCHAR* name, const WCHAR* comment);
// "Count" := "0" in the printer section of the per-printer INI.
[[nodiscard]] BOOL ResetPresetCount(DriverContext* context);
