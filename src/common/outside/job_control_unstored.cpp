#include "outside/job_control_unstored.h"

#include "base/system_error_text.h"
#include "stored/ui_strings.h"
#include "win/errors.h"

int ShowJobItemsNotStored(DriverContext* context, HWND owner, DWORD error) {
  // The words of what was lost come first; without the resource module the reason alone.
  WCHAR lost[512];
  const int chars = LoadUiString(context, MSG_JOB_ITEMS_NOT_STORED, lost, 512, 0);
  return ShowSystemErrorText(context, error ? error : ERROR_CAN_NOT_COMPLETE, owner, chars > 0 ? lost : nullptr);
}
