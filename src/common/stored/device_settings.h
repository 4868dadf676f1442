// The printer-side settings of a printer: fields of store kind 1 in the printer's data, one
// value per field, and fields of store kind 2 in the per-printer settings INI. Loaded into
// a context's settings buffer when the context is built, saved back when the device sheet
// is applied or a merge asks for it. The lock words and the job-action bits are stored
// packed; a save of area 2 skips values that equal the saved snapshot.
#pragma once

#include <cstdint>

#include "base/read_answer.h"
#include "win/types.h"

struct DriverContext;
struct SettingField;
class IniKeyBatch;

// Mode bits of the load.
constexpr DWORD DSL_INI_MODE = 2;      // the whole value: fields go to the INI under their names
constexpr DWORD DSL_FROM_SERVER = 0x10;  // printer data read from the configuration server

// Flags of the save.
constexpr DWORD DSS_EXTENDED_ONLY = 0x1;       // only extended and custom-media fields
constexpr DWORD DSS_CUSTOM_FUNCS_ONLY = 0x4;   // only ids 1462-1493
constexpr DWORD DSS_INI_MODE = 2;              // the low 31 bits equal to 2
constexpr DWORD DSS_NO_COMPARE = 0x80000000u;  // write even values equal to the snapshot

// The blocks of the walks' module events (model/module_event_ids.h).
struct DeviceFieldEvent {
  DWORD pass;           // 2
  SettingField* field;
  DWORD skip;           // a module sets 1 to leave the field out
};
struct DeviceWalkEvent {
  std::int32_t area;  // -1 for every area
  DWORD mode;         // the load's mode or the save's flags without bit 31
  DWORD error = 0;    // set by a module whose own part of a save could not be written
};

// ---- load -------------------------------------------------------------------------------
// Walks the field table from id 35 and reads every stored field of the area (-1 every
// area) into the context; see the mode bits above. 1; 0 with the error of the first read
// that failed (printer data, the INI, the user information file): the walk is made whole,
// a field whose read failed keeps what it held, and no packed value is migrated from a read
// that failed; a caller that would store the settings must not store them then.
int LoadDeviceSettings(HANDLE printer, DriverContext* context, int area, DWORD mode, void* server);
// LoadDeviceSettings without a server.
int LoadDeviceSettingsKind(HANDLE printer, DriverContext* context, int area, DWORD mode);
// LoadDeviceSettingsKind over the fields of ids firstId..lastId alone, for a caller that knows
// the modules would leave every other field out of the walk (the first hook the per-field
// event reaches skips it and stops): the walk then ends as the whole one would.
int LoadDeviceSettingsOfFields(HANDLE printer, DriverContext* context, int area, DWORD mode, WORD firstId,
                               WORD lastId);
// kind -1: every area and the font lists; 1: area 3 then area 1; 2: area 2 and the font
// lists; any other kind nothing. 1; 0 with the first failed read's error when a read failed
// (every load of the kind is still made).
int LoadDeviceSettingsByKind(HANDLE printer, DriverContext* context, int kind);

// Frees the rows a plain walk of each area visits, made on its first use (the library's
// detach).
void ForgetDeviceSettingsRows();

// ---- save -------------------------------------------------------------------------------
// Writes every stored field of the area; see the flags above. 1, or 0 with the failing
// write's error when the INI keys of the walk could not be written (each section of the
// per-printer INI is written whole or not at all).
int SaveDeviceSettings(HANDLE printer, DriverContext* context, int area, DWORD flags);
// Area 3 then area 1, flags 0; 0 with the error of the first that failed (area 1 is then
// not saved).
int SaveDeviceSettingsBoth(HANDLE printer, DriverContext* context);
// Area 2, then the font lists when changed; 1 when both succeed.
int SaveDeviceSettingsArea2(HANDLE printer, DriverContext* context);
// Area 2, then the model's font lists.
int SaveDeviceSettingsWithModelFonts(HANDLE printer, DriverContext* context);

// ---- one field ----------------------------------------------------------------------------
// Printer data under the field's key: bit fields 4 bytes (nonzero sets the bit), numbers
// and text their size. kValue when taken and for a field without a key; kNotThere when the
// value is not there or longer than the field (the field keeps its value); kFailed when the
// read failed, its error the last error (the field keeps its value). Mode bit
// DSL_FROM_SERVER reads the configuration server's value (one it cannot copy is not there).
[[nodiscard]] ReadAnswer ReadFeatureFromPrinterDataChecked(HANDLE printer, DriverContext* context, SettingField* field, DWORD mode,
                                             void* server);
// The same as 1 (kValue) or 0, for a caller that takes nothing else from the read.
int ReadFeatureFromPrinterData(HANDLE printer, DriverContext* context, SettingField* field, DWORD mode,
                               void* server);
// 1, or 0 when SetPrinterDataW fails; a field without an address writes nothing (1).
int WriteFeatureToPrinterData(HANDLE printer, DriverContext* context, SettingField* field);
// Reads one field under its key: from the in-memory section text with the shared cursor
// when memorySection is given, else through the profile API on iniPath (a drive-letter
// path) in the field's section or, when it has none, the printer's display name. kValue
// when a value was stored; kNotThere when the key or file is not there or its value is not
// one the field takes; kFailed when the file could not be read, its error the last error
// (the field keeps its value).
[[nodiscard]] ReadAnswer ReadFeatureFromIniChecked(DriverContext* context, SettingField* field, const WCHAR* iniPath,
                                     const char* memorySection, LONG* cursor);
// The same as 1 (kValue) or 0, for a caller that takes nothing else from the read.
int ReadFeatureFromIni(DriverContext* context, SettingField* field, const WCHAR* iniPath, const char* memorySection,
                       LONG* cursor);
// Writes one field: appended to the section text at *offset when buffer is given, else
// with WriteIniString on iniPath (section as for the read). Numbers as "%ld" (s32), "%u"
// (u8, u16), "%lu" (u32), "%d" (s8, s16, bits); text as it is. Nonzero on success.
int WriteFeatureToIni(HANDLE printer, DriverContext* context, SettingField* field, const WCHAR* iniPath, char* buffer,
                      LONG* offset);
// WriteFeatureToIni into a batch of keys of one section (the batch's section stands for the
// field's own): the same text, written when the batch is committed. Nonzero when added.
int AddFeatureToIniBatch(DriverContext* context, SettingField* field, IniKeyBatch& batch);
// Store kind 2: the INI (iniPath, or the per-printer INI when null); area 2 and store
// kind 1: printer data; anything else is left and succeeds.
int WriteFeatureToStore(HANDLE printer, DriverContext* context, SettingField* field, const WCHAR* iniPath);
// The packed transfers: the group's first field is read or written under the packed name
// with the type code (u8, u16 or u32) and put back afterwards. store 1 or 3 reads the INI,
// any other store printer data. A missing packed value is migrated from the single keys of
// first..last and written packed. The load answers 1, or 0 with the read's error when a read
// failed (nothing is migrated or written then).
int LoadPackedFeature(HANDLE printer, DriverContext* context, SettingField* field, int store, DWORD typeCode,
                      const WCHAR* packedName, WORD first, WORD last);
int SavePackedFeature(HANDLE printer, DriverContext* context, SettingField* field, int store, DWORD typeCode,
                      const WCHAR* packedName);

// The two text fields whose empty value is a value of its own (524 and 1112).
[[nodiscard]] bool IsEmptyValueSignificantField(WORD id);
// The printer-side fields of an extended walk (DSS_EXTENDED_ONLY, an SFT_EXTENDED transfer):
// kdmServerLogCode..kdmLockDstResolutionBoth without the log code and font list fields up to
// kdmInstOptionFont and without the two authentication modes.
[[nodiscard]] bool IsExtendedFieldId(WORD id);
// The custom-media fields wdmCustomMediaDataNum..wdmMedia16NameCharSet, which an extended walk
// takes on a custom-media model.
[[nodiscard]] bool IsCustomMediaFieldId(WORD id);
