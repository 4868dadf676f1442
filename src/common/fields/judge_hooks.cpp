/*
 * Holds the process-wide judge table, which starts with stubs answering 0. SetJudgeHooks replaces
 * both entries and puts a stub back for any null pointer, so callers never test for null.
 */
#include "fields/judge_hooks.h"

namespace {

DWORD NoJudgeItem(DriverContext*, WORD) { return 0; }
std::int32_t NoJudgeHook(DriverContext*, WORD) { return 0; }

JudgeHooks g_judgeHooks = {NoJudgeItem, NoJudgeHook};

}  // namespace

const JudgeHooks& JudgeCalls() { return g_judgeHooks; }

void SetJudgeHooks(const JudgeHooks& hooks) {
  g_judgeHooks.computeJudgeItem = hooks.computeJudgeItem ? hooks.computeJudgeItem : NoJudgeItem;
  g_judgeHooks.evaluateJudgeHook = hooks.evaluateJudgeHook ? hooks.evaluateJudgeHook : NoJudgeHook;
}
