/*
 * Builds lists of the paper choices the model offers for dmPaperSize: names in fixed-width wide
 * slots and sizes as value pairs, skipping disabled items. User free sizes (codes 384-393) take
 * their names from the work area's free size records, and the size list also reads the record of
 * the free input paper (256). Both list functions walk the option's items in order, count only
 * when the buffer is null, and answer -1 both on failure and for an empty list. GetPaperExtent
 * reads the product's user paper limits, clamps them to the free size limits, and packs width and
 * length into one value.
 */
#include "context/paper_name_lists.h"

#include <cstring>

#include "base/driver_context.h"
#include "base/ui_string_completion.h"
#include "context/free_size_load_save.h"
#include "context/units.h"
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
#include "model/option_lookup.h"
#include "model/paper_and_lock_bits.h"
#include "model/paper_map_rows.h"
#include "model/resolution_table.h"
#include "model/rule_eval.h"
#include "stored/bin_name_lists.h"
#include "stored/paper_map.h"
#include "stored/scaled_number_text.h"
#include "stored/ui_strings.h"
#include "stored/user_units.h"

namespace {

// The free input paper has a record read for its size, but its name comes from the UI strings like
// any other paper.
constexpr DWORD kFreeInputPaper = 256;

// Loads the free size of a paper code into its record; null when the record index is
// outside the work area's records.
const FreeSizeRecord* LoadFreeSize(DriverContext* context, DWORD paperCode) {
  // A negative index means the paper code has no free size record.
  const int r = FreeSizeIndexFromPaperId(paperCode, context);
  if (r < 0 || r >= kFreeSizeRecordCount || !context->work) return nullptr;
  // The stored names are loaded into the record before its pointer is returned.
  LoadUserPaperNames(context, paperCode, r);
  return &context->work->freeSizes[r];
}

// Ten codes, 384 to 393 inclusive.
[[nodiscard]] bool IsUserFreeSize(DWORD code) { return code >= 384 && code <= 393; }

}  // namespace

int ListPaperNames(DriverContext* context, WCHAR* buffer, int slotChars) {
  int n = 0;
  const ImageRef option = OptionWithItems(context, fid::dmPaperSize, OPTTYPE_PICKPAGE, &n);
  // A model without this pick list, or a slot width of 0 or less, gives -1.
  if (!option || slotChars <= 0) return -1;
  // Free sizes that could not be read name no paper: -1 with the read's error.
  if (!InitFreeSizes(context)) return -1;
  int count = 0;
  int i = 0;
  // The walk stops at the end of the item chain or after n items, whichever comes first.
  for (ImageRef item = OptionValues(option); item && i < n; item = ItemNext(item), ++i) {
    const WORD valueId = ItemValueId(item);
    if (IsItemDisabled(option, valueId, context)) continue;
    // With a null buffer only the count is made, using the same filter, so it equals the number of
    // slots a buffer would receive.
    if (buffer) {
      // Slots are placed by count, not by i, so disabled items leave no gap: with slotChars 64,
      // the third written name starts at offset 128.
      WCHAR* slot = buffer + static_cast<size_t>(count) * slotChars;
      const ValueSymbol s = LookupValueSymbol(context, fid::dmPaperSize, valueId);
      const FreeSizeRecord* free = s.usable && IsUserFreeSize(s.setting) ? LoadFreeSize(context, s.setting) : nullptr;
      if (free) {
        // The whole slot is zeroed first, so every character past the converted name is 0.
        std::memset(slot, 0, sizeof(WCHAR) * static_cast<size_t>(slotChars));
        // listName need not end in a terminator; copying it into a zeroed array one byte larger
        // gives it one.
        char name[sizeof(free->listName) + 1] = {};
        std::memcpy(name, free->listName, sizeof(free->listName));
        AnsiToWide(slot, name, slotChars);
      } else {
        FillUiStringSlot(slot, slotChars, context, valueId);
      }
    }
    ++count;
  }
  // A list with no usable item answers -1, the same as a failure.
  return count > 0 ? count : -1;
}

int ListPaperSizes(DriverContext* context, std::int32_t* buffer) {
  int n = 0;
  const ImageRef option = OptionWithItems(context, fid::dmPaperSize, OPTTYPE_PICKPAGE, &n);
  if (!option) return -1;
  if (!InitFreeSizes(context)) return -1;  // the read's error, never sizes the records held before
  int count = 0;
  int i = 0;
  for (ImageRef item = OptionValues(option); item && i < n; item = ItemNext(item), ++i) {
    const WORD valueId = ItemValueId(item);
    if (IsItemDisabled(option, valueId, context)) continue;
    if (buffer) {
      const ValueSymbol s = LookupValueSymbol(context, fid::dmPaperSize, valueId);
      // Unlike the name list, the free input paper (256) is read from its record here too.
      const bool freeSize = s.usable && (IsUserFreeSize(s.setting) || s.setting == kFreeInputPaper);
      const FreeSizeRecord* free = freeSize ? LoadFreeSize(context, s.setting) : nullptr;
      if (free) {
        // The record's width and length are held in dots and converted to 0.1 mm at a resolution
        // of 1200.
        WriteValuePair(buffer, count, DotsToUserUnits(kUnitTenthMm, static_cast<int>(free->width), 1200),
                       DotsToUserUnits(kUnitTenthMm, static_cast<int>(free->length), 1200));
      } else {
        // Other papers take the two sizes stored in the model item itself.
        WriteValuePair(buffer, count, static_cast<std::int32_t>(item.U32(item::kFirstSize)),
                       static_cast<std::int32_t>(item.U32(item::kSecondSize)));
      }
    }
    ++count;
  }
  return count > 0 ? count : -1;
}

DWORD GetPaperExtent(const DriverContext* holder, WORD* buffer, int which) {
  // Only the minimum or maximum is accepted; any other value returns 0 and leaves the buffer
  // untouched.
  if (which != kExtentMin && which != kExtentMax) return 0;
  const ProductRecord* product = ProductOf(holder);
  const bool minimum = which == kExtentMin;
  int width = DotsToUserUnits(kUnitTenthMm,
                              static_cast<int>(minimum ? product->userPaperWidthMin : product->userPaperWidthMax), 1200);
  int length = DotsToUserUnits(
      kUnitTenthMm, static_cast<int>(minimum ? product->userPaperLengthMin : product->userPaperLengthMax), 1200);
  // The limits in 0.1 mm: a context without settings shows metric units.
  int lo = 0, hi = 0;
  // Each dimension is clamped only when its limits are returned: a width of 50 with limits 100 to
  // 5000 becomes 100.
  if (GetFreeSizeLimits(nullptr, fid::wdmFreeSizeWidth, &lo, &hi)) width = width < lo ? lo : (width > hi ? hi : width);
  if (GetFreeSizeLimits(nullptr, fid::wdmFreeSizeLength, &lo, &hi)) {
    length = length < lo ? lo : (length > hi ? hi : length);
  }
  const WORD w = static_cast<WORD>(width);
  const WORD l = static_cast<WORD>(length);
  if (buffer) {
    buffer[0] = w;
    buffer[1] = l;
  }
  // Length goes in the high word and width in the low word: width 2100 and length 2970 give
  // 0x0B9A0834.
  return (static_cast<DWORD>(l) << 16) | w;
}
