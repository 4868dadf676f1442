// Finisher items: paper lists, family table, staple and punch position checks, and the
// feed direction of the first installed finisher.
#include "model/finisher_items.h"

#include <initializer_list>

#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/tray_auto.h"
#include "model/paper_and_lock_bits.h"
#include "model/setting_getters.h"
#include "model/tray_matches.h"

namespace {

// Linear search over the codes: true at the first code equal to the paper, false for an empty list
// or no match.
[[nodiscard]] bool InList(int paper, std::initializer_list<int> codes) {
  for (int code : codes) {
    if (code == paper) return true;
  }
  return false;
}

// Paper lists without their extensions.
[[nodiscard]] bool InFinMFList(int p) { return InList(p, {8, 9, 12, 13, 1, 5, 3, 512, 514, 513, 14, 7}); }
// Unlike the FinMF list, the standard list also holds 517 and 93 but not 512.
[[nodiscard]] bool InStdList(int p) { return InList(p, {8, 9, 12, 13, 1, 5, 3, 514, 513, 14, 7, 517, 93}); }
[[nodiscard]] bool InFinBFList(int p) { return InList(p, {8, 9, 12, 1, 5, 3, 14}); }
[[nodiscard]] bool In14List(int p) { return InList(p, {8, 9, 12, 13, 1, 5, 3, 14, 517, 93, 7}); }
[[nodiscard]] bool In15List(int p) { return InList(p, {8, 9, 12, 13, 1, 5, 3, 514, 513, 14, 517, 93, 7, 512}); }
[[nodiscard]] bool InDomList(int p) { return InList(p, {8, 9, 12, 13, 1, 5, 3}); }

// Exclusion lists: a NAEU item is 1 when the paper is not in its list.
[[nodiscard]] bool InStdExclusion(int p) { return InList(p, {9, 11, 13, 5, 1, 6, 514, 513, 14, 7, 93}); }
// The FinMF exclusion list is the standard exclusion list without 93.
[[nodiscard]] bool InFinMFExclusion(int p) { return InList(p, {9, 11, 13, 5, 1, 6, 514, 513, 14, 7}); }

// FinisherLandSet refuses these papers whatever the finisher and the tray say.
[[nodiscard]] bool IsLargePaper(int p) { return InList(p, {8, 12, 5, 3, 514, 513, 14, 517, 512}); }

// The standard list with its extension: 11 always, 6 while the group is installed.
[[nodiscard]] bool InStdListExtended(DriverContext* context, int p, FinisherGroup group) {
  // Paper 11 passes whether or not the group is installed; paper 6 passes only while it is.
  if (InStdList(p) || p == 11) return true;
  return p == 6 && IsFinisherGroupInstalled(context, group);
}

// A variant applies when its field or its alsoField reads nonzero; the punch code must then lie in
// one of its two ranges. The range 0..-1 can hold no code, so it leaves only the first range.
struct PunchVariant {
  GetterSlot field;
  GetterSlot alsoField;  // a second field with the same codes, or the same slot again
  int first, last;       // one range of allowed punch codes
  int first2, last2;     // a second range, or 0..-1
};

// The Fin100Ex row has only three variants; variantCount stops the loop before its empty fourth
// entry.
struct FamilyRow {
  FinisherGroup group;
  int noPunchSlot;  // GetterSlot, or -1 for none
  PunchVariant variants[4];
  int variantCount;
};

const FamilyRow& Family(FinisherFamily family) {
  // Family indexes this array with the enum value, so the rows must stay in the order of
  // FinisherFamily: FinMF, Fin50, Fin100, Fin100Ex.
  static const FamilyRow kRows[] = {
      {kGroupFinMF,
       kGetFin4NoPunch,
       {{kGetFin1Dom, kGetFin1Dom, 1, 3, 0, -1},
        {kGetFin4NA2, kGetFin4NA2, 1, 3, 17, 19},
        {kGetFin4EU, kGetFin4EU, 1, 3, 33, 35},
        {kGetFin4NE, kGetFin4NE, 49, 51, 0, -1}},
       4},
      {kGroupFin50,
       kGetFin2NoPunch,
       {{kGetFin50, kGetFin50, 1, 3, 0, -1},
        {kGetFin2NA, kGetFin2NA, 1, 3, 17, 19},
        {kGetFin2EU, kGetFin2EU, 1, 3, 33, 35},
        {kGetFin2NE, kGetFin2NE, 49, 51, 0, -1}},
       4},
      {kGroupFin100,
       kGetFin3NoPunch,
       {{kGetFin100, kGetFin100, 1, 3, 0, -1},
        {kGetFin3NA, kGetFin3NA, 1, 3, 17, 19},
        {kGetFin3EU, kGetFin3EU, 1, 3, 33, 35},
        {kGetFin3NE, kGetFin3NE, 49, 51, 0, -1}},
       4},
      {kGroupFin100Ex,
       -1,
       {{kGetFin2NAEx, kGetFin2NEEx, 1, 3, 0, -1},
        {kGetFin2EUEx, kGetFin2EUEx, 17, 19, 0, -1},
        {kGetFin2NoPunchEx, kGetFin2NoPunchEx, 33, 35, 0, -1},
        {}},
       3},
  };
  return kRows[family];
}

// The family's list with its extension (FinMF: 11 and 6 always).
[[nodiscard]] bool InFamilyListExtended(DriverContext* context, FinisherFamily family, int p) {
  // For FinMF, 11 and 6 pass without any installed check. For the other families, 6 needs the
  // family's group installed.
  if (family == kFamilyFinMF) return InFinMFList(p) || p == 11 || p == 6;
  return InStdListExtended(context, p, Family(family).group);
}

// No extension here, so 11 and 6 never pass; staple support uses this list.
[[nodiscard]] bool InFamilyList(FinisherFamily family, int p) { return family == kFamilyFinMF ? InFinMFList(p) : InStdList(p); }

[[nodiscard]] bool InFamilyExclusion(FinisherFamily family, int p) {
  return family == kFamilyFinMF ? InFinMFExclusion(p) : InStdExclusion(p);
}

int Paper(DriverContext* context) { return GetEffectivePaperSize(context); }

int Installed(DriverContext* context, FinisherFamily family) {
  return IsFinisherGroupInstalled(context, Family(family).group);
}

// (F1 and not b) or (F2 and b): the position wants the paper's short edge leading as set.
[[nodiscard]] bool FeedsSame(bool f1, bool f2, bool b) { return (f1 && !b) || (f2 && b); }
// The opposite pairing to FeedsSame. Example: flags 1 (f1 only) and b false give FeedsSame true
// and FeedsCrossed false.
[[nodiscard]] bool FeedsCrossed(bool f1, bool f2, bool b) { return (f1 && b) || (f2 && !b); }

// ---- feed direction -------------------------------------------------------------------

enum StapleRule { kS1, kS2, kS3, kS4, kS5, kS6 };

int TurnWhenLandscape(bool b) { return b ? 2 : 1; }   // 2 when b, else 1
int TurnWhenPortrait(bool b) { return b ? 1 : 2; }    // 1 when b, else 2

// The rule picks which staple codes decide the feed. A result of 3 lets either feed: 49/50 under
// kS1, kS6 and kS5, or 33/34 under kS3. Codes the rule does not list give 0. Example: kS2, staple
// 34 and b true give TurnWhenPortrait(true) = 1.
int StapleDirection(int rule, DWORD stapleType, bool b) {
  switch (rule) {
    case kS1:
    case kS6:
      if (stapleType == 33 || stapleType == 65) return TurnWhenLandscape(b);
      if (stapleType == 34 || stapleType == 66 || stapleType == 67) return TurnWhenPortrait(b);
      if (stapleType == 49 || stapleType == 50) return 3;
      // Among the rules that share this case, code 68 is known only to kS6.
      if (rule == kS6 && stapleType == 68) return 1;
      return 0;
    case kS2:
      if (stapleType == 33) return TurnWhenLandscape(b);
      if (stapleType == 34) return TurnWhenPortrait(b);
      return 0;
    case kS3:
      if (stapleType == 33 || stapleType == 34) return 3;
      if (stapleType == 65) return TurnWhenLandscape(b);
      if (stapleType == 66 || stapleType == 67) return TurnWhenPortrait(b);
      if (stapleType == 68) return 1;
      return 0;
    case kS4:
      if (stapleType == 49) return TurnWhenLandscape(b);
      if (stapleType == 50) return TurnWhenPortrait(b);
      return 0;
    case kS5:
      if (stapleType == 49 || stapleType == 50) return 3;
      if (stapleType == 65) return TurnWhenLandscape(b);
      if (stapleType == 66 || stapleType == 67) return TurnWhenPortrait(b);
      return 0;
  }
  // Reached only for a rule value outside StapleRule.
  return 0;
}

// Punch kinds of the deciding entry: all positions, the positions without code 49-51
// (entry 7), or all positions and the two-staple codes 65 and 66 (entry 9).
enum PunchKind { kPunchAll, kPunchNoNE, kPunchWithStaple };

// The direction the punch position decides, or -1 to fall through to the staple step.
int PunchDirection(int kind, DWORD c, bool b) {
  // Under kPunchNoNE, codes 49-51 are neither top nor side, so they fall to -1 and the staple step
  // decides.
  const bool top = c == 1 || c == 17 || c == 33 || (kind != kPunchNoNE && c == 49);
  const bool side = c == 2 || c == 3 || c == 18 || c == 19 || c == 34 || c == 35 ||
                    (kind != kPunchNoNE && (c == 50 || c == 51));
  if (top) return TurnWhenLandscape(b);
  if (side) return TurnWhenPortrait(b);
  // Here 0 is a final answer and not a fall-through, since DecideDirection returns any value >= 0.
  // Example: punch 66 with b true gives 0, so the feed cannot be finished.
  if (kind == kPunchWithStaple) {
    if (c == 65) return b ? 2 : 0;
    if (c == 66) return b ? 0 : 1;
  }
  return -1;
}

// Steps in order: paper outside the list gives 0; then the punch step, only when punch is
// considered and its function is on; then 3 when staple is off; otherwise the staple rule decides.
int DecideDirection(DriverContext* context, bool inList, bool punchConsidered, int punchKind, int stapleRule) {
  if (!inList) return 0;
  const bool b = PrintPaperOrient(context) != 0;
  if (punchConsidered && GetCachedSetting(context, kGetFuncSelectPunch) != 0) {
    const int direction = PunchDirection(punchKind, GetCachedSetting(context, kGetPunchType), b);
    if (direction >= 0) return direction;
  }
  // Nothing constrains the feed, so either direction (3) is allowed.
  if (GetCachedSetting(context, kGetFuncSelectStaple) == 0) return 3;
  return StapleDirection(stapleRule, GetCachedSetting(context, kGetStapleType), b);
}

}  // namespace

// Needs three things: the family installed, the paper in its extended list, and the main tray
// check with argument 0 (LandSet passes 1).
int FinisherPortSet(DriverContext* context, FinisherFamily family) {
  const int p = Paper(context);
  return Installed(context, family) && InFamilyListExtended(context, family, p) &&
                 MainTrayFeedMatches(context, static_cast<DWORD>(p), 0)
             ? 1
             : 0;
}

// Same as PortSet plus the large-paper refusal. Example: paper 8 is large, so the result is 0 even
// with the finisher installed.
int FinisherLandSet(DriverContext* context, FinisherFamily family) {
  const int p = Paper(context);
  return Installed(context, family) && InFamilyListExtended(context, family, p) && !IsLargePaper(p) &&
                 MainTrayFeedMatches(context, static_cast<DWORD>(p), 1)
             ? 1
             : 0;
}

// Checks neither installation nor tray, and uses the list without extension, so papers 11 and 6
// give 0.
int FinisherStapleSupportSize(DriverContext* context, FinisherFamily family) {
  return InFamilyList(family, Paper(context)) ? 1 : 0;
}

// Uses the extended list, so 11 passes for every family. Paper 6 passes always for FinMF, and for
// the others only while their group is installed.
int FinisherPunchSupportSize(DriverContext* context, FinisherFamily family) {
  return InFamilyListExtended(context, family, Paper(context)) ? 1 : 0;
}

// Example: paper 93 is in the standard exclusion list but not in FinMF's, so FinMF gives 1 and the
// other families give 0.
int FinisherNaeuPunchSupportSize(DriverContext* context, FinisherFamily family) {
  return InFamilyExclusion(family, Paper(context)) ? 0 : 1;
}

// Steps: the family must be installed and the paper in its plain list, and the main tray must give
// nonzero feed flags; the staple code then picks the feed test.
int FinisherStapleTypeSupport(DriverContext* context, FinisherFamily family) {
  const int p = Paper(context);
  if (!Installed(context, family) || !InFamilyList(family, p)) return 0;
  const DWORD flags = MainTrayFeedFlags(context, static_cast<DWORD>(p));
  if (flags == 0) return 0;
  // Bit 1 of the main tray flags is f1 and bit 2 is f2; both tests below pair them with the print
  // orientation b.
  const bool f1 = (flags & 1) != 0, f2 = (flags & 2) != 0;
  const bool b = PrintPaperOrient(context) != 0;
  // Example: flags 2 and b true with staple 33 give FeedsSame true, so 1. Codes 49/50 accept any
  // feed. Code 68 needs f1 and paper other than 5 or 13; Fin50 never allows it, and
  // Fin100/Fin100Ex also need the FinBF setting.
  switch (GetCachedSetting(context, kGetStapleType)) {
    case 33:
    case 65:
      return FeedsSame(f1, f2, b) ? 1 : 0;
    case 34:
    case 66:
    case 67:
      return FeedsCrossed(f1, f2, b) ? 1 : 0;
    case 49:
    case 50:
      return 1;
    case 68: {
      const bool notSmall = p != 5 && p != 13;
      switch (family) {
        case kFamilyFinMF: return f1 && notSmall ? 1 : 0;
        case kFamilyFin50: return 0;
        case kFamilyFin100:
        case kFamilyFin100Ex: return GetCachedSetting(context, kGetFinBF) != 0 && f1 && notSmall ? 1 : 0;
      }
      return 0;
    }
    default:
      return 0;
  }
}

int FinisherPunchTypeSupport(DriverContext* context, FinisherFamily family) {
  const FamilyRow& row = Family(family);
  // A nonzero no-punch setting refuses every punch code; Fin100Ex has slot -1 and skips this
  // check.
  if (row.noPunchSlot >= 0 && GetCachedSetting(context, static_cast<GetterSlot>(row.noPunchSlot)) != 0) return 0;
  if (!IsFinisherGroupInstalled(context, row.group)) return 0;
  const int p = Paper(context);
  if (!InFamilyListExtended(context, family, p)) return 0;
  const DWORD flags = MainTrayFeedFlags(context, static_cast<DWORD>(p));
  if (flags == 0) return 0;
  const DWORD c = GetCachedSetting(context, kGetPunchType);
  // The first variant whose field reads nonzero decides the allowed codes. When no variant is
  // selected, any code goes on to the feed checks. Example: Fin50 with Fin2EU set and punch 17
  // gives 0, since 17 is outside 1..3 and 33..35.
  for (int i = 0; i < row.variantCount; ++i) {
    const PunchVariant& v = row.variants[i];
    if (GetCachedSetting(context, v.field) == 0 && GetCachedSetting(context, v.alsoField) == 0) continue;
    const int code = static_cast<int>(c);
    const bool allowed = (code >= v.first && code <= v.last) || (code >= v.first2 && code <= v.last2);
    if (!allowed) return 0;
    break;
  }
  const bool f1 = (flags & 1) != 0, f2 = (flags & 2) != 0;
  // Fin100 with its setting on and the punch option type field nonzero passes on only for paper 9
  // fed with f2.
  if (family == kFamilyFin100 && GetCachedSetting(context, kGetFin100) != 0 &&
      ReadFieldRawById(context, fid::kdmOutputOptionTypePunch) != 0 && !(p == 9 && f2))
    return 0;
  const bool b = PrintPaperOrient(context) != 0;
  const bool excluded = InFamilyExclusion(family, p);
  // For 17/33, f2 with b accepts any paper, while f1 without b also needs the paper outside the
  // exclusion list. Example: punch 17, flags 1, b false gives 0 for paper 9 and 1 for paper 8.
  switch (c) {
    case 49:
    case 50:
    case 51:
      // Codes 49-51 are never allowed for Fin100Ex; for the other families, 49 needs FeedsSame and
      // 50/51 need FeedsCrossed.
      if (family == kFamilyFin100Ex) return 0;
      if (c == 49) return FeedsSame(f1, f2, b) ? 1 : 0;
      return FeedsCrossed(f1, f2, b) ? 1 : 0;
    case 1:
      return FeedsSame(f1, f2, b) ? 1 : 0;
    case 2:
    case 3:
      return FeedsCrossed(f1, f2, b) ? 1 : 0;
    case 17:
    case 33:
      if (f2 && b) return 1;
      return f1 && !b && !excluded ? 1 : 0;
    case 18:
    case 19:
    case 34:
    case 35:
      if (f2 && !b) return 1;
      return f1 && b && !excluded ? 1 : 0;
    default:
      return 0;
  }
}

// Finishers are tried in a fixed priority, and the first one present decides alone, even when its
// answer is 0.
int ForceFeedDirection(DriverContext* context) {
  const int p = Paper(context);
  // The punch step runs unless either no-punch setting reads nonzero; the list is extended with
  // the Fin2000 group.
  if (IsFinisherGroupInstalled(context, kGroupFin2000Or3000)) {
    const bool noPunch = GetCachedSetting(context, kGetFin2000NoPunch) != 0 ||
                         GetCachedSetting(context, kGetFin3000NoPunch) != 0;
    return DecideDirection(context, InStdListExtended(context, p, kGroupFin2000), !noPunch, kPunchAll, kS1);
  }
  // For these four settings the punch step never runs; each has its own paper list and staple
  // rule.
  if (GetCachedSetting(context, kGetFin1000) != 0) return DecideDirection(context, InStdList(p), false, kPunchAll, kS2);
  if (GetCachedSetting(context, kGetFinBF) != 0) return DecideDirection(context, InFinBFList(p), false, kPunchAll, kS3);
  if (GetCachedSetting(context, kGetOutput14) != 0) return DecideDirection(context, In14List(p), false, kPunchAll, kS4);
  if (GetCachedSetting(context, kGetOutput15) != 0) return DecideDirection(context, In15List(p), false, kPunchAll, kS5);
  if (IsFinisherGroupInstalled(context, kGroupFinMFGroup))
    return DecideDirection(context, InStdListExtended(context, p, kGroupFinMFGroup),
                           GetCachedSetting(context, kGetFin1NoPunch) == 0, kPunchAll, kS6);
  // Uses the Fin3 no-punch setting, and kPunchNoNE sends codes 49-51 to the staple step.
  if (IsFinisherGroupInstalled(context, kGroupFin100Ex))
    return DecideDirection(context, InStdListExtended(context, p, kGroupFin100Ex),
                           GetCachedSetting(context, kGetFin3NoPunch) == 0, kPunchNoNE, kS6);
  if (IsFinisherGroupInstalled(context, kGroupFin50))
    return DecideDirection(context, InStdListExtended(context, p, kGroupFin50),
                           GetCachedSetting(context, kGetFin2NoPunch) == 0, kPunchAll, kS1);
  if (IsFinisherGroupInstalled(context, kGroupFin100))
    return DecideDirection(context, InStdListExtended(context, p, kGroupFin100),
                           GetCachedSetting(context, kGetFin3NoPunch) == 0, kPunchWithStaple, kS6);
  // Within this branch the group is installed, so paper 6 always joins the domestic list here.
  if (IsFinisherGroupInstalled(context, kGroupDom))
    return DecideDirection(context, InDomList(p) || (p == 6 && IsFinisherGroupInstalled(context, kGroupDom)),
                           GetCachedSetting(context, kGetFin4NoPunchDom) == 0, kPunchAll, kS6);
  // With no listed finisher, no direction is forced.
  return 0;
}

// The id is matched against each family's range, and its offset picks the item. Example:
// KPD_Fin50PortSet + 3 gives FinisherPunchTypeSupport for Fin50. FinMF's count of 6 leaves out
// offset 6, which the separate id below covers.
bool ComputeFinisherItem(DriverContext* context, WORD id, DWORD* value) {
  // Items by family: PortSet, LandSet, StapleSupportSize, PunchTypeSupport,
  // StapleTypeSupport, PunchSupportSize, NAEUPunchSupportSize from the family's first id.
  struct FamilyIds {
    WORD first;
    WORD count;
    FinisherFamily family;
  };
  static constexpr FamilyIds kIds[] = {{fid::KPD_FinMFPortSet, 6, kFamilyFinMF},
                                       {fid::KPD_Fin50PortSet, 7, kFamilyFin50},
                                       {fid::KPD_Fin100PortSet, 7, kFamilyFin100},
                                       {fid::KPD_Fin100ExPortSet, 7, kFamilyFin100Ex}};
  int result = -1;
  for (const FamilyIds& f : kIds) {
    if (id < f.first || id >= f.first + f.count) continue;
    switch (id - f.first) {
      case 0: result = FinisherPortSet(context, f.family); break;
      case 1: result = FinisherLandSet(context, f.family); break;
      case 2: result = FinisherStapleSupportSize(context, f.family); break;
      case 3: result = FinisherPunchTypeSupport(context, f.family); break;
      case 4: result = FinisherStapleTypeSupport(context, f.family); break;
      case 5: result = FinisherPunchSupportSize(context, f.family); break;
      // Only offset 6 reaches here, since no count exceeds 7.
      default: result = FinisherNaeuPunchSupportSize(context, f.family); break;
    }
  }
  // Uses the standard exclusion list, not FinMF's, so paper 93 gives 0 here.
  if (id == fid::KPD_FinMFNAEUPunchSupportSize) result = InStdExclusion(Paper(context)) ? 0 : 1;
  // A forced direction of 3 (either) or 0 gives 0 for both feed items.
  if (id == fid::KPD_ForceFeedPort) result = ForceFeedDirection(context) == 1 ? 1 : 0;
  if (id == fid::KPD_ForceFeedLand) result = ForceFeedDirection(context) == 2 ? 1 : 0;
  // An unmatched id leaves -1 and returns false without writing *value.
  if (result < 0) return false;
  // A null value still reports true, so the call can test only whether the id is a finisher item.
  if (value) *value = static_cast<DWORD>(result);
  return true;
}
