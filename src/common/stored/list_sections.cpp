// Loading and storing one list entry's settings section.
#include "stored/list_sections.h"

#include <cstdio>

#include "base/driver_context.h"
#include "base/wide_text.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/languages.h"
#include "stored/custom_media_guard.h"
#include "stored/field_value_or_string.h"

const WCHAR* ListLanguageSection(DriverContext* context) {
  return GetLanguageCodeById(ReadFieldRawById(context, fid::kdmLanguageID));
}

// The prefix's ANSI bytes are copied widened one for one, then n in decimal, then the language
// code. Each loop stops at 63 characters so the NUL always fits, and a null prefix or context adds
// nothing for its part. For example, prefix "Stamp" with n 12 gives "Stamp12" followed by the
// code.
void MakeListSection(WCHAR* section, const char* prefix, int n, DriverContext* context) {
  if (!section) return;
  char number[16];
  std::snprintf(number, sizeof number, "%d", n);
  int at = 0;
  for (const char* p = prefix; p && *p && at + 1 < kListSectionChars; ++p) section[at++] = static_cast<WCHAR>(*p);
  for (const char* p = number; *p && at + 1 < kListSectionChars; ++p) section[at++] = static_cast<WCHAR>(*p);
  for (const WCHAR* p = context ? ListLanguageSection(context) : u""; *p && at + 1 < kListSectionChars; ++p)
    section[at++] = *p;
  section[at] = 0;
}
