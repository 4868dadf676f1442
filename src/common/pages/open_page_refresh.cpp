#include "pages/open_page_refresh.h"

#include "base/driver_context.h"
#include "base/page_records.h"
#include "base/system_error_text.h"
#include "modules/lock_marker_ids.h"
#include "modules/module_ui.h"
#include "pages/page_refresh.h"
#include "win/msgbox.h"
#include "win/window.h"

void RefreshOpenPage(DriverContext* context) {
  if (!context || !context->pages.records) return;
  // Every page of the context that has its window now is brought in line with the settings,
  // all of them counted as changed.
  for (int i = 0; i < context->pages.count; ++i) {
    PageRecord* page = &context->pages.records[i];
    if (page->window) RefreshPage(context, page, 1);
  }
}
