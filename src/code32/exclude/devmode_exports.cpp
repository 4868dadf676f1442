#include "devmode_exports.h"

#include <cstring>
#include <vector>

#include "api_frame.h"
#include "api_printer.h"
#include "base/driver_context.h"
#include "base/install_scope.h"
#include "base/memory.h"
#include "base/printer_paths.h"
#include "base/settings_field.h"
#include "base/system_checks.h"
#include "context/bidi_cache_load.h"
#include "context/caller_devmode.h"
#include "context/context_create.h"
#include "context/default_settings_save.h"
#include "context/derived_fields.h"
#include "context/device_settings_bidi.h"
#include "context/devmode_convert.h"
#include "context/devmode_defaults.h"
#include "context/devmode_import.h"
#include "context/devmode_merge.h"
#include "context/install_services.h"
#include "context/installed_presets.h"
#include "context/judge_items.h"
#include "context/locale_text.h"
#include "context/printable_area.h"
#include "context/quality_apply.h"
#include "context/rule_apply.h"
#include "context/units.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/field_control_table.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "fields/tray_auto.h"
#include "fields/wide_to_ansi.h"
#include "job_control_once.h"
#include "model/capability_conditions.h"
#include "model/capability_lists.h"
#include "model/paper_and_lock_bits.h"
#include "model/resolution_choices.h"
#include "model/rule_eval.h"
#include "module_start.h"
#include "option_services.h"
#include "outside/bidi_query.h"
#include "outside/print_notification.h"
#include "stored/bidi_cache_calls.h"
#include "stored/conversion_modes.h"
#include "stored/default_section.h"
#include "stored/device_settings.h"
#include "stored/font_lists.h"
#include "stored/lock_data.h"
#include "stored/merge_flags.h"
#include "stored/preset_entries.h"
#include "stored/quality_list.h"
#include "stored/snapshot_ring.h"
#include "win/errors.h"
#include "win/printer_interface.h"
#include "win/spool.h"

namespace {

constexpr DWORD kJobItemsMask = 0x389F;
constexpr int kQualityEntryOfApi = 128;
// The Windows 9x form of the private header begins 8 bytes before the signature.
constexpr DWORD k9xHeaderStart = kDmSignaturePos - 8;
static_assert(k9xHeaderStart + 16 == kDmIniFileNamePos && k9xHeaderStart + 32 == kDmCdcVersionPos &&
              k9xHeaderStart + 48 == kDmKpjlVersionPos && k9xHeaderStart + 64 == kDmKcomMarkPos &&
              k9xHeaderStart + 137 == kDmProductTagPos);

DWORD Raw(DriverContext* context, WORD id) { return ReadFieldRawById(context, id); }
void Put(DriverContext* context, WORD id, DWORD value) { WriteFieldRawById(context, id, value); }

std::int32_t SelectedMode(std::int32_t mode) {
  if (mode & kDevmodeDefaults) return kDevmodeDefaults;
  if (mode & kDevmodeRebuilt) return kDevmodeRebuilt;
  if (mode & kDevmodeCurrent) return kDevmodeCurrent;
  return 0;
}

// The extra refreshes the mode asks for; false, with the last error the failing step's,
// when the preset list could not be brought up to date (it is left as it was).
[[nodiscard]] bool ApplyExtraBits(DriverContext* context, std::int32_t mode, std::int32_t selected) {
  if ((mode & kDevmodeBidiRefresh) && (selected == kDevmodeDefaults || selected == kDevmodeRebuilt)) {
    // A cache flag that could not be read fails the refresh with the read's error.
    const int cached = BidiCacheIniState(context);
    if (cached < 0) return false;
    if (cached == 1) LoadBidiCacheIni(context);
    // A batch mark that could not be read fails the refresh with the read's error: no tray
    // is copied over the settings as for a printer installed by hand.
    const BOOL batch = QueryPrinterBidiSilent(context) ? GetBatchInstKst(context) : TRUE;
    if (batch < 0) return false;
    if (!batch) {
      Put(context, fid::kdmCoverInputTray, Raw(context, fid::kdmCoverDefTray));
      Put(context, fid::kdmBackCoverInputTray, Raw(context, fid::kdmCoverDefTray));
      Put(context, fid::kdmMPInputTray, Raw(context, fid::kdmMPDefTray));
      Put(context, fid::kdmReverseCoverInputTray, Raw(context, fid::kdmReverseCoverDefTray));
      Put(context, fid::wdmChapterTray, Raw(context, fid::kdmChapterDefTray1));
    }
  }
  if ((mode & kDevmodeNotificationRefresh) && GetApiVersion() > 9) QueryPrintNotification(context, 0);
  // "Nothing to refresh" (0) is no failure; a list that could not take the refresh is.
  if ((mode & kDevmodePresetRefresh) && GetApiVersion() > 10 && InstallDefaultPresets(context, 0) < 0) return false;
  return true;
}

// Header fix-up of the printer defaults. On Windows 9x the public part is of version 0x400
// with the media type, and the private header is written again in the form that system's
// device-modes carry: the signature twice, each followed by four zero bytes, the three
// identity texts, then zeros. Its second signature is the one every reader of the header
// takes (byte 220), so each part lands where the header has it on every system: the first
// signature on bytes 212-219 (members the 148-byte public part does not have), the texts at
// 228, 244 and 260, the zeros over the common-settings mark, version, member and caps
// (276-348). The driver then takes its own device-mode back whole.
void FixDefaultsHeader(DriverContext* context) {
  const bool win9x = IsWin9x() != 0;
  if (win9x) {
    auto* header = reinterpret_cast<DEVMODEW*>(context->settings);
    header->dmSpecVersion = 0x400;
    header->dmFields |= DM_MEDIATYPE;
  }
  SetOsStateBytes(context);
  if (!win9x) return;
  BYTE* dm = context->settings;
  const ProductRecord* product = context->product ? context->product : GetProductRecord();
  for (DWORD at : {k9xHeaderStart, kDmSignaturePos}) {
    std::memcpy(dm + at, "KOVA", 4);
    std::memset(dm + at + 4, 0, 4);
  }
  // The texts, then zeros from the common-settings mark up to the product tag.
  WritePrivateIdentity(dm, product, false);
}

// Windows 9x asks the printer's device capabilities for its fields before a device-mode is
// made; the answer is not used.
void AskFieldsOnWin9x(DriverContext* context) {
  if (IsWin9x()) DeviceCapabilitiesW(GetPrinterDisplayName(context), nullptr, DC_FIELDS, nullptr, nullptr);
}

// Replaces the context's settings buffer with one built from the printer's stored settings
// or the defaults; the old buffer stays when no new one can be had.
void RebuildSettingsBuffer(DriverContext* context) {
  BYTE* fresh = BuildDefaultDevmode(context, context->work ? context->work->mode : 0, nullptr, 0);
  if (!fresh) return;
  FreeMem(context->settings);
  context->settings = fresh;
}

// The paper geometry the resolution checks look at.
void DerivePaperForChecks(DriverContext* context) {
  BYTE* dm = context->settings;
  SyncResolutionFromPrivate(dm, context);
  const auto* pub = reinterpret_cast<const DEVMODEW*>(dm);
  if ((pub->dmFields & DM_PAPERWIDTH) && (pub->dmFields & DM_PAPERLENGTH))
    ComputePrintableArea(dm, context);
  else
    DerivePaperGeometry(Raw(context, fid::dmPaperSize), fid::dmPaperSize, context, dm);
  DeriveImageableArea(Raw(context, fid::kdmOutPaperSize), fid::kdmOutPaperSize, context, dm);
}

// The end of a handled mode: kdmUIModeChange back, the size, the copy. The caller's buffer
// holds the size the export answers (it carries no size of its own): the whole device-mode.
// The copy names its scale, so that a job printed with it keeps the scale it holds.
std::int32_t FinishDevmode(DriverContext* context, DWORD uiModeChange, DEVMODEW* out) {
  Put(context, fid::kdmUIModeChange, uiModeChange);
  const DWORD size = GetTotalDevmodeSize();
  if (CopyDevmodeShaped(reinterpret_cast<const DEVMODEW*>(context->settings), nullptr, out,
                        WritableCallerDevmode(out, kCallerSizeNotGiven), context) == 1)
    MarkOutputScale(context, out);
  return static_cast<std::int32_t>(size);
}

// The sort switch a merge of `in` takes over before it re-applies the rules: the caller's
// own when the merge keeps the private block of the caller's device-mode, else the
// handle's. An older private block is read as it came in, before the model's conversion.
DWORD SortSwitchOfMerge(DriverContext* context, const DEVMODEW* in) {
  const DWORD own = Raw(context, fid::kdmFuncSelectSort);
  if (!in || !context || !context->settings || !IsReadablePublicSize(in->dmSize)) return own;
  std::vector<BYTE> copy(context->settings, context->settings + GetSettingsBufferSize());
  const int imported = ImportDevmode(in, reinterpret_cast<DEVMODEW*>(copy.data()));
  if (!MergeKeepsIncomingPrivateBlock(copy.data(), in, imported, context)) return own;
  const SettingField* field = FindFieldById(context, fid::kdmFuncSelectSort);
  return field ? ReadFieldFromBuffer(context, field, copy.data()) : own;
}

}  // namespace

bool PrepareDevmodeForMode(DriverContext* context, std::int32_t mode) {
  Put(context, fid::kdmUIModeChange, 0);
  SetStateByte(context, 712, 0);
  ClearChangeFlags(context, 0x4000000);
  if (!(mode & kDevmodeCurrent)) {
    if (mode & kDevmodeDefaults) {
      Put(context, fid::kdmUseUserMacro, 0);
      Put(context, fid::kdmUserPrintMacro, 0);
    } else if ((mode & kDevmodeRebuilt) && GetApiVersion() < 6 && !TakeUserMacroPlanes(context)) {
      return false;
    }
  }
  return ApplyPaperChange(context, 1);
}

bool TakeUserMacroPlanes(DriverContext* context) {
  const DWORD macro = Raw(context, fid::kdmUserPrintMacro);
  if (Raw(context, fid::kdmUseUserMacro) != 1 || macro < 32 || macro > 39) return true;
  // The entry is applied over a snapshot that gives the settings back: without one nothing is
  // applied, and an entry that could not be applied takes no plane from a half-loaded entry.
  if (!PushSettingsSnapshot(context)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  if (!ApplyQualityByIndex(context, static_cast<int>(macro - 32))) {
    PopSettingsSnapshot(context, 1);
    return false;
  }
  const DWORD planes[4] = {Raw(context, fid::kdmPlaneUseCMYKCyan), Raw(context, fid::kdmPlaneUseCMYKMagenta),
                           Raw(context, fid::kdmPlaneUseCMYKYellow), Raw(context, fid::kdmPlaneUseCMYKBlack)};
  PopSettingsSnapshot(context, 1);
  Put(context, fid::kdmPlaneUseCMYKCyan, planes[0]);
  Put(context, fid::kdmPlaneUseCMYKMagenta, planes[1]);
  Put(context, fid::kdmPlaneUseCMYKYellow, planes[2]);
  Put(context, fid::kdmPlaneUseCMYKBlack, planes[3]);
  return true;
}

int PaperFitsHighResolution(DriverContext* context) {
  if (!context || !context->settings) return 0;
  DerivePaperForChecks(context);
  if (static_cast<std::int16_t>(Raw(context, fid::dmPrintQuality)) == 600) return 1;
  return FitsLengthLimit30708(context) && GetScaledPaperSize(context) ? 1 : 0;
}

int CheckPaperAgainstModel(DriverContext* context) {
  if (!context || !context->settings) return 0;
  DerivePaperForChecks(context);
  return ComputeJudgeItem(context, 863) != 0 ? 1 : 0;
}

int IsHighResolutionRefused(DriverContext* context) {
  if (Raw(context, fid::kdmMachineID) != 130) return 0;
  const DWORD memory =
      Raw(context, fid::kdmOutOptionSupportCFUnit) && Raw(context, fid::kdmOutputOptionTypeCFUnit) ? 160 : 32;
  if (!PaperFitsHighResolution(context)) return 1;
  if (!HasDuplexUnit(context) || Raw(context, fid::kdmFuncSelectDuplex) == 0) return 0;
  return Raw(context, fid::kdmPrinterMemory) == memory && Raw(context, fid::kdmDstResolutionBoth) == 4 ? 1 : 0;
}

bool RefreshPublicDevmode(DriverContext* context, const DEVMODEW* in) {
  if (!context || !context->settings) return true;
  std::vector<BYTE> copy;
  const DEVMODEW* source = in;
  DWORD flags = 0x2220000A;
  if (!source) {
    copy.assign(context->settings, context->settings + GetTotalDevmodeSize());
    source = reinterpret_cast<const DEVMODEW*>(copy.data());
    flags = 0x2260000A;
  }
  const bool keepSize = (source->dmFields & DM_PAPERWIDTH) && (source->dmFields & DM_PAPERLENGTH) &&
                        source->dmPaperWidth != 0 && source->dmPaperLength != 0;
  const short width = source->dmPaperWidth;
  const short length = source->dmPaperLength;
  if (!MergeDevmode(context, source, flags)) return false;
  if (keepSize) {
    auto* dm = reinterpret_cast<DEVMODEW*>(context->settings);
    dm->dmFields = (dm->dmFields | DM_PAPERWIDTH | DM_PAPERLENGTH) & ~DM_PAPERSIZE;
    dm->dmPaperWidth = width;
    dm->dmPaperLength = length;
  }
  if (FindFieldPageControlEntry(fid::kdmMediaType)) {
    const ImageRef option = FindFieldOption(fid::kdmMediaType, context);
    if (option) ApplyOptionTransacts(option, context);
  }
  return true;
}

bool ReconcileApiDevmode(DriverContext* context, const DEVMODEW* in) {
  struct Function {
    WORD field;
    WORD sub;
  };
  constexpr Function kFunctions[] = {{fid::kdmFuncSelectDuplex, fid::kdmDuplexType},
                                     {fid::kdmFuncSelectStaple, fid::kdmStapleType},
                                     {fid::kdmFuncSelectPunch, fid::kdmPunchType},
                                     {fid::kdmFuncSelectFold, fid::kdmFoldType}};
  bool hidden[4] = {};
  DWORD kept[4] = {};
  for (int i = 0; i < 4; ++i) {
    const ImageRef option = FindFieldOption(kFunctions[i].field, context);
    if (option && IsItemHidden(option, 0, context)) {
      hidden[i] = true;
      kept[i] = Raw(context, kFunctions[i].sub);
    }
  }
  const bool adjust = Raw(context, fid::kdmAdjustMode) == 1;
  if (adjust) Put(context, fid::kdmAdjustMode, 0);
  // The merge re-applies every option's transacts, and one without a condition (sorting
  // switched on for stapling) would switch back on a sort the caller has switched off. The
  // sort switch the merge takes over stays: the handle's own when the handle's settings are
  // the source, the caller's when its device-mode is; dmCollate follows it below.
  const DWORD sort = SortSwitchOfMerge(context, in);
  if (!RefreshPublicDevmode(context, in)) {
    const DWORD error = GetLastError();
    if (adjust) Put(context, fid::kdmAdjustMode, 1);
    SetLastError(error);
    return false;
  }
  Put(context, fid::kdmFuncSelectSort, sort);
  if (adjust) Put(context, fid::kdmAdjustMode, 1);
  for (int i = 0; i < 4; ++i) {
    if (!hidden[i]) continue;
    const ImageRef option = FindFieldOption(kFunctions[i].field, context);
    if (option && IsItemHidden(option, 0, context)) Put(context, kFunctions[i].sub, kept[i]);
  }
  Put(context, fid::dmCollate, Raw(context, fid::kdmFuncSelectSort) != 0 ? 1 : 0);
  return true;
}

std::int32_t DoGetDevmode(DriverContext* handle, std::int32_t mode, DEVMODEW* out) {
  if (!handle || !handle->work) return -1;
  ItemPrinterHandles saved;
  HANDLE printer = nullptr;
  if (!OpenItemPrinter(handle, &printer, nullptr, &saved)) {
    SetApiError(handle, API_INTERNAL);
    return -1;
  }
  AskFieldsOnWin9x(handle);
  const DWORD uiModeChange = Raw(handle, fid::kdmUIModeChange);
  handle->work->chapterDataLoaded = 0;
  std::int32_t answer = -1;
  const std::int32_t selected = SelectedMode(mode);
  // A refresh the mode asked for that could not be done answers failure and hands out no
  // device-mode.
  bool refreshed = true;
  if (selected == kDevmodeDefaults) {
    SetApiError(handle, API_OK);
    const bool locked = IsDefaultLocked(handle) != 0;
    // Locked defaults that could not be read or stored answer failure, no device-mode.
    if (locked) {
      refreshed = SaveDefaultSettings(handle) == 1;
    } else {
      // Defaults whose language could not be read answer failure, no device-mode.
      refreshed = SetDevmodeDefaults(handle);
      if (refreshed) {
        FixDefaultsHeader(handle);
        refreshed = PrepareDevmodeForMode(handle, mode);
        FreeDeviceSettingsBuffers(handle);
        // Stored settings that could not be read answer failure, no device-mode.
        refreshed = refreshed && LoadDeviceSettingsWithBidiCache(handle) != 0;
      }
    }
    refreshed = refreshed && ApplyExtraBits(handle, mode, selected);
    if (!locked && refreshed) refreshed = LoadDeviceSettingsByKind(printer, handle, 1) != 0;
    if (!locked && refreshed) {
      ReadJobControlItemsForApi(handle, kJobItemsMask);
      SetLocaleDefaults(handle);
      refreshed = ReconcileApiDevmode(handle, nullptr);
    }
    if (refreshed) answer = FinishDevmode(handle, uiModeChange, out);
  } else if (selected == kDevmodeRebuilt) {
    SetApiError(handle, API_OK);
    FreeDeviceSettingsBuffers(handle);
    RebuildSettingsBuffer(handle);
    refreshed = LoadDeviceSettingsWithBidiCache(handle) != 0;
    // A user quality entry whose planes could not be read answers failure, no device-mode.
    refreshed = refreshed && PrepareDevmodeForMode(handle, mode) && ApplyExtraBits(handle, mode, selected);
    ResetShiftFieldsUnlessRanged(handle);
    if (Raw(handle, fid::kdmFuncSelectMargin) == 0) ResetMarginFields(handle);
    ReadJobControlItemsForApi(handle, kJobItemsMask);
    SetStateByte(handle, 720, IsTerminalServer(printer) ? 1 : 0);
    SetStateByte(handle, 721, IsUserAdmin() ? 1 : 0);
    refreshed = ReconcileApiDevmode(handle, nullptr) && refreshed;
    if (refreshed) answer = FinishDevmode(handle, uiModeChange, out);
  } else if (selected == kDevmodeCurrent) {
    refreshed = PrepareDevmodeForMode(handle, mode) && ApplyExtraBits(handle, mode, selected);
    if (CheckFeature38Lock(handle) == 1) ApplyResolutionTransacts(handle);
    if (IsHighResolutionRefused(handle)) {
      Put(handle, fid::kdmDstResolutionW, 600);
      Put(handle, fid::kdmDstResolutionH, 600);
      Put(handle, fid::kdmDstResolutionBoth, 3);
      ApplyDerivedFields(handle->settings, handle, 3);
    }
    // Settings whose merge failed are neither stored into the quality entry nor answered. The
    // quality entry the settings API keeps for itself takes the current settings; one that
    // could not be stored fails the call with the save's error, and no device-mode is handed out.
    refreshed = ReconcileApiDevmode(handle, nullptr) && refreshed;
    if (refreshed && Raw(handle, fid::kdmUseUserMacro) == 1 && Raw(handle, fid::kdmUserPrintMacro) == 160 &&
        !SaveQualityEntry(handle, kQualityEntryOfApi))
      refreshed = false;
    if (refreshed) answer = FinishDevmode(handle, uiModeChange, out);
  } else {
    SetApiError(handle, API_UNKNOWN_MODE);
  }
  if (!refreshed) SetApiError(handle, API_INTERNAL);
  CloseItemPrinter(handle, printer, &saved);
  return answer;
}

std::int32_t DoGetDevmodeEx(DriverContext* handle, std::int32_t mode, DEVMODEW* out, const DEVMODEW* in) {
  if (SelectedMode(mode)) return DoGetDevmode(handle, mode, out);
  if (!handle || !handle->work) return -1;
  ItemPrinterHandles saved;
  HANDLE printer = nullptr;
  if (!OpenItemPrinter(handle, &printer, nullptr, &saved)) {
    SetApiError(handle, API_INTERNAL);
    return -1;
  }
  AskFieldsOnWin9x(handle);
  handle->work->chapterDataLoaded = 0;
  std::int32_t answer = -1;
  if (mode & kDevmodeMerge) {
    // A device-mode the driver may not read is as none: nothing of it is read.
    in = UsableCallerDevmode(in, kCallerSizeNotGiven);
    if (!in) {
      SetApiError(handle, API_MISSING_INPUT);
    } else if (!ReconcileApiDevmode(handle, in)) {
      // A merge that failed answers no device-mode.
      SetApiError(handle, API_INTERNAL);
    } else {
      const DWORD uiModeChange = Raw(handle, fid::kdmUIModeChange);
      const bool prepared = PrepareDevmodeForMode(handle, kDevmodeMerge);
      ResetShiftFieldsUnlessRanged(handle);
      if (Raw(handle, fid::kdmFuncSelectMargin) == 0) ResetMarginFields(handle);
      ReadJobControlItemsForApi(handle, kJobItemsMask);
      if (prepared && ReconcileApiDevmode(handle, nullptr))
        answer = FinishDevmode(handle, uiModeChange, out);
      else
        SetApiError(handle, API_INTERNAL);
    }
  } else {
    SetApiError(handle, API_UNKNOWN_MODE);
  }
  CloseItemPrinter(handle, printer, &saved);
  return answer;
}

std::int32_t DoGetDriverDevmode(const char* printerName, std::int32_t mode, std::int32_t bufferSize, BYTE* out,
                                std::int32_t* needed) {
  const DWORD total = GetTotalDevmodeSize();
  const auto need = static_cast<std::int32_t>(total - kAnsiDevmodeShrink);
  if (needed) *needed = need;
  if (!out || bufferSize < need) return 1;
  if (mode != 1) return -1;
  if (!printerName || !printerName[0]) return -1;
  WCHAR name[261] = {};
  AnsiToWide(printerName, name, 261);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name, &printer, nullptr) || !printer) return -1;
  std::int32_t answer = -1;
  DriverContext* context = CreateApiContext(printer, CTXK_COMMAND_API);
  // The whole wide device-mode goes into a buffer of its own size; only the converted form
  // reaches the caller's buffer, which was asked for 64 bytes less.
  std::vector<BYTE> wide(total);
  if (context && context->work) {
    std::memcpy(context->work->printerName, name, sizeof name);
    if (DoGetDevmode(context, 1, reinterpret_cast<DEVMODEW*>(wide.data())) > 0) {
      auto* dm = reinterpret_cast<DEVMODEW*>(wide.data());
      const DWORD publicSize = dm->dmSize;
      const DWORD extra = dm->dmDriverExtra;
      constexpr DWORD kWideLogPixels = 166;   // offset of dmLogPixels in the wide form
      constexpr DWORD kAnsiLogPixels = 102;   // and in the ANSI form
      constexpr DWORD kAnsiFormName = 70;     // offset of dmFormName in the ANSI form
      constexpr DWORD kWideSpecVersion = 64;  // offset of dmSpecVersion in the wide form
      constexpr DWORD kAnsiSpecVersion = 32;  // and in the ANSI form
      constexpr DWORD kSpecToCollate = 38;    // dmSpecVersion .. dmCollate, the same in both
      // The public part holds every member through dmCollate and more (the Windows 9x one
      // ends inside the form name, at 148).
      if (publicSize >= kAnsiFormName + kAnsiDevmodeShrink && publicSize + extra >= kWideLogPixels &&
          publicSize + extra <= total) {
        std::memset(out, 0, static_cast<std::size_t>(need));
        dm->dmSize = static_cast<WORD>(publicSize - kAnsiDevmodeShrink);
        std::memcpy(out + kAnsiSpecVersion, wide.data() + kWideSpecVersion, kSpecToCollate);
        WCHAR form[33] = {};
        std::memcpy(form, dm->dmFormName, sizeof(WCHAR) * 32);
        WideToAnsiText(form, reinterpret_cast<char*>(out + kAnsiFormName), 32);
        const DWORD tail = publicSize + extra - kWideLogPixels;
        std::memcpy(out + kAnsiLogPixels, wide.data() + kWideLogPixels, tail);
        // A public part that ends before dmLogPixels: the private bytes between its end and
        // dmLogPixels follow the shortened public part as they are, so the private block
        // stays whole at its new start.
        if (publicSize < kWideLogPixels) {
          std::memcpy(out + publicSize - kAnsiDevmodeShrink, wide.data() + publicSize, kWideLogPixels - publicSize);
        }
        char device[32] = {};
        WideToAnsiText(name, device, 32);  // at most 31 bytes, never half a character
        std::memcpy(out, device, 32);
        answer = 0;
      }
    }
  }
  if (context) GiveContextBack(context);
  ClosePrinter(printer);
  return answer;
}

std::int32_t DoSaveQualityData(DriverContext* handle) {
  ApiState* state = ApiStateOf(handle);
  if (!handle || !state || !state->qualitySave || !handle->settings) return 0;
  const DWORD size = GetSettingsBufferSize();
  std::memcpy(state->qualitySave, handle->settings, size < state->qualitySaveSize ? size : state->qualitySaveSize);
  return 1;
}

std::int32_t DoRestoreQualityData(DriverContext* handle) {
  ApiState* state = ApiStateOf(handle);
  if (!handle || !state || !state->qualitySave || state->qualitySaveSize < GetSettingsBufferSize()) return 0;
  for (int i = 0; i < handle->fields.count; ++i) {
    SettingField* field = &handle->fields.records[i];
    if (MarkOf(field->marks, 2) == 0) continue;
    WriteFieldRaw(handle, field, ReadFieldFromBuffer(handle, field, state->qualitySave));
  }
  for (WORD id : {fid::kdmPrintMacro, fid::kdmBalanceMacro, fid::kdmUseUserMacro}) {
    SettingField* field = nullptr;
    ReadFieldRawById(handle, id, &field);
    if (field) WriteFieldRaw(handle, field, ReadFieldFromBuffer(handle, field, state->qualitySave));
  }
  // The public resolution mirrors the restored one: the next merge derives the private
  // resolution from it.
  WriteFieldRawById(handle, fid::dmPrintQuality, ReadFieldRawById(handle, fid::kdmDstResolutionW));
  WriteFieldRawById(handle, fid::dmYResolution, ReadFieldRawById(handle, fid::kdmDstResolutionH));
  return 1;
}
