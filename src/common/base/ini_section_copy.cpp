#include "base/ini_section_copy.h"

#include "base/ini_files.h"
#include "base/memory.h"
#include "win/profile.h"

int CopyIniSection(const WCHAR* source, const WCHAR* sourceSection, const WCHAR* target, const WCHAR* targetSection,
                   DWORD limit) {
  if (!source || !sourceSection || !target || !targetSection || limit < 2) return kSectionFailed;
  // Two characters beyond the limit: a section of exactly limit characters fills the
  // buffer to the point where the reader cuts, and is told from one that fits.
  const DWORD size = limit + 2;
  auto* text = static_cast<WCHAR*>(AllocMem((size + 2) * sizeof(WCHAR)));
  if (!text) return kSectionFailed;
  DWORD n = 0;
  int result = kSectionCopied;
  if (!ReadIniSectionChecked(sourceSection, text, size, source, &n)) {
    // A section that could not be read is not one that is not there.
    result = kSectionFailed;
  } else if (n == 0) {
    result = kSectionAbsent;
  } else if (n >= limit) {
    result = kSectionTooLarge;
  } else {
    text[n] = 0;
    text[n + 1] = 0;
    if (!WritePrivateProfileSectionW(targetSection, text, target)) result = kSectionFailed;
  }
  FreeMem(text);
  return result;
}
