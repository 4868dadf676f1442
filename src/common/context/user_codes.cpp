/*
 * Keeps the user code fields (kdmLogCode, kdmDllLogCode, kdmLogCodeUse) in step with an INI file
 * in the settings folder and, when the provider switch is on, with a provider library named in the
 * registry. The INI section is the printer's display name, plus a shared MRU section. UserCodeSync
 * binds the library, opens it, fetches the code, stores it in the fields and printer data, saves
 * the INI and unbinds. The binding lives in context->work; savedCode and providerCode outlive it
 * for SaveUserCodeOnRelease, which writes the provider's code when state byte 716 records a
 * successful sync.
 */
#include "context/user_codes.h"
#include "base/dropped_answer.h"

#include <cstring>

#include "base/driver_context.h"
#include "base/file_ops.h"
#include "base/install_scope.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/spooler_info.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/wide_to_ansi.h"
#include "model/model_tables.h"
#include "stored/device_settings.h"
#include "stored/printer_data.h"
#include "stored/scaled_number_text.h"
#include "win/errors.h"
#include "win/loader.h"
#include "win/profile.h"
#include "win/registry.h"

namespace {

template <class F>
F Proc(HMODULE module, const char* name) {
  // Typed wrapper over GetProcAddress.
  return ProcCast<F>(GetProcAddress(module, name));
}

// Unbinds the provider; the saved and provider codes stay for the save on release.
void ReleaseProvider(DriverContext* context) {
  UserCodeProviderBinding& b = context->work->userCodeProvider;
  // Close is called only when a library, a close export and opened data are all present; data 0
  // means nothing was opened.
  if (b.library && b.close && b.data) reinterpret_cast<VucCloseProc>(b.close)(b.data, 0);
  if (b.library) FreeLibrary(b.library);
  b.library = nullptr;
  // Resets every binding member, so a later fetch binds afresh.
  b.open = b.close = b.getCode = nullptr;
  b.data = 0;
}

}  // namespace

bool UserCodeIniPlaceOf(DriverContext* context, UserCodeIniPlace* place) {
  place->file[0] = 0;
  // The buffer holds 261 characters.
  MakeSettingsPath(place->file, 261, u"Fennic.ini", context);
  place->section = GetPrinterDisplayName(context);
  // False when either the path or the section is empty.
  return place->file[0] != 0 && place->section && place->section[0] != 0;
}

bool ReadUserCodeText(const WCHAR* section, const WCHAR* key, WCHAR* out, DWORD chars, const WCHAR* file) {
  // The section is the display name as the writes beside this read use it (unsanitized), so
  // the read tells a failure from a missing key itself, as the checked INI reads do.
  SetLastError(ERROR_SUCCESS);
  // The default is empty, so a missing key reads as an empty string.
  const DWORD n = GetPrivateProfileStringW(section, key, u"", out, chars, file);
  const DWORD error = GetLastError();
  // Forces termination within `chars`.
  out[chars - 1] = 0;
  // Some text, no error, a missing file or path, and truncation all count as success; only other
  // errors fail.
  if (n > 0 || error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
      error == ERROR_MORE_DATA)
    return true;
  out[0] = 0;
  SetLastError(error);
  return false;
}

namespace {

// The number a profile read of the text answers: its leading decimal digits, 0 for none.
DWORD LeadingNumber(const WCHAR* text) {
  DWORD value = 0;
  // Stops at the first non-digit, so "12ab" gives 12 and " 5" gives 0.
  for (; *text >= u'0' && *text <= u'9'; ++text) value = value * 10 + static_cast<DWORD>(*text - u'0');
  return value;
}

}  // namespace

bool WriteUserCodeText(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file) {
  return WritePrivateProfileStringW(section, key, value, file) != FALSE;
}

void SetUserCodeField(DriverContext* context, WORD field, const WCHAR* code) {
  // A missing field is skipped.
  if (SettingField* f = FindFieldById(context, field)) SetFieldString(context, f, code, kUserCodeFieldChars);
}

void GetUserCodeField(DriverContext* context, WORD field, WCHAR* out) {
  // `out` must hold kUserCodeFieldChars characters; it is always terminated.
  out[0] = 0;
  if (SettingField* f = FindFieldById(context, field)) GetFieldString(context, f, out, kUserCodeFieldChars);
  out[kUserCodeFieldChars - 1] = 0;
}

// IsBuildFlagOff answers the provider switch: 0 while it is off, as in this product.
bool UserCodeProviderSwitchOn() { return IsBuildFlagOff() != 0; }

// Gives 1 once the fields are set, and 0 on any failure, which writes no field.
int LoadUserCodeFromIni(DriverContext* context) {
  if (!context || !context->work) return 0;
  UserCodeIniPlace place;
  if (!UserCodeIniPlaceOf(context, &place)) return 0;
  WCHAR use[16] = {};
  WCHAR code[kUserCodeFieldChars] = {};
  WCHAR recent[kUserCodeFieldChars] = {};
  DWORD useValue = 0;
  // A file that could not be read is neither reset nor taken for empty codes: the load fails
  // with the read's error and writes nothing.
  const ReadAnswer file = LookAtFile(place.file, nullptr);
  if (file == ReadAnswer::kFailed) return 0;
  // With the file present, a non-empty UserCode supplies the use flag and the stored string. An
  // empty UserCode adopts the MRU code and writes it back with UserCode 0.
  if (file == ReadAnswer::kValue) {
    if (!ReadUserCodeText(place.section, u"UserCode", use, 16, place.file) ||
        !ReadUserCodeText(kUserCodeMruSection, u"MRUUserCode", recent, kUserCodeFieldChars, place.file))
      return 0;
    if (use[0] != 0) {
      useValue = LeadingNumber(use);
      if (!ReadUserCodeText(place.section, u"UserCodeString", code, kUserCodeFieldChars, place.file)) return 0;
    } else {
      std::memcpy(code, recent, sizeof code);
      if (!WriteUserCodeText(place.section, u"UserCode", u"0", place.file) ||
          !WriteUserCodeText(place.section, u"UserCodeString", code, place.file))
        return 0;  // the write's error, the settings as they were
    }
  } else if (!WriteUserCodeText(place.section, u"UserCode", u"0", place.file) ||
             !WriteUserCodeText(place.section, u"UserCodeString", u"", place.file) ||
             !WriteUserCodeText(kUserCodeMruSection, u"MRUUserCode", u"", place.file)) {
    return 0;
  }
  WCHAR fixedText[16] = {};
  if (!ReadUserCodeText(place.section, u"UserCodeFIX", fixedText, 16, place.file)) return 0;
  const DWORD fixed = LeadingNumber(fixedText);
  // Fields change only after every read and write above succeeded.
  WriteFieldRawById(context, fid::kdmLogCodeUse, useValue);
  SetUserCodeField(context, fid::kdmLogCode, code);
  SetUserCodeField(context, fid::kdmDllLogCode, code);
  // State byte 715 records whether UserCodeFIX is non-zero.
  SetStateByte(context, 715, fixed ? 1 : 0);
  return 1;
}

int UserCodeLoad(DriverContext* context) {
  // Always gives 1; the load's own result is not passed on.
  if (!UserCodeProviderSwitchOn() || !context) return 1;
  // A connection whose server log code is set keeps the server's code.
  if (IsPrinterConnection(context) && ReadFieldRawById(context, fid::kdmServerLogCode) != 0) return 1;
  LoadUserCodeFromIni(context);
  return 1;
}

// Gives 1 also when the save is skipped or no place is found; gives 0 only when a write fails.
int SaveUserCodeToIni(DriverContext* context) {
  if (!context || !context->work) return 1;
  if (IsPrinterConnection(context) && ReadFieldRawById(context, fid::kdmServerLogCode) != 0) return 1;
  UserCodeIniPlace place;
  if (!UserCodeIniPlaceOf(context, &place)) return 1;
  WCHAR code[kUserCodeFieldChars];
  GetUserCodeField(context, fid::kdmLogCode, code);
  // A key that could not be written ends the save: 0 with the write's error.
  if (!WriteUserCodeText(place.section, u"UserCode", ReadFieldRawById(context, fid::kdmLogCodeUse) ? u"1" : u"0",
                         place.file) ||
      !WriteUserCodeText(place.section, u"UserCodeString", code, place.file))
    return 0;
  // UserCodeFIX and state byte 715 follow whether the code is non-empty.
  const bool has = code[0] != 0;
  if (!WriteUserCodeText(place.section, u"UserCodeFIX", has ? u"1" : u"0", place.file)) return 0;
  SetStateByte(context, 715, has ? 1 : 0);
  // The MRU section gets the code last.
  return WriteUserCodeText(kUserCodeMruSection, u"MRUUserCode", code, place.file) ? 1 : 0;
}

int BindUserCodeProvider(DriverContext* context) {
  // Gives 2 on failure and 0 once all three exports are bound.
  if (!context || !context->work) return 2;
  UserCodeProviderBinding& b = context->work->userCodeProvider;
  WCHAR path[513] = {};
  // The size is in bytes and leaves room for a terminator.
  DWORD size = sizeof path - sizeof(WCHAR);
  DWORD type = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, u"Software\\VANTE\\ucprov\\Providers", u"ProviderDLL", RRF_RT_REG_SZ, &type,
                   path, &size) != ERROR_SUCCESS ||
      path[0] == 0) {
    return 2;
  }
  b.library = LoadLibraryW(path);
  if (b.library) {
    b.open = reinterpret_cast<void*>(Proc<VucOpenProc>(b.library, "VUCOpenUCDataA"));
    b.close = reinterpret_cast<void*>(Proc<VucCloseProc>(b.library, "VUCCloseUCDataA"));
    b.getCode = reinterpret_cast<void*>(Proc<VucGetCodeProc>(b.library, "VUCGetClientUserCodeA"));
  }
  // All three exports are required; a partial bind is released.
  if (!b.library || !b.open || !b.close || !b.getCode) {
    ReleaseProvider(context);
    return 2;
  }
  return 0;
}

int FetchProviderUserCode(DriverContext* context) {
  if (!context || !context->work) return 0;
  UserCodeProviderBinding& b = context->work->userCodeProvider;
  int answered = 0;
  // Binds and opens only when no library is held; the opened handle goes to b.data.
  if (!b.library) {
    if (BindUserCodeProvider(context) != 0) return 0;
    DWORD data = 0;
    // A nonzero answer from open is a failure and unbinds.
    if (reinterpret_cast<VucOpenProc>(b.open)(0, 1, 0, &data) != 0) {
      ReleaseProvider(context);
      return 0;
    }
    b.data = data;
  }
  char code[32] = {};
  DWORD size = sizeof code;
  const DWORD result = reinterpret_cast<VucGetCodeProc>(b.getCode)(b.data, 0, 0, 0, code, &size);
  // Terminates the code even when the provider filled all 32 bytes.
  code[sizeof code - 1] = 0;  // a provider filling its 32 bytes still ends inside them
  // Success and VUC_NO_CODE both update the fields; any other answer leaves them unchanged.
  if (result == 0 || result == VUC_NO_CODE) {
    DWORD use = 1;
    // No code, or an empty one, clears the code and sets the use flag and state byte 715 to 0.
    if (result == VUC_NO_CODE || code[0] == 0) {
      std::memset(code, 0, sizeof code);
      SetStateByte(context, 715, 0);
      use = 0;
    } else {
      SetStateByte(context, 715, 1);
    }
    // providerCode keeps the provider's code for the save on release.
    std::memcpy(b.providerCode, code, sizeof b.providerCode);
    WriteFieldRawById(context, fid::kdmLogCodeUse, use);
    WCHAR current[kUserCodeFieldChars];
    GetUserCodeField(context, fid::kdmLogCode, current);
    // savedCode keeps the user's previous code before the provider's code replaces it.
    WideToAnsi(b.savedCode, current, sizeof b.savedCode);
    b.savedCode[sizeof b.savedCode - 1] = 0;
    WCHAR wide[kUserCodeFieldChars] = {};
    AnsiToWide(wide, code, kUserCodeFieldChars);
    wide[kUserCodeFieldChars - 1] = 0;
    SetUserCodeField(context, fid::kdmLogCode, wide);
    SetUserCodeField(context, fid::kdmDllLogCode, wide);
    // Pushes kdmDllLogCode to the printer's data.
    if (SettingField* f = FindFieldById(context, fid::kdmDllLogCode)) WriteFeatureToPrinterData(context->hPrinter, context, f);
    answered = 1;
  }
  // A local printer saves the INI even when the provider gave no code.
  if (!IsPrinterConnection(context)) SaveUserCodeToIni(context);
  ReleaseProvider(context);
  return answered;
}

void UserCodeSync(DriverContext* context) {
  if (!UserCodeProviderSwitchOn() || !context || !context->work) return;
  const int ok = FetchProviderUserCode(context);
  const BYTE value = ok ? 1 : 0;
  DropAnswer(SetPrinterDataBinary(context->hPrinter, &value, 1, u"DllUserCodeUse", 0),
             "a record of the provider's outcome that no part of the driver reads back: this context takes it from "
             "the state bytes below; the sync runs for every user, and one who may not administer the printer "
             "cannot write printer data at all; each sync (sheets, merge, install) writes it again");
  // Bytes 716 and 719 record the outcome; SaveUserCodeOnRelease reads 716.
  SetStateByte(context, 716, value);
  SetStateByte(context, 719, value);
}

void SaveUserCodeOnRelease(DriverContext* context) {
  if (!UserCodeProviderSwitchOn() || !context || !context->work) return;
  const UserCodeProviderBinding& b = context->work->userCodeProvider;
  // After a successful sync, the provider's code goes into kdmLogCode only for the save, and the
  // context's own code is put back afterwards.
  if (GetStateByte(context, 716) == 1) {
    WCHAR own[kUserCodeFieldChars];
    GetUserCodeField(context, fid::kdmLogCode, own);
    WCHAR provider[kUserCodeFieldChars] = {};
    AnsiToWide(provider, b.providerCode, kUserCodeFieldChars);
    provider[kUserCodeFieldChars - 1] = 0;
    SetUserCodeField(context, fid::kdmLogCode, provider);
    SaveUserCodeToIni(context);
    SetUserCodeField(context, fid::kdmLogCode, own);
    return;
  }
  // Otherwise the current fields are saved as they are.
  SaveUserCodeToIni(context);
}
