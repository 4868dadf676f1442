/*
 * Tests TryCapabilityValue, which answers 1 or 0 for whether an option value could be chosen
 * against a model context's current settings. The table test builds one option record and value
 * per case, sets the sort field that the condition reads, and snapshots the settings buffer. After
 * the trial it checks that the buffer, the dirty flag and the change flags are all unchanged. The
 * second test follows the N-up lock through tried values and null arguments.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/driver_context.h"
#include "context/capability_trial.h"
#include "field_ids.h"
#include "fields/product_record.h"
#include "model/tried_option_kind.h"
#include "model_context.h"

namespace kovatest {
namespace {

// Options made here rather than taken from the built-in table, so that each case shows
// one rule of the trial.
struct Option {
  // Each case replaces this with its own field and value, and a value points here only when
  // impliedField is nonzero.
  OptionSettingNode implied{nullptr, 0, 0, 0};
  // The condition asks for kdmFuncSelectSort equal to 1, so a case with sort 1 passes it and a
  // case with sort 0 fails it, unless the option is of the tried kind.
  OptionConditionNode condition{nullptr, 0, fid::kdmFuncSelectSort, 1};
  PrinterOptionValue value{};
  PrinterOptionRecord record{};
};

// kind is either 1 or kTriedOptionKind, and only the tried kind writes the value and its implied
// setting in trial.
struct TrialCase {
  const char* what;
  DWORD kind;
  WORD key;
  DWORD flags;       // value flags
  DWORD value;
  WORD impliedField;  // 0: none
  DWORD impliedValue;
  bool withCondition;
  DWORD sort;         // kdmFuncSelectSort while trying
  int expected;
};

TEST(CapabilityTrial, ConditionOrTrialOnTheSettings) {
  const TrialCase cases[] = {
      {"condition holds", 1, fid::kdmSortType, 0, 1, 0, 0, true, 1, 1},
      {"condition fails", 1, fid::kdmSortType, 0, 1, 0, 0, true, 0, 0},
      {"no condition", 1, fid::kdmSortType, 0, 1, 0, 0, false, 0, 1},
      {"tried: the value holds", kTriedOptionKind, fid::kdmScaleH, 0, 150, 0, 0, false, 0, 1},
      {"tried: the condition is not asked", kTriedOptionKind, fid::kdmScaleH, 0, 150, 0, 0, true, 0, 1},
      {"tried: a byte field cannot hold 0x1FF", kTriedOptionKind, fid::kdmNUPPOSTKind, 0, 0x1FF, 0, 0, false, 0, 0},
      {"tried: an implied setting that cannot hold", kTriedOptionKind, fid::kdmScaleH, 0, 150, fid::kdmNUPPOSTKind,
       0x1FF, false, 0, 0},
      {"tried: an implied setting that holds", kTriedOptionKind, fid::kdmScaleH, 0, 150, fid::kdmScaleV, 120, false, 0,
       1},
      {"tried: an alias does not write its field", kTriedOptionKind, fid::kdmNUPPOSTKind, POV_ALIAS, 0x1FF, 0, 0, false,
       0, 1},
      {"tried: a field past the device-mode is not written", kTriedOptionKind, fid::kdmPrinterMemory, 0, 0x1FFFF, 0, 0,
       false, 0, 1},
  };
  // A fresh ModelContext for each case keeps settings from one trial out of the next.
  for (const TrialCase& c : cases) {
    SCOPED_TRACE(c.what);
    ModelContext mc;
    Option o;
    o.implied = OptionSettingNode{nullptr, 0, c.impliedField, c.impliedValue};
    // The implied and condition pointers lead into o, which lives for the whole iteration.
    o.value = PrinterOptionValue{c.flags, c.value, "V", 0, c.impliedField ? &o.implied : nullptr,
                                 c.withCondition ? &o.condition : nullptr, 0};
    o.record.key = c.key;
    o.record.kindBits = c.kind;
    mc.SetRaw(fid::kdmFuncSelectSort, c.sort);
    // A starting scale of 100 makes a trial write of 150 show up in the buffer comparison.
    mc.SetRaw(fid::kdmScaleH, 100);
    mc.work().dirty = 0;
    // A nonzero pattern in changeFlags shows any bit the trial sets or clears.
    mc.work().changeFlags = 0x55;
    std::vector<BYTE> before(mc.settings(), mc.settings() + GetSettingsBufferSize());
    EXPECT_EQ(TryCapabilityValue(mc.ctx(), &o.record, &o.value), c.expected);
    // A trial leaves nothing behind.
    EXPECT_EQ(std::memcmp(before.data(), mc.settings(), before.size()), 0);
    EXPECT_EQ(mc.work().dirty, 0);
    EXPECT_EQ(mc.work().changeFlags, 0x55u);
  }
}

// With no lock, OFF is accepted; with the N-up kind lock set, a tried value passes only when its
// implied kdmNUPPOSTKind equals wdmLock003Info.
TEST(CapabilityTrial, NupLockHoldsForTriedValues) {
  ModelContext mc;
  OptionSettingNode kind{nullptr, 0, fid::kdmNUPPOSTKind, 2};
  PrinterOptionValue two{0, 34, "2", 0, &kind, nullptr, 0};
  PrinterOptionValue off{POV_OFF, 0, "OFF", 0, nullptr, nullptr, 0};
  PrinterOptionRecord nup{};
  nup.key = fid::kdmNUPType;
  nup.kindBits = kTriedOptionKind;
  EXPECT_EQ(TryCapabilityValue(mc.ctx(), &nup, &off), 1);
  mc.SetRaw(fid::kdmLock000InfoBitNupKind, 1);
  // The lock holds 4 while value "2" implies kind 2, so the next two trials are refused.
  mc.SetRaw(fid::wdmLock003Info, 4);
  EXPECT_EQ(TryCapabilityValue(mc.ctx(), &nup, &off), 0);  // a zero value is refused
  EXPECT_EQ(TryCapabilityValue(mc.ctx(), &nup, &two), 0);  // its effect differs from the lock
  mc.SetRaw(fid::wdmLock003Info, 2);
  EXPECT_EQ(TryCapabilityValue(mc.ctx(), &nup, &two), 1);
  // A null context or a null record gives 0 before anything is read.
  EXPECT_EQ(TryCapabilityValue(nullptr, &nup, &two), 0);
  EXPECT_EQ(TryCapabilityValue(mc.ctx(), nullptr, &two), 0);
}

}  // namespace
}  // namespace kovatest
