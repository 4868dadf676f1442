// Saved field states, custom function fields and the sort-type question.
#include "context/custom_function_fields.h"

#include <cstddef>
#include <cstring>

#include "base/driver_context.h"
#include "base/memory.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "model/field_state_block.h"
#include "model/printer_option_table.h"
#include "stored/field_state_save.h"
#include "stored/field_value_or_string.h"

namespace {

constexpr WORD kFirstCustomFunc = fid::wdmCustomFunc0;
constexpr WORD kLastCustomFunc = fid::wdmCustomFunc31;
// More values than any option can list: a larger count is not believed.
constexpr DWORD kMaxCapabilityValues = 0x10000;

}  // namespace

DWORD GetCustomFuncField(DriverContext* context, WORD id) {
  if (id < kFirstCustomFunc || id > kLastCustomFunc) return 0;
  return ReadFieldRawById(context, id);
}

int HasSortTypeChoices(DriverContext* context) {
  DWORD count = 0;
  if (GetCapabilityValues(context, fid::kdmSortType, 0, nullptr, &count) != CAPS_MORE || count == 0) return 0;
  if (count > kMaxCapabilityValues) return 0;
  auto* values = static_cast<std::int32_t*>(AllocMem(count * sizeof(std::int32_t)));
  if (!values) return 0;
  DWORD got = count;
  int answer = 0;
  if (GetCapabilityValues(context, fid::kdmSortType, count, values, &got) == CAPS_OK && got > 0) {
    if (got > count) got = count;
    answer = (got > 1 || values[0] != 0) ? 1 : 0;
  }
  FreeMem(values);
  return answer;
}
