#include "pages/preset_pack_refresh.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/file_names.h"
#include "base/file_ops.h"
#include "base/file_sync.h"
#include "base/folder_snapshot.h"
#include "base/ini_files.h"
#include "base/ini_list.h"
#include "base/install_scope.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/system_checks.h"
#include "base/system_error_text.h"
#include "context/installed_presets.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/product_record.h"
#include "model/page_ids.h"
#include "pages/page_opening.h"
#include "stored/device_settings.h"
#include "stored/list_sections.h"
#include "stored/message_boxes.h"
#include "stored/module_services.h"
#include "stored/paths_and_names.h"
#include "stored/preset_entries.h"
#include "stored/preset_list.h"
#include "stored/printer_data.h"
#include "stored/quality_list.h"
#include "stored/setting_file_checks.h"
#include "stored/settings_file.h"
#include "stored/show_page_modes.h"
#include "win/kernel.h"

namespace {

constexpr DWORD MSG_PRESETS_REFRESHED = 7004;

[[nodiscard]] bool IsWorkstation() {
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) return false;
  return info.wProductType == VER_NT_WORKSTATION;
}

// What a call of the refresh does of its work: the message that the presets are refreshed,
// and the refresh stored (the presets registered again, then the mark). A call with neither
// only tells whether the device sheet's refresh is due (*due).
enum RefreshSteps : unsigned { kAnnounce = 1, kStore = 2 };

// The mark that the presets were refreshed: printer data, then the INI key. 1, or 0 with
// the failing write's error and the printer data put back.
int WriteRefreshMark(DriverContext* context, const WCHAR* section, const WCHAR* ini) {
  DWORD before = 0;
  // What is put back on a failure is known before anything is written: a read that failed
  // writes nothing (it would delete a mark that is there).
  const ReadAnswer read = ReadPrinterDataChecked(context->hPrinter, u"PresetRefresh", &before, sizeof before, nullptr,
                                                 nullptr);
  if (read == ReadAnswer::kFailed) return 0;
  const bool had = read == ReadAnswer::kValue;
  const DWORD one = 1;
  if (!SetPrinterDataBinary(context->hPrinter, &one, sizeof one, u"PresetRefresh", 0)) return 0;
  if (WriteIniString(section, u"PresetRefresh", u"1", ini)) return 1;
  const DWORD error = GetLastError();
  if (had)
    DropAnswer(SetPrinterDataBinary(context->hPrinter, &before, sizeof before, u"PresetRefresh", 0), "a put-back on a mark that fails with the INI write's own error");
  else
    DropAnswer(DeletePrinterDataW(context->hPrinter, const_cast<LPWSTR>(u"PresetRefresh")), "a put-back on a mark that fails with the INI write's own error");
  SetLastError(error);
  return 0;
}

int Refresh(DriverContext* context, int kind, unsigned steps, bool* due = nullptr) {
  if (!context || !context->work) return 1;
  const WCHAR* ini = GetUserIniPath(context);
  // A printer whose per-user INI was never made (its initialisation did not run) has no
  // presets to refresh; an INI whose look failed refreshes nothing: 0 with the look's error.
  if (!ini || !IsDriveLetterPath(ini)) return 1;
  const ReadAnswer look = LookAtFile(ini, nullptr);
  if (look == ReadAnswer::kFailed) return 0;
  if (look == ReadAnswer::kNotThere) return 1;
  const WCHAR* section = GetPrinterSectionName(context);
  // Marks that could not be read refresh nothing: 0 with the read's error.
  INT done = 0;
  INT refreshed = 0;
  if (!ReadIniIntChecked(section, u"PackInstallDone", 0, ini, &done)) return 0;
  if (kind == 2 && done == 1) return 1;
  if (kind == 0 && (GetStateByte(context, 710) == 1 || done == 1)) kind = 1;
  if (!ReadIniIntChecked(section, u"PresetRefresh", 0, ini, &refreshed)) return 0;
  if (refreshed != 0) return 1;
  const bool terminal = IsTerminalServer(context->hPrinter) != 0;
  if (kind == 0 && !terminal) {
    ShowInformationMessage(context, MSG_PRESETS_REFRESHED);
    context->work->sheet.optionsCheckShowing = 1;
    const int shown = ShowPage(context, 4, kOptionPage, nullptr);
    context->work->sheet.optionsCheckShowing = 0;
    if (shown != 1) return 1;
    if (!SaveDeviceSettingsBoth(context->hPrinter, context)) return 0;
  } else if (kind == 1) {
  } else if (kind == 2 && IsWorkstation() && !terminal) {
    if (due) *due = true;
    if (steps & kAnnounce) ShowInformationMessage(context, MSG_PRESETS_REFRESHED);
  } else {
    return 1;
  }
  if (!(steps & kStore)) return 1;
  // The presets registered again answer their count, or 0 when the printer's package has
  // none to give; either way the list is what it is to be, and only then marked. A list
  // that could not be written is not marked, so that the next sheet repairs it.
  if (InstallDefaultPresets(context, 0) < 0) return 0;
  return WriteRefreshMark(context, section, ini);
}

}  // namespace

int RefreshPresetsAfterPackInstall(DriverContext* context, int kind) { return Refresh(context, kind, kAnnounce | kStore); }

bool IsPresetRefreshDue(DriverContext* context) {
  bool due = false;
  Refresh(context, 2, 0, &due);
  return due;
}

int StoreAnnouncedPresetRefresh(DriverContext* context) { return Refresh(context, 2, kStore); }

void TellPresetsRefreshed(DriverContext* context) { ShowInformationMessage(context, MSG_PRESETS_REFRESHED); }
