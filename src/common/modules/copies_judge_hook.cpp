/*
 * Answers one rule item id and gives 0 for any other: 1 when the signed 16-bit copies are below
 * the separation sheet cycle, so copies 2 with cycle 3 give 1 and 3 with 3 give 0.
 */
#include "modules/copies_judge_hook.h"

#include "field_ids.h"
#include "fields/field_access.h"

std::int32_t ComputeCopiesJudgeHook(DriverContext* context, WORD id) {
  if (id != fid::wdmJudgeHookUcf90) return 0;
  const auto copies = static_cast<std::int16_t>(ReadFieldRawById(context, fid::dmCopies));
  const auto cycle = static_cast<std::int16_t>(ReadFieldRawById(context, fid::kdmSeparationSheetCycle));
  return copies < cycle ? 1 : 0;
}
