/*
 * Gives the model name of a driver context and keeps it in the context's work area, so only the
 * first call reads anything. A kept name is returned as it is. Otherwise the driver name comes
 * from the printer info the work area already holds, or else from level 2 printer info read for
 * the context's printer handle. When neither gives a name, the product record's fallback model
 * name is kept instead.
 */
#include "model/model_name_lookup.h"

#include <cstring>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/memory.h"
#include "base/printer_data_read.h"
#include "base/printer_paths.h"
#include "base/settings_dirs.h"
#include "base/spooler_info.h"
#include "base/system_checks.h"
#include "base/wide_text.h"
#include "fields/languages.h"
#include "fields/product_record.h"
#include "model/option_lookup.h"
#include "win/kernel.h"
#include "win/registry.h"

namespace {

WorkArea* WorkOf(DriverContext* context) { return context ? context->work : nullptr; }

}  // namespace

const WCHAR* GetModelName(DriverContext* context) {
  WorkArea* work = WorkOf(context);
  // A null context, or one without a work area, gets an empty text and nothing is kept.
  if (!work) return u"";
  if (work->modelName[0]) return work->modelName;
  if (work->printerInfo && work->printerInfo->pDriverName) {
    CopyWide(work->modelName, 32, work->printerInfo->pDriverName);
  } else {
    auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(context->hPrinter, 2));
    if (info && info->pDriverName) {
      CopyWide(work->modelName, 32, info->pDriverName);
      DropAnswer(CachePrinterInfo(info, context),
                 "only the facts asked for here are wanted, and they are kept; a name whose parts could not be read "
                 "is not kept and is read again when asked");
    }
    FreeMem(info);
  }
  if (!work->modelName[0]) CopyWide(work->modelName, 32, GetProductString(ProductOf(context)->fallbackModelName));
  return work->modelName;
}
