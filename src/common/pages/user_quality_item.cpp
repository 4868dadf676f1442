#include "pages/user_quality_item.h"

#include <cstring>
#include <initializer_list>

#include "base/deliverable.h"
#include "base/driver_context.h"
#include "base/page_records.h"
#include "base/printer_paths.h"
#include "context/control_ids.h"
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
#include "modules/module_text.h"
#include "modules/module_ui.h"
#include "modules/profile_list.h"
#include "pages/open_page_refresh.h"
#include "stored/builtin_function_ids.h"
#include "stored/devmode_version_tag.h"
#include "stored/module_services.h"
#include "stored/paths_and_names.h"
#include "stored/quality_list.h"
#include "stored/snapshot_ring.h"
#include "win/kernel.h"

namespace {

// Colour-adjustment controls and the field each shows for all objects, text, line art and
// image.
struct Binding {
  WORD page;
  WORD control;
  WORD fields[4];
};

constexpr Binding kBindings[] = {
    {1021, 2258, {137, 967, 968, 969}},    {1021, 2256, {133, 961, 962, 963}},
    {1021, 2260, {134, 964, 965, 966}},    {1021, 2574, {132, 958, 959, 960}},
    {1021, 2820, {163, 1043, 1059, 1075}}, {1038, 2264, {138, 970, 971, 972}},
    {1038, 2263, {138, 970, 971, 972}},    {1038, 2267, {139, 973, 974, 975}},
    {1038, 2266, {139, 973, 974, 975}},    {1038, 2270, {140, 976, 977, 978}},
    {1038, 2269, {140, 976, 977, 978}},    {1038, 2273, {141, 979, 980, 981}},
    {1038, 2272, {141, 979, 980, 981}},    {1038, 2275, {142, 982, 983, 984}},
    {1038, 2274, {142, 982, 983, 984}},    {1038, 2277, {143, 985, 986, 987}},
    {1038, 2276, {143, 985, 986, 987}},    {1038, 2249, {0, 0, 0, 0}},
    {4010, 2256, {133, 961, 962, 963}},    {4010, 2574, {132, 958, 959, 960}},
};
static_assert(sizeof(kBindings) / sizeof(kBindings[0]) == 20);

constexpr int kAll = 0;

constexpr WORD kMatchingFields[4] = {fid::kdmColorMatchingMode, fid::wdmColorMatchingText, fid::wdmColorMatchingLine,
                                     fid::wdmColorMatchingImage};

SettingField* Field(DriverContext* context, WORD id) { return id ? FindFieldById(context, id) : nullptr; }

void Bind(DriverContext* context, ControlRecord* control, WORD fieldId) {
  SettingField* field = Field(context, fieldId);
  if (!control || !field) return;
  control->field = field;
  SetFieldChangeMark(field, 1);
}

// The colour-balance picture shows six fields: its data (nine words: type, 0, 0, six field
// ids) is copied per object kind into the context, so that two contexts never share it.
void BindBalancePicture(DriverContext* context, ControlRecord* control, int kind) {
  if (!control || !control->extraData || !context->work) return;
  WORD* data = context->work->colourBalanceData[kind];
  std::memcpy(data, control->extraData, sizeof context->work->colourBalanceData[kind]);
  if (data[0] != 1) return;  // not picture data
  for (int k = 0; k < 6; ++k)
    data[3 + k] = static_cast<WORD>(kind == kAll ? 138 + k : 970 + 3 * k + (kind - 1));
  control->extraData = data;
}

// 101-103 and 107: every control of the table shows the fields of one object kind.
void BindObjectKind(DriverContext* context, int kind) {
  for (const Binding& b : kBindings) {
    PageRecord* page = FindPageById(context, b.page);
    ControlRecord* control = page ? FindControlById(context, page, b.control) : nullptr;
    if (!control) continue;
    if (b.control == kBalancePicture) BindBalancePicture(context, control, kind);
    else Bind(context, control, b.fields[kind]);
  }
}

void ClearCombo(DriverContext* context, WORD controlId, WORD fallbackField) {
  ControlRecord* control = FindControlById(context, nullptr, controlId);
  SettingField* field = control ? GetControlField(context, control) : Field(context, fallbackField);
  if (field) WriteFieldRaw(context, field, static_cast<DWORD>(-1));
}

// 110: the intent combo shows kdmICMIntent, or with the matching types 1 and 2 the intent of
// the selected object kind.
void BindIntent(DriverContext* context) {
  ClearCombo(context, kUserQualityModeCombo, fid::KPD_IDC_USER_QUALITY_CHOICE_MODE);
  if (ReadFieldRawById(context, fid::kdmAdjustMode) == 0) return;
  WORD field = fid::kdmICMIntent;
  if (ReadFieldRawById(context, fid::kdmICMType) != 0) {
    const DWORD object = ReadFieldRawById(context, fid::kdmAdjustObject);
    if (object > 2) return;
    field = static_cast<WORD>(fid::wdmICMIntentText + object);
  }
  for (const Binding& b : kBindings) {
    if (b.control != kRenderingIntentCombo) continue;
    PageRecord* page = FindPageById(context, b.page);
    Bind(context, page ? FindControlById(context, page, b.control) : nullptr, field);
  }
}

[[nodiscard]] bool UserMacroSelected(DriverContext* context, int* entry) {
  const DWORD macro = ReadFieldRawById(context, fid::kdmUserPrintMacro);
  if (ReadFieldRawById(context, fid::kdmUseUserMacro) != 1 || macro < 32 || macro > 39) return false;
  *entry = static_cast<int>(macro - 32);
  return true;
}

// What the profile list could not take, said with the failing call's error (taken before the
// INI's name is looked up).
void SayProfilesNotStored(DriverContext* context) {
  const DWORD error = GetLastError();
  ShowModuleStoreFailure(context, error, GetUserIniPath(context));
}

// Adding a profile: a full list is warned of; a profile that could not be stored (nor its
// count) is said, the list as it was.
void AddShownProfile(DriverContext* context) {
  const ProfileChange change = AddProfile(context);
  if (change == ProfileChange::kFailed)
    SayProfilesNotStored(context);
  else if (change == ProfileChange::kFull && CurrentDeliverable() == Deliverable::Interface)
    ShowModuleWarning(context, 10079, false);
}

// A profile store that failed is said; the profile is as it was.
void StoreShownProfile(DriverContext* context, int i) {
  if (!StoreProfile(context, i)) SayProfilesNotStored(context);
}

[[nodiscard]] bool KdmAdjustModeAllowed(DriverContext* context) {
  SettingField* field = Field(context, fid::kdmAdjustMode);
  if (!field) return false;
  const int r = CheckOptionValueSimple(field, fid::kdmAdjustMode, ReadFieldRaw(context, field), context);
  return r == OPTION_VALID || r == OPTION_HIDDEN;
}

// The built-in functions that come in runs of numbers, one for each object kind or matching
// field; false for any other number.
[[nodiscard]] bool RunNumberedItem(DriverContext* context, WORD number) {
  auto in = [number](WORD first, WORD last) { return number >= first && number <= last; };
  if (in(BIF_BIND_OBJECT_KIND_FIRST, BIF_BIND_OBJECT_KIND_LAST)) {
    BindObjectKind(context, number - BIF_BIND_OBJECT_KIND_FIRST + 1);
  } else if (in(BIF_BIND_OBJECT_KIND_INTENT_FIRST, BIF_BIND_OBJECT_KIND_INTENT_LAST)) {
    BindObjectKind(context, number - BIF_BIND_OBJECT_KIND_INTENT_FIRST + 1);
    BindIntent(context);
  } else if (in(BIF_SHOW_PROFILE_FIRST, BIF_SHOW_PROFILE_LAST)) {
    ShowProfileInControls(context, ProfileIndexOfField(context, kMatchingFields[number - BIF_SHOW_PROFILE_FIRST]));
  } else if (in(BIF_STORE_PROFILE_FIRST, BIF_STORE_PROFILE_LAST)) {
    StoreShownProfile(context, ProfileSlotOfField(context, kMatchingFields[number - BIF_STORE_PROFILE_FIRST]));
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::int32_t UserQualityModuleItem(DriverContext* context, WORD number, void*) {
  if (!context || !context->work) return 0;
  if (RunNumberedItem(context, number)) return 1;
  const bool pages = CurrentDeliverable() == Deliverable::Interface;
  switch (number) {
    case BIF_CLEAR_QUALITY_MODE:
      ClearCombo(context, kUserQualityModeCombo, fid::KPD_IDC_USER_QUALITY_CHOICE_MODE);
      break;
    case BIF_BIND_ALL_OBJECT_KINDS:
      BindObjectKind(context, kAll);
      break;
    case BIF_BIND_ALL_OBJECT_KINDS_INTENT:
      BindObjectKind(context, kAll);
      BindIntent(context);
      break;
    case BIF_BIND_ADJUSTED_OBJECT_INTENT: {
      const DWORD object = ReadFieldRawById(context, fid::kdmAdjustObject);
      if (object <= 2) BindObjectKind(context, static_cast<int>(object) + 1);
      BindIntent(context);
      break;
    }
    case BIF_BIND_INTENT:
      BindIntent(context);
      break;
    case BIF_ADD_PROFILE:
      AddShownProfile(context);
      break;
    case BIF_DELETE_PROFILE: {
      // A delete that failed changed nothing: it is said, and the selection stays.
      const int i = SelectedProfileSlot(context);
      int left = 0;
      const ProfileChange change = DeleteProfile(context, i, &left);
      if (change == ProfileChange::kFailed) {
        SayProfilesNotStored(context);
        break;
      }
      if (change == ProfileChange::kDone && i >= left && !SelectProfile(context, -1)) SayProfilesNotStored(context);
      SaveColorMatchingState(context);
      NotifyModules(context, MODEV_RECHECK_PROFILES, nullptr);
      if (pages) RefreshOpenPage(context);
      break;
    }
    case BIF_STORE_SELECTED_PROFILE:
      StoreShownProfile(context, SelectedProfileSlot(context));
      break;
    case BIF_STORE_SELECTED_PROFILE_REFRESH:
      CallModuleItemHooks(context, BIF_STORE_SELECTED_PROFILE);
      if (pages) RefreshOpenPage(context);
      break;
    case BIF_ADD_PROFILE_REFRESH: {
      CallModuleItemHooks(context, BIF_ADD_PROFILE);
      // A count that could not be read selects nothing (neither the first entry nor the
      // model's default in the added profile's place): the box says why.
      int count = 0;
      if (!ReadProfileCount(context, &count) || !SelectProfile(context, count - 1)) SayProfilesNotStored(context);
      if (pages) RefreshOpenPage(context);
      break;
    }
    case BIF_SHOW_CURRENT_PROFILE:
      if (KdmAdjustModeAllowed(context)) {
        const WORD field = CurrentColorMatchingField(context);
        const int i = field ? ProfileIndexOfField(context, field) : -1;
        if (i >= 0) ShowProfileInControls(context, i);
      }
      break;
    case BIF_CLEAR_DENSITY_TYPE:
      ClearCombo(context, kDensityTypeCombo, 0);
      break;
    case BIF_APPLY_USER_MACRO_QUALITY: {
      int entry = 0;
      const DWORD macro = ReadFieldRawById(context, fid::kdmUserPrintMacro);
      // An entry that could not be read applies nothing and is said.
      if (macro >= 32 && macro <= 39 && UserMacroSelected(context, &entry) && !ApplyQualityByIndex(context, entry))
        ShowModuleStoreFailure(context, GetLastError(), nullptr);
      RefreshOpenPage(context);
      break;
    }
    case BIF_COPY_USER_MACRO_QUALITY_FILE: {
      int entry = 0;
      // A copy that failed is said with its error (an index outside the list or an entry
      // without a file copies nothing and says nothing).
      if (UserMacroSelected(context, &entry)) {
        SetLastError(ERROR_SUCCESS);
        if (!CopyQualityEntryFile(context, entry) && GetLastError() != ERROR_SUCCESS)
          ShowModuleStoreFailure(context, GetLastError(), nullptr);
      }
      break;
    }
    case BIF_SAVE_USER_MACRO_QUALITY: {
      // An entry that could not be stored is said; its name is as it was.
      int entry = 0;
      if (UserMacroSelected(context, &entry) && !SaveQualityEntry(context, entry)) {
        const DWORD error = GetLastError();
        ShowModuleStoreFailure(context, error, nullptr);
      }
      break;
    }
    default: return 0;
  }
  return 1;
}
