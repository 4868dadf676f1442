#include "fields/languages.h"

#include "base/deliverable.h"
#include "base/driver_context.h"
#include "base/printer_data_read.h"
#include "base/wide_text.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/help_file_name.h"
#include "win/kernel.h"

namespace {

// Lookups scan from the top and stop at the 0xFFFF row, so row order decides ties. Two rows share
// primary 0x04 and differ only in sublanguage (16 "cs" with 2, 17 "ct" with 1). Id 15 comes after
// 18, which matters only to scans by primary.
constexpr LanguageRow kLanguages[20] = {
    {0, 0x11, 0, u"jp"},  {1, 0x09, 0, u"us"},  {2, 0x05, 0, u"cz"},  {3, 0x06, 0, u"dn"},
    {4, 0x07, 0, u"gm"},  {5, 0x0A, 0, u"sp"},  {6, 0x0C, 0, u"fr"},  {7, 0x10, 0, u"it"},
    {8, 0x0E, 0, u"hn"},  {9, 0x13, 0, u"dt"},  {10, 0x14, 0, u"nw"}, {11, 0x15, 0, u"pl"},
    {12, 0x16, 0, u"pr"}, {13, 0x0B, 0, u"fn"}, {14, 0x1D, 0, u"sw"}, {16, 0x04, 2, u"cs"},
    {17, 0x04, 1, u"ct"}, {18, 0x12, 0, u"kr"}, {15, 0x19, 0, u"ru"}, {0xFFFF, 0xFFFF, 0xFFFF, u""},
};

// The fallback code returned for every unknown id, code or file name.
constexpr WCHAR kUs[] = u"us";

// Compares up to three characters case-insensitively and stops at a's terminator once both agree
// there. "US" matches "us", but "us" against "usa" fails at index 2.
[[nodiscard]] bool SameCode(const WCHAR* a, const WCHAR* b) {
  for (int i = 0; i < 3; ++i) {
    if (LowerOf(a[i]) != LowerOf(b[i])) return false;
    if (!a[i]) return true;
  }
  return true;
}

// A linear scan that returns the first row whose code matches; null for a null code or no match.
const LanguageRow* RowByCode(const WCHAR* code) {
  if (!code) return nullptr;
  for (const LanguageRow* r = kLanguages; r->id != 0xFFFF; ++r)
    if (SameCode(r->code, code)) return r;
  return nullptr;
}

// The two characters before the '.' of the extension of the file part; false when the
// file part has no '.' with two characters before it.
[[nodiscard]] bool CodeOfFileName(const WCHAR* path, WCHAR code[3]) {
  if (!path) return false;
  const WCHAR* file = path;
  // Takes the file part after the last '\', '/' or ':', and the code from before the last '.' in
  // it. For "C:\\drv\\abcus.hlp", the file part is "abcus.hlp" and the code is "us". For "x.hlp"
  // only one character comes before the dot, so the result is false.
  for (const WCHAR* p = path; *p; ++p)
    if (*p == u'\\' || *p == u'/' || *p == u':') file = p + 1;
  const WCHAR* dot = nullptr;
  for (const WCHAR* p = file; *p; ++p)
    if (*p == u'.') dot = p;
  if (!dot || dot - file < 2) return false;
  code[0] = dot[-2];
  code[1] = dot[-1];
  code[2] = 0;
  return true;
}

}  // namespace

const LanguageRow* GetLanguageTable() { return kLanguages; }

const WCHAR* GetLanguageCodeById(DWORD id) {
  for (const LanguageRow* r = kLanguages; r->id != 0xFFFF; ++r)
    if (r->id == id) return r->code;
  return kUs;
}

WORD GetLanguageIdFromCode(const WCHAR* code) {
  const LanguageRow* r = RowByCode(code);
  return r ? r->id : kDefaultLanguageId;
}

const WCHAR* NormaliseLanguageCode(const WCHAR* code) {
  const LanguageRow* r = RowByCode(code);
  return r ? r->code : kUs;
}

BOOL IsKnownLanguageId(DWORD id) {
  for (const LanguageRow* r = kLanguages; r->id != 0xFFFF; ++r)
    if (r->id == id) return TRUE;
  return FALSE;
}

WORD GetPrimaryLanguageOfId(DWORD id, WORD* sublanguage) {
  if (sublanguage) *sublanguage = 0;
  for (const LanguageRow* r = kLanguages; r->id != 0xFFFF; ++r) {
    if (r->id != id) continue;
    if (sublanguage) *sublanguage = r->sublanguage;
    // Only the low byte of the stored primary is returned; an unknown id gives 0 with *sublanguage
    // 0.
    return static_cast<WORD>(r->primary & 0xFF);
  }
  return 0;
}

WORD FindLanguageByLangId(WORD primary, WORD sublanguage) {
  for (const LanguageRow* r = kLanguages; r->id != 0xFFFF; ++r) {
    if (r->primary != primary) continue;
    // A sublanguage of 0 takes the first row with that primary. So primary 0x04 alone gives 16,
    // and with sublanguage 1 it gives 17.
    if (sublanguage == 0 || r->sublanguage == sublanguage) return r->id;
  }
  return kNoLanguage;
}

WORD GetUserLanguageId() {
  const LCID lcid = GetUserDefaultLCID();
  // Splits the LCID's LANGID into its low 10 bits (primary) and the next 6 bits (sublanguage).
  // 0x0804 gives primary 4 and sublanguage 2, so id 16. A language the table lacks yields
  // kNoLanguage.
  return FindLanguageByLangId(static_cast<WORD>(lcid & 0x3FF), static_cast<WORD>((lcid >> 10) & 0x3F));
}

WORD LanguageIdFromFileName(const WCHAR* path) {
  WCHAR code[3];
  return CodeOfFileName(path, code) ? GetLanguageIdFromCode(code) : kDefaultLanguageId;
}

const WCHAR* LanguageCodeFromFileName(const WCHAR* path) {
  WCHAR code[3];
  return CodeOfFileName(path, code) ? NormaliseLanguageCode(code) : kUs;
}

WORD GetLanguageIdFromDriverHelp(DriverContext* context) {
  if (!context || !context->work) return kDefaultLanguageId;
  WCHAR* text = context->work->scratchText;
  // Uses the context's scratch text as a buffer of 1025 characters. Any failure, including a help
  // path without '\', falls back to id 1.
  if (!GetHelpFileName(nullptr, text, 1025, context)) return kDefaultLanguageId;
  return LanguageIdFromFileName(text);
}

const WCHAR* LanguageCodeFromDriverHelp(DriverContext* context) {
  return GetLanguageCodeById(GetLanguageIdFromDriverHelp(context));
}

bool LanguageIdFromHelpValue(DriverContext* context, WORD* id) {
  *id = kDefaultLanguageId;
  if (!context || !context->work) return true;
  WCHAR* text = context->work->scratchText;
  text[0] = 0;
  const ReadAnswer read = ReadHelpFileNameValue(text, 1025, context);
  // Only a failed read returns false. A missing value is not a failure and leaves *id at 1.
  if (read == ReadAnswer::kFailed) return false;
  if (read == ReadAnswer::kValue) {
    text[1024] = 0;
    *id = LanguageIdFromFileName(text);
  }
  return true;
}

bool LanguageCodeFromHelpValue(DriverContext* context, const WCHAR** code) {
  WORD id = kDefaultLanguageId;
  if (!LanguageIdFromHelpValue(context, &id)) return false;
  *code = GetLanguageCodeById(id);
  return true;
}

const WCHAR* LanguageCodeFromHelpValueOfPrinter(HANDLE printer) {
  WCHAR text[513] = {};
  // The size here is in bytes, about half of the 513-character local buffer. Any answer other than
  // a value gives "us".
  if (ReadHelpFileNameValueOfPrinter(printer, text, 1025) != ReadAnswer::kValue) return kUs;
  text[512] = 0;
  return LanguageCodeFromFileName(text);
}

const WCHAR* GetLanguageCodeOfSetting(DriverContext* context) {
  // An id stored in the setting that the table lacks maps to "us".
  return GetLanguageCodeById(ReadFieldRawById(context, fid::kdmLanguageID));
}

const WCHAR* GetLanguageCodeCopy(DriverContext* context) {
  const WCHAR* code = GetLanguageCodeOfSetting(context);
  if (!context || !context->work) return code;
  // Copied into the context so the returned pointer is the context's own buffer. Without work, the
  // table's code is returned directly.
  lstrcpynW(context->work->languageCode, code, 32);
  return context->work->languageCode;
}

const WCHAR* SetContextLanguageCode(DriverContext* context) {
  if (!context || !context->work) return kUs;
  const WCHAR* code = kUs;
  // Only creation mode 1 in an interface build reads the driver record's help file. Every other
  // case reads the printer's data value and can fail.
  if (context->work->mode == 1 && IsInterfaceBuild()) {
    code = LanguageCodeFromDriverHelp(context);
  } else {
    // A value that could not be read is not a printer without one: its language names the
    // lists the context reads and writes.
    WORD id = kDefaultLanguageId;
    if (!LanguageIdFromHelpValue(context, &id)) return nullptr;
    code = GetLanguageCodeById(id);
  }
  // lstrcpynW keeps at most 31 characters plus the terminator; table codes are two characters.
  lstrcpynW(context->work->languageCode, code, 32);
  return context->work->languageCode;
}
