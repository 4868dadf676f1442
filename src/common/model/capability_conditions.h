// The capability conditions of the printer option table and their test.
#pragma once

#include "model/model_image.h"

struct ControlRecord;
struct DriverContext;

// One condition of a printer option table record.
struct CapabilityCondition {
  const CapabilityCondition* next;
  DWORD flags;
  DWORD code;   // capability code
  DWORD value;
};
// The feature id of a capability code (five ranges of 32 codes), or 0.
WORD CapabilityFeature(DWORD code);
// 1 or 0: the condition test of a printer option table record.
int MatchCapabilityConditions(DriverContext* context, const CapabilityCondition* list);
