#include "context/custom_paper_limits.h"

#include <cstdint>

#include "base/driver_context.h"
#include "base/id_lists.h"
#include "base/page_records.h"
#include "base/system_checks.h"
#include "context/control_ids.h"
#include "context/module_events.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/wide_to_ansi.h"
#include "model/custom_paper_ranges.h"
#include "model/field_checks.h"
#include "model/free_size_entries.h"
#include "model/option_lookup.h"
#include "model/page_ids.h"
#include "model/paper_and_lock_bits.h"
#include "model/paper_map_rows.h"
#include "stored/module_services.h"

namespace {

// Size controls of the two pages.
constexpr WORD kFreeSizeLength[] = {2220, 2221, 2392, 2393, 2400, 2401};

constexpr WORD kFreeSizeWidth[] = {2224, 2225, 2394, 2395, 2398, 2399};

}  // namespace

WORD InchFieldOf(WORD controlId, bool spins) {
  if (In(spins ? kInchLengthSpins : kInchLengthEdits, controlId)) return fid::kdmPaperINCHLength;
  if (In(spins ? kInchWidthSpins : kInchWidthEdits, controlId)) return fid::kdmPaperINCHWidth;
  return 0;
}

int GetCustomPaperLimitsForPage(DriverContext* context, WORD pageId, ControlRecord* control, int* maximum,
                                int* minimum) {
  if (!context || !control) return 0;
  const WORD id = control->controlId;
  bool length;
  if (pageId == kFreeSizePage && (In(kFreeSizeLength, id) || In(kFreeSizeWidth, id))) {
    length = In(kFreeSizeLength, id);
  } else if (pageId == kFreeSizeInputPage && (InchFieldOf(id, false) || InchFieldOf(id, true))) {
    length = InchFieldOf(id, false) == fid::kdmPaperINCHLength || InchFieldOf(id, true) == fid::kdmPaperINCHLength;
  } else {
    return 0;
  }
  WORD tray, orient;
  if (pageId == kFreeSizePage) {
    tray = fid::wdmFreeSizeTray;
    orient = fid::wdmFreeSizeOrient;
  } else if (ReadFieldRawById(context, fid::wdmInputFreeSizeType) == 1) {
    tray = fid::kdmPaperFreeSizeTray;
    orient = fid::kdmPaperFreeSizeOrient;
  } else {
    tray = fid::kdmPrintFreeSizeTray;
    orient = fid::kdmPrintFreeSizeOrient;
  }
  return FindCustomPaperEntry(context, ReadFieldRawById(context, tray), ReadFieldRawById(context, orient), maximum,
                              minimum, length ? 1 : 0);
}
