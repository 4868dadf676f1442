// The stamp, margin and header/footer font module: saving the current stamp (built-in 327)
// and the grey state of the stamp buttons; its pages are in stamp_pages.cpp.
#include "modules/stamp_module.h"

#include "base/page_records.h"
#include "context/control_ids.h"
#include "context/module_events.h"
#include "context/stamp_apply.h"
#include "field_ids.h"
#include "fields/dictionary_pages.h"
#include "fields/field_access.h"
#include "model/module_event_ids.h"
#include "modules/chapter_module.h"
#include "modules/custom_paper_module.h"
#include "modules/font_substitution_module.h"
#include "modules/module_matrix.h"
#include "modules/module_ui.h"
#include "modules/no_control_messages.h"
#include "modules/options_module.h"
#include "modules/preset_module.h"
#include "modules/preview_paint.h"
#include "modules/setting_lock_module.h"
#include "modules/summary_module.h"
#include "stored/builtin_function_ids.h"
#include "stored/field_value_or_string.h"
#include "stored/paths_and_names.h"
#include "stored/stamp_list.h"
#include "win/kernel.h"

namespace {

constexpr WORD kNewButtons[] = {kCharStampButton, kImageStampButton, kOverlayButton};
// The first five stamps are the driver's own and cannot be deleted.
constexpr int kFixedStamps = 5;
constexpr int kMaxStamps = 32;

}  // namespace

std::int32_t StampModuleItem(DriverContext* context, WORD number, void*) {
  if (number != BIF_SAVE_CURRENT_STAMP || !context) return 0;
  const DWORD index = ReadFieldRawById(context, fid::kdmWmID);
  // A list whose count could not be read saves nothing and says so with the read's error; a
  // stamp that could not be stored is said too; the item is done all the same.
  int count = 0;
  if (!ReadStampCountChecked(context, &count)) {
    ShowModuleStoreFailure(context, GetLastError(), GetUserIniPath(context));
    return 0;
  }
  if (ReadFieldRawById(context, fid::kdmFuncSelectWaterMark) && count > 0 && index < static_cast<DWORD>(count) &&
      SaveStamp(context, static_cast<int>(index)) != 1)
    ShowModuleStoreFailure(context, GetLastError(), GetUserIniPath(context));
  return 1;
}

// Event 3: the delete button is greyed while one of the first five stamps (or none) is
// selected, the new-stamp buttons while the list is full; otherwise the rules decide.
// The stamp combo selects its field's value, kdmWmID, so that is its selection. Event 7:
// the preview of the stamp and density settings on a page picture.
std::int32_t StampModuleEvent(DriverContext* context, DWORD event, void* block, void*) {
  if (!context || !block) return 0;
  if (event == MODEV_PREVIEW_PAINTED) {
    auto* b = static_cast<PreviewEventBlock*>(block);
    auto dc = static_cast<HDC>(b->deviceContext);
    const auto* rect = static_cast<const RECT*>(b->rectangle);
    PaintWatermarkPreview(context, b->control, b->width, b->height, dc, rect);
    PaintDensityPreview(context, b->control, b->width, b->height, dc, rect);
    return 1;
  }
  if (event != MODEV_GREY_STATE) return 0;
  auto* b = static_cast<GreyStateEventBlock*>(block);
  if (!b->control) return 0;
  const WORD id = b->control->controlId;
  const bool isNew = id == kNewButtons[0] || id == kNewButtons[1] || id == kNewButtons[2];
  if (id != kStampDeleteButton && !isNew) return 0;
  if (!FindControlById(context, b->page, kStampCombo)) return 1;  // no combo: the rules decide
  if (id == kStampDeleteButton) {
    const auto selection = static_cast<std::int32_t>(ReadFieldRawById(context, fid::kdmWmID));
    if (selection < kFixedStamps || GetStampCount(context) <= 0) AnswerGreyState(b, true);
    return 1;
  }
  if (GetStampCount(context) >= kMaxStamps) AnswerGreyState(b, true);
  return 1;
}
