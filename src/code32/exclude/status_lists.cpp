/*
 * Handles the list status items, which are a settings file, a saved preset and the chapter pages.
 * SetListItem, VerifyListItem and GetListItem send each item id to its own pair of helpers.
 * Settings-file and preset records share one 824-byte layout: a path slot, a name slot, a comment
 * slot and a preset number. Chapter changes and reads go through ChapterListService, a switch of
 * numbered operations that pass their inputs and answers in the request's words. To delete an
 * entry, operation 3 first stores the index in the handle's ApiState, because
 * DeleteApiChapterEntry reads it from there.
 */
#include "status_lists.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "api_frame.h"
#include "api_printer.h"
#include "base/driver_context.h"
#include "base/file_ops.h"
#include "base/ini_files.h"
#include "base/memory.h"
#include "base/page_records.h"
#include "base/printer_paths.h"
#include "base/read_answer.h"
#include "context/chapter_entries.h"
#include "context/control_ids.h"
#include "context/module_loading.h"
#include "context/preset_apply.h"
#include "context/settings_load_save.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/dictionary_pages.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "job_control_once.h"
#include "model/field_checks.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "model/option_rules.h"
#include "model/page_ids.h"
#include "model/paper_and_lock_bits.h"
#include "modules/chapter_list.h"
#include "modules/chapter_module.h"
#include "modules/profile_list.h"
#include "option_services.h"
#include "status_engine.h"
#include "status_item_ids.h"
#include "status_jobs.h"
#include "stored/custom_media_guard.h"
#include "stored/device_settings.h"
#include "stored/module_services.h"
#include "stored/paths_and_names.h"
#include "stored/preset_list.h"
#include "stored/settings_file.h"
#include "stored/snapshot_ring.h"
#include "win/files.h"
#include "win/profile.h"

namespace {

// The size answered for settings-file and preset records, also when the record is null so the
// caller can size its buffer. The comment slot ends at 814, and the preset number at 816 ends at
// 820, inside the 824 bytes.
constexpr std::int32_t kListRecordSize = 824;
constexpr DWORD kPathSlot = 4, kPathBytes = 260, kNameSlot = 264, kNameBytes = 37, kCommentSlot = 301,
                kCommentBytes = 513, kPresetNumber = 816;
constexpr DWORD kMaxPage = kLastChapterPage;

DWORD Raw(DriverContext* context, WORD field) { return ReadFieldRawById(context, field); }
void Write(DriverContext* context, WORD field, DWORD value) { WriteFieldRawById(context, field, value); }
[[nodiscard]] bool Acceptable(DriverContext* context, WORD field, DWORD value) {
  return IsFieldValueAcceptable(field, value, context) == 1;
}
DWORD At(const void* record, DWORD offset) { return RecordU32(record, offset); }
void Put(void* record, DWORD offset, DWORD value) { PutRecordU32(record, offset, value); }
// Sets the API error, then yields -1 through the comma operator, so callers can return it in one
// statement.
std::int32_t Refuse(DriverContext* context, std::int32_t error) { return SetApiError(context, error), -1; }

DWORD ChapterCount(DriverContext* context) { return Raw(context, fid::wdmChapterNum); }

// A settings file path of the caller's record, wide: empty when the slot holds no NUL, the
// path is not absolute (drive letter, colon and backslash, or two backslashes) or names no
// file. *lookFailed tells a look at the file that failed (its error the last error).
std::u16string UsableSettingsFile(const void* record, bool* lookFailed) {
  *lookFailed = false;
  std::string path;
  // A path that fills its slot without a NUL is treated like no path, so nothing past the slot is
  // read.
  if (!ReadSlotText(record, kPathSlot, kPathBytes, &path)) return {};
  WCHAR wide[kPathBytes + 1] = {};
  AnsiToWide(path.c_str(), wide, static_cast<int>(kPathBytes));
  // For example, "C:\x.ini" passes as a drive path and "\\srv\x.ini" as a share, while "x.ini"
  // gives an empty result.
  const bool drive = ((wide[0] >= u'A' && wide[0] <= u'Z') || (wide[0] >= u'a' && wide[0] <= u'z')) &&
                     wide[1] == u':' && wide[2] == u'\\';
  const bool share = wide[0] == u'\\' && wide[1] == u'\\';
  if (!drive && !share) return {};
  DWORD attributes = 0;
  // Only a failed look sets *lookFailed. A look that does not answer with a value gives an empty
  // path, so callers report API_FILE_UNUSABLE instead of an internal failure.
  const ReadAnswer look = LookAtFile(wide, &attributes);
  *lookFailed = look == ReadAnswer::kFailed;
  if (look != ReadAnswer::kValue || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
  return wide;
}

// A name and a comment of the file (or the per-printer INI) into the record, ANSI, the
// comment's "\n" sequences as line breaks. False, with the record unchanged and the read's
// error the last error, when the file could not be read.
[[nodiscard]] bool PutNameAndComment(void* record, const WCHAR* file, const WCHAR* section, const WCHAR* nameKey,
                       const WCHAR* commentKey) {
  // The wide buffers match the record's name and comment slot sizes.
  WCHAR name[37] = {};
  WCHAR comment[513] = {};
  if (!ReadIniStringChecked(section, nameKey, u"", name, 37, file) ||
      !ReadIniStringChecked(section, commentKey, u"", comment, 513, file))
    return false;
  // One buffer serves the name and then the comment; it is zeroed between the two so no name bytes
  // trail the comment.
  char ansi[kCommentBytes * 2] = {};
  WideToAnsiText(name, ansi, static_cast<int>(kNameBytes));
  PutSlotText(record, kNameSlot, kNameBytes, ansi);
  WCHAR lines[1026] = {};
  int at = 0;
  // Each step writes at most two characters while at < 1024, so the result stays within 1025
  // characters and lines keeps its final NUL. For example, a\nb becomes a, CR, LF, b.
  for (int i = 0; comment[i] && at < 1024; ++i) {
    if (comment[i] == u'\\' && comment[i + 1] == u'n') {
      lines[at++] = u'\r';
      lines[at++] = u'\n';
      ++i;
    } else {
      lines[at++] = comment[i];
    }
  }
  std::memset(ansi, 0, sizeof ansi);
  WideToAnsiText(lines, ansi, static_cast<int>(kCommentBytes));
  PutSlotText(record, kCommentSlot, kCommentBytes, ansi);
  return true;
}

std::int32_t LoadFileItem(DriverContext* context, const void* record) {
  const DWORD method = Raw(context, fid::kdmPrnMethod);
  // Print methods 3, 5 and 7 refuse the load with -1 and set no API error.
  if (method == 3 || method == 5 || method == 7) return -1;
  bool lookFailed = false;
  const std::u16string path = UsableSettingsFile(record, &lookFailed);
  if (lookFailed) return Refuse(context, API_INTERNAL);
  if (path.empty()) return Refuse(context, API_FILE_UNUSABLE);
  // The file is checked against the locks only when some lock bit is set.
  if (AnyLockBitSet(context)) {
    const WCHAR* name = GetPrinterDisplayName(context);
    const int respects = SettingsFileRespectsLocks(context, path.c_str(), name ? name : u"", 0);
    if (respects < 0) {
      // A file whose values could not be read is not one that breaks a lock.
      const DWORD why = GetLastError();
      Refuse(context, API_INTERNAL);
      SetLastError(why);
      return -1;
    }
    // A file that breaks a lock gives -1 with no API error.
    if (!respects) return -1;
  }
  // The flag is set to 1 before the load; ReloadChapterData clears it again.
  if (context->work) context->work->chapterDataLoaded = 1;
  // A file missing some keys loads what it holds; only its status tells a refused file.
  LoadSettingsFile(context->hPrinter, path.c_str(), 0, context);
  // After the load, the margin fields are reset when the margin function is off.
  if (Raw(context, fid::kdmFuncSelectMargin) == 0) ResetMarginFields(context);
  ReadJobControlItemsForApi(context, 1);
  // The file's job items are stored together; items the library did not store fail the
  // call with an internal failure (the store's reason the last error), the printer's
  // settings not saved.
  if (!WriteJobControlItemForApi(context, 2u | 4u | 8u | 16u | 128u | 2048u)) {
    const DWORD why = GetLastError();
    Refuse(context, API_INTERNAL);
    SetLastError(why);
    return -1;
  }
  // A refused status leaves the loaded values in the context but does not save them to the
  // printer.
  if (GetSettingsFileStatus(context) != SFS_OK) return Refuse(context, API_SETTINGS_FILE_REFUSED);
  SaveDeviceSettingsBoth(context->hPrinter, context);
  return 1;
}

std::int32_t ReadFileItem(DriverContext* context, void* record) {
  // A null record asks only for the record size.
  if (!record) return kListRecordSize;
  bool lookFailed = false;
  const std::u16string path = UsableSettingsFile(record, &lookFailed);
  if (lookFailed) return Refuse(context, API_INTERNAL);
  if (path.empty()) return Refuse(context, API_FILE_UNUSABLE);
  // The load runs between a snapshot push and pop, with flag 0x8000. The status is taken before
  // the pop, so the result only tells whether the file is acceptable.
  if (!PushSettingsSnapshot(context)) return Refuse(context, API_INTERNAL);
  LoadSettingsFile(context->hPrinter, path.c_str(), 0x8000, context);
  const bool refused = GetSettingsFileStatus(context) != SFS_OK;
  PopSettingsSnapshot(context, 1);
  if (refused) return Refuse(context, API_SETTINGS_FILE_REFUSED);
  // The name and comment come from the settings file itself, in the section named after the
  // printer.
  if (!PutNameAndComment(record, path.c_str(), GetPrinterDisplayName(context), u"wdmPresetName", u"wdmPresetComment"))
    return Refuse(context, API_INTERNAL);
  return kListRecordSize;
}

std::int32_t ApplyPresetItem(DriverContext* context, const void* record) {
  const DWORD kind = At(record, 0);
  // Kind 1 records, and kinds too new for item 56, are refused without an API error.
  if (kind == 1 || KindNeedsNewerApi(56, kind)) return -1;
  const DWORD number = At(record, kPresetNumber);
  int count = 0;
  if (!ReadPresetCount(context, &count)) return Refuse(context, API_INTERNAL);
  // The caller counts presets from 1. Number 3 of 5 stores 2 in kdmPresetNo and applies preset
  // index 2. Number 0, or one past the count, gives -1.
  if (number < 1 || number > static_cast<DWORD>(count)) return -1;
  SetFieldValueById(context, fid::kdmPresetNo, number - 1);
  ApplyPresetByIndex(context, static_cast<int>(number - 1));
  SaveDeviceSettings(context->hPrinter, context, 3, DSL_INI_MODE);
  return 1;
}

std::int32_t ReadPresetItem(DriverContext* context, void* record, DWORD callerKind) {
  // Without capability 85, the item is refused with no API error.
  if (!IsCapabilityPresent(context, 85)) return -1;
  if (KindNeedsNewerApi(56, callerKind)) return Refuse(context, API_NEWER_KIND);
  if (!record) return kListRecordSize;
  DWORD number = At(record, kPresetNumber);
  // Number 0 stands for the current preset, and only API versions above 13 accept it.
  if (number == 0 && GetApiVersion() <= 13) return Refuse(context, API_NOT_CHANGEABLE);
  int count = 0;
  if (!ReadPresetCount(context, &count)) return Refuse(context, API_INTERNAL);
  if (number != 0 && number > static_cast<DWORD>(count)) return Refuse(context, API_NOT_CHANGEABLE);
  // The field holds the preset's number from 0 (its value id is another number).
  if (number == 0) number = ReadFieldRawById(context, fid::kdmPresetNo) + 1;
  // The record is left unfilled and only the size is answered.
  if (number == 255) return kListRecordSize;
  WCHAR nameKey[kPresetKeyChars] = {};
  WCHAR commentKey[kPresetKeyChars] = {};
  // Key kinds 1 and 2 name the preset's name and comment keys in the per-printer INI.
  MakePresetKey(nameKey, static_cast<int>(number - 1), 1);
  MakePresetKey(commentKey, static_cast<int>(number - 1), 2);
  if (!PutNameAndComment(record, GetUserIniPath(context), GetPrinterDisplayName(context), nameKey, commentKey))
    return Refuse(context, API_INTERNAL);
  return kListRecordSize;
}

// The chapter module reloads its work-area device settings and limits.
void ReloadChapterData(DriverContext* context) {
  // Clearing the flag before the module query makes the chapter module reload its data.
  if (context->work) context->work->chapterDataLoaded = 0;
  QueryModulesYesNo(context);
}

// The work-area device settings, the chapter list with them, written to the printer: the
// next call reloads the list from there.
std::int32_t SaveChapters(DriverContext* context) {
  SaveDeviceSettings(context->hPrinter, context, 3, DSL_INI_MODE);
  return 1;
}

std::int32_t SetChapters(DriverContext* context, const void* record) {
  const DWORD recordKind = At(record, 0);
  if (KindNeedsNewerApi(67, recordKind)) return -1;
  // Kind 0 carries the oldest layout; a kind past the newest is read as the newest.
  const DWORD kind = recordKind == 0 ? 1 : recordKind > 2 ? 2 : recordKind;
  const DWORD function = At(record, 4);
  // The function is 0 or 1; any other value is refused.
  if (function > 1) return -1;
  ReloadChapterData(context);
  const DWORD operation = At(record, 8);
  if (operation == 0) {
    // Operation 0 only switches the function. Turning it on with no chapters writes 0, so the
    // function stays off.
    Write(context, fid::kdmFuncSelectChapter, function == 1 && ChapterCount(context) == 0 ? 0 : function);
    return SaveChapters(context);
  }
  // The chapter function is on while the entry is checked against the chapter fields; the caller's
  // function is written once the checks pass.
  Write(context, fid::kdmFuncSelectChapter, 1);
  // The last page is in kind-2 records only: a kind-1 record ends before it.
  const DWORD first = At(record, 20), chapterKind = At(record, 24), tray = At(record, 28), print = At(record, 32),
              last = kind >= 2 ? At(record, 36) : 0;
  switch (operation) {
    case 2: {
      const DWORD number = At(record, 16);
      // The entry number counts from 1 and must name an existing chapter.
      if (number < 1 || number > ChapterCount(context)) return -1;
      break;
    }
    case 1:
      if (first < 1 || first > kMaxPage) return -1;
      if (chapterKind != 0 && chapterKind != 1 && chapterKind != 3) return -1;
      // Chapter kind 3 is accepted only from API version 15.
      if (chapterKind == 3 && GetApiVersion() < 15) return -1;
      if (chapterKind == 0) {
        if (!Acceptable(context, fid::wdmChapterTray, tray) || print > 2) return -1;
        // Print value 2 needs duplex on; otherwise the call is refused as a conflict.
        if (print == 2 && !Raw(context, fid::kdmFuncSelectDuplex)) return Refuse(context, API_CONFLICT);
        // The tray is written before the print option is checked, so the option rule sees the new
        // tray.
        Write(context, fid::wdmChapterTray, tray);
        SettingField* field = FindFieldById(context, fid::wdmChapterPrint);
        if (field && ValidateFeatureValueByOption(field, fid::wdmChapterPrint, print, context,
                                                  FindFieldOption(fid::wdmChapterPrint, context)) == OPTION_DISABLED)
          return Refuse(context, API_CONFLICT);
      } else if (chapterKind == 3) {
        if (!Acceptable(context, fid::wdmChapterTray, tray)) return -1;
        // A kind-1 record skips this range check, since its last page reads as 0.
        if (kind >= 2 && (last < 1 || last > kMaxPage || last < first)) return -1;
      }
      break;
    case 3:
      break;
    default:
      return -1;
  }
  Write(context, fid::kdmFuncSelectChapter, function);
  ChapterListRequest request{};
  if (operation == 1) {
    Write(context, fid::wdmChapterKind, chapterKind);
    // The page field holds the first page as decimal text, for example "12".
    WriteFieldAnsi(context, fid::wdmChapterPage, std::to_string(first));
    if (chapterKind == 0 || chapterKind == 3) Write(context, fid::wdmChapterTray, tray);
    if (chapterKind == 0) Write(context, fid::wdmChapterPrint, print);
    request.words[0] = first;
    request.words[2] = kind >= 2 ? last : 0;
    // Word 3 is preset to 1, so a service that finds no chapter page leaves the request refused.
    request.words[3] = 1;
    ChapterListService(context, 2, &request);
    if (request.words[3] != 0) return Refuse(context, API_CONFLICT);
    return SaveChapters(context);
  }
  if (operation == 2) {
    const DWORD before = ChapterCount(context);
    // The record's 1-based number becomes the service's 0-based index.
    request.words[0] = At(record, 16) - 1;
    request.words[1] = 1;
    ChapterListService(context, 3, &request);
    if (request.words[1] != 0) return Refuse(context, API_INTERNAL);
    // The count is read before the delete; removing the only chapter also turns the function off.
    if (before == 1) Write(context, fid::kdmFuncSelectChapter, 0);
    return SaveChapters(context);
  }
  // Operation 3 empties the list and turns the function off.
  ChapterListService(context, 4, &request);
  Write(context, fid::kdmFuncSelectChapter, 0);
  return SaveChapters(context);
}

// Checks that the settings now match what SetChapters asked for. The last page of a range is not
// compared.
std::int32_t VerifyChapters(DriverContext* context, const void* record) {
  const DWORD function = At(record, 4);
  const DWORD on = Raw(context, fid::kdmFuncSelectChapter);
  const DWORD count = ChapterCount(context);
  switch (At(record, 8)) {
    case 0:
      // With no chapters, operation 0 expects the function off; otherwise it expects the caller's
      // function.
      return (count == 0 ? on == 0 : on == function) ? 1 : -1;
    case 1: {
      if (count == 0 || on != function) return -1;
      const DWORD chapterKind = At(record, 24);
      if (Raw(context, fid::wdmChapterKind) != chapterKind) return -1;
      // For example, a first page of 7 in the record needs the page field to read "7".
      if (ReadFieldAnsi(context, fid::wdmChapterPage) != std::to_string(At(record, 20))) return -1;
      if ((chapterKind == 0 || chapterKind == 3) && Raw(context, fid::wdmChapterTray) != At(record, 28)) return -1;
      if (chapterKind == 0 && Raw(context, fid::wdmChapterPrint) != At(record, 32)) return -1;
      return 1;
    }
    case 2:
      // After a delete, chapters may remain, or the function is off.
      return count != 0 || on == 0 ? 1 : -1;
    case 3:
      return count == 0 && on == 0 ? 1 : -1;
    default:
      // Unknown operations pass.
      return 1;
  }
}

std::int32_t GetChapters(DriverContext* context, void* record, DWORD callerKind) {
  if (KindNeedsNewerApi(67, callerKind)) return Refuse(context, API_NEWER_KIND);
  // Kind 0 and kinds above 2 are answered in the kind-2 layout.
  const DWORD kind = callerKind == 0 || callerKind > 2 ? 2 : callerKind;
  const std::int32_t size = RecordSizeOfKind(67, kind, 36);
  if (!record) return size;
  ReloadChapterData(context);
  const DWORD number = At(record, 16);
  // Number 0 asks only for the function and the count; a number past the count is refused.
  if (number > ChapterCount(context)) return Refuse(context, API_NOT_CHANGEABLE);
  NotifyModules(context, MODEV_REVALIDATE, nullptr);
  // The settings are saved before the entry is read, because operation 5 reads the stored INI, not
  // the list in memory.
  SaveDeviceSettings(context->hPrinter, context, 3, DSL_INI_MODE);
  Put(record, 4, Raw(context, fid::kdmFuncSelectChapter));
  Put(record, 12, ChapterCount(context));
  if (number != 0) {
    ChapterListRequest request{};
    request.words[0] = number - 1;
    if (!ChapterListService(context, 5, &request)) return Refuse(context, API_INTERNAL);
    // Stored words 1 to 4 fill offsets 20 to 32; only kind-2 records take the last page at 36.
    for (DWORD i = 0; i < 4; ++i) Put(record, 20 + 4 * i, request.words[1 + i]);
    if (kind >= 2) Put(record, 36, request.words[5]);
  }
  return size;
}

// Operation 5: entry `index` as the per-printer INI holds it; false, with the read's error the
// last error, when the INI could not be read.
[[nodiscard]] bool ReadStoredEntry(DriverContext* context, DWORD index, DWORD* out) {
  const WCHAR* file = GetUserIniPath(context);
  const WCHAR* section = GetPrinterDisplayName(context);
  // Keys count from 1 and are widened byte by byte. For example, index 0 with "wdmChapterPage"
  // gives wdmChapterPage1.
  auto key = [index](const char* name) {
    char text[40];
    std::snprintf(text, sizeof text, "%s%u", name, index + 1);
    std::u16string wide;
    for (const char* p = text; *p; ++p) wide += static_cast<char16_t>(*p);
    return wide;
  };
  const char* const names[] = {"wdmChapterPage", "wdmChapterKind", "wdmChapterTray", "wdmChapterPrint"};
  DWORD read[4] = {};
  for (int i = 0; i < 4; ++i) {
    INT value = 0;
    if (!ReadIniIntChecked(section, key(names[i]).c_str(), 0, file, &value)) return false;
    read[i] = static_cast<DWORD>(value);
  }
  WCHAR range[17] = {};
  // The range text is read only for chapter kind 3.
  if (read[1] == 3 && !ReadIniStringChecked(section, key("wdmChapterPageRange").c_str(), u"", range, 17, file))
    return false;
  for (int i = 0; i < 4; ++i) out[i] = read[i];
  // The last page defaults to the first page.
  out[4] = out[0];
  if (out[1] != 3) return true;
  const WCHAR* number = range;
  // The last page is the number after the last '-'. "5-12" gives 12, and "5" gives 5.
  for (const WCHAR* p = range; *p; ++p)
    if (*p == u'-') number = p + 1;
  DWORD last = 0;
  // Parsing stops once the value passes kMaxPage, so it cannot overflow.
  for (const WCHAR* p = number; *p >= u'0' && *p <= u'9' && last <= kMaxPage; ++p) last = last * 10 + (*p - u'0');
  // A stored range past the last chapter page names no page.
  out[4] = last <= kMaxPage ? last : 0;
  return true;
}

}  // namespace

int ChapterListService(DriverContext* context, DWORD operation, ChapterListRequest* request) {
  // A null context or request gives 0.
  if (!context || !request) return 0;
  DWORD* words = request->words;
  switch (operation) {
    case 0: {
      // A count that could not be read is no count of 0: the service fails with the read's error.
      int count = 0;
      if (!ReadProfileCount(context, &count)) return 0;
      words[0] = static_cast<DWORD>(count);
      return 1;
    }
    case 1: {
      WCHAR* name = request->buffer;
      // A null buffer gives 1 with nothing written.
      if (!name) return 1;
      // The name buffer is zeroed first, so a missing control leaves an empty name and any copied
      // name stays NUL-ended.
      std::memset(name, 0, (kProfileNameChars + 1) * sizeof(WCHAR));
      // A profile that could not be read fails the service with the read's error: no other
      // profile's name is answered for it.
      if (!ShowProfile(context, static_cast<std::int32_t>(words[0]))) return 0;
      // The selected profile's name is read from the name edit control of the add-profile page.
      PageRecord* page = FindPageById(context, kAddProfilePage);
      ControlRecord* control = page ? FindControlById(context, page, kProfileNameEdit) : nullptr;
      if (!control || !control->field) return 1;
      WCHAR text[kProfileTextChars] = {};
      if (GetFieldString(context, control->field, text, kProfileTextChars))
        for (int i = 0; i < kProfileNameChars && text[i]; ++i) name[i] = text[i];
      return 1;
    }
    case 2: {
      PageRecord* page = FindPageById(context, kChapterPage);
      if (!page) return 1;
      const DWORD first = words[0];
      const DWORD last = words[2];
      char text[16];
      // First 3 and last 9 give "3-9"; a last page of 0 or 3 gives "3".
      if (last != 0 && last != first)
        std::snprintf(text, sizeof text, "%u-%u", first, last);
      else
        std::snprintf(text, sizeof text, "%u", first);
      WCHAR texts[1][16] = {};
      for (int i = 0; text[i] && i < 15; ++i) texts[0][i] = static_cast<WCHAR>(text[i]);
      // The page list is zero-ended and holds the one first page.
      const DWORD pages[2] = {first, 0};
      words[3] = static_cast<DWORD>(InsertChapterPages(context, page, pages, texts));
      return 1;
    }
    case 3:
      // The index travels through the handle's state. Without a state, the delete finds index -1
      // and refuses.
      if (ApiState* state = ApiStateOf(context)) state->chapterIndex = static_cast<std::int32_t>(words[0]);
      words[1] = static_cast<DWORD>(DeleteApiChapterEntry(context));
      return 1;
    case 4:
      ClearChapterList(context);
      words[0] = 0;
      return 1;
    case 5:
      // The five answer words start at word 1.
      return ReadStoredEntry(context, words[0], words + 1) ? 1 : 0;
    case 6:
      words[2] = static_cast<DWORD>(CompareChapterLists(context, request->listA, request->listB));
      return 1;
    default:
      return 0;
  }
}

int InsertChapterPages(DriverContext* context, PageRecord* page, const DWORD* pages, const WCHAR (*texts)[16]) {
  // Null arguments, or a failed allocation, count as refused.
  if (!context || !page || !pages) return 1;
  auto* parse = static_cast<ChapterParse*>(AllocMem(sizeof(ChapterParse)));
  if (!parse) return 1;
  int n = 0;
  // Pages are copied until the first 0 or kChapterWorkEntries entries; texts are optional.
  for (; n < kChapterWorkEntries && pages[n] != 0; ++n) {
    parse->pages[n] = pages[n];
    if (texts) std::memcpy(parse->texts[n], texts[n], sizeof parse->texts[n]);
  }
  parse->count = n;
  // The work block is freed before returning, whatever the merge answered.
  const WORD refusal = MergeChapterPages(context, parse);
  FreeMem(parse);
  return refusal == 0 ? 0 : 1;
}

int DeleteApiChapterEntry(DriverContext* context) {
  PageRecord* page = context ? FindPageById(context, kChapterPage) : nullptr;
  if (!page || !FindControlById(context, page, kChapterList)) return 1;
  ApiState* state = ApiStateOf(context);
  const std::int32_t index = state ? state->chapterIndex : -1;
  // A negative index, or one at or past the count, is refused with the list unchanged.
  if (index < 0 || static_cast<DWORD>(index) >= ChapterCount(context)) return 1;
  DeleteChapterEntry(context, index);
  return 0;
}

int ClearChapterList(DriverContext* context) {
  if (!context) return 0;
  ClearChapterEntries(context);
  int capacity = 0;
  // The whole array, up to its capacity, is zeroed after the entries are cleared.
  if (ChapterEntry* list = ChapterArray(context, &capacity))
    std::memset(list, 0, static_cast<std::size_t>(capacity) * sizeof(ChapterEntry));
  return 0;
}

int CompareChapterLists(DriverContext* context, const ChapterEntry* a, const ChapterEntry* b) {
  if (!context || !a || !b) return 1;
  // Both lists are the context's list or a copy of it: no more entries than its capacity,
  // whatever the entry count field says.
  int capacity = 0;
  ChapterArray(context, &capacity);
  const DWORD count = ChapterCount(context);
  // A count above the capacity reads as a mismatch.
  if (count > static_cast<DWORD>(capacity)) return 1;
  for (DWORD i = 0; i < count; ++i)
    if (a[i].pageNumber != b[i].pageNumber || a[i].kind != b[i].kind || a[i].trayValue != b[i].trayValue ||
        a[i].mode != b[i].mode)
      return 1;
  return 0;
}

std::int32_t SetListItem(DriverContext* context, DWORD id, void* record, BYTE*, std::int32_t) {
  // Set and get need the context's settings; verify does not. The changed and mode arguments are
  // not used.
  if (!context || !context->settings || !record) return -1;
  switch (id) {
    case STI_SETTINGS_FILE: return LoadFileItem(context, record);
    case STI_PRESET: return ApplyPresetItem(context, record);
    case STI_CHAPTER_PAGES: return SetChapters(context, record);
    default: return -1;
  }
}

std::int32_t VerifyListItem(DriverContext* context, DWORD id, void* record, BYTE*, std::int32_t) {
  if (!context || !record) return -1;
  switch (id) {
    // The stored field counts from 0 and the record counts from 1, so field value 2 matches record
    // number 3.
    case STI_PRESET: return ReadFieldRawById(context, fid::kdmPresetNo) + 1 == At(record, kPresetNumber) ? 1 : -1;
    case STI_CHAPTER_PAGES: return VerifyChapters(context, record);
    // Items without a check pass.
    default: return 1;
  }
}

std::int32_t GetListItem(DriverContext* context, DWORD id, void* record, DWORD kind) {
  if (!context || !context->settings) return -1;
  switch (id) {
    case STI_SETTINGS_FILE: return ReadFileItem(context, record);
    case STI_PRESET: return ReadPresetItem(context, record, kind);
    case STI_CHAPTER_PAGES: return GetChapters(context, record, kind);
    default: return -1;
  }
}

std::int32_t GetProfileCountForApi(DriverContext* context) {
  ChapterListRequest request{};
  // A failed service answers 0, the same as no profiles.
  if (!ChapterListService(context, 0, &request)) return 0;
  return static_cast<std::int32_t>(request.words[0]);
}

int GetProfileNameForApi(DriverContext* context, std::int32_t index, WCHAR* buffer) {
  // A null buffer gives 0 without asking the service.
  if (!buffer) return 0;
  ChapterListRequest request{};
  request.words[0] = static_cast<DWORD>(index);
  request.buffer = buffer;
  return ChapterListService(context, 1, &request) ? 1 : 0;
}
