/*
 * Routes a rule item to the module computation that owns its id range: the profile range goes to
 * ComputeProfileJudgeHook, the copies range to ComputeCopiesJudgeHook, and any other id answers 0.
 */
#include "modules/judge_hook_dispatch.h"

#include <cstring>

#include "base/driver_context.h"
#include "context/extension_modules.h"
#include "context/known_page_messages.h"
#include "field_ids.h"
#include "model/module_dispatch.h"
#include "modules/copies_judge_hook.h"
#include "modules/profile_list.h"
#include "stored/module_services.h"
#include "stored/preset_list.h"

namespace {

constexpr WORD kProfileJudgeFirst = fid::wdmJudgeHookUcf20;

constexpr WORD kProfileJudgeLast = fid::wdmJudgeHookUcf215;

constexpr WORD kCopiesJudgeFirst = fid::wdmJudgeHookUcf90;

constexpr WORD kCopiesJudgeLast = fid::wdmJudgeHookUcf915;

}  // namespace

std::int32_t EvaluateJudgeHook(DriverContext* context, WORD itemId) {
  // Both bounds are inclusive; the profile range is tested first.
  if (itemId >= kProfileJudgeFirst && itemId <= kProfileJudgeLast) return ComputeProfileJudgeHook(context, itemId);
  if (itemId >= kCopiesJudgeFirst && itemId <= kCopiesJudgeLast) return ComputeCopiesJudgeHook(context, itemId);
  return 0;
}
