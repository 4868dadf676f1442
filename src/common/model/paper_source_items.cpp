// Same-size and same-paper items.
#include "model/paper_source_items.h"

#include "field_ids.h"
#include "fields/tray_auto.h"
#include "model/paper_and_lock_bits.h"
#include "model/setting_getters.h"
#include "model/tray_matches.h"

int SameSizeInTray(DriverContext* context, WORD trayCode) {
  // Compares with the effective paper, so a set output size is what the tray must hold, not the
  // page size.
  return TrayHoldsPaper(context, trayCode, static_cast<DWORD>(GetEffectivePaperSize(context)));
}

int SamePaperAsSpecialTray(DriverContext* context, WORD specialTrayCode) {
  DWORD paper = 0, orientation = 0;
  // When the special tray's paper and orientation cannot be read, both are set to all ones before
  // the main-source comparison.
  if (!GetTrayPaperAndOrient(context, specialTrayCode, &paper, &orientation)) {
    paper = 0xFFFFFFFFu;
    orientation = 0xFFFFFFFFu;
  }
  return MainTrayFeedMatches(context, paper, orientation);
}

bool ComputePaperSourceItem(DriverContext* context, WORD id, DWORD* value) {
  // Indexed by id minus KPD_SameSizeAuto, so the order must follow the item ids; for example item
  // 822 uses tray code 3.
  static constexpr WORD kSameSizeTrays[] = {kTrayAuto, 1, 3, 2, 256, 11, 4};  // items 820-826
  int result = -1;
  if (id >= fid::KPD_SameSizeAuto && id <= fid::KPD_SameSizeMulti) {
    result = SameSizeInTray(context, kSameSizeTrays[id - fid::KPD_SameSizeAuto]);
  } else if (id >= fid::KPD_SamePaperCoverSrcTray && id <= fid::KPD_SamePaperReverseCoverSrcTray) {
    DWORD tray = 0;
    switch (id) {
      case fid::KPD_SamePaperCoverSrcTray:
        tray = GetCachedSetting(context, kGetCoverInputTray);
        break;
      case fid::KPD_SamePaperMarkSrcTray:
        tray = GetCachedSetting(context, kGetMPInputTray);
        break;
      case fid::KPD_SamePaperBackCoverSrcTray:
        tray = GetBackCoverInputTray(context);
        break;
      case fid::KPD_SamePaperChapterSrcTray:
        tray = GetChapterTray(context);
        break;
      // Reached only by KPD_SamePaperReverseCoverSrcTray and any other id inside the range that
      // the cases above do not name.
      default: tray = GetReverseCoverInputTray(context); break;
    }
    result = SamePaperAsSpecialTray(context, static_cast<WORD>(tray));
  }
  // Ids outside both ranges keep -1 and return false with *value left untouched; a negative helper
  // result does the same.
  if (result < 0) return false;
  if (value) *value = static_cast<DWORD>(result);
  return true;
}
