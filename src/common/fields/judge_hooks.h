// The judge items are computed on the context floor and the modules' judge hooks on the
// modules floor; the value maps and the rules, below both, reach them through this table,
// which the library fills when it starts (pages/library_start.h).
#pragma once

#include <cstdint>

#include "win/types.h"

struct DriverContext;

struct JudgeHooks {
  // The value of a judge item (context/judge_items.h).
  DWORD (*computeJudgeItem)(DriverContext* context, WORD id);
  // The modules' answer for a judge-hook item (modules/judge_hook_dispatch.h).
  std::int32_t (*evaluateJudgeHook)(DriverContext* context, WORD itemId);
};

// The table in use: until the library fills it, both answer 0 (nothing judged).
const JudgeHooks& JudgeCalls();
void SetJudgeHooks(const JudgeHooks& hooks);
