// User codes: who prints, for the printer's accounting. The code lives in kdmLogCodeUse
// and kdmLogCode, is remembered per printer and user in the shared Fennic.ini, may be
// imposed by a server through printer data, or may come from a user-code provider library
// named in the registry. The provider road runs only while the provider switch is on
// (it is off in this product: UserCodeLoad, UserCodeSync, InitUserCodeIni and
// SaveUserCodeOnRelease then return at once).
#pragma once

#include "win/types.h"

struct DriverContext;

// The provider's exports (ANSI), as called.
using VucOpenProc = DWORD (*)(DWORD, DWORD, DWORD, DWORD* data);
using VucCloseProc = DWORD (*)(DWORD data, DWORD);
using VucGetCodeProc = DWORD (*)(DWORD data, DWORD, DWORD, DWORD, char* buffer, DWORD* size);
constexpr DWORD VUC_NO_CODE = 232;

// kdmLogCode: eight characters and the terminator.
inline constexpr DWORD kUserCodeFieldChars = 9;
// The section of Fennic.ini that remembers the codes last used.
inline constexpr const WCHAR* kUserCodeMruSection = u"VANTE UserCode";

// The printer's place in Fennic.ini: the file in the settings directory and the section of
// the printer's display name.
struct UserCodeIniPlace {
  WCHAR file[261];
  const WCHAR* section;
};
// False when the path or the printer's display name cannot be had.
[[nodiscard]] bool UserCodeIniPlaceOf(DriverContext* context, UserCodeIniPlace* place);
// The key's value (chars characters, always terminated), "" when missing. False, with the
// read's own error as the last error and out empty, when the file could not be read.
[[nodiscard]] bool ReadUserCodeText(const WCHAR* section, const WCHAR* key, WCHAR* out, DWORD chars, const WCHAR* file);
// The key written; false with the write's own error.
[[nodiscard]] bool WriteUserCodeText(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file);
// A code field (kUserCodeFieldChars characters) of the context, set or read.
void SetUserCodeField(DriverContext* context, WORD field, const WCHAR* code);
void GetUserCodeField(DriverContext* context, WORD field, WCHAR* out);
// The provider switch: false while it is off, as in this product.
[[nodiscard]] bool UserCodeProviderSwitchOn();

// 1; 0 with the error when the file could not be read or a key it resets could not be
// written.
int LoadUserCodeFromIni(DriverContext* context);
// Called by the device-mode merge; 1.
int UserCodeLoad(DriverContext* context);
// The provider's code into the settings, its outcome into printer data and states 716/719.
void UserCodeSync(DriverContext* context);
// When device settings are written back: the code into Fennic.ini, the provider's code in
// place for the moment of the save.
void SaveUserCodeOnRelease(DriverContext* context);
// The settings into Fennic.ini for a local printer or a connection without a server code; 1,
// or 0 with the error of the first key that could not be written.
int SaveUserCodeToIni(DriverContext* context);

// 0 when bound, 2 when the registry, the library or one of its exports is missing.
int BindUserCodeProvider(DriverContext* context);
// 1 when the provider answered; the code is then in kdmLogCode and kdmDllLogCode.
int FetchProviderUserCode(DriverContext* context);
