// Transacts, alert actions, built-in function requests and capability conditions.
#include "model/capability_conditions.h"

#include "base/driver_context.h"
#include "base/page_records.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/dictionary_pages.h"
#include "fields/field_access.h"
#include "model/module_dispatch.h"
#include "model/option_lookup.h"
#include "model/paper_and_lock_bits.h"
#include "model/rule_eval.h"
#include "win/window.h"

// Each range maps 32 consecutive codes onto consecutive feature ids: 10050 gives 276 + 4 = 280,
// 10078 starts the next range at 308, and a code outside all five ranges gives 0.
WORD CapabilityFeature(DWORD code) {
  struct Range {
    DWORD first;
    WORD feature;
  };
  static constexpr Range kRanges[] = {{10014, 244}, {10046, 276}, {10078, 308}, {10290, 412}, {10322, 479}};
  for (const Range& r : kRanges) {
    if (code >= r.first && code < r.first + 32) return static_cast<WORD>(r.feature + (code - r.first));
  }
  return 0;
}

// Flag bit 2 chains entries; a code with no feature is skipped without changing the result, and an
// empty list gives 1.
int MatchCapabilityConditions(DriverContext* context, const CapabilityCondition* list) {
  int result = 1;
  const CapabilityCondition* c = list;
  while (c) {
    const WORD feature = CapabilityFeature(c->code);
    if (!feature) {
      c = c->next;
      continue;
    }
    if (ReadFieldRawById(context, feature) == c->value) {
      result = 1;
      if (c->flags & 2u) {
        c = c->next;
        continue;
      }
      // A match on an entry without bit 2 skips to the next entry whose flags are non-zero without
      // bit 2 and resumes after it; with none left the list matches.
      const CapabilityCondition* d = c;
      while (d && !(d->flags != 0 && !(d->flags & 2u))) d = d->next;
      if (!d) return 1;
      c = d->next;
    } else {
      result = 0;
      // A mismatch skips the rest of the bit-2 chain; the list fails unless that chain ends on an
      // entry with flags 0, after which evaluation resumes.
      const CapabilityCondition* d = c;
      while (d && (d->flags & 2u)) d = d->next;
      if (!d) return 0;
      if (d->flags != 0) return 0;
      c = d->next;
    }
  }
  return result;
}
