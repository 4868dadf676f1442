// Wiring and binding of a context's page and control tables.
#include "pages/page_binding.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <mutex>

#include "base/driver_context.h"
#include "base/id_lists.h"
#include "base/ini_files.h"
#include "base/printer_paths.h"
#include "base/ui_string_completion.h"
#include "context/chapter_entries.h"
#include "context/control_ids.h"
#include "context/free_size_load_save.h"
#include "context/locale_text.h"
#include "context/module_loading.h"
#include "context/page_flags.h"
#include "context/preset_apply.h"
#include "context/quality_apply.h"
#include "context/stamp_apply.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/wide_to_ansi.h"
#include "model/free_size_entries.h"
#include "model/module_dispatch.h"
#include "model/option_lookup.h"
#include "model/option_walk.h"
#include "model/page_ids.h"
#include "modules/chapter_list.h"
#include "modules/chapter_module.h"
#include "modules/control_extra_data.h"
#include "modules/judge_hook_dispatch.h"
#include "pages/control_kinds.h"
#include "pages/page_cursors.h"
#include "stored/field_value_or_string.h"
#include "stored/free_size_list.h"
#include "stored/paths_and_names.h"
#include "stored/preset_list.h"
#include "stored/quality_list.h"
#include "stored/snapshot_ring.h"
#include "stored/stamp_list.h"
#include "stored/ui_strings.h"
#include "win/paint.h"
#include "win/window.h"

namespace {

// {page (0 = every page), control id, flags added}.
struct FlagRow {
  WORD page;
  WORD control;
  DWORD flags;
};

constexpr FlagRow kControlFlags[] = {
    {0, 2032, 0x100000}, {0, 2041, 0x100000}, {0, 2100, 0x10000}, {0, 2102, 0x20000}, {0, 2895, 0x1000000},
    {0, 2038, CTLF_SAVE_PRESET}, {0, 2080, CTLF_SAVE_PRESET}, {0, 2097, CTLF_SAVE_PRESET},
    {0, 2115, CTLF_SAVE_PRESET}, {0, 2715, CTLF_SAVE_PRESET}, {0, 2923, CTLF_SAVE_PRESET},
    {0, 3115, CTLF_SAVE_PRESET},
    {0, 2263, CTLF_NO_UPDOWN_STEP}, {0, 2266, CTLF_NO_UPDOWN_STEP}, {0, 2269, CTLF_NO_UPDOWN_STEP},
    {0, 2272, CTLF_NO_UPDOWN_STEP}, {0, 2274, CTLF_NO_UPDOWN_STEP}, {0, 2276, CTLF_NO_UPDOWN_STEP},
    {0, 2322, CTLF_NO_UPDOWN_STEP}, {0, 2325, CTLF_NO_UPDOWN_STEP}, {0, 2328, CTLF_NO_UPDOWN_STEP},
    {0, 2344, CTLF_NO_UPDOWN_STEP}, {0, 2419, CTLF_NO_UPDOWN_STEP}, {0, 2421, CTLF_NO_UPDOWN_STEP},
    {0, 2470, CTLF_NO_UPDOWN_STEP}, {0, 2602, CTLF_NO_UPDOWN_STEP}, {0, 2649, CTLF_NO_UPDOWN_STEP},
    {0, 2935, CTLF_NO_UPDOWN_STEP}, {0, 2953, CTLF_NO_UPDOWN_STEP}, {0, 2956, CTLF_NO_UPDOWN_STEP},
    {0, 2965, CTLF_NO_UPDOWN_STEP}, {0, 3031, CTLF_NO_UPDOWN_STEP}, {0, 3034, CTLF_NO_UPDOWN_STEP},
    {0, 3037, CTLF_NO_UPDOWN_STEP},
    {0, 2341, CTLF_TEXT_LIMIT_260}, {0, 2586, CTLF_TEXT_LIMIT_260},
    {0, 2243, CTLF_KEEP_BLANKS}, {0, 2423, CTLF_KEEP_BLANKS}, {0, 2532, CTLF_KEEP_BLANKS},
    {0, 2988, CTLF_KEEP_BLANKS}, {0, 2996, CTLF_KEEP_BLANKS}, {0, 2999, CTLF_KEEP_BLANKS},
    {0, 3003, CTLF_KEEP_BLANKS}, {0, 3006, CTLF_KEEP_BLANKS}, {0, 3058, CTLF_KEEP_BLANKS},
    {0, 3059, CTLF_KEEP_BLANKS}, {0, 3107, CTLF_KEEP_BLANKS}, {1039, 2667, CTLF_KEEP_BLANKS},
};

constexpr WORD kPictureListIds[] = {2085, 2087, 2100, 2102, 2895, 2941, 2457};
constexpr WORD kNoStateReinitIds[] = {2164, 2036, 2078, 2095, 2921, 3112, 2109, 2713, 2134, 2384};

// {page, control, source page, source control}: the control takes the source's item id.
struct ShareRow {
  WORD page, control, fromPage, fromControl;
};
constexpr ShareRow kSharedItems[] = {
    {1003, 2078, 1002, 2036}, {1004, 2095, 1002, 2036}, {4016, 2921, 1002, 2036}, {4030, 3112, 1002, 2036},
    {1005, 2109, 1002, 2036}, {1042, 2713, 1002, 2036}, {1001, 2408, 1007, 2145}, {1032, 2452, 1007, 2145},
    {1032, 2453, 1007, 2146}, {1033, 2455, 1021, 2281}, {4004, 2385, 4004, 2289}, {1009, 2385, 1009, 2380},
    {4004, 2384, 4004, 2290}, {1009, 2384, 1009, 2382},
};
// The preset-name edits that store into the field of 2145 (page 1007).
constexpr ShareRow kSharedNameStorage[] = {
    {1002, 2388, 1007, 2145}, {1003, 2389, 1007, 2145}, {1004, 2390, 1007, 2145}, {1005, 2391, 1007, 2145},
    {4016, 2924, 1007, 2145}, {4030, 3113, 1007, 2145}, {1042, 2733, 1007, 2145},
    {1017, 2392, 1017, 2220}, {1017, 2393, 1017, 2221}, {1017, 2394, 1017, 2224}, {1017, 2395, 1017, 2225},
};
constexpr WORD kFieldAliases[][2] = {{92, 954},   {94, 955},   {120, 956},  {121, 957},  {511, 1097},
                                     {522, 1110}, {343, 1163}, {343, 1164}, {347, 1165}, {347, 1166},
                                     {919, 1167}, {919, 1168}};

// {stored, value id}: stored -1 is "no preset" (118), n is 119 + n.
const ValueMapEntry kPresetValueMap[] = {
    {0xFFFFFFFFu, 118}, {0, 119},  {1, 120},  {2, 121},  {3, 122},  {4, 123},  {5, 124},  {6, 125},  {7, 126},
    {8, 127},           {9, 128},  {10, 129}, {11, 130}, {12, 131}, {13, 132}, {14, 133}, {15, 134}, {0, 0}};

// The shared blocks: the sample picture's {type 1, 0, 0, six field ids} and the preview
// picture's {type 8, 14 stamp field ids}. Built once per process and read-only after.
WORD g_sampleBlock[9];
WORD g_previewBlock[15];
std::once_flag g_sharedOnce;

void BuildSharedBlocks(DriverContext* context) {
  g_sampleBlock[0] = kExtraSample;
  // The sample picture names no control of its own: each position shows its default
  // field, kdmBrightness (138) to kdmColorBalanceB (143).
  for (int i = 0; i < 6; ++i) g_sampleBlock[3 + i] = static_cast<WORD>(138 + i);
  g_previewBlock[0] = kExtraPreview;
  // The table's own block of page 1002's preview names the stamp settings by their
  // item ids, in the order the preview reads them; each becomes the field of its item (a
  // zero stays zero).
  PageRecord* layout = FindPageById(context, kPaperPage);
  const ControlRecord* preview = layout ? FindControlById(context, layout, kPreviewPicture) : nullptr;
  const auto* items = static_cast<const WORD*>(GetControlExtraData(preview, kExtraPreview));
  for (int i = 0; i < 14; ++i) {
    const SettingField* bound =
        items && items[1 + i] ? FindFieldByKeyword(context, static_cast<std::int16_t>(items[1 + i])) : nullptr;
    g_previewBlock[1 + i] = bound ? bound->id : 0;
  }
  g_previewBlock[2] = fid::wdmWmFontName;
}

ControlRecord* ControlOn(DriverContext* context, WORD pageId, WORD controlId) {
  PageRecord* page = FindPageById(context, pageId);
  return page ? FindControlById(context, page, controlId) : nullptr;
}

void ForEachControl(DriverContext* context, void (*fn)(DriverContext*, PageRecord&, ControlRecord&)) {
  for (int p = 0; p < context->pages.count; ++p) {
    PageRecord& page = context->pages.records[p];
    for (int i = 0; i < page.controlCount && page.controls; ++i) fn(context, page, page.controls[i]);
  }
}

void WireControlFlags(DriverContext* context, PageRecord& page, ControlRecord& c) {
  for (const FlagRow& r : kControlFlags) {
    if (r.control == c.controlId && (r.page == 0 || r.page == page.pageId)) c.flags |= r.flags;
  }
  if (((page.pageId == kVersionPage && c.controlId == kHiddenFunctionLabel) ||
       (page.pageId == kVersion2Page && c.controlId == kHiddenFunctionLabel2)) &&
      ReadFieldRawById(context, fid::KPD_kdmPropertyType) == 0)
    c.flags |= CTLF_HIDDEN_FUNCTION;
  if (c.kind == kOwnerDrawnListKind && In(kPictureListIds, c.controlId)) c.flags |= CTLF_PICTURE_ITEMS;
  if (c.kind >= 42 && c.kind <= 49 && In(kNoStateReinitIds, c.controlId)) c.flags |= CTLF_NO_STATE_REINIT;
  if (page.pageId == kLockPage && c.lockMessageId) c.runtimeMarks |= 1u;
}

void CopyStorage(SettingField* to, const SettingField* from, bool withType) {
  if (!to || !from) return;
  to->offset = from->offset;
  if (withType) to->type = from->type;
}

// The preset name and comment of the selected preset, from the per-printer INI. False, with
// neither changed and the read's error the last error, when the INI could not be read (a later
// save would store them empty).
[[nodiscard]] bool LoadPresetNameCache(DriverContext* context) {
  // The field holds the preset's index; its value (through the preset map) is 119 + n.
  const int n = static_cast<int>(GetFieldValueById(context, fid::kdmPresetNo)) - 119;
  if (n < 0 || n > 15) return true;
  const WCHAR* ini = GetUserIniPath(context);
  const WCHAR* section = GetPrinterSectionName(context);
  if (!ini || !section) return true;
  struct Target {
    int kind;
    BYTE* (*address)(DriverContext*);
    int size;
  };
  const Target targets[] = {{1, &GetPresetNameField, 37}, {2, &GetPresetCommentField, 513}};
  WCHAR texts[2][1025] = {};
  for (int i = 0; i < 2; ++i) {
    WCHAR key[kPresetKeyChars];
    MakePresetKey(key, n, targets[i].kind);
    if (!ReadIniStringChecked(section, key, u"", texts[i], 1025, ini)) return false;
  }
  for (int i = 0; i < 2; ++i) {
    if (BYTE* at = targets[i].address(context)) WideToAnsi(reinterpret_cast<char*>(at), texts[i], targets[i].size);
  }
  return true;
}

}  // namespace

bool IsFilePage(const PageRecord* page) { return page && (page->flags & PGF_FILE_PAGES) != 0; }
bool IsNotFilePage(const PageRecord* page) { return !IsFilePage(page); }

const WORD* SharedSampleExtraData() { return g_sampleBlock[0] ? g_sampleBlock : nullptr; }
const WORD* SharedPreviewExtraData() { return g_previewBlock[0] ? g_previewBlock : nullptr; }

void WirePageControls(DriverContext* context) {
  if (!context || !context->pages.records) return;
  // 1. Run-time flags of the fields.
  ApplyPageFieldFlags(context);
  // 2. Control flags.
  ForEachControl(context, &WireControlFlags);
  // 3. The preset value map on kdmPresetNo and the maintenance list's field.
  SettingField* presetFields[] = {FindFieldById(context, fid::kdmPresetNo),
                                  GetControlField(context, ControlOn(context, kMaintenancePage, kMaintenanceList))};
  for (SettingField* f : presetFields) {
    if (f && f->side) f->side->valueMap = kPresetValueMap;
  }
  // 4. Shared items.
  for (const ShareRow& r : kSharedItems) {
    ControlRecord* to = ControlOn(context, r.page, r.control);
    const ControlRecord* from = ControlOn(context, r.fromPage, r.fromControl);
    if (to && from) to->itemId = from->itemId;
  }
  // 5. Shared storage and field aliases: a field that takes another's type may take its area.
  context->fields.builtInAreas = false;
  for (const ShareRow& r : kSharedNameStorage) {
    SettingField* to = GetControlField(context, ControlOn(context, r.page, r.control));
    const SettingField* from = GetControlField(context, ControlOn(context, r.fromPage, r.fromControl));
    CopyStorage(to, from, r.page == kFreeSizePage);
  }
  for (WORD id : {kPresetNameEdit, kPresetCommentEdit}) {
    if (SettingField* f = GetControlField(context, ControlOn(context, kMaintenancePage, id)))
      f->marks = static_cast<WORD>((f->marks & ~0xCu) | (1u << 2));
  }
  for (const auto& alias : kFieldAliases)
    CopyStorage(FindFieldById(context, alias[1]), FindFieldById(context, alias[0]), true);
  // 6. Extra data: the shared blocks are made once per process; each context only points
  // its own controls at them.
  std::call_once(g_sharedOnce, [context] { BuildSharedBlocks(context); });
  for (int p = 0; p < context->pages.count; ++p) {
    PageRecord& page = context->pages.records[p];
    for (int i = 0; i < page.controlCount && page.controls; ++i) {
      ControlRecord& c = page.controls[i];
      if (page.pageId == kUserBalancePage && c.controlId == kBalancePicture) c.extraData = g_sampleBlock;
      if (c.controlId == kPreviewPicture || (page.pageId == kPresetPage && c.controlId == kPresetIconList) ||
          (page.pageId == kMaintenancePage && c.controlId == kMaintenanceList))
        c.extraData = g_previewBlock;
    }
  }
}

bool BindPageControls(DriverContext* context, PageRecord* page) {
  if (!context || !context->work) return true;
  WorkArea* work = context->work;
  // 1. The interface has started; not a user change.
  SettingField* uiStart = nullptr;
  if (ReadFieldRawById(context, fid::wdmUIStart, &uiStart) == 0 && uiStart) {
    WriteFieldRaw(context, uiStart, 1);
    SetFieldChangeMark(uiStart, 0);
  }
  // 2. The chapter list.
  if (!work->chapterEntries) {
    ChapterArray(context, nullptr);
    QueryModulesYesNo(context);
  }
  (void)page;
  // 3. Bound once per context.
  if (work->sheet.bound) return true;
  // 4-5.
  WirePageControls(context);
  for (int p = 0; p < context->pages.count && context->pages.records; ++p) {
    PageRecord& pg = context->pages.records[p];
    for (int i = 0; i < pg.controlCount && pg.controls; ++i) {
      ControlRecord& c = pg.controls[i];
      c.field = FindFieldByKeyword(context, static_cast<std::int16_t>(c.itemId));
      c.option = nullptr;
      if (context->model) {
        WORD itemId = c.itemId;
        if (c.kind == kSpinBarKind && c.linkedId) {
          if (const ControlRecord* buddy = FindControlById(context, &pg, c.linkedId)) itemId = buddy->itemId;
        }
        c.option = OptionRecordAddress(GetOptionNode(context, itemId));
      }
      if (c.alternateId == 0) c.alternateId = c.controlId;
    }
  }
  // 6.
  SetChangeFlags(context, 0);
  // Free sizes that could not be read are never bound as empty ones (a later save would
  // store them so): the binding fails with the read's error and is done again whole.
  if (!InitFreeSizes(context)) return false;
  // 7. The cursors, and the brushes of the dialogs (deleted with the context).
  LoadPageCursors(context);
  work->buttonFaceColour = GetSysColor(COLOR_BTNFACE);
  if (!work->faceBrush) work->faceBrush = CreateSolidBrush(work->buttonFaceColour);
  if (!work->whiteBrush) work->whiteBrush = CreateSolidBrush(0xFFFFFF);
  // 8. The preset name cache; 9. the stamp. Neither is taken from a read that failed: the
  // binding fails with its error.
  if (!LoadPresetNameCache(context)) return false;
  int stampCount = 0;
  if (!ReadStampCountChecked(context, &stampCount)) return false;
  SettingField* wmOn = nullptr;
  SettingField* wmId = nullptr;
  const DWORD on = ReadFieldRawById(context, fid::kdmFuncSelectWaterMark, &wmOn);
  const DWORD id = ReadFieldRawById(context, fid::kdmWmID, &wmId);
  if (on == 0 || static_cast<int>(id) >= stampCount) {
    if (wmOn) WriteFieldRaw(context, wmOn, 0);
    if (wmId) WriteFieldRaw(context, wmId, 0);
  } else {
    const DWORD kind = ReadFieldRawById(context, fid::kdmWmKind);
    // A stamp that could not be read is never bound in part: the binding fails with the read's
    // error and is done again whole.
    if (kind >= 1 && kind <= 3) {
      if (ApplyStamp(context, static_cast<int>(id)) != 1) return false;
      if (wmId) WriteFieldRaw(context, wmId, id);
    }
  }
  // 10. The user quality.
  // A user quality entry that could not be applied fails the binding with its error, as a
  // stamp does: it is done again whole.
  if (ReadFieldRawById(context, fid::kdmUseUserMacro) == 1 &&
      !ApplyQualityByIndex(context, static_cast<int>(ReadFieldRawById(context, fid::kdmUserPrintMacro)) - 32))
    return false;
  // 11.
  SetDirtyFlag(context, 0);
  ClearAllFieldChangeMarks(context);
  // 12. Slot 0 holds the bound state.
  PushSettingsSnapshot(context);
  // Bound only once every step is done: a binding that failed part way is done again whole
  // (each step can run again), never skipped.
  work->sheet.bound = 1;
  return true;
}
