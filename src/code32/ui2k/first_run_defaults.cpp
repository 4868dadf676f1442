/*
 * Moves first-run values between Fennic.ini and the driver's work area and settings fields.
 * ReadFirstRunKeys takes the installer's keys once and sets the "KovaInstDone" mark to 1.
 * LoadInstallDefaults uses those keys, or the locale defaults, then lets the help-file language
 * and the A4 default override them before writing the fields. ApplyFirstRunKeys chooses between
 * these on the mark's value when a sheet opens. The Save functions write the settings back as keys
 * with the mark at 0, always writing the mark after the keys it covers.
 */
#include "first_run_defaults.h"

#include "base/driver_context.h"
#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/printer_paths.h"
#include "context/locale_text.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/languages.h"
#include "fields/wide_to_ansi.h"

namespace {

constexpr WCHAR kFirstRunIni[] = u"Fennic.ini";
// Eight code characters plus a terminator; SaveUserCodeFirstRunKeys forces the ninth to 0.
constexpr DWORD kUserCodeChars = 9;
// The default given for "DispLang": when it comes back unchanged, the key is absent and there are
// no installer keys to take.
constexpr int kNotRead = 0x7FFF;
// The product's Letter-default switch: 0, every first run starts on A4.
constexpr int kLetterDefault = 0;

// The first-run INI's path into path (MAX_PATH + 1 characters); false when it has none.
[[nodiscard]] bool FirstRunIni(DriverContext* context, WCHAR* path) {
  // Cleared first, so a path that MakeSettingsPath does not fill reads as none.
  path[0] = 0;
  MakeSettingsPath(path, MAX_PATH + 1, kFirstRunIni, context);
  return path[0] != 0;
}

void SetCode(DriverContext* context, WORD id, const WCHAR* code) {
  // An id with no field is skipped; at most kUserCodeChars characters are set.
  if (SettingField* f = FindFieldById(context, id)) SetFieldString(context, f, code, kUserCodeChars);
}

// Only country codes 1, 2 and 5 take the Letter-style defaults below.
[[nodiscard]] bool IsCountryWithLetter(DWORD country) { return country == 1 || country == 2 || country == 5; }

}  // namespace

int ReadFirstRunKeys(const WCHAR* section, DriverContext* context) {
  if (!section || !context || !context->work) return 0;
  WCHAR ini[MAX_PATH + 1];
  if (!FirstRunIni(context, ini)) return 0;
  // An INI whose look failed is not one that is not there: -1 with the look's error.
  const ReadAnswer look = LookAtFile(ini, nullptr);
  if (look == ReadAnswer::kFailed) return -1;
  if (look == ReadAnswer::kNotThere) return 0;
  // Every key is read before anything is kept: a key that could not be read leaves the work
  // area and the INI as they were.
  INT done = 0, language = 0, codeUse = 0, codeFixed = 0, paper = 0, unit = 0;
  if (!ReadIniIntChecked(section, u"KovaInstDone", kNotRead, ini, &done)) return -1;
  // A missing mark reads kNotRead, which is nonzero, so it returns 0 just like an applied mark;
  // only an explicit 0 goes on.
  if (done != 0) return 0;
  if (!ReadIniIntChecked(section, u"DispLang", kNotRead, ini, &language)) return -1;
  if (language == kNotRead) return 0;
  WCHAR code[kUserCodeChars] = {};
  if (!ReadIniIntChecked(section, u"UserCode", 0, ini, &codeUse) ||
      !ReadIniIntChecked(section, u"UserCodeFIX", 0, ini, &codeFixed) ||
      !ReadIniStringChecked(section, u"UserCodeString", u"", code, kUserCodeChars, ini) ||
      !ReadIniIntChecked(section, u"DefPaper", 9, ini, &paper) ||
      !ReadIniIntChecked(section, u"DefUnit", 0, ini, &unit))
    return -1;
  WorkArea* work = context->work;
  work->userCodeUse = static_cast<BYTE>(codeUse);
  work->userCodeFixed = static_cast<BYTE>(codeFixed);
  for (DWORD i = 0; i < kUserCodeChars; ++i) work->userCode[i] = code[i];
  work->defaultLanguage = static_cast<WORD>(language);
  work->defaultPaper = static_cast<WORD>(paper);
  work->defaultUnit = static_cast<WORD>(unit);
  // The mark is written after the work area already holds the keys, so a failed write returns -1
  // with the work area changed.
  if (!WriteIniString(section, u"KovaInstDone", u"1", ini)) return -1;
  return 1;
}

void SetFirstRunLocaleDefaults(const WCHAR*, DriverContext* context) {
  if (!context || !context->work) return;
  WorkArea* work = context->work;
  // The user's language when the language table knows it, otherwise the help file's.
  const WORD user = GetUserLanguageId();
  work->defaultLanguage = user != kNoLanguage ? user : GetLanguageIdFromDriverHelp(context);
  const int country = GetLocaleCountryCode(context);
  const bool letter = IsCountryWithLetter(static_cast<DWORD>(country));
  // Example: country 5 gives paper 1, unit 1 and locale 5; any other country gives paper 9, unit 0
  // and locale 0.
  work->defaultPaper = letter ? 1 : 9;
  work->defaultUnit = letter ? 1 : 0;
  work->localeCountry = static_cast<WORD>(letter ? country : 0);
}

bool LoadInstallDefaults(const WCHAR* section, DriverContext* context) {
  if (!section || !context || !context->work) return true;
  WorkArea* work = context->work;
  WCHAR ini[MAX_PATH + 1];
  // Taken before ReadFirstRunKeys; without a path, the INI writes below are skipped but the fields
  // are still set.
  const bool haveIni = FirstRunIni(context, ini);
  const int read = ReadFirstRunKeys(section, context);
  if (read < 0) return false;
  // Keys were taken: the user-code fields come from the work area, and language, paper and unit
  // keep the key values.
  if (read) {
    WriteFieldRawById(context, fid::kdmLogCodeUse, work->userCodeUse);
    SetCode(context, fid::kdmLogCode, work->userCode);
    SetStateByte(context, fid::KPD_kdmUserCodeFIX, work->userCodeFixed);
    work->localeCountry = static_cast<WORD>(GetLocaleCountryCode(context));
  } else {
    // No keys were taken: the locale defaults are also written to the INI, but the mark is left
    // alone.
    SetFirstRunLocaleDefaults(section, context);
    if (haveIni && (!WriteIniInt(section, u"DispLang", work->defaultLanguage, ini) ||
                    !WriteIniInt(section, u"DefPaper", work->defaultPaper, ini) ||
                    !WriteIniInt(section, u"DefUnit", work->defaultUnit, ini)))
      return false;
  }
  // The help-file language overrides any other: 0 resets language, paper and unit to 0, 9 and 0,
  // and any other differing value replaces the language only.
  const WORD help = GetLanguageIdFromDriverHelp(context);
  if (help != work->defaultLanguage) {
    if (help == 0) {
      work->defaultLanguage = 0;
      work->defaultPaper = 9;
      work->defaultUnit = 0;
      if (haveIni && (!WriteIniInt(section, u"DispLang", 0, ini) || !WriteIniInt(section, u"DefPaper", 9, ini) ||
                      !WriteIniInt(section, u"DefUnit", 0, ini)))
        return false;
    } else {
      work->defaultLanguage = help;
      if (haveIni && !WriteIniInt(section, u"DispLang", help, ini)) return false;
    }
  }
  // Paper is forced to 9 last: a country-1 locale first gets paper 1 and ends with 9, while its
  // unit stays 1.
  if (kLetterDefault == 0) {
    work->defaultPaper = 9;
    if (haveIni && !WriteIniInt(section, u"DefPaper", 9, ini)) return false;
  }
  // These five fields are written only after every INI write of this call has succeeded.
  WriteFieldRawById(context, fid::kdmLanguageID, work->defaultLanguage);
  WriteFieldRawById(context, fid::kdmDspLanguageID, work->defaultLanguage);
  WriteFieldRawById(context, fid::kdmLocaleID, work->localeCountry);
  WriteFieldRawById(context, fid::kdmDspUnit, work->defaultUnit);
  WriteFieldRawById(context, fid::dmPaperSize, work->defaultPaper);
  return true;
}

bool SaveUserCodeFirstRunKeys(const WCHAR* section, int mode, DriverContext* context) {
  if (!section || !context || !context->work) return true;
  WCHAR ini[MAX_PATH + 1];
  if (!FirstRunIni(context, ini)) return true;
  WCHAR code[kUserCodeChars] = {};
  bool use = false;
  // Mode 2 leaves the code empty and use false, giving "0", "0" and ""; any other mode reads the
  // settings.
  if (mode != 2) {
    if (SettingField* f = FindFieldById(context, fid::kdmLogCode)) GetFieldString(context, f, code, kUserCodeChars);
    // Terminated here in case the field fills all nine characters.
    code[kUserCodeChars - 1] = 0;
    use = ReadFieldRawById(context, fid::kdmLogCodeUse) != 0;
  }
  // The chain stops at the first failing write. "UserCodeFIX" is "1" whenever the code is
  // non-empty, regardless of the settings' own fixed flag.
  return WriteIniString(section, u"UserCode", use ? u"1" : u"0", ini) &&
         WriteIniString(section, u"UserCodeFIX", code[0] ? u"1" : u"0", ini) &&
         WriteIniString(section, u"UserCodeString", code, ini);
}

bool SaveFirstRunKeys(const WCHAR* section, DriverContext* context) {
  if (!section || !context || !context->work) return true;
  WCHAR ini[MAX_PATH + 1];
  if (!FirstRunIni(context, ini)) return true;
  // "KovaInstDone" := 0 comes after the keys it marks: a key that was not stored leaves the
  // mark as it was.
  if (!WriteIniInt(section, u"DispLang", static_cast<int>(ReadFieldRawById(context, fid::kdmLanguageID)), ini) ||
      !WriteIniInt(section, u"DefPaper", IsCountryWithLetter(ReadFieldRawById(context, fid::kdmLocaleID)) ? 1 : 9,
                   ini) ||
      !WriteIniInt(section, u"DefUnit", static_cast<int>(ReadFieldRawById(context, fid::kdmDspUnit)), ini) ||
      !SaveUserCodeFirstRunKeys(section, 0, context) || !WriteIniString(section, u"KovaInstDone", u"0", ini))
    return false;
  // Reads back the 0 just written, loads the keys into the work area and sets the mark to 1; only
  // -1 counts as failure.
  return ReadFirstRunKeys(section, context) >= 0;
}

bool ApplyFirstRunKeys(DriverContext* context) {
  WCHAR path[MAX_PATH + 1] = {};
  if (!FirstRunIni(context, path)) return true;
  // An INI whose look failed is not one that is not there: false with the look's error.
  const ReadAnswer look = LookAtFile(path, nullptr);
  if (look == ReadAnswer::kFailed) return false;
  if (look == ReadAnswer::kNotThere) return true;
  const WCHAR* section = GetPrinterDisplayName(context);
  if (!section) return true;
  INT done = -1;
  if (!ReadIniIntChecked(section, u"KovaInstDone", -1, path, &done)) return false;
  // Only the low byte of the mark decides: 0x101 acts as 1, and a missing mark (-1, low byte 0xFF)
  // does nothing.
  switch (done & 0xFF) {
    case 1: {
      INT language = 0;
      if (!ReadIniIntChecked(section, u"DispLang", 0, path, &language)) return false;
      WriteFieldRawById(context, fid::kdmLanguageID, static_cast<DWORD>(language & 0xFF));
      return true;
    }
    case 0:
      // LoadInstallDefaults reads the keys again through ReadFirstRunKeys, which sets the mark to
      // 1.
      return LoadInstallDefaults(section, context);
    default:
      return true;
  }
}
