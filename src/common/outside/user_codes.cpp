/*
 * Settles a local printer's user code between its printer data, the kdmLogCode and kdmLogCodeUse
 * fields, and Fennic.ini. LoadLocalUserCode fills the two fields from printer data when ServerUse
 * is set; otherwise it hands over to LoadUserCodeFromIni. InitUserCodeKeys writes UserCode,
 * UserCodeFIX and UserCodeString under a section named after the printer's display name, and
 * MRUUserCode under a fixed shared section. It picks its branch from whether the printer is a
 * connection, state byte 709, whether the file exists, and what the file already holds.
 * InitUserCodeIni runs it only when SwitchOn answers true.
 */
#include "outside/user_codes.h"

#include <cstring>

#include "context/user_codes.h"
#include "fields/devmode_header.h"
#include "base/driver_context.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "base/file_ops.h"
#include "base/install_services.h"
#include "fields/locale_text.h"
#include "base/paths_and_names.h"
#include "base/printer_data.h"
#include "base/spooler_info.h"
#include "field_ids.h"
#include "model/model_tables.h"
#include "stored/device_settings.h"
#include "win/errors.h"
#include "win/loader.h"
#include "win/profile.h"
#include "win/registry.h"
#include "outside/config_connector.h"
#include "stored/paths_and_names.h"
#include "stored/printer_data.h"
#include "context/install_services.h"
#include "stored/printer_ini_keys.h"
#include "stored/field_access.h"
#include "context/locale_text.h"
#include "stored/locale_text.h"

namespace {

constexpr DWORD kCodeChars = 9;  // kdmLogCode: eight characters and the terminator
// The most recent code lives under this fixed section, not the per-printer one, so every printer
// writing the same Fennic.ini shares one MRUUserCode.
constexpr const WCHAR* kMruSection = u"VANTE UserCode";

// The file path is built into the 261-character buffer; section points at the display-name text
// owned by the context.
struct IniPlace {
  WCHAR file[261];
  const WCHAR* section;
};

// The path is emptied first so that a failed MakeSettingsPath reads as no path. Callers write
// nothing unless both the path and a non-empty section exist.
bool Place(DriverContext* context, IniPlace* place) {
  place->file[0] = 0;
  MakeSettingsPath(place->file, 261, u"Fennic.ini", context);
  place->section = GetPrinterDisplayName(context);
  return place->file[0] != 0 && place->section && place->section[0] != 0;
}

// A missing key reads as empty. The last slot is forced to a terminator, so a value that fills the
// buffer still ends: with chars 9, out[8] becomes 0.
void ReadText(const WCHAR* section, const WCHAR* key, WCHAR* out, DWORD chars, const WCHAR* file) {
  GetPrivateProfileStringW(section, key, u"", out, chars, file);
  out[chars - 1] = 0;
}

// The write's result is not checked; a failed write goes unnoticed here.
void WriteText(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file) {
  WritePrivateProfileStringW(section, key, value, file);
}

// Does nothing when the field is not in the table; otherwise it copies at most kCodeChars
// characters.
void SetCode(DriverContext* context, WORD field, const WCHAR* code) {
  if (SettingField* f = FindFieldById(context, field)) SetFieldString(context, f, code, kCodeChars);
}

// `out` must hold kCodeChars characters. It reads as empty when the field is missing and is
// terminated in its last slot either way.
void GetCode(DriverContext* context, WORD field, WCHAR* out) {
  out[0] = 0;
  if (SettingField* f = FindFieldById(context, field)) GetFieldString(context, f, out, kCodeChars);
  out[kCodeChars - 1] = 0;
}

// IsBuildFlagOff answers the provider switch: 0 while it is off, as in this product.
bool SwitchOn() { return IsBuildFlagOff() != 0; }

template <class F>
F Proc(HMODULE module, const char* name) {
  return ProcCast<F>(GetProcAddress(module, name));
}

}  // namespace

int LoadLocalUserCode(DriverContext* context) {
  if (!context || !context->work || IsPrinterConnection(context)) return 0;
  BYTE serverUse = 0;
  // A nonzero ServerUse byte means the code is taken from printer data, not from the INI.
  if (GetPrinterDataValue(context->hPrinter, &serverUse, 1, u"ServerUse", 0) && serverUse != 0) {
    BYTE use = 0;
    char code[kCodeChars + 1] = {};
    GetPrinterDataValue(context->hPrinter, &use, 1, u"UserCodeUse", 0);
    GetPrinterDataValue(context->hPrinter, code, kCodeChars, u"UserCode", 0);
    code[kCodeChars - 1] = 0;  // the stored bytes end inside the slot
    WCHAR wide[kCodeChars] = {};
    // The converted code is cut to eight wide characters in the same way before it is stored in
    // kdmLogCode.
    AnsiToWide(wide, code, kCodeChars);
    wide[kCodeChars - 1] = 0;
    WriteFieldRawById(context, fid::kdmLogCodeUse, use);
    SetCode(context, fid::kdmLogCode, wide);
    return 1;
  }
  // The INI route also answers 1. Only a missing context or work area, or a connection, gives 0.
  LoadUserCodeFromIni(context);
  return 1;
}

void InitUserCodeKeys(DriverContext* context) {
  if (!context || !context->work) return;
  IniPlace place;
  if (!Place(context, &place)) return;
  // Clears all four keys: both flags become "0", and the printer's string and the shared MRU
  // become empty.
  auto resetAll = [&] {
    WriteText(place.section, u"UserCode", u"0", place.file);
    WriteText(place.section, u"UserCodeFIX", u"0", place.file);
    WriteText(place.section, u"UserCodeString", u"", place.file);
    WriteText(kMruSection, u"MRUUserCode", u"", place.file);
  };
  // A connection turns both flags off in the file. Its fields are cleared only when the server's
  // log code reads 0; UserCodeString and MRUUserCode are left as they are.
  if (IsPrinterConnection(context)) {
    if (ReadFieldRawById(context, fid::kdmServerLogCode) == 0) {
      WriteFieldRawById(context, fid::kdmLogCodeUse, 0);
      SetCode(context, fid::kdmLogCode, u"");
    }
    WriteText(place.section, u"UserCode", u"0", place.file);
    WriteText(place.section, u"UserCodeFIX", u"0", place.file);
    return;
  }
  WCHAR code[kCodeChars];
  // A nonzero state byte 709 marks the code as fixed and writes it as the string. An empty code
  // leaves the previous MRU in place.
  if (GetStateByte(context, 709) != 0) {
    GetCode(context, fid::kdmLogCode, code);
    WriteText(place.section, u"UserCode", u"1", place.file);
    WriteText(place.section, u"UserCodeFIX", u"1", place.file);
    WriteText(place.section, u"UserCodeString", code, place.file);
    if (code[0] != 0) WriteText(kMruSection, u"MRUUserCode", code, place.file);
    return;
  }
  // When there is no file yet, it gets only the reset keys.
  if (!PathExists(place.file)) {
    resetAll();
    return;
  }
  WCHAR printerCode[kCodeChars] = {};
  WCHAR recent[kCodeChars] = {};
  ReadText(place.section, u"UserCodeString", printerCode, kCodeChars, place.file);
  ReadText(kMruSection, u"MRUUserCode", recent, kCodeChars, place.file);
  // If the printer has no code of its own, the recent one is adopted into the field and the
  // string, with use turned off. If both are empty, everything is reset.
  if (printerCode[0] == 0) {
    if (recent[0] == 0) {
      resetAll();
      return;
    }
    WriteFieldRawById(context, fid::kdmLogCodeUse, 0);
    SetCode(context, fid::kdmLogCode, recent);
    WriteText(place.section, u"UserCodeString", recent, place.file);
    WriteText(place.section, u"UserCode", u"0", place.file);
    WriteText(place.section, u"UserCodeFIX", u"0", place.file);
    return;
  }
  const WCHAR* installIni = GetSystemKovaIniPath(context);
  // An existing install INI together with userCodeInstalled leaves the file and the fields
  // untouched.
  if (installIni && PathExists(installIni) && context->work->userCodeInstalled) return;
  // Otherwise the printer's stored code becomes the field value with use off, and it also becomes
  // the shared recent code.
  WriteText(place.section, u"UserCode", u"0", place.file);
  WriteFieldRawById(context, fid::kdmLogCodeUse, 0);
  SetCode(context, fid::kdmLogCode, printerCode);
  WriteText(place.section, u"UserCodeFIX", u"0", place.file);
  WriteText(kMruSection, u"MRUUserCode", printerCode, place.file);
}

// Answers 1 whether or not any key was written.
int InitUserCodeIni(DriverContext* context) {
  if (SwitchOn()) InitUserCodeKeys(context);
  return 1;
}
