#include "outside/user_code_init.h"

#include <cstring>

#include "base/driver_context.h"
#include "base/file_ops.h"
#include "base/install_scope.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/spooler_info.h"
#include "context/install_services.h"
#include "context/locale_text.h"
#include "context/user_codes.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/wide_to_ansi.h"
#include "model/model_tables.h"
#include "outside/config_connector.h"
#include "stored/device_settings.h"
#include "stored/field_value_or_string.h"
#include "stored/paths_and_names.h"
#include "stored/printer_data.h"
#include "stored/printer_ini_keys.h"
#include "stored/scaled_number_text.h"
#include "win/errors.h"
#include "win/profile.h"
#include "win/registry.h"

int LoadLocalUserCode(DriverContext* context) {
  if (!context || !context->work || IsPrinterConnection(context)) return 0;
  // A value that could not be read fails the load with the read's error: the job gets no code
  // taken from a default or from the other place. A value too long for its slot reads as
  // before, as not there.
  auto read = [&](const WCHAR* name, void* buffer, DWORD size, bool* got) {
    const ReadAnswer answer = ReadPrinterDataChecked(context->hPrinter, name, buffer, size, nullptr, nullptr);
    *got = answer == ReadAnswer::kValue;
    return answer != ReadAnswer::kFailed || GetLastError() == ERROR_MORE_DATA;
  };
  BYTE serverUse = 0;
  bool got = false;
  if (!read(u"ServerUse", &serverUse, 1, &got)) return 0;
  if (got && serverUse != 0) {
    BYTE use = 0;
    char code[kUserCodeFieldChars + 1] = {};
    if (!read(u"UserCodeUse", &use, 1, &got) || !read(u"UserCode", code, kUserCodeFieldChars, &got)) return 0;
    code[kUserCodeFieldChars - 1] = 0;  // the stored bytes end inside the slot
    WCHAR wide[kUserCodeFieldChars] = {};
    AnsiToWide(wide, code, kUserCodeFieldChars);
    wide[kUserCodeFieldChars - 1] = 0;
    WriteFieldRawById(context, fid::kdmLogCodeUse, use);
    SetUserCodeField(context, fid::kdmLogCode, wide);
    return 1;
  }
  return LoadUserCodeFromIni(context);
}

bool InitUserCodeKeys(DriverContext* context) {
  if (!context || !context->work) return true;
  UserCodeIniPlace place;
  if (!UserCodeIniPlaceOf(context, &place)) return true;
  auto resetAll = [&] {
    return WriteUserCodeText(place.section, u"UserCode", u"0", place.file) &&
           WriteUserCodeText(place.section, u"UserCodeFIX", u"0", place.file) &&
           WriteUserCodeText(place.section, u"UserCodeString", u"", place.file) &&
           WriteUserCodeText(kUserCodeMruSection, u"MRUUserCode", u"", place.file);
  };
  if (IsPrinterConnection(context)) {
    if (ReadFieldRawById(context, fid::kdmServerLogCode) == 0) {
      WriteFieldRawById(context, fid::kdmLogCodeUse, 0);
      SetUserCodeField(context, fid::kdmLogCode, u"");
    }
    return WriteUserCodeText(place.section, u"UserCode", u"0", place.file) &&
           WriteUserCodeText(place.section, u"UserCodeFIX", u"0", place.file);
  }
  WCHAR code[kUserCodeFieldChars];
  if (GetStateByte(context, 709) != 0) {
    GetUserCodeField(context, fid::kdmLogCode, code);
    return WriteUserCodeText(place.section, u"UserCode", u"1", place.file) &&
           WriteUserCodeText(place.section, u"UserCodeFIX", u"1", place.file) &&
           WriteUserCodeText(place.section, u"UserCodeString", code, place.file) &&
           (code[0] == 0 || WriteUserCodeText(kUserCodeMruSection, u"MRUUserCode", code, place.file));
  }
  // A file that is not there has its codes reset; one whose look failed is left as it is, and
  // the answer is the look's error.
  const ReadAnswer file = LookAtFile(place.file, nullptr);
  if (file == ReadAnswer::kFailed) return false;
  if (file == ReadAnswer::kNotThere) return resetAll();
  WCHAR printerCode[kUserCodeFieldChars] = {};
  WCHAR recent[kUserCodeFieldChars] = {};
  // Codes that could not be read are not reset: nothing is written from them, and the answer
  // is the read's error.
  if (!ReadUserCodeText(place.section, u"UserCodeString", printerCode, kUserCodeFieldChars, place.file) ||
      !ReadUserCodeText(kUserCodeMruSection, u"MRUUserCode", recent, kUserCodeFieldChars, place.file))
    return false;
  if (printerCode[0] == 0) {
    if (recent[0] == 0) return resetAll();
    WriteFieldRawById(context, fid::kdmLogCodeUse, 0);
    SetUserCodeField(context, fid::kdmLogCode, recent);
    return WriteUserCodeText(place.section, u"UserCodeString", recent, place.file) &&
           WriteUserCodeText(place.section, u"UserCode", u"0", place.file) &&
           WriteUserCodeText(place.section, u"UserCodeFIX", u"0", place.file);
  }
  const WCHAR* installIni = GetSystemKovaIniPath(context);
  // An install INI whose look failed keeps the codes too: nothing is written from it.
  if (installIni && LookAtFile(installIni, nullptr) != ReadAnswer::kNotThere && context->work->userCodeInstalled)
    return true;
  if (!WriteUserCodeText(place.section, u"UserCode", u"0", place.file)) return false;
  WriteFieldRawById(context, fid::kdmLogCodeUse, 0);
  SetUserCodeField(context, fid::kdmLogCode, printerCode);
  return WriteUserCodeText(place.section, u"UserCodeFIX", u"0", place.file) &&
         WriteUserCodeText(kUserCodeMruSection, u"MRUUserCode", printerCode, place.file);
}

int InitUserCodeIni(DriverContext* context) {
  if (UserCodeProviderSwitchOn() && !InitUserCodeKeys(context)) return 0;
  return 1;
}
