// Fold classes and the fold direction items.
#include "model/fold_items.h"

#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/tray_auto.h"
#include "model/paper_and_lock_bits.h"
#include "model/setting_getters.h"
#include "model/tray_matches.h"

namespace {

// Only the low byte of the machine id field is compared below.
int MachineId(DriverContext* context) { return static_cast<int>(ReadFieldRawById(context, fid::kdmMachineID) & 0xFF); }

// The listed codes plus the range 384-393 are class 3.
[[nodiscard]] bool IsClass3Paper(int p) {
  switch (p) {
    case 6: case 11: case 13: case 70: case 88: case 43: case 82: case 7: case 514: case 513:
    case 14: case 517: case 93: case 256: case 448:
      return true;
    default:
      return p >= 384 && p <= 393;
  }
}

// The fold trays of the machine, in the order they are searched; count 0 for none.
int FoldTrays(int machine, const WORD** trays) {
  // Trays are searched in this order and the first match wins.
  static constexpr WORD kTrays144[] = {1, 3, 2, 256, 261, 262, 263};
  static constexpr WORD kTraysLct[] = {1, 3, 2, 256, 11};
  if (machine == 144) {
    *trays = kTrays144;
    return 7;
  }
  // These three machines share the same tray list.
  if (machine == 158 || machine == 186 || machine == 162) {
    *trays = kTraysLct;
    return 5;
  }
  *trays = nullptr;
  return 0;
}

// The first fold tray set portrait whose paper passes the test; 0 when there is none.
template <typename Test>
int FoldTrayMatches(DriverContext* context, Test test) {
  const WORD* trays = nullptr;
  const int count = FoldTrays(MachineId(context), &trays);
  for (int i = 0; i < count; ++i) {
    DWORD paper = 0xFFFFFFFFu, orientation = 0xFFFFFFFFu;
    // A failed read resets both values to all ones, so that tray can never match, since a match
    // needs orientation 0.
    if (!GetTrayPaperAndOrient(context, trays[i], &paper, &orientation)) {
      paper = 0xFFFFFFFFu;
      orientation = 0xFFFFFFFFu;
    }
    // Only a tray with orientation 0 counts.
    if (orientation == 0 && test(static_cast<int>(paper))) return 1;
  }
  return 0;
}

int FoldTrayHoldsPaper(DriverContext* context, int paper) {
  return FoldTrayMatches(context, [&](int p) { return p == paper; });
}

// Matches any fold tray whose paper falls in the class, not one exact paper.
int FoldTrayHoldsClass(DriverContext* context, int foldClass) {
  return FoldTrayMatches(context, [&](int p) { return FoldClassOf(context, p) == foldClass; });
}

// Only the low 16 bits of the tray are compared, and the function field must read exactly 1.
[[nodiscard]] bool FromManual(DriverContext* context, DWORD tray, WORD functionField) {
  return static_cast<WORD>(tray) == 4 && ReadFieldRawById(context, functionField) == 1;
}

// The manual tray (4) cannot feed paper to be folded: not as the main source, nor for a
// special page whose function is on.
[[nodiscard]] bool FoldSourceAllowed(DriverContext* context) {
  if (static_cast<WORD>(GetCachedSetting(context, kGetDefaultSource)) == 4) return false;
  if (FromManual(context, GetCachedSetting(context, kGetCoverInputTray), fid::kdmFuncSelectCover)) return false;
  if (FromManual(context, GetCachedSetting(context, kGetMPInputTray), fid::kdmFuncSelectMark)) return false;
  if (FromManual(context, GetBackCoverInputTray(context), fid::kdmFuncSelectBack)) return false;
  if (FromManual(context, GetReverseCoverInputTray(context), fid::kdmFuncSelectReverseCover)) return false;
  // With chapters on, any of the eight chapter tray fields set to 4 refuses folding.
  if (ReadFieldRawById(context, fid::kdmFuncSelectChapter) == 1) {
    static constexpr WORD kChapterTrays[] = {fid::wdmChapterTray,     fid::wdmChapterUseTray1, fid::wdmChapterUseTray2,
                                             fid::wdmChapterUseTray3, fid::wdmChapterUseTray4, fid::wdmChapterUseTray5,
                                             fid::wdmChapterUseTray6, fid::wdmChapterUseTray7};
    for (WORD field : kChapterTrays) {
      if (static_cast<WORD>(ReadFieldRawById(context, field)) == 4) return false;
    }
  }
  return true;
}

}  // namespace

// Only machines 144, 158, 186 and 162 have fold classes; every paper on another machine is class
// 0. Paper 512 is class 1 only on 162.
int FoldClassOf(DriverContext* context, int paper) {
  const int machine = MachineId(context);
  const bool wide = machine == 162;
  if (!wide && machine != 144 && machine != 158 && machine != 186) return 0;
  if ((wide && paper == 512) || paper == 8 || paper == 12 || paper == 3 || paper == 5) return 1;
  if (paper == 9 || paper == 1) return 2;
  return IsClass3Paper(paper) ? 3 : 0;
}

// Class 1 needs rightLeft equal to the orientation and a tray with the exact paper. Class 2 takes
// the exact paper when they are equal, else any class-1 tray. Class 3 takes a class-1 tray, else a
// class-2 tray. Example: rightLeft 1, orientation 0 and paper 9 (class 2) ask for a class-1 tray.
int FoldDirectionItem(DriverContext* context, int rightLeft) {
  if (!FoldSourceAllowed(context)) return 0;
  const int d = PrintPaperOrient(context);
  const int p = GetEffectivePaperSize(context);
  switch (FoldClassOf(context, p)) {
    case 1:
      return rightLeft != d ? 0 : FoldTrayHoldsPaper(context, p);
    case 2:
      return rightLeft == d ? FoldTrayHoldsPaper(context, p) : FoldTrayHoldsClass(context, 1);
    case 3:
      return FoldTrayHoldsClass(context, 1) ? 1 : FoldTrayHoldsClass(context, 2);
    default:
      return 0;
  }
}

// The paper-type ids give 1 when the fold class equals the id's offset plus 1. Example: the first
// id gives 1 for class 1.
bool ComputeFoldItem(DriverContext* context, WORD id, DWORD* value) {
  int result = -1;
  if (id >= fid::KPD_FoldPaperTypeOneselfandNotDouble && id <= fid::KPD_FoldPaperTypeNotOneselfandDouble)
    result = FoldClassOf(context, GetEffectivePaperSize(context)) == id - fid::KPD_FoldPaperTypeOneselfandNotDouble + 1
                 ? 1
                 : 0;
  if (id == fid::KPD_FoldRightLeft) result = FoldDirectionItem(context, 1);
  if (id == fid::KPD_FoldBottom) result = FoldDirectionItem(context, 0);
  // An unmatched id returns false and leaves *value untouched.
  if (result < 0) return false;
  if (value) *value = static_cast<DWORD>(result);
  return true;
}
