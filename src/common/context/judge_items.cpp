/*
 * Answers a computed judge item by its id. The print orientation and resolution-check ids are
 * answered directly. Other ids go to the finisher, paper source, fold and media computations,
 * tried in that order.
 */
#include "context/judge_items.h"

#include "context/resolution_limit.h"
#include "field_ids.h"
#include "fields/tray_auto.h"
#include "model/finisher_items.h"
#include "model/fold_items.h"
#include "model/media_items.h"
#include "model/paper_and_lock_bits.h"
#include "model/paper_source_items.h"
#include "model/scaled_source_checks.h"
#include "model/setting_getters.h"
#include "model/tray_matches.h"

DWORD ComputeJudgeItem(DriverContext* context, WORD id) {
  if (!context) return 0;
  if (id == fid::KPD_PrintPaperOrient) return static_cast<DWORD>(PrintPaperOrient(context));
  if (id == fid::KPD_ResolutionOverCheck) return ResolutionOverCheckItem(context);
  DWORD value = 0;
  // The || stops at the first computation that returns true, so only that one writes value; if all
  // return false, the id gets 0.
  if (ComputeFinisherItem(context, id, &value) || ComputePaperSourceItem(context, id, &value) ||
      ComputeFoldItem(context, id, &value) || ComputeMediaItem(context, id, &value))
    return value;
  return 0;
}
