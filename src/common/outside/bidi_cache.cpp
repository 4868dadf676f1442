// The two-way results cache (Fennicb.ini) and the printer-data flags of the two-way answers.
// The reads whose answer decides a write or a message tell a read that failed apart
// (BidiFlagState, BidiCacheKeyState, IsBidiExtended's -1, MarkBidiExtended's FALSE); the
// older 0/1 answers (IsBidiFlagSet, HasBidiCacheIni, ...) count a failed read as an absent
// or clear flag. A path that does not fit leaves the cache out of play.
#include "base/dropped_answer.h"
#include "outside/bidi_cache.h"

#include <cstddef>
#include <cstring>

#include "base/deliverable.h"
#include "base/driver_context.h"
#include "base/ini_files.h"
#include "base/install_scope.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "context/install_services.h"
#include "context/settings_load_save.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/help_file_name.h"
#include "outside/config_connector.h"
#include "stored/bidi_cache_calls.h"
#include "stored/custom_media_guard.h"
#include "stored/field_value_or_string.h"
#include "stored/paths_and_names.h"
#include "stored/printer_data.h"
#include "stored/printer_ini_keys.h"
#include "stored/settings_file.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/registry.h"
#include "win/security.h"
#include "win/spool.h"

namespace {

constexpr char16_t kExFlagKey[] = u"BidiExFlag";

[[nodiscard]] bool IsConnection(DriverContext* context) { return GetStateByte(context, fid::KPD_kdmServerClientMode) == 1; }

const WCHAR* Section(DriverContext* context) { return GetPrinterDisplayName(context); }

[[nodiscard]] BOOL WriteKey(DriverContext* context, const char16_t* key, DWORD value) {
  WCHAR path[MAX_PATH] = {};
  if (!context || !GetBidiCachePath(context, path, MAX_PATH)) return FALSE;
  const WCHAR* section = Section(context);
  if (!section || !section[0]) return FALSE;
  WCHAR text[12] = {};
  int n = 0;
  char16_t digits[12];
  int d = 0;
  do {
    digits[d++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value && d < 11);
  while (d > 0) text[n++] = digits[--d];
  return WriteIniString(section, key, text, path);
}

// A key of the printer's section: 1 present, 0 not there, -1 when its read failed.
int CacheKeyState(DriverContext* context, const char16_t* key, INT* value) {
  const ReadAnswer read = ReadBidiCacheKey(context, key, value);
  if (read == ReadAnswer::kFailed) return -1;
  return read == ReadAnswer::kValue ? 1 : 0;
}

}  // namespace

// ---- printer-data flags ------------------------------------------------------------------

int BidiFlagState(HANDLE printer) {
  DWORD value = 0;
  const ReadAnswer read = ReadBidiPrinterDword(printer, kBidiFlagKey, &value);
  if (read == ReadAnswer::kFailed) return -1;
  return read == ReadAnswer::kValue && (value & 1u) ? 1 : 0;
}
int IsBidiFlagSet(HANDLE printer, DriverContext*) { return BidiFlagState(printer) == 1 ? 1 : 0; }
void SetBidiFlag(HANDLE printer, DWORD value, DriverContext*) {
  DropAnswer(WriteBidiFlag(printer, kBidiFlagKey, value), "a user who cannot write printer data fails here; the query's answers then go to the cache INI (BidiPrinterDataWritable below)");
}
void SetBidiFunc(HANDLE printer, BYTE value, DriverContext*) {
  DropAnswer(WriteBidiFlag(printer, kBidiFuncKey, value), "a user who cannot write printer data fails here; the query's answers then go to the cache INI (BidiPrinterDataWritable below)");
}
void SetBidiExFlag(HANDLE printer, DWORD value, DriverContext*) {
  DropAnswer(WriteBidiFlag(printer, kExFlagKey, value), "a user who cannot write printer data fails here; the query's answers then go to the cache INI (BidiPrinterDataWritable below)");
}

// ---- the INI cache -----------------------------------------------------------------------

int BidiCacheKeyState(DriverContext* context, const char16_t* key, INT* value) {
  INT v = kBidiCacheAbsent;
  const int state = CacheKeyState(context, key, &v);
  if (value) *value = v;
  return state;
}
int HasBidiCacheIni(DriverContext* context) { return BidiCacheKeyState(context, kBidiFlagKey, nullptr) == 1 ? 1 : 0; }
int HasBidiExCacheIni(DriverContext* context) { return BidiCacheKeyState(context, kExFlagKey, nullptr) == 1 ? 1 : 0; }
int IsBidiExCacheIniSet(DriverContext* context) {
  INT v = kBidiCacheAbsent;
  return BidiCacheKeyState(context, kExFlagKey, &v) == 1 && v != 0 ? 1 : 0;
}

bool ReadCachedBidiFlag(DriverContext* context, DWORD* flag) {
  if (flag) *flag = 0;
  INT v = kBidiCacheAbsent;
  if (BidiCacheKeyState(context, kBidiFlagKey, &v) != 1) return false;
  if (flag) *flag = v != 0 ? 1 : 0;
  return true;
}

int SaveBidiCacheIni(DriverContext* context) {
  WCHAR path[MAX_PATH] = {};
  if (!context || !GetBidiCachePath(context, path, MAX_PATH)) return 0;
  const int result = SaveSettingsFile(context->hPrinter, path, SFT_EXTENDED, context);
  // The flags say the cache holds the answers: a save that failed writes none of them.
  if (!result) return 0;
  // BidiFlag, the one that says the cache holds answers, goes last; a flag that could not be
  // written fails the save with its error, and the flags written before it go again.
  const struct {
    const char16_t* key;
    DWORD value;
  } flags[] = {{kBidiFuncKey, GetStateByte(context, fid::KPD_kdmBidiFunc) & 0xFFu}, {kExFlagKey, 1}, {kBidiFlagKey, 1}};
  for (std::size_t i = 0; i < sizeof flags / sizeof flags[0]; ++i) {
    SetLastError(ERROR_SUCCESS);
    if (WriteKey(context, flags[i].key, flags[i].value)) continue;
    const DWORD error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
    const WCHAR* section = Section(context);
    for (std::size_t j = 0; j < i; ++j)
      DropAnswer(WriteIniString(section, flags[j].key, nullptr, path),
                 "best effort on a save that has failed already with its own error: the flags written before "
                 "are taken away again, so that none of them tells of answers the save did not finish");
    SetLastError(error);
    return 0;
  }
  return result;
}

// ---- the reported trays ------------------------------------------------------------------

BOOL MarkBidiExtended(DriverContext* context) {
  if (!context) return FALSE;
  if (!IsConnection(context)) {
    // The store is picked by the section's key: a key whose read failed picks none.
    const int cached = BidiCacheKeyState(context, kExFlagKey, nullptr);
    if (cached < 0) return FALSE;
    if (cached == 1) return WriteKey(context, kExFlagKey, 1);
  }
  return WriteBidiFlag(context->hPrinter, kExFlagKey, 1);
}

namespace {

// BidiExFlag as the document sees it: the section's key for a local printer that has one,
// else the printer data bit 0. 1 set, 0 clear, -1 with the error of a read that failed.
int ExFlagState(DriverContext* context) {
  if (!IsConnection(context)) {
    INT v = kBidiCacheAbsent;
    const int cached = BidiCacheKeyState(context, kExFlagKey, &v);
    if (cached < 0) return -1;
    if (cached == 1) return v != 0 ? 1 : 0;
  }
  DWORD value = 0;
  const ReadAnswer read = ReadBidiPrinterDword(context->hPrinter, kExFlagKey, &value);
  if (read == ReadAnswer::kFailed) return -1;
  return read == ReadAnswer::kValue && (value & 1u) ? 1 : 0;
}

}  // namespace

int IsBidiExtended(DriverContext* context) {
  if (!context) return 0;
  const int ex = ExFlagState(context);
  if (ex != 0) return ex;
  const int writable = BidiPrinterDataWritable(context);
  if (writable < 0) return -1;
  return writable ? 0 : 1;
}

// The reported default cover, mark and reverse-cover trays go into the document's trays
// while the document has not taken them yet, and the first chapter tray always. The settings
// API copies them whatever the document took, and leaves the settings INI alone.
void CopyBidiTrayFeatures(DriverContext* context) {
  if (!context || !context->settings) return;
  const bool interfaceBuild = IsInterfaceBuild();
  // A flag whose read failed copies nothing (-1 as extended).
  if (interfaceBuild && IsBidiExtended(context)) return;
  // A batch mark, or one whose read failed, copies nothing: the trays are those of a batch
  // install or as they were (-1 as marked).
  if (GetBatchInstKst(context)) return;
  const bool copyTrays = !interfaceBuild || ExFlagState(context) == 0;
  if (copyTrays) {
    const DWORD cover = ReadFieldRawById(context, fid::kdmCoverDefTray);
    WriteFieldRawById(context, fid::kdmCoverInputTray, cover);
    WriteFieldRawById(context, fid::kdmBackCoverInputTray, cover);
    WriteFieldRawById(context, fid::kdmMPInputTray, ReadFieldRawById(context, fid::kdmMPDefTray));
    WriteFieldRawById(context, fid::kdmReverseCoverInputTray, ReadFieldRawById(context, fid::kdmReverseCoverDefTray));
  }
  const DWORD chapter = ReadFieldRawById(context, fid::kdmChapterDefTray1);
  WriteFieldRawById(context, fid::wdmChapterTray, chapter);
  if (!interfaceBuild) return;
  const WCHAR* ini = GetUserIniPath(context);
  const WCHAR* section = GetPrinterSectionName(context);
  if (!ini || !ini[0] || !section || !section[0]) return;
  WCHAR text[12] = {};
  char16_t digits[12];
  int d = 0, n = 0;
  DWORD value = chapter;
  do {
    digits[d++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value && d < 11);
  while (d > 0) text[n++] = digits[--d];
  DropAnswer(WriteIniString(section, u"wdmChapterTray", text, ini),
             "the tray copy has no failure road: the field above holds the reported tray for this document");
}
