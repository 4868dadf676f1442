/*
 * Fills one caller buffer with the names of the default-source option's pickable bins, one UI
 * string per fixed-size slot. Disabled bins are skipped unless a module asks for all of them. With
 * a null buffer the function only counts names, so a caller can size the buffer first.
 */
#include "stored/bin_name_lists.h"

#include <cstring>

#include "base/driver_context.h"
#include "base/ui_string_completion.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/dictionary_lookup.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "fields/value_maps.h"
#include "fields/wide_to_ansi.h"
#include "model/capability_lists.h"
#include "model/field_checks.h"
#include "model/free_size_entries.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "model/option_lookup.h"
#include "model/paper_and_lock_bits.h"
#include "model/paper_map_rows.h"
#include "model/rule_eval.h"
#include "stored/ui_strings.h"

// Zeroes the whole slot first, so the unused tail stays empty when the string is short or fails to
// load.
void FillUiStringSlot(WCHAR* slot, int chars, DriverContext* context, DWORD stringId) {
  std::memset(slot, 0, sizeof(WCHAR) * static_cast<size_t>(chars));
  LoadUiString(context, stringId, slot, chars, 0);
}

int ListBinNames(DriverContext* context, WCHAR* buffer, int slotChars) {
  int n = 0;
  const ImageRef option = OptionWithItems(context, fid::dmDefaultSource, OPTTYPE_PICKSLOT, &n);
  // A missing option and a non-positive slot size both give -1.
  if (!option || slotChars <= 0) return -1;
  const bool all = ModulesListAll(context, MODEV_BIN_LIST);
  int count = 0;
  int i = 0;
  for (ImageRef item = OptionValues(option); item && i < n; item = ItemNext(item), ++i) {
    const WORD valueId = ItemValueId(item);
    // Only listed items advance count, so slots stay packed with no gaps.
    if (!all && IsItemDisabled(option, valueId, context)) continue;
    if (buffer) FillUiStringSlot(buffer + static_cast<size_t>(count) * slotChars, slotChars, context, valueId);
    ++count;
  }
  // An empty list also gives -1, never 0.
  return count > 0 ? count : -1;
}
