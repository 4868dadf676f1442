// The section names of the per-printer lists: one entry of a list (a stamp, a free size,
// the default section) is a settings section of its own, and the lists' counts are kept in
// the language section.
#pragma once

#include "win/types.h"

struct DriverContext;

// Characters of a list section name, with its NUL.
constexpr int kListSectionChars = 64;

// The two-letter code of kdmLanguageID: the section of the lists' counts.
const WCHAR* ListLanguageSection(DriverContext* context);

// printf-style "<prefix><n><language code>" into section (kListSectionChars characters).
void MakeListSection(WCHAR* section, const char* prefix, int n, DriverContext* context);
