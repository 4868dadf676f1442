// Device settings in printer data and the per-printer INI: the walks over the field table,
// the packed values and the transfer of one field.
#include "stored/device_settings.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/build_switches.h"
#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/ini_files.h"
#include "base/made_on_first_use.h"
#include "base/ini_key_batch.h"
#include "base/memory.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/read_answer.h"
#include "base/spooler_info.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/field_handles.h"
#include "fields/field_table.h"
#include "model/driver_locks.h"
#include "model/field_checks.h"
#include "model/job_merge_rule.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "model/option_lookup.h"
#include "stored/bidi_cache_calls.h"
#include "stored/builtin_function_ids.h"
#include "stored/config_server_hooks.h"
#include "stored/custom_media.h"
#include "stored/field_value_or_string.h"
#include "stored/font_lists.h"
#include "stored/ini_text.h"
#include "stored/lock_data.h"
#include "stored/paths_and_names.h"
#include "stored/user_info.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/registry.h"
#include "win/spool.h"

namespace {

// Characters of a number's text, with its NUL.
constexpr WORD kNumberChars = 16;

constexpr WCHAR kLockInfoName[] = u"kdmLockInfo";
constexpr WCHAR kLock000Name[] = u"kdmLock000InfoBit";
constexpr WCHAR kLock001Name[] = u"kdmLock001InfoBit";
constexpr WCHAR kActionName[] = u"kdmAction";

// One packed group: the field that carries the value, the ids it covers, its name and type.
struct PackedGroup {
  WORD first;
  WORD last;
  const WCHAR* name;
  DWORD code;
};
constexpr PackedGroup kLockGroups[] = {
    {fid::kdmLockInfoLockInfo, 10417, kLockInfoName, FT_U32},
    {fid::kdmLock000InfoBitDefault, 10425, kLock000Name, FT_U8},
    {10426, 10433, kLock001Name, FT_U8},
};

[[nodiscard]] constexpr bool InRange(DWORD id, DWORD first, DWORD last) { return id >= first && id <= last; }

[[nodiscard]] bool IsDrivePath(const WCHAR* path) { return path && path[0] && path[1] == u':'; }
// A field is stored under its key, except the fields that hold a handle of this process's
// block table: a handle means nothing in a file, printer data or another process.
[[nodiscard]] bool HasKey(const SettingField* field) { return field->key && field->key[0] && !IsFieldHandleField(field->id); }

const PackedGroup* LockGroupOf(WORD id) {
  for (const PackedGroup& group : kLockGroups)
    if (InRange(id, group.first, group.last)) return &group;
  return nullptr;
}

DWORD SizeOfCode(DWORD code) {
  switch (code) {
    case FT_S8:
    case FT_U8:
      return 1;
    case FT_S16:
    case FT_U16:
      return 2;
    default:
      return 4;
  }
}

// The number of a value text held to the field's type: blanks around it, an optional sign
// and decimal digits, within the type's range (0 or 1 for a one-bit field). False for any
// other text.
[[nodiscard]] bool ParseFieldNumber(const WCHAR* text, DWORD code, DWORD* out) {
  while (*text == u' ' || *text == u'\t') ++text;
  bool negative = false;
  if (*text == u'-' || *text == u'+') negative = *text++ == u'-';
  if (*text < u'0' || *text > u'9') return false;
  std::int64_t value = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    value = value * 10 + (*text - u'0');
    if (value > 0xFFFFFFFFll) return false;
  }
  while (*text == u' ' || *text == u'\t') ++text;
  if (*text) return false;
  if (negative) value = -value;
  std::int64_t low = 0, high = 1;
  switch (code) {
    case FT_S8: low = -128, high = 127; break;
    case FT_U8: high = 0xFF; break;
    case FT_S16: low = -32768, high = 32767; break;
    case FT_U16: high = 0xFFFF; break;
    case FT_S32: low = -0x80000000ll, high = 0x7FFFFFFF; break;
    case FT_U32: high = 0xFFFFFFFFll; break;
    default: break;  // a one-bit field
  }
  if (value < low || value > high) return false;
  *out = static_cast<DWORD>(value);
  return true;
}

// The field's own section, or the printer's display name for a field without one.
const WCHAR* SectionOf(DriverContext* context, const SettingField* field) {
  if (field->section && field->section[0]) return field->section;
  return GetPrinterDisplayName(context);
}

// The field's value text: from the in-memory section text, or through the profile API,
// where a read that failed is told from a key or file that is not there (the default).
// False with the read's error when it failed.
[[nodiscard]] bool ReadText(DriverContext* context, const SettingField* field, const WCHAR* path, const char* memorySection,
              LONG* cursor, const WCHAR* defaultValue, WCHAR* buffer, WORD capacity) {
  if (memorySection) {
    ReadIniStringFromMemory(field->key, defaultValue, buffer, capacity, memorySection, cursor);
    return true;
  }
  return ReadIniStringChecked(SectionOf(context, field), field->key, defaultValue, buffer, capacity, path) != FALSE;
}

// The field under its own name in the per-printer INI, for the rest of the context's life.
void SwitchToIniStorage(SettingField* field) {
  field->key = field->side ? field->side->name : nullptr;
  field->storeKind = STORE_INI;
}

// Asks the modules whether an INI-mode pass leaves the field out.
[[nodiscard]] bool ModulesSkip(DriverContext* context, const ModuleEventRoute& route, DWORD event, SettingField* field) {
  DeviceFieldEvent block{2, field, 0};
  NotifyRoute(context, route, event, &block);
  return block.skip == 1;
}

// Puts a field's key and type back when it goes out of scope.
class KeyAndType {
 public:
  explicit KeyAndType(SettingField* field) : field_(field), key_(field->key), type_(field->type) {}
  ~KeyAndType() { Restore(); }
  KeyAndType(const KeyAndType&) = delete;
  KeyAndType& operator=(const KeyAndType&) = delete;
  void Set(const WCHAR* key, DWORD code) {
    field_->key = key;
    field_->type = MakeFieldType(SizeOfCode(code), code, FieldAreaOf(type_));
  }
  void Restore() {
    field_->key = key_;
    field_->type = type_;
  }

 private:
  SettingField* field_;
  const WCHAR* key_;
  DWORD type_;
};

[[nodiscard]] bool IsCustomMediaModel(DriverContext* context) {
  return IsFeatureKindSupported(context, 5, 0) && IsBuildFeatureEnabled(12) && context->work &&
         (context->work->specialModelMask & 1u);
}

// Whether the field's value equals the saved snapshot's (a bit field: its bit).
[[nodiscard]] bool EqualsSavedSnapshot(DriverContext* context, const SettingField* field) {
  const DWORD code = FieldCodeOf(field->type);
  BYTE* savedSettings = context->work->savedSettings;
  if (!savedSettings) return false;
  if (IsBitFieldCode(code)) return ReadFieldRaw(context, field) == ReadFieldRawInSnapshot(context, field);
  const BYTE* live = GetFieldAddress(context, field);
  const BYTE* saved = GetFieldAddressInBuffer(savedSettings, field);
  const DWORD size = FieldSizeOf(field->type);
  return live && saved && std::memcmp(live, saved, size) == 0;
}

// What a save wrote is what the store holds now: the saved snapshot takes the field's value,
// so that a later save compares against the store and not against what it held at the
// snapshot (a save of the two-way answers between the snapshot and an apply would else
// hide the apply's own change of a field back to its snapshot value).
void KeepInSavedSnapshot(DriverContext* context, const SettingField* field) {
  BYTE* savedSettings = context->work->savedSettings;
  if (!savedSettings || IsFieldHandleField(field->id)) return;
  const DWORD code = FieldCodeOf(field->type);
  if (IsBitFieldCode(code)) {
    WriteFieldRawInSnapshot(context, field, ReadFieldRaw(context, field));
    return;
  }
  const BYTE* live = GetFieldAddress(context, field);
  BYTE* saved = GetFieldAddressInBuffer(savedSettings, field);
  if (live && saved) std::memmove(saved, live, FieldSizeOf(field->type));
}

// A text read from outside ends inside its field: the last character is a terminator, and
// an ANSI text never ends on the lead byte of a split double-byte character.
void TerminateText(BYTE* address, DWORD size, DWORD code) {
  if (code == FT_WIDE_TEXT) {
    if (size >= 2) address[size - 2] = address[size - 1] = 0;
    return;
  }
  if (size == 0) return;
  address[size - 1] = 0;
  const UINT codePage = GetACP();
  DWORD i = 0;
  while (i + 1 < size && address[i]) {
    if (IsDBCSLeadByteEx(codePage, address[i])) {
      if (address[i + 1] == 0) {
        address[i] = 0;
        break;
      }
      i += 2;
    } else {
      ++i;
    }
  }
}

[[nodiscard]] bool ReadsIniFields(const DriverContext* context) {
  const WorkArea* work = context->work;
  return work->mode != 1 && !(work->kind & (CTXK_DOCUMENT_PROPERTIES | CTXK_DEVICE_CAPS | CTXK_RENDERING_REQUEST));
}

}  // namespace

bool IsEmptyValueSignificantField(WORD id) {
  return id == fid::kdmCopyProtectChar || id == fid::wdmAuthenticationUserName;
}

bool IsExtendedFieldId(WORD id) {
  return InRange(id, fid::kdmServerLogCode, fid::kdmLockDstResolutionBoth) &&
         !InRange(id, fid::kdmServerLogCode, fid::kdmInstOptionFont) && id != fid::kdmPrnFuncAuthenticationMode &&
         id != fid::kdmPrnFuncAuthenticationSecureMode;
}

bool IsCustomMediaFieldId(WORD id) { return InRange(id, fid::wdmCustomMediaDataNum, fid::wdmMedia16NameCharSet); }

// ---- one field ----------------------------------------------------------------------------

ReadAnswer ReadFeatureFromPrinterDataChecked(HANDLE printer, DriverContext* context, SettingField* field, DWORD mode,
                                             void* server) {
  if (!context || !context->work || !field) return ReadAnswer::kNotThere;
  if (!HasKey(field)) return ReadAnswer::kValue;
  BYTE* address = GetFieldAddress(context, field);
  if (!address) return ReadAnswer::kNotThere;
  const DWORD code = FieldCodeOf(field->type);
  const bool bit = IsBitFieldCode(code);
  const DWORD size = bit ? 4 : FieldSizeOf(field->type);
  if (size == 0) return ReadAnswer::kNotThere;
  BYTE* scratch = context->work->printerDataBuffer;
  BYTE* buffer = size <= sizeof context->work->printerDataBuffer ? scratch : static_cast<BYTE*>(AllocMem(size));
  if (!buffer) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return ReadAnswer::kFailed;
  }
  // A value shorter than the field leaves the rest of the field zero.
  std::memset(buffer, 0, size);
  ReadAnswer answer;
  if (mode & DSL_FROM_SERVER) {
    DWORD type = 0, needed = 0;
    const DWORD registryType = field->id == fid::kdmLogging ? REG_DWORD : REG_BINARY;
    answer = ConfigServerCalls().copyPrinterData(printer, field->key, &type, buffer, size, &needed, registryType, server)
                 ? ReadAnswer::kValue
                 : ReadAnswer::kNotThere;
  } else {
    answer = ReadPrinterDataChecked(printer, field->key, buffer, size, nullptr, nullptr);
    // A value longer than the field is not the field's: it is not taken, as one not there.
    if (answer == ReadAnswer::kFailed && GetLastError() == ERROR_MORE_DATA) answer = ReadAnswer::kNotThere;
  }
  if (answer == ReadAnswer::kValue) {
    if (bit) {
      DWORD value = 0;
      std::memcpy(&value, buffer, 4);
      WriteFieldRaw(context, field, value ? 1 : 0);
    } else {
      std::memcpy(address, buffer, size);
      if (IsTextFieldCode(code)) TerminateText(address, size, code);
    }
  }
  if (buffer != scratch) {
    const DWORD error = GetLastError();
    FreeMem(buffer);
    SetLastError(error);
  }
  return answer;
}

int ReadFeatureFromPrinterData(HANDLE printer, DriverContext* context, SettingField* field, DWORD mode,
                               void* server) {
  return ReadFeatureFromPrinterDataChecked(printer, context, field, mode, server) == ReadAnswer::kValue ? 1 : 0;
}

int WriteFeatureToPrinterData(HANDLE printer, DriverContext* context, SettingField* field) {
  if (!context || !field) return 0;
  if (!HasKey(field)) return 1;
  BYTE* address = GetFieldAddress(context, field);
  if (!address) return 1;
  const DWORD code = FieldCodeOf(field->type);
  DWORD rc;
  if (IsBitFieldCode(code)) {
    DWORD value = ReadFieldRaw(context, field) ? 1 : 0;
    rc = SetPrinterDataW(printer, const_cast<LPWSTR>(field->key), REG_BINARY, reinterpret_cast<LPBYTE>(&value), 4);
  } else {
    const DWORD size = FieldSizeOf(field->type);
    if (size == 0) return 0;
    const DWORD type = field->id == fid::kdmLogging && code == FT_U32 ? REG_DWORD : REG_BINARY;
    rc = SetPrinterDataW(printer, const_cast<LPWSTR>(field->key), type, address, size);
  }
  return rc == ERROR_SUCCESS ? 1 : 0;
}

ReadAnswer ReadFeatureFromIniChecked(DriverContext* context, SettingField* field, const WCHAR* iniPath,
                                     const char* memorySection, LONG* cursor) {
  if (!context || !field || !HasKey(field)) return ReadAnswer::kNotThere;
  if (!memorySection && !IsDrivePath(iniPath)) return ReadAnswer::kNotThere;
  const DWORD code = FieldCodeOf(field->type);
  const DWORD size = FieldSizeOf(field->type);
  if (IsTextFieldCode(code)) {
    const bool significant = IsEmptyValueSignificantField(field->id);
    const DWORD capacity = size + (significant ? 10 : 1);
    if (capacity > 0xFFFF) return ReadAnswer::kNotThere;
    WCHAR* buffer = static_cast<WCHAR*>(AllocMem(capacity * sizeof(WCHAR)));
    WCHAR* stars = significant ? static_cast<WCHAR*>(AllocMem(capacity * sizeof(WCHAR))) : nullptr;
    ReadAnswer answer = ReadAnswer::kNotThere;
    DWORD error = ERROR_SUCCESS;
    if (!buffer || (significant && !stars)) {
      answer = ReadAnswer::kFailed;
      error = ERROR_NOT_ENOUGH_MEMORY;
    } else {
      if (stars) {
        for (DWORD i = 0; i < size + 9; ++i) stars[i] = u'*';
        stars[size + 9] = 0;
      }
      if (!ReadText(context, field, iniPath, memorySection, cursor, stars ? stars : u"", buffer,
                    static_cast<WORD>(capacity))) {
        answer = ReadAnswer::kFailed;
        error = GetLastError();
      } else {
        bool take = buffer[0] != 0;
        if (significant) {
          DWORD i = 0;
          while (buffer[i] && buffer[i] == stars[i]) ++i;
          take = !(buffer[i] == 0 && stars[i] == 0);  // the default came back: no key
        }
        if (take && SetFieldString(context, field, buffer) != nullptr) answer = ReadAnswer::kValue;
      }
    }
    FreeMem(stars);
    FreeMem(buffer);
    if (answer == ReadAnswer::kFailed) SetLastError(error ? error : ERROR_NOT_ENOUGH_MEMORY);
    return answer;
  }
  if (!IsNumberFieldCode(code) && !IsBitFieldCode(code)) return ReadAnswer::kNotThere;
  WCHAR text[kNumberChars] = {};
  if (!ReadText(context, field, iniPath, memorySection, cursor, u"", text, kNumberChars)) return ReadAnswer::kFailed;
  if (!text[0]) return ReadAnswer::kNotThere;
  // A value is held to the field's type; one that fails is not taken: the field takes the
  // model's default where the model describes it, else keeps its value. (Values of the
  // type are checked against the model and the value sets by the merge that follows a load.)
  DWORD value = 0;
  if (!ParseFieldNumber(text, code, &value)) {
    if (GetOptionForFeature(field->id, context))
      SetFieldValue(context, field, GetOptionDefaultValue(field->id, context));
    return ReadAnswer::kNotThere;
  }
  if (code == FT_S8 || code == FT_U8 || (IsBitFieldCode(code) && size == 1)) value &= 0xFFu;
  if (code == FT_S16 || code == FT_U16 || (IsBitFieldCode(code) && size == 2)) value &= 0xFFFFu;
  WriteFieldRaw(context, field, value);
  // A value of the type that the field's option cannot hold (a stored value its map does not
  // know, a number out of the range) takes the model's default, as the merge would give it:
  // a load that no merge follows (a preset, a quality entry) never keeps it. The preset
  // number has a rule of its own in the merge.
  if (field->itemId != 0 && field->id != fid::kdmPresetNo) {
    const ImageRef option = GetOptionForFeature(field->id, context);
    if (option && !IsValueOfOption(field, field->id, ReadFieldRaw(context, field), context, option))
      SetFieldValue(context, field, GetOptionDefaultValue(field->id, context));
  }
  return ReadAnswer::kValue;
}

int ReadFeatureFromIni(DriverContext* context, SettingField* field, const WCHAR* iniPath, const char* memorySection,
                       LONG* cursor) {
  return ReadFeatureFromIniChecked(context, field, iniPath, memorySection, cursor) == ReadAnswer::kValue ? 1 : 0;
}

namespace {

// The text a field is stored as in an INI file; owns the copy of a text field.
class FieldIniText {
 public:
  FieldIniText() = default;
  FieldIniText(const FieldIniText&) = delete;
  FieldIniText& operator=(const FieldIniText&) = delete;
  ~FieldIniText() { FreeMem(block_); }

  // False for a field of no storable kind, or when memory runs out.
  [[nodiscard]] bool Make(DriverContext* context, SettingField* field) {
    const DWORD code = FieldCodeOf(field->type);
    const DWORD size = FieldSizeOf(field->type);
    if (IsTextFieldCode(code)) {
      block_ = static_cast<WCHAR*>(AllocMem((size + 1) * sizeof(WCHAR)));
      if (!block_) return false;
      if (!GetFieldString(context, field, block_, size + 1)) block_[0] = 0;
      text_ = block_;
      return true;
    }
    if (!IsNumberFieldCode(code) && !IsBitFieldCode(code)) return false;
    const DWORD raw = ReadFieldRaw(context, field);
    char ansi[kNumberChars] = {};
    if (code == FT_U8 || code == FT_U16 || code == FT_U32)
      std::snprintf(ansi, sizeof ansi, "%u", static_cast<unsigned>(raw));
    else
      std::snprintf(ansi, sizeof ansi, "%d", static_cast<int>(static_cast<std::int32_t>(raw)));
    for (int i = 0; ansi[i]; ++i) number_[i] = static_cast<WCHAR>(ansi[i]);
    text_ = number_;
    return true;
  }
  const WCHAR* Get() const { return text_; }

 private:
  WCHAR number_[kNumberChars] = {};
  WCHAR* block_ = nullptr;
  const WCHAR* text_ = number_;
};

}  // namespace

int WriteFeatureToIni(HANDLE, DriverContext* context, SettingField* field, const WCHAR* iniPath, char* buffer,
                      LONG* offset) {
  if (!context || !field || !HasKey(field)) return 0;
  if (!buffer && !IsDrivePath(iniPath)) return 0;
  FieldIniText text;
  if (!text.Make(context, field)) return 0;
  const BOOL done = buffer ? AppendIniLine(offset, field->key, text.Get(), buffer)
                           : WriteIniString(SectionOf(context, field), field->key, text.Get(), iniPath);
  return done ? 1 : 0;
}

int AddFeatureToIniBatch(DriverContext* context, SettingField* field, IniKeyBatch& batch) {
  if (!context || !field || !HasKey(field)) return 0;
  if (!IsDrivePath(batch.File())) return 0;
  FieldIniText text;
  if (!text.Make(context, field)) return 0;
  return batch.Add(field->key, text.Get()) ? 1 : 0;
}

int WriteFeatureToStore(HANDLE printer, DriverContext* context, SettingField* field, const WCHAR* iniPath) {
  if (!context || !field) return 0;
  if (field->storeKind == STORE_INI)
    return WriteFeatureToIni(printer, context, field, iniPath ? iniPath : GetUserIniPath(context), nullptr, nullptr);
  if (field->storeKind == STORE_PRINTER_DATA && FieldAreaOf(field->type) == 2)
    return WriteFeatureToPrinterData(printer, context, field);
  return 1;
}

namespace {

[[nodiscard]] ReadAnswer ReadFromStore(HANDLE printer, DriverContext* context, SettingField* field, int store) {
  if (store == 1 || store == 3)
    return ReadFeatureFromIniChecked(context, field, GetUserIniPath(context), nullptr, nullptr);
  return ReadFeatureFromPrinterDataChecked(printer, context, field, 0, nullptr);
}

int WriteToStore(HANDLE printer, DriverContext* context, SettingField* field, int store) {
  if (store == 1 || store == 3)
    return WriteFeatureToIni(printer, context, field, GetUserIniPath(context), nullptr, nullptr);
  return WriteFeatureToPrinterData(printer, context, field);
}

}  // namespace

int LoadPackedFeature(HANDLE printer, DriverContext* context, SettingField* field, int store, DWORD typeCode,
                      const WCHAR* packedName, WORD first, WORD last) {
  if (!context || !field || !packedName) return 0;
  KeyAndType own(field);
  own.Set(packedName, typeCode);
  const ReadAnswer packed = ReadFromStore(printer, context, field, store);
  if (packed == ReadAnswer::kValue) return 1;
  // A packed value that could not be read is not migrated: what is stored stays.
  if (packed == ReadAnswer::kFailed) return 0;
  // No packed value yet: the single keys of an older printer, then the packed value.
  own.Restore();
  for (DWORD id = first; id <= last; ++id) {
    SettingField* single = FindFieldById(context, static_cast<WORD>(id));
    if (single && HasKey(single) && ReadFromStore(printer, context, single, store) == ReadAnswer::kFailed) return 0;
  }
  own.Set(packedName, typeCode);
  WriteToStore(printer, context, field, store);
  return 1;
}

int SavePackedFeature(HANDLE printer, DriverContext* context, SettingField* field, int, DWORD typeCode,
                      const WCHAR* packedName) {
  if (!context || !field || !packedName) return 0;
  KeyAndType own(field);
  own.Set(packedName, typeCode);
  return WriteFeatureToStore(printer, context, field, nullptr);
}

// ---- load -------------------------------------------------------------------------------

namespace {

// One load walk: what it settles before the first field and what its fields leave for the end.
struct LoadWalk {
  HANDLE printer;
  DriverContext* context;
  int area;
  DWORD mode;
  void* server;
  bool iniMode;
  bool readIni;
  bool customMedia;
  const WCHAR* iniPath;
  ModuleEventRoute route;
  bool userInformation = false;
  SettingField* action = nullptr;
  bool printMethodRead = false;  // the print method or its merge file came from the INI
  DWORD readError = ERROR_SUCCESS;  // the first read that failed, its error

  // Keeps the error of the first read that failed.
  void Take(bool done) {
    if (!done && readError == ERROR_SUCCESS) readError = GetLastError() ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
  }
  void Take(ReadAnswer answer) { Take(answer != ReadAnswer::kFailed); }
};

void LoadWalkField(LoadWalk& w, SettingField* field) {
  DriverContext* context = w.context;
  const WORD id = field->id;
  if (id < fid::kdmMachineID || InRange(id, fid::kdmIniFileName, fid::KPD_kdmBidiFunc)) return;
  const DWORD fieldArea = FieldAreaOf(field->type);
  // Only the walked area is offered to the modules and switched to INI storage.
  if (w.area != -1 && fieldArea != static_cast<DWORD>(w.area)) return;
  if (w.iniMode) {
    if (ModulesSkip(context, w.route, MODEV_DEVICE_LOAD_FIELD, field)) return;
    SwitchToIniStorage(field);
  }
  if (InRange(id, fid::wdmSpecial1, fid::wdmSpecial16)) {
    if (fieldArea == 3 && IsBuildFeatureEnabled(static_cast<DWORD>(id - fid::wdmSpecial1))) w.userInformation = true;
    return;
  }
  if (InRange(id, fid::wdmSpecial1Func0, fid::wdmSpecial2Func7)) {
    WriteFieldRaw(context, field, IsBuildFeatureEnabled(static_cast<DWORD>(id - fid::wdmSpecial1Func0)) ? 1 : 0);
    return;
  }
  if (InRange(id, fid::wdmLock000Info, fid::wdmLock015Info)) {
    if (id == fid::wdmLock000Info) CallModuleItemHooks(context, BIF_COPY_LOCKED_VALUES);
    return;
  }
  if (fieldArea == 2 && field->storeKind == STORE_PRINTER_DATA) {
    if (const PackedGroup* group = LockGroupOf(id)) {
      if (id == group->first)
        w.Take(LoadPackedFeature(w.printer, context, field, 0, group->code, group->name, group->first, group->last) != 0);
      return;
    }
    if (w.customMedia && IsCustomMediaFieldId(id)) {
      if (id == fid::wdmCustomMediaDataNum) LoadCustomMedia(w.printer, context);
      return;
    }
    w.Take(ReadFeatureFromPrinterDataChecked(w.printer, context, field, w.mode, w.server));
    return;
  }
  if (field->storeKind == STORE_INI && w.readIni) {
    if (InRange(id, fid::kdmActionSecurity, fid::kdmAction15)) {
      if (id == fid::kdmActionSecurity) w.action = field;
      return;
    }
    w.Take(ReadFeatureFromIniChecked(context, field, w.iniPath, nullptr, nullptr));
    if (id == fid::kdmPrnMethod || id == fid::kdmMergeFileName) w.printMethodRead = true;
  }
}

// Whether a plain walk (not in INI mode) of the row's area may do anything with the row while
// the field has the row's area and store kind: a stored field, or one of the ids the walk
// handles itself. LoadWalkField returns at once for every other row.
[[nodiscard]] bool MayActInPlainWalk(const SettingFieldDef& row) {
  const WORD id = row.id;
  if (id < fid::kdmMachineID || InRange(id, fid::kdmIniFileName, fid::KPD_kdmBidiFunc)) return false;
  if (InRange(id, fid::wdmSpecial1, fid::wdmSpecial16) || InRange(id, fid::wdmSpecial1Func0, fid::wdmSpecial2Func7) ||
      InRange(id, fid::wdmLock000Info, fid::wdmLock015Info))
    return true;
  if (FieldAreaOf(row.type) == 2 && row.storeKind == STORE_PRINTER_DATA) return true;
  return row.storeKind == STORE_INI;
}

// The built-in rows of each area a plain walk may act on, in table order; made on first use
// and freed by ForgetDeviceSettingsRows (the library's detach), so that the library's storage
// is as it was loaded once it is detached.
struct PlainWalkRows {
  std::array<std::vector<int>, 4> rows;
};
MadeOnFirstUse<const PlainWalkRows> g_plainWalkRows;

const std::vector<int>& PlainWalkRowsOfArea(int area) {
  const PlainWalkRows& have = g_plainWalkRows.Get([] {
    auto made = std::make_unique<PlainWalkRows>();
    const SettingFieldDef* defs = GetBuiltInFields();
    for (int i = 0; i < kBuiltInFieldCount; ++i)
      if (MayActInPlainWalk(defs[i])) made->rows[FieldAreaOf(defs[i].type)].push_back(i);
    return std::unique_ptr<const PlainWalkRows>(std::move(made));
  });
  return have.rows[static_cast<std::size_t>(area) & 3];
}

// firstId..lastId: the fields the walk visits; the others it leaves as they are.
int LoadDeviceSettingsWalk(HANDLE printer, DriverContext* context, int area, DWORD mode, void* server,
                           WORD firstId, WORD lastId) {
  if (!context || !context->work || !context->settings || !context->fields.records) return 1;
  DriverMutexLock lock(context);
  LoadWalk w{printer, context, area, mode, server, (mode & ~DSL_FROM_SERVER) == DSL_INI_MODE,
             ReadsIniFields(context), IsCustomMediaModel(context), GetUserIniPath(context), {}};
  if (w.iniMode) {
    RouteModuleEvent(context, MODEV_DEVICE_LOAD_FIELD, &w.route);
    context->fields.builtInStores = false;  // the walk switches fields to INI storage
  }
  if (firstId == 0 && lastId == 0xFFFF) {
    const FieldTable& table = context->fields;
    if (area >= 0 && area <= 3 && table.builtInAreas && table.count == kBuiltInFieldCount) {
      // The walk passes over every field of another area: only the area's own rows are
      // visited, and of those, in a plain walk over the rows' own store kinds, the rows it
      // may act on.
      const std::vector<int>& rows = !w.iniMode && table.builtInStores ? PlainWalkRowsOfArea(area)
                                                                       : BuiltInRowsOfArea(static_cast<DWORD>(area));
      for (int i : rows) LoadWalkField(w, &table.records[i]);
    } else {
      for (int i = 0; i < table.count; ++i) LoadWalkField(w, &table.records[i]);
    }
  } else {
    // The few fields of the range, found by id and visited in table order.
    std::vector<SettingField*> fields;
    for (DWORD id = firstId; id <= lastId; ++id)
      if (SettingField* field = FindFieldById(context, static_cast<WORD>(id))) fields.push_back(field);
    std::sort(fields.begin(), fields.end());
    fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
    for (SettingField* field : fields) LoadWalkField(w, field);
  }
  if (w.action) {
    KeyAndType own(w.action);
    own.Set(kActionName, FT_U16);
    w.Take(ReadFeatureFromIniChecked(context, w.action, w.iniPath, nullptr, nullptr));
  }
  // A job merge stored without the file it merges into (as earlier versions left it) is
  // read as the model's default print method: no job is held for a merge of nothing.
  if (w.printMethodRead)
    DropAnswer(MendJobMergeWithoutFile(context),
               "the answer says whether there was such a merge to mend; the load goes on either way");
  DeviceWalkEvent done{area, mode};
  NotifyModules(context, MODEV_DEVICE_LOADED, &done);
  if (ReadFieldRawById(context, fid::kdmLock000InfoBitDefault)) LoadLockDefaultData(printer, context);
  if (w.userInformation) w.Take(LoadUserInformation(context) != 0);
  if (w.readError == ERROR_SUCCESS) return 1;
  SetLastError(w.readError);
  return 0;
}

}  // namespace

int LoadDeviceSettings(HANDLE printer, DriverContext* context, int area, DWORD mode, void* server) {
  return LoadDeviceSettingsWalk(printer, context, area, mode, server, 0, 0xFFFF);
}

int LoadDeviceSettingsOfFields(HANDLE printer, DriverContext* context, int area, DWORD mode, WORD firstId,
                               WORD lastId) {
  return LoadDeviceSettingsWalk(printer, context, area, mode, nullptr, firstId, lastId);
}

int LoadDeviceSettingsKind(HANDLE printer, DriverContext* context, int area, DWORD mode) {
  return LoadDeviceSettings(printer, context, area, mode, nullptr);
}

int LoadDeviceSettingsByKind(HANDLE printer, DriverContext* context, int kind) {
  // Every load of the kind is made; the answer is the first failed read's.
  DWORD error = ERROR_SUCCESS;
  const auto take = [&error](bool done) {
    if (!done && error == ERROR_SUCCESS) error = GetLastError() ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
  };
  switch (kind) {
    case -1:
      take(LoadDeviceSettings(printer, context, -1, 0, nullptr) != 0);
      take(LoadFontLists(printer, context) >= 0);
      break;
    case 1:
      take(LoadDeviceSettings(printer, context, 3, 0, nullptr) != 0);
      take(LoadDeviceSettings(printer, context, 1, 0, nullptr) != 0);
      break;
    case 2:
      take(LoadDeviceSettings(printer, context, 2, 0, nullptr) != 0);
      take(LoadFontLists(printer, context) >= 0);
      break;
    default:
      break;
  }
  if (error == ERROR_SUCCESS) return 1;
  SetLastError(error);
  return 0;
}

// ---- save -------------------------------------------------------------------------------

namespace {

// The INI keys of one save, one batch per section of the per-printer INI: the file is
// written once per section when the walk ends, not once per field, and a save that cannot
// be written whole leaves the file as it was.
class IniSaveBatches {
 public:
  explicit IniSaveBatches(DriverContext* context) : context_(context), file_(GetUserIniPath(context)) {}
  // A field of INI storage, added to the batch of its section; false when it has no section
  // (the caller writes the field alone). A batch that cannot be kept (no memory) fails the
  // commit: no key of the walk is written then.
  [[nodiscard]] bool Add(SettingField* field) {
    const WCHAR* section = SectionOf(context_, field);
    if (!section || !file_) return false;
    if (failed_) return true;
    IniKeyBatch* batch = nullptr;
    for (auto& kept : batches_)
      if (kept.section == section) batch = kept.batch.get();
    try {
      if (!batch) {
        batches_.push_back(Kept{section, std::make_unique<IniKeyBatch>(file_, section)});
        batch = batches_.back().batch.get();
      }
      added_.push_back(field);
    } catch (...) {
      failed_ = true;
      return true;
    }
    AddFeatureToIniBatch(context_, field, *batch);
    return true;
  }
  // Writes every section's keys; false with the first failing write's error (every section
  // is still tried: each is written whole or not at all).
  [[nodiscard]] bool Commit() {
    if (failed_) {
      batches_.clear();
      added_.clear();
      failed_ = false;
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    DWORD error = ERROR_SUCCESS;
    for (auto& kept : batches_)
      if (!kept.batch->Commit() && error == ERROR_SUCCESS) error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
    batches_.clear();
    // Every section was written whole: the snapshot holds what the INI holds.
    if (error == ERROR_SUCCESS && keepInSnapshot_)
      for (SettingField* field : added_) KeepInSavedSnapshot(context_, field);
    added_.clear();
    if (error != ERROR_SUCCESS) SetLastError(error);
    return error == ERROR_SUCCESS;
  }
  // The fields written by the commit are kept in the saved snapshot.
  void KeepInSnapshot() { keepInSnapshot_ = true; }

 private:
  struct Kept {
    std::u16string section;
    std::unique_ptr<IniKeyBatch> batch;
  };
  DriverContext* context_;
  const WCHAR* file_;
  std::vector<Kept> batches_;
  std::vector<SettingField*> added_;
  bool failed_ = false;
  bool keepInSnapshot_ = false;
};

}  // namespace

int SaveDeviceSettings(HANDLE printer, DriverContext* context, int area, DWORD flags) {
  if (!context || !context->work || !context->settings || !context->fields.records) return 1;
  // The INI-mode save of area 3 below runs under this lock too (the mutex is recursive).
  DriverMutexLock lock(context);
  const DWORD low = flags & ~DSS_NO_COMPARE;
  const bool iniMode = low == DSS_INI_MODE;
  const bool customMedia = (context->work->specialModelMask & 1u) != 0;
  const bool connection = IsPrinterConnection(context) != 0;
  const bool compare = context->work->mode == 0 && area == 2 && context->work->savedSettings &&
                       !(flags & DSS_NO_COMPARE);
  SettingField* action = nullptr;
  ModuleEventRoute route;
  if (iniMode) {
    RouteModuleEvent(context, MODEV_DEVICE_SAVE_FIELD, &route);
    context->fields.builtInStores = false;  // the walk switches fields to INI storage
  }
  IniSaveBatches ini(context);
  if (compare) ini.KeepInSnapshot();
  for (int i = 0; i < context->fields.count; ++i) {
    SettingField* field = &context->fields.records[i];
    const WORD id = field->id;
    if ((flags & DSS_CUSTOM_FUNCS_ONLY) && !InRange(id, fid::wdmCustomFunc0, fid::wdmCustomFunc31)) continue;
    if (flags & DSS_EXTENDED_ONLY) {
      const bool extended = IsExtendedFieldId(id);
      const bool media = customMedia && IsCustomMediaFieldId(id);
      if (!extended && !media) continue;
      if (media && field->storeKind != STORE_INI) continue;
    }
    // Only the walked area is offered to the modules and switched to INI storage.
    if (area != -1 && FieldAreaOf(field->type) != static_cast<DWORD>(area)) continue;
    if (InRange(id, fid::kdmFontTableNum, fid::kdmOptionFont)) continue;
    if (iniMode) {
      if (ModulesSkip(context, route, MODEV_DEVICE_SAVE_FIELD, field)) continue;
      SwitchToIniStorage(field);
    }
    if (field->storeKind == STORE_PRINTER_DATA) {
      if (const PackedGroup* group = LockGroupOf(id)) {
        if (id == group->first) SavePackedFeature(printer, context, field, 0, group->code, group->name);
        continue;
      }
    }
    if (connection && (id == fid::kdmLogCodeUse || id == fid::kdmLogCode) &&
        !ReadFieldRawById(context, fid::kdmServerLogCode))
      continue;
    if (compare && EqualsSavedSnapshot(context, field)) continue;
    if (InRange(id, fid::kdmActionSecurity, fid::kdmAction15)) {
      if (id == fid::kdmActionSecurity) action = field;
      continue;
    }
    if (field->storeKind == STORE_INI && ini.Add(field)) continue;
    if (WriteFeatureToStore(printer, context, field, nullptr) && compare) KeepInSavedSnapshot(context, field);
  }
  if (!ini.Commit()) return 0;
  // The packed actions written to the INI are part of the save: one that fails fails it.
  if (action && !SavePackedFeature(printer, context, action, action->storeKind, FT_U16, kActionName) &&
      action->storeKind == STORE_INI)
    return 0;
  if (customMedia && (flags & DSS_EXTENDED_ONLY) && context->fields.count > 0 &&
      context->fields.records[context->fields.count - 1].storeKind == STORE_PRINTER_DATA)
    SaveCustomMedia(printer, context);
  DeviceWalkEvent done{area, low};
  NotifyModules(context, MODEV_DEVICE_SAVED, &done);
  // A module's part of the save (the chapter list) that could not be written fails it.
  if (done.error != ERROR_SUCCESS) {
    SetLastError(done.error);
    return 0;
  }
  if (area == 3 && low == 0) return SaveDeviceSettings(printer, context, 3, DSS_INI_MODE);
  return 1;
}

int SaveDeviceSettingsBoth(HANDLE printer, DriverContext* context) {
  if (!SaveDeviceSettings(printer, context, 3, 0)) return 0;
  return SaveDeviceSettings(printer, context, 1, 0);
}

int SaveDeviceSettingsArea2(HANDLE printer, DriverContext* context) {
  const int saved = SaveDeviceSettings(printer, context, 2, 0);
  const int fonts = SaveFontListsIfChanged(printer, context);
  return saved && fonts ? 1 : 0;
}

int SaveDeviceSettingsWithModelFonts(HANDLE printer, DriverContext* context) {
  SaveDeviceSettings(printer, context, 2, 0);
  return SaveModelFontLists(printer, context);
}

void ForgetDeviceSettingsRows() { g_plainWalkRows.Take(); }
