/*
 * Builds the device capability lists of bins, paper codes and resolution pairs by walking an
 * option's item list from the model image and turning each item's value id into the code its
 * field's value map stores. Bins and resolutions first ask the modules through NotifyModules
 * whether disabled items belong in the list, and skip the items IsItemDisabled reports unless they
 * do; paper codes always skip them. Resolutions come from the resolution option's own map when it
 * is PickOne, from the kdmDstResolutionBoth option and the resolution table when it is Numeric,
 * and otherwise from the product's default resolution, so that list is never empty.
 */
#include "model/capability_lists.h"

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
#include "model/field_checks.h"
#include "model/free_size_entries.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "model/option_lookup.h"
#include "model/paper_and_lock_bits.h"
#include "model/paper_map_rows.h"
#include "model/resolution_table.h"
#include "model/rule_eval.h"
#include "model/tray_matches.h"

namespace {

// Writes the single pair (d, d) of the product's default resolution, so a 600 default gives 600 x
// 600, and reports one entry.
int ResolutionFallback(DriverContext* context, std::int32_t* buffer) {
  const std::int32_t d = static_cast<std::int32_t>(ProductOf(context)->defaultResolution);
  WriteValuePair(buffer, 0, d, d);
  return 1;
}

// Feature 152: resolution codes through the table, square resolutions only, each dpi once
// in a row; or the Numeric value. -1 when the list cannot be built.
int ListResolutionsBoth(DriverContext* context, std::int32_t* buffer, bool all) {
  const ImageRef option = GetOptionForFeature(fid::kdmDstResolutionBoth, context);
  if (!option) return -1;
  const WORD type = OptionTypeOf(option);
  const DWORD v = ReadFieldRawById(context, fid::kdmDstResolutionW);
  if (type == OPTTYPE_NUMERIC) {
    // A Numeric option gives one square pair of the current kdmDstResolutionW value; a value of 0
    // means no list.
    if (v == 0) return -1;
    WriteValuePair(buffer, 0, static_cast<std::int32_t>(v), static_cast<std::int32_t>(v));
    return 1;
  }
  if (type != OPTTYPE_PICKONE) return -1;
  const int n = GetOptionItemCount(fid::kdmDstResolutionBoth, context);
  if (n <= 0 || !OptionValues(option)) return -1;
  int count = 0;
  DWORD previous = 0;
  int i = 0;
  for (ImageRef item = OptionValues(option); item && i < n && i < kOptionItemLimit; item = ItemNext(item), ++i) {
    const WORD valueId = ItemValueId(item);
    const ValueSymbol s = LookupValueSymbol(context, fid::kdmDstResolutionBoth, valueId);
    // An item the dictionary does not name, or whose setting has no resolution record, fails the
    // whole list even after entries were written.
    if (!s.exists) return -1;
    if (!all && IsItemDisabled(option, valueId, context)) continue;
    const ResolutionRecord* row = s.usable ? FindResolutionRecord(static_cast<WORD>(s.setting)) : nullptr;
    if (!row) return -1;
    // Non-square records are dropped, and only a repeat of the entry just written is dropped:
    // 600x600, 600x600, 1200x600, 1200x1200 give 600 then 1200, while 600, 1200, 600 gives all
    // three.
    if (row->horizontal != row->vertical) continue;
    if (count > 0 && row->horizontal == previous) continue;
    WriteValuePair(buffer, count++, row->horizontal, row->vertical);
    previous = row->horizontal;
  }
  return count > 0 ? count : -1;
}

}  // namespace

bool ModulesListAll(DriverContext* context, DWORD event) {
  std::int32_t answer = 0;
  // answer starts at 0, so the result is true only when the notification leaves a non-zero value
  // in it.
  NotifyModules(context, event, &answer);
  return answer != 0;
}

// The option of a feature when it has the type and a non-empty item list; none otherwise.
ImageRef OptionWithItems(DriverContext* context, WORD featureId, WORD type, int* itemCount) {
  const ImageRef option = FindOptionRecord(featureId, context);
  if (!option || OptionTypeOf(option) != type) return ImageRef{};
  const int n = GetOptionItemCount(featureId, context);
  if (n <= 0 || !OptionValues(option)) return ImageRef{};
  *itemCount = n < kOptionItemLimit ? n : kOptionItemLimit;
  return option;
}

void WriteValuePair(std::int32_t* buffer, int index, std::int32_t a, std::int32_t b) {
  if (!buffer) return;
  // Entry index occupies elements 2*index and 2*index+1, so entry 3 fills elements 6 and 7.
  buffer[2 * index] = a;
  buffer[2 * index + 1] = b;
}

ValueSymbol LookupValueSymbol(DriverContext* context, WORD fieldId, WORD valueId) {
  ValueSymbol s;
  if (!FindValueSymbol(fieldId, valueId)) return s;
  s.exists = true;
  const SettingField* field = FindFieldById(context, fieldId);
  const ValueMapEntry* map = field ? GetActiveValueMap(context, field) : nullptr;
  // exists needs only the dictionary symbol; usable and setting also need an entry of the active
  // value map with the same id, searched up to the first id 0 or kOptionItemLimit entries.
  for (int i = 0; map && map[i].valueId != 0 && i < kOptionItemLimit; ++i) {
    if (map[i].valueId == valueId) {
      s.usable = true;
      s.setting = map[i].stored;
      break;
    }
  }
  return s;
}

int ListBins(DriverContext* context, WORD* buffer) {
  int n = 0;
  const ImageRef option = OptionWithItems(context, fid::dmDefaultSource, OPTTYPE_PICKSLOT, &n);
  if (!option) return -1;
  const bool all = ModulesListAll(context, MODEV_BIN_LIST);
  int count = 0;
  int i = 0;
  // n was held to kOptionItemLimit by OptionWithItems, which bounds this walk.
  for (ImageRef item = OptionValues(option); item && i < n; item = ItemNext(item), ++i) {
    const WORD valueId = ItemValueId(item);
    const ValueSymbol s = LookupValueSymbol(context, fid::dmDefaultSource, valueId);
    // One item without a mapped code makes the whole list -1, though earlier codes may already be
    // in the buffer.
    if (!s.usable) return -1;
    if (!all && IsItemDisabled(option, valueId, context)) continue;
    if (buffer) buffer[count] = static_cast<WORD>(s.setting);
    ++count;
  }
  return count > 0 ? count : -1;
}

int ListPaperCodes(DriverContext* context, WORD* buffer) {
  int n = 0;
  const ImageRef option = OptionWithItems(context, fid::dmPaperSize, OPTTYPE_PICKPAGE, &n);
  if (!option) return -1;
  int count = 0;
  int i = 0;
  for (ImageRef item = OptionValues(option); item && i < n; item = ItemNext(item), ++i) {
    const WORD valueId = ItemValueId(item);
    const ValueSymbol s = LookupValueSymbol(context, fid::dmPaperSize, valueId);
    if (!s.usable) return -1;
    // Only a disabled result of exactly 1 skips an item, and no module is asked to list disabled
    // paper.
    if (IsItemDisabled(option, valueId, context) == 1) continue;
    if (buffer) buffer[count] = static_cast<WORD>(s.setting);
    ++count;
  }
  return count > 0 ? count : -1;
}

int ListResolutions(DriverContext* context, std::int32_t* buffer) {
  // The modules are asked before the option is looked up, even when the fallback ends up used.
  const bool all = ModulesListAll(context, MODEV_RESOLUTION_LIST);
  const ImageRef option = GetOptionForFeature(fid::kdmDstResolutionW, context);
  if (!option) return ResolutionFallback(context, buffer);
  const WORD type = OptionTypeOf(option);
  const int n = GetOptionItemCount(fid::kdmDstResolutionW, context);
  const DWORD v = ReadFieldRawById(context, fid::kdmDstResolutionW);
  // For PickOne each item's mapped setting is the dpi of both directions.
  if (type == OPTTYPE_PICKONE) {
    if (n <= 0 || !OptionValues(option)) return ResolutionFallback(context, buffer);
    int count = 0;
    int i = 0;
    for (ImageRef item = OptionValues(option); item && i < n && i < kOptionItemLimit; item = ItemNext(item), ++i) {
      const WORD valueId = ItemValueId(item);
      const ValueSymbol s = LookupValueSymbol(context, fid::kdmDstResolutionW, valueId);
      // One item without a mapped code drops the whole list to the default resolution.
      if (!s.usable) return ResolutionFallback(context, buffer);
      if (!all && IsItemDisabled(option, valueId, context)) continue;
      WriteValuePair(buffer, count++, static_cast<std::int32_t>(s.setting), static_cast<std::int32_t>(s.setting));
    }
    return count > 0 ? count : ResolutionFallback(context, buffer);
  }
  // Any type but PickOne or Numeric, or a current resolution of 0, falls back.
  if (type != OPTTYPE_NUMERIC || v == 0) return ResolutionFallback(context, buffer);
  // A Numeric resolution option defers to the kdmDstResolutionBoth option, which may list several
  // square resolutions.
  if (n == 0) {
    const int count = ListResolutionsBoth(context, buffer, all);
    return count > 0 ? count : ResolutionFallback(context, buffer);
  }
  // A Numeric option always has an item count of 0; any other count has no list to give.
  return ResolutionFallback(context, buffer);
}

DWORD GetLandscapeAngle(const DriverContext* holder) { return ProductOf(holder)->landscapeAngle; }

int IsColorDevice(DWORD lockBits, const BYTE* devmode) {
  if (!devmode) return 0;
  if ((ReadMachineTypeBits(devmode) & 1u) == 0) return 0;
  // The colour lock matters only for a device that reports colour: a monochrome dmColor then makes
  // it a non-colour device.
  if ((lockBits & 1u) && ReadPublicColor(devmode) == DMCOLOR_MONOCHROME) return 0;
  return 1;
}

int HasDuplexUnit(DriverContext* context) {
  // Any non-zero duplex option type counts, whatever its value.
  return ReadFieldRawById(context, fid::kdmSourceOptionTypeDuplex) != 0 ? 1 : 0;
}
