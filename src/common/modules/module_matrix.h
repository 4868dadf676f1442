// Which built-in functions and events each module takes in each deliverable, and the grey
// state answer.
#pragma once

#include <cstdint>

#include "base/deliverable.h"
#include "context/extension_modules.h"
#include "context/module_events.h"

// Whether module m (0-based table index) takes built-in function n, or event e, in the
// deliverable. The printer interface DLL's modules take every number of their own; in the
// rendering DLL and the settings API only the settings logic listed for them runs.
[[nodiscard]] bool ModuleTakesBuiltIn(int module, Deliverable deliverable, WORD number);
// Inline: every module's hook asks it for every event, once per field of a device-settings
// walk. The events below kModuleEventBits come from a table of bits, the rest from the
// ranges.
constexpr DWORD kModuleEventBits = 128;
struct ModuleEventBitsTable {
  std::uint64_t words[kModuleCount][3][kModuleEventBits / 64];  // module, deliverable, word
};
extern const ModuleEventBitsTable kModuleEventBitsTable;
[[nodiscard]] bool ModuleTakesEventByRanges(int module, Deliverable deliverable, DWORD event);
[[nodiscard]] inline bool ModuleTakesEvent(int module, Deliverable deliverable, DWORD event) {
  if (module < 0 || module >= kModuleCount) return false;
  if (event >= kModuleEventBits) return ModuleTakesEventByRanges(module, deliverable, event);
  const int d = deliverable == Deliverable::Rendering ? 1 : deliverable == Deliverable::SettingsApi ? 2 : 0;
  return (kModuleEventBitsTable.words[module][d][event / 64] >> (event % 64)) & 1u;
}

// Grey state answer of event 3: state bits 2-3 of the control := grey, answered := 1.
void AnswerGreyState(GreyStateEventBlock* block, bool grey);
