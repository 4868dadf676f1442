#include "stored/printer_ini_keys.h"

#include <cstring>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/ini_files.h"
#include "base/ini_key_batch.h"
#include "base/install_scope.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/system_checks.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "stored/device_settings.h"
#include "stored/paths_and_names.h"

namespace {

struct PrinterIniKey {
  const WCHAR* name;
  int kind;  // 0 from the second model INI, 1 and 3/4 the caller's value, 2 the refresh mark
};

constexpr PrinterIniKey kPrinterIniKeyTable[] = {
    {u"MergeKey", 0},
    {u"MergeSubKey", 0},
    {u"MergeFilePath", 0},
    {u"MergeFileName", 0},
    {u"DrvDefJobMergeFileName", 0},
    {u"DrvDefJobMergeFileExt", 0},
    {u"DrvDefJobMergePath", 0},
    {u"APIJobMergeFileName", 0},
    {u"APIJobMergePath", 0},
    {u"APIUseFlag", 0},
    {u"DriverJobMergeFileName", 0},
    {u"DriverJobMergePath", 0},
    {u"SAVEPrnMethod", 0},
    {u"SAVEACT_FILEMERGEPRINT", 0},
    {u"APIAPLName", 0},
    {u"APIAPLInfo", 0},
    {u"DefaultKst", 1},
    {u"PresetRefresh", 2},
    {u"DefaultKst", 3},
    {u"BatchInstKst", 3},
    {u"BatchInstKst", 4},
    {u"DrvDefPreviewPath", 0},
};

constexpr DWORD kValueChars = 261;

// The two path keys have their own names per system in the second model INI.
[[nodiscard]] bool IsSystemSpecificKey(const WCHAR* name) {
  auto same = [](const WCHAR* a, const WCHAR* b) {
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a == *b;
  };
  return same(name, u"DrvDefJobMergePath") || same(name, u"DrvDefPreviewPath");
}

void SourceKeyName(const WCHAR* name, WCHAR* out, DWORD size) {
  DWORD n = 0;
  for (; name[n] && n + 3 < size; ++n) out[n] = name[n];
  if (IsSystemSpecificKey(name)) {
    const WCHAR* suffix = IsNt5OrLater() ? u"2k" : u"nt";
    out[n++] = suffix[0];
    out[n++] = suffix[1];
  }
  out[n] = 0;
}

// The chapter limits a driver package gives its printers, in the language section of the
// second model INI.
struct ChapterLimitKey {
  const WCHAR* name;
  WORD field;
};

constexpr ChapterLimitKey kChapterLimitKeys[] = {{u"ChapterMax", fid::wdmChapterMax},
                                                 {u"ChapterTrayMax", fid::wdmChapterTrayMax}};

// A limit the package gives goes to the printer's section and to the context, whose device
// settings are saved next (they would write back what the context held); a limit it does not
// give stays as the printer has it.
// False, with the read's error, when the model INI could not be read: nothing is taken.
[[nodiscard]] bool CopyChapterLimits(DriverContext* context, const WCHAR* source, const WCHAR* modelSection, IniKeyBatch& batch) {
  for (const ChapterLimitKey& key : kChapterLimitKeys) {
    WCHAR text[kValueChars] = {};
    if (!ReadIniStringChecked(modelSection, key.name, u"", text, kValueChars, source)) return false;
    if (!text[0]) continue;
    INT value = 0;
    if (!ReadIniIntChecked(modelSection, key.name, 0, source, &value)) return false;
    if (value < 0 || value > 0xFFFF) continue;
    WCHAR number[8] = {};
    int n = 0;
    char digits[8];
    for (INT v = value; n == 0 || v > 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
    for (int k = 0; k < n; ++k) number[k] = static_cast<WCHAR>(digits[n - 1 - k]);
    DropAnswer(batch.Add(key.name, number), "a key the batch could not keep fails the caller's Commit with its error, and nothing is written");
    WriteFieldRawById(context, key.field, static_cast<DWORD>(value));
  }
  return true;
}

}  // namespace

int CopyPrinterIniKeys(DriverContext* context, int mode, const WCHAR* value) {
  if (!context || !context->work || mode < 0 || mode > 4) return 0;
  const WCHAR* ini = GetUserIniPath(context);
  const WCHAR* section = GetPrinterDisplayName(context);
  if (!ini || !ini[0] || !section || !section[0]) return 0;
  // The keys of the printer's section are written with one write of the file.
  IniKeyBatch batch(ini, section);
  if (mode == 1 || mode == 3 || mode == 4) {
    for (const PrinterIniKey& key : kPrinterIniKeyTable)
      if (key.kind == mode) DropAnswer(batch.Add(key.name, value), "a key the batch could not keep fails the Commit below with its error, and nothing is written");
    return batch.Commit() ? 1 : 0;
  }
  const WCHAR* source = GetSecondIniPath(context);
  const WCHAR* modelSection = GetLanguageSectionName(context);
  if (!source || !source[0] || !modelSection || !modelSection[0]) return 0;
  for (const PrinterIniKey& key : kPrinterIniKeyTable) {
    if (key.kind == 0) {
      WCHAR sourceKey[64];
      SourceKeyName(key.name, sourceKey, 64);
      WCHAR text[kValueChars] = {};
      // A key the model INI could not be read for is not an empty one: nothing is written.
      if (!ReadIniStringChecked(modelSection, sourceKey, u"", text, kValueChars, source)) return 0;
      // Mode 2 only clears what the model INI leaves empty; a key it fills stays as the
      // printer has it.
      if (mode == 0 || !text[0]) DropAnswer(batch.Add(key.name, text), "a key the batch could not keep fails the Commit below with its error, and nothing is written");
    } else if (key.kind == 2) {
      DWORD refresh = 0;
      ReadAnswer stored = ReadAnswer::kNotThere;
      if (mode != 2) {
        stored = ReadPrinterDataChecked(context->hPrinter, key.name, &refresh, sizeof refresh, nullptr, nullptr);
        if (stored == ReadAnswer::kFailed) return 0;
      }
      const bool set = mode == 2 || (stored == ReadAnswer::kValue && refresh != 0);
      DropAnswer(batch.Add(key.name, set ? u"1" : u"0"), "a key the batch could not keep fails the Commit below with its error, and nothing is written");
    }
  }
  if (mode == 0 && !CopyChapterLimits(context, source, modelSection, batch)) return 0;
  if (!batch.Commit()) return 0;
  return SaveDeviceSettingsBoth(context->hPrinter, context);
}
