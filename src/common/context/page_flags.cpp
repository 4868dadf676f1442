/*
 * Resolves the model option a control record was bound to, and deletes a dialog brush through GDI.
 */
#include "context/page_flags.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/driver_context.h"
#include "base/printer_paths.h"
#include "base/ui_string_completion.h"
#include "context/chapter_entries.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/wide_to_ansi.h"
#include "model/free_size_entries.h"
#include "model/module_dispatch.h"
#include "model/option_lookup.h"
#include "model/option_walk.h"
#include "stored/preset_list.h"
#include "stored/quality_list.h"
#include "stored/snapshot_ring.h"
#include "stored/stamp_list.h"
#include "win/paint.h"
#include "win/window.h"

ImageRef ControlOption(DriverContext* context, const ControlRecord* control) {
  // Any missing piece gives an empty reference; the control holds an address in the model image,
  // which is turned into a reference here.
  if (!context || !control || !context->model || !control->option) return {};
  return OptionFromAddress(context->model, control->option);
}

void DeleteDialogBrush(void* brush) {
  // A null handle is skipped, so callers may pass an unset brush.
  if (brush) DeleteObject(static_cast<HGDIOBJ>(brush));
}
