/*
 * Names the two field values the settings API deliverable accepts regardless of the model, decided
 * by the build check alone.
 */
#include "model/settings_api_values.h"

#include <initializer_list>

#include "base/deliverable.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "win/kernel.h"

bool IsSettingsApiOnlyValue(WORD fieldId, DWORD value) {
  if (!IsSettingsApiBuild()) return false;
  return (fieldId == fid::kdmUserPrintMacro && value == 160) || (fieldId == fid::kdmColorMode && value == 255);
}
