// The user quality and colour profile module: built-in functions 100-124, 308, 310, 311 and
// 325, and events 15, 16, 36, 56 and 58.
#include "modules/user_quality_module.h"

#include <cstring>
#include <initializer_list>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/ini_files.h"
#include "base/page_records.h"
#include "base/printer_paths.h"
#include "context/control_ids.h"
#include "context/custom_paper_limits.h"
#include "context/devmode_checks.h"
#include "context/field_value_checks.h"
#include "context/module_chapter_services.h"
#include "context/module_events.h"
#include "context/quality_apply.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/dictionary_pages.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/languages.h"
#include "model/field_checks.h"
#include "model/module_event_ids.h"
#include "modules/chapter_module.h"
#include "modules/copies_judge_hook.h"
#include "modules/custom_paper_module.h"
#include "modules/font_substitution_module.h"
#include "modules/module_matrix.h"
#include "modules/module_text.h"
#include "modules/module_ui.h"
#include "modules/no_control_messages.h"
#include "modules/options_module.h"
#include "modules/preset_module.h"
#include "modules/profile_list.h"
#include "modules/setting_lock_module.h"
#include "modules/stamp_module.h"
#include "modules/summary_module.h"
#include "stored/devmode_version_tag.h"
#include "stored/field_value_or_string.h"
#include "stored/module_services.h"
#include "stored/paths_and_names.h"
#include "stored/quality_list.h"
#include "stored/snapshot_ring.h"
#include "win/errors.h"
#include "win/kernel.h"

namespace {

// A default no stored value is: tells a missing key from any value.
constexpr WCHAR kMissingKey[] = u"\x1F";

constexpr WORD kDensitySliders[] = {3032, 3035, 3038};
constexpr WORD kFirstProfileOption = 565;
constexpr WORD kMatchingFields[4] = {fid::kdmColorMatchingMode, fid::wdmColorMatchingText, fid::wdmColorMatchingLine,
                                     fid::wdmColorMatchingImage};

// Event 36: with a user quality entry selected, a colour-matching field that names a
// profile no longer in the list takes the value the entry stores.
void RecheckProfileValues(DriverContext* context) {
  const std::int32_t entry = GetUserMacroIndex(context);
  if (entry < 0) return;
  DWORD before[4], stored[4];
  for (int k = 0; k < 4; ++k) before[k] = ReadFieldRawById(context, kMatchingFields[k]);
  // An entry that could not be applied gives no stored values: none is put back (as for a
  // count that could not be read, below).
  const int pushed = PushSettingsSnapshot(context);
  const bool applied = ApplyQualityByIndex(context, entry);
  for (int k = 0; k < 4; ++k) stored[k] = ReadFieldRawById(context, kMatchingFields[k]);
  if (pushed) PopSettingsSnapshot(context, 1);
  if (!applied) return;
  // A count that could not be read puts back no value: none is taken for past the list.
  int count = 0;
  if (!ReadProfileCount(context, &count)) return;
  for (int k = 0; k < 4; ++k)
    if (before[k] >= kFirstProfileValue && before[k] - kFirstProfileValue >= static_cast<DWORD>(count))
      WriteFieldRawById(context, kMatchingFields[k], stored[k]);
}

// A read or write of the copy that failed: its error into the block (the first one kept).
std::int32_t CopyFailed(IniCopyEventBlock* b) {
  if (b->error == 0) b->error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
  return 0;
}

std::int32_t CopyInstallKeys(DriverContext* context, IniCopyEventBlock* b) {
  const WCHAR* code = GetLanguageCodeOfSetting(context);
  if (!b || !b->source || !b->destination || !code || !code[0]) return 0;
  // Only the keys the source has are copied: a missing limit written as 0 would refuse
  // every profile added afterwards.
  // A key that could not be read is not written as 0: the copy stops with the read's error.
  for (const WCHAR* key : {u"CmmMax", u"CmmDefault"}) {
    WCHAR value[16];
    SetLastError(ERROR_SUCCESS);
    if (!ReadIniStringChecked(code, key, kMissingKey, value, 16, b->source)) return CopyFailed(b);
    if (value[0] == 0 || WideEquals(value, kMissingKey)) continue;
    INT number = 0;
    if (!ReadIniIntChecked(code, key, 0, b->source, &number)) return CopyFailed(b);
    WCHAR text[16];
    FormatWide(text, 16, "%d", number);
    if (!WriteIniString(code, key, text, b->destination)) return CopyFailed(b);
  }
  INT count = -1;
  SetLastError(ERROR_SUCCESS);
  if (b->keepCount && !ReadIniIntChecked(code, u"CmmCount", -1, b->destination, &count)) return CopyFailed(b);
  if (!b->keepCount || count < 0) {
    INT number = 0;
    if (!ReadIniIntChecked(code, u"CmmDefault", 0, b->source, &number)) return CopyFailed(b);
    WCHAR text[16];
    FormatWide(text, 16, "%d", number);
    if (!WriteIniString(code, u"CmmCount", text, b->destination)) return CopyFailed(b);
  }
  return 1;
}

}  // namespace

std::int32_t UserQualityModuleEvent(DriverContext* context, DWORD event, void* block, void*) {
  if (!context) return 0;
  switch (event) {
    case MODEV_INI_COPY: return CopyInstallKeys(context, static_cast<IniCopyEventBlock*>(block));
    case MODEV_UI_STRING: {
      auto* b = static_cast<UiStringEventBlock*>(block);
      if (!b || b->stringId < kFirstProfileOption || b->stringId >= kFirstProfileOption + kMaxProfiles) return 0;
      if (b->text && b->size > 0 && context->work) {
        // The name of the profile, read without disturbing the profile being shown.
        WCHAR name[kProfileTextChars], path[kProfileTextChars];
        CopyWide(name, kProfileTextChars, context->work->profileName);
        CopyWide(path, kProfileTextChars, context->work->profilePath);
        const DWORD shownError = context->work->profileShownError;
        DropAnswer(ShowProfile(context, static_cast<int>(b->stringId - kFirstProfileOption)),
                   "a list entry's text only: a name that could not be read is listed blank, and the profile shown "
                   "before is put back below with its state, so no store takes the blank");
        CopyWide(b->text, static_cast<std::size_t>(b->size), context->work->profileName);
        CopyWide(context->work->profileName, kProfileTextChars, name);
        CopyWide(context->work->profilePath, kProfileTextChars, path);
        context->work->profileShownError = shownError;
      }
      return 1;
    }
    case MODEV_RECHECK_PROFILES:
      RecheckProfileValues(context);
      return 1;
    case MODEV_DENSITY_PICTURE: {
      auto* b = static_cast<DensityPictureEventBlock*>(block);
      if (b && b->control && b->control->controlId == kDensitySample) {
        WORD field = 0;
        if (b->pictureId == 6990) field = fid::kdmTonerSaveDensityImage;
        else if (b->pictureId == 6982) field = fid::kdmTonerSaveDensityText;
        else if (b->pictureId == 7668) field = fid::kdmTonerSaveDensityLine;
        if (field) {
          const DWORD v = ReadFieldRawById(context, field);
          if (v <= 2) b->answer = v == 0 ? 25 : v == 1 ? 13 : 0;
        }
      }
      return 1;
    }
    case MODEV_SLIDER_DIRECTION: {
      auto* b = static_cast<ControlValueEventBlock*>(block);
      if (b && b->control)
        for (WORD id : kDensitySliders)
          if (b->control->controlId == id) b->value = 1;
      return 1;
    }
    default: return 0;
  }
}
