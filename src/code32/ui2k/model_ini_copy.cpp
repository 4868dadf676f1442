#include "model_ini_copy.h"

#include "base/driver_context.h"
#include "base/file_ops.h"
#include "base/file_times.h"
#include "base/ini_files.h"
#include "base/install_scope.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "context/context_create.h"
#include "context/install_services.h"
#include "context/module_events.h"
#include "model/driver_locks.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "stored/list_sections.h"
#include "stored/paths_and_names.h"
#include "stored/settings_package.h"
#include "win/errors.h"
#include "win/files.h"

namespace {

constexpr DWORD kValueChars = 1025;
constexpr WCHAR kNoValue[] = u"\x01";  // stands for a key the source does not have

constexpr const WCHAR* kFreeSizeKeys[] = {u"wdmFreeSizeName", u"wdmFreeSizeWidth", u"wdmFreeSizeLength",
                                          u"wdmFreeSizeTray", u"wdmFreeSizeOrient"};
constexpr const WCHAR* kStampKeys[] = {
    u"kdmWmKind",      u"wdmWmOpaque",    u"wdmWmUnit",        u"wdmWmDensity",   u"wdmWmEffect",
    u"wdmWmPosi",      u"wdmWmPosiTile",  u"wdmWmPage",        u"wdmWmStartPage", u"wdmWmEndPage",
    u"wdmWmAngle",     u"kdmWmID",        u"wdmWmFontName",    u"wdmWmFontPoint", u"wdmWmColor",
    u"wdmWmColorR",    u"wdmWmColorG",    u"wdmWmColorB",      u"wdmWmFontStyle", u"wdmWmFontScale",
    u"wdmWmChar",      u"wdmWmImage",     u"wdmWmCharName",    u"wdmWmImageName", u"wdmWmFont",
    u"wdmWMPrinterStamp2PlanePrint",      u"wdmWMFuncSelectOrder"};
static_assert(sizeof kStampKeys / sizeof kStampKeys[0] == 27, "27 stamp keys");
constexpr const WCHAR* kModelSectionKeys[] = {u"KstVersion", u"bIsBIDISupportForKOVAModel",
                                              u"bIsBIDISupportForKOVAFont", u"bIsBIDISupportForKOVA"};

// Copies one key when the source has it: 1 when it had, 0 when not; -1, with the read's
// error and nothing written, when the source could not be read, or with the write's error
// when the target could not take the key.
int CopyKey(const WCHAR* source, const WCHAR* sourceSection, const WCHAR* target, const WCHAR* targetSection,
            const WCHAR* key, bool onlyNonEmpty = false) {
  WCHAR value[kValueChars] = {};
  if (!ReadIniStringChecked(sourceSection, key, kNoValue, value, kValueChars, source)) return -1;
  if (value[0] == kNoValue[0] && !value[1]) return 0;
  if (onlyNonEmpty && !value[0]) return 0;
  SetLastError(ERROR_SUCCESS);
  if (!WriteIniString(targetSection, key, value, target)) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
    return -1;
  }
  return 1;
}

// False, with the error, when the source could not be read or the target written: the copy
// stops there.
[[nodiscard]] bool CopyListEntries(const WCHAR* source, const WCHAR* target, const char* prefix, const WCHAR* countKey,
                     const WCHAR* const* keys, int keyCount, DriverContext* context) {
  const WCHAR* language = ListLanguageSection(context);
  INT count = 0;
  if (!ReadIniIntChecked(language, countKey, 0, source, &count)) return false;
  if (CopyKey(source, language, target, language, countKey) < 0) return false;
  for (int i = 0; i < count && i < 1000; ++i) {
    WCHAR section[kListSectionChars];
    MakeListSection(section, prefix, i, context);
    if (CopyKey(source, section, target, section, u"KstVersion", true) < 0) return false;
    for (int k = 0; k < keyCount; ++k)
      if (CopyKey(source, section, target, section, keys[k]) < 0) return false;
  }
  return true;
}

// False, with the error, when a module's copy could not read or write its keys.
[[nodiscard]] bool SendIniCopyEvent(DriverContext* context, const WCHAR* source, const WCHAR* target, DWORD keep) {
  IniCopyEventBlock block{source, target, keep};
  NotifyModules(context, MODEV_INI_COPY, &block);
  if (block.error == 0) return true;
  SetLastError(block.error);
  return false;
}

int CopyModelIniData(DriverContext* context, int mode, int iniKind) {
  const WCHAR* source = GetSecondIniPath(context);
  WCHAR target[MAX_PATH + 1] = {};
  if (GetIniPathInSettingsDirFor(target, 0, iniKind == 1 ? 1 : 0, context->hPrinter, context->work->printerInfo) == 0 ||
      !target[0] || !source || !source[0])
    return 0;
  const WCHAR* language = GetLanguageSectionName(context);
  if (mode == kModelIniFull) {
    int absent = 0;
    // A version that could not be read is not another series: the printer's lists are not
    // replaced from it (nor from a target whose look failed).
    const ReadAnswer targetLook = LookAtFile(target, nullptr);
    if (targetLook == ReadAnswer::kFailed) return 0;
    const int other =
        targetLook == ReadAnswer::kValue ? IsSettingsVersionOtherSeries(target, source, &absent, context) : 1;
    if (other < 0) return 0;
    if (other) {
      if (!CopyListEntries(source, target, "FreeSize", u"FreeSizeCount", kFreeSizeKeys, 5, context) ||
          !CopyListEntries(source, target, "Stamp", u"StampCount", kStampKeys, 27, context))
        return 0;
      if (!SendIniCopyEvent(context, source, target, 0)) return 0;
      for (const WCHAR* key : kModelSectionKeys)
        if (CopyKey(source, language, target, language, key) < 0) return 0;
    } else if (!SendIniCopyEvent(context, source, target, 1)) {
      return 0;
    }
  } else if (CopyKey(source, language, target, language, u"KstVersion") < 0) {
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  if (!CopyPrinterInformation(source, target)) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
    return 0;
  }
  // The free sizes of the package's default settings file.
  WCHAR package[MAX_PATH + 1] = {};
  const ReadAnswer named = ReadInstallDefaultKst(package, context);
  if (named == ReadAnswer::kFailed) return 0;
  if (named == ReadAnswer::kValue) {
    ResolveDriverRelativePath(package, MAX_PATH, context);
    const ReadAnswer packageLook = LookAtFile(package, nullptr);
    if (packageLook == ReadAnswer::kFailed) return 0;
    if (packageLook == ReadAnswer::kValue) {
      for (int i = 0; i < 1000; ++i) {
        WCHAR section[kListSectionChars];
        MakeListSection(section, "FreeSize", i, context);
        bool any = false;
        for (const WCHAR* key : kFreeSizeKeys) {
          const int copied = CopyKey(package, section, target, section, key);
          if (copied < 0) return 0;
          any = copied > 0 || any;
        }
        if (!any) break;
      }
    }
  }
  // The package is marked as installed; its write time stays what the package made it. A
  // package whose look failed is not marked (nor made anew by the mark): the copy fails.
  const ReadAnswer sourceLook = LookAtFile(source, nullptr);
  if (sourceLook == ReadAnswer::kFailed) return 0;
  if (sourceLook == ReadAnswer::kValue) {
    SetLastError(ERROR_SUCCESS);
    if (!WriteIniKeepTime(GetBatchInstallDoneSection(), GetBatchInstallDoneSection(), u"1", source, 0)) {
      if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
      return 0;
    }
  }
  return 1;
}

}  // namespace

int IsSettingsVersionOtherSeries(const WCHAR* iniPath, const WCHAR*, int* absent, DriverContext* context) {
  if (absent) *absent = 0;
  INT version = -1;
  if (!ReadIniIntChecked(GetLanguageSectionName(context), u"KstVersion", -1, iniPath, &version)) return -1;
  if (version < 0) {
    if (absent) *absent = 1;
    return 1;
  }
  return version / 100 != kProductSettingsVersion / 100 ? 1 : 0;
}

int CopyModelIniLocked(HANDLE printer, int mode, DriverContext* context, int iniKind,
                       const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo) {
  DriverMutexLock lock(nullptr);
  int result = 0;
  DriverContext* own = nullptr;
  if (!context) {
    WCHAR second[MAX_PATH] = {};
    GetSecondIniPathForPrinter(printer, second);
    WCHAR done[16] = {};
    if (second[0] &&
        !ReadIniStringChecked(GetBatchInstallDoneSection(), GetBatchInstallDoneSection(), u"", done, 16, second))
      return 0;
    if (mode == kModelIniVersionOnly && done[0]) return 1;
    // The mutex is held: the context takes none of its own.
    context = own = CreateContextWithFlags(printer, printer, 0, 0x101, 0x80000000u, printerInfo, driverInfo);
  }
  if (context && context->work) result = CopyModelIniData(context, mode, iniKind);
  if (own) {
    // A copy that failed answers the failing step's error, not the release's.
    const DWORD error = GetLastError();
    ReleaseContext(own, CTXR_DESTROY);
    SetLastError(error);
  }
  return result;
}

int CopyModelIniToPrinterIni(HANDLE printer, int mode, DriverContext* context, const PRINTER_INFO_2W* printerInfo,
                             const DRIVER_INFO_3W* driverInfo) {
  return CopyModelIniLocked(printer, mode, context, 0, printerInfo, driverInfo);
}
