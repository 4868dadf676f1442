/*
 * Answers numeric capability queries by id. An id in the field-test table is answered by one
 * usable or has test of its field. Every other id goes through a switch whose helpers read the
 * model's options and the settings through the context. Those helpers produce colour and duplex
 * flags, margin limits in 0.1 mm, low-word value ranges, width/length word pairs that are also
 * written to an optional buffer, text limits and facts about the installation. A null context
 * answers 0, and so does any id neither the table nor the switch knows.
 */
#include "capability_flags.h"

#include <cstring>

#include "api_frame.h"
#include "api_printer.h"
#include "base/page_records.h"
#include "base/printer_data_read.h"
#include "capability_lists.h"
#include "capability_numbers.h"
#include "context/custom_function_fields.h"
#include "context/field_value_checks.h"
#include "context/paper_name_lists.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/dictionary_pages.h"
#include "fields/field_access.h"
#include "fields/product_record.h"
#include "model/capability_lists.h"
#include "model/field_checks.h"
#include "model/field_state_block.h"
#include "model/model_parse.h"
#include "model/option_lookup.h"
#include "model/option_rules.h"
#include "model/page_ids.h"
#include "model/paper_and_lock_bits.h"
#include "option_services.h"
#include "stored/printer_data.h"
#include "stored/user_units.h"

namespace {

// Passes 0 and 1 as the last two arguments of IsFieldOptionUsable and answers its result
// unchanged.
int Usable(DriverContext* context, WORD field) { return IsFieldOptionUsable(context, field, 0, 1); }
// Forwards to HasFeatureOption, whose DWORD argument is not used, so the 0 has no effect.
int Has(DriverContext* context, WORD field) { return HasFeatureOption(context, 0, field); }

// Converts a dot count with DotsToUserUnits, passing the fixed third argument 1200 and asking for
// tenths of a millimetre.
std::int32_t TenthMm(std::int32_t dots) { return DotsToUserUnits(kUnitTenthMm, dots, 1200); }

// A margin limit in 0.1 mm: reader answers the limits of one field (maximum or minimum), -1
// when the model has none.
using PairLimits = int (*)(DriverContext*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*);
// Only one of the four out-pointers is non-null: second picks the third and fourth pair, maximum
// picks the maximum slot. For example, (GetBindingMarginLimits, true, false) calls reader(context,
// nullptr, nullptr, &value, nullptr), so the reader must accept null for the limits it is not
// asked for.
std::int32_t MarginLimit(DriverContext* context, PairLimits reader, bool second, bool maximum) {
  std::int32_t value = 0;
  std::int32_t* const minimumOut = maximum ? nullptr : &value;
  std::int32_t* const maximumOut = maximum ? &value : nullptr;
  const int ok = second ? reader(context, nullptr, nullptr, minimumOut, maximumOut)
                        : reader(context, minimumOut, maximumOut, nullptr, nullptr);
  return ok ? TenthMm(value) : -1;
}

// The low 16 bits of the maximum or minimum of the field's option value record, whatever its
// type; 65535 when the option has no value record.
std::int32_t RangeWord(DriverContext* context, WORD field, bool maximum) {
  // GetOptionForFeature gives the field's option, and OptionValues is read only when that option
  // exists, so a missing option and a missing value record both answer 65535.
  const ImageRef option = GetOptionForFeature(field, context);
  const ImageRef values = option ? OptionValues(option) : ImageRef{};
  if (!values) return 65535;
  // Offsets 20 and 16 of the value record hold the 32-bit maximum and minimum. The WORD cast keeps
  // only their low half, so a minimum of -10 (0xFFFFFFF6) answers 65526.
  return static_cast<WORD>(values.U32(maximum ? 20 : 16));
}

// Capabilities 13, 14, 20, 21: two u16 written when there is a buffer, the packed answer
// either way.
std::int32_t PutWordPair(void* buffer, WORD first, WORD second) {
  if (buffer) {
    const WORD pair[2] = {first, second};
    std::memcpy(buffer, pair, sizeof pair);
  }
  // The first word is placed low and the second high, matching the buffer order. For example, 2100
  // and 2970 give (2970 << 16) | 2100 = 194644020. A second word of 0x8000 or more makes the
  // signed answer negative.
  return static_cast<std::int32_t>((static_cast<DWORD>(second) << 16) | first);
}

// The pair starts zeroed and GetPaperExtent's result is ignored, so if it writes nothing, the
// caller gets zeros and the answer 0.
std::int32_t PaperExtent(DriverContext* context, void* buffer, int which) {
  WORD pair[2] = {};
  GetPaperExtent(context, pair, which);
  return PutWordPair(buffer, pair[0], pair[1]);
}

// Only the out-pointer for the requested limit is passed. If GetScaleLimits fails, the answer is
// -1 and the buffer is left untouched.
std::int32_t ScaleExtent(DriverContext* context, void* buffer, bool maximum) {
  WORD limits[2] = {};
  if (!GetScaleLimits(context, maximum ? nullptr : limits, maximum ? limits : nullptr)) return -1;
  return PutWordPair(buffer, limits[0], limits[1]);
}

// Unlike the word pairs, this writes two DWORDs (eight bytes) into the buffer and always answers
// 1, whatever the extents are.
std::int32_t CustomExtent(DriverContext* context, void* buffer, int maximum) {
  DWORD pair[2] = {};
  GetCustomPaperExtent(context, pair, maximum);
  if (buffer) std::memcpy(buffer, pair, sizeof pair);
  return 1;
}

// The machine colour type must read exactly 1. When colour is locked, only the lock info value 2
// still lets colour be used.
std::int32_t ColourPossible(DriverContext* context) {
  if (ReadFieldRawById(context, fid::kdmMachineTypeColor) != 1) return 0;
  if (IsColorLocked(context)) return ReadFieldRawById(context, fid::wdmLock008Info) == 2 ? 1 : 0;
  return 1;
}

// Counts with a null buffer first, then fills the fixed local array. The answer is -1 when there
// is no enabled value, when there are more than 64, or when the second count differs. Otherwise it
// is 1 if any value lies in 1..3 and 0 if none does.
std::int32_t ScalingTypes(DriverContext* context) {
  const std::int32_t n = ListEnabledValues(context, nullptr, fid::kdmScaleType);
  if (n < 1) return -1;
  std::int32_t values[64] = {};
  if (n > 64) return -1;
  if (ListEnabledValues(context, reinterpret_cast<DWORD*>(values), fid::kdmScaleType, static_cast<DWORD>(n)) != n)
    return -1;
  for (std::int32_t i = 0; i < n; ++i)
    if (values[i] >= 1 && values[i] <= 3) return 1;
  return 0;
}

// Needs the mark selection to be usable and at least two offered trays whose value is not 7. For
// example, trays {7, 1, 2} answer 1 and {7, 1} answer 0. A failed or overfull tray list gives a
// negative n, the loop is skipped, and the answer is 0.
std::int32_t MarkPaperOffered(DriverContext* context) {
  if (!Usable(context, fid::kdmFuncSelectMark)) return 0;
  DWORD trays[64] = {};
  const std::int32_t n = ListOfferedValues(context, 2, trays, fid::dmDefaultSource, 64);
  int others = 0;
  for (std::int32_t i = 0; i < n && i < 64; ++i)
    if (trays[i] != 7) ++others;
  return others > 1 ? 1 : 0;
}

// Answers 0 when authentication mode is unusable. It answers 2 only when the advanced page exists,
// its condition block is not reported disabled (the result is not 1), and secure mode is usable;
// otherwise it answers 1. AuthenticationModes reads this through capability 82.
std::int32_t AuthenticationLevel(DriverContext* context) {
  if (!Usable(context, fid::kdmPrnFuncAuthenticationMode)) return 0;
  const PageRecord* page = FindPageById(context, kAdvancedPage);
  if (page && IsConditionBlockDisabled(page->optionId, 0, context) != 1 &&
      Usable(context, fid::kdmPrnFuncAuthenticationSecureMode))
    return 2;
  return 1;
}

// Answers 0 when the separation sheet is unusable and -1 when the cycle option has no value
// record. Otherwise the low 16 bits of the maximum are read as signed, so 0x00010063 answers 99.
std::int32_t SeparationCycleMaximum(DriverContext* context) {
  if (!Usable(context, fid::kdmExtOutput2SeparationSheet)) return 0;
  const ImageRef option = GetOptionForFeature(fid::kdmSeparationSheetCycle, context);
  const ImageRef values = option ? OptionValues(option) : ImageRef{};
  if (!values) return -1;
  return static_cast<std::int16_t>(values.U32(numvals::kMaximum) & 0xFFFF);
}

// The text limit of the String option that governs the field, 0 when there is none.
std::int32_t TextLimit(DriverContext* context, WORD field) {
  const ImageRef option = FindFieldOption(field, context);
  // A bit test, so a raw type that combines the String bit with other bits still counts. The
  // lookup uses FindFieldOption rather than GetOptionForFeature.
  if (!option || (OptionRawType(option) & kTypeString) == 0) return 0;
  const ImageRef values = OptionValues(option);
  return values ? values.U16(strvals::kTextLimit) : 0;  // {default value id, text limit, kinds, display}
}

std::int32_t AnyCoverMediaUsable(DriverContext* context) {
  const WORD fields[] = {fid::kdmCoverMediaType, fid::kdmBackCoverMediaType, fid::kdmMPInputMediaType,
                         fid::kdmChapterMediaType, fid::kdmReverseCoverMediaType};
  int any = 0;
  for (WORD field : fields) any |= Usable(context, field);  // every one is asked
  return any;
}

// The folding function must be usable, and then any one of the three folding option types being
// non-zero answers 1.
std::int32_t FoldingOffered(DriverContext* context) {
  if (!Usable(context, fid::kdmFunc2SelectFolding)) return 0;
  return ReadFieldRawById(context, fid::kdmOutputOption3TypeFoldingPunch) ||
                 ReadFieldRawById(context, fid::kdmOutputOption3TypeFoldingFan) ||
                 ReadFieldRawById(context, fid::kdmOutputOption3TypeFoldingFolder)
             ? 1
             : 0;
}

// The quality page is checked first, so a field on both pages answers 1. TonerSaveValues picks its
// page in the same order.
std::int32_t TonerSavePlace(DriverContext* context) {
  if (IsFieldOnPage(context, fid::kdmFuncSelectTonerSave, kQualityPage)) return 1;
  if (IsFieldOnPage(context, fid::kdmFuncSelectTonerSave, kUserOthersPage)) return 2;
  return 0;
}

// The ids answered by one usable() or has() test of a field.
struct FieldTest {
  // The capability id this entry answers.
  WORD id;
  bool usable;  // else has()
  // The field passed to the chosen test.
  WORD field;
};
// AnswerCapabilityNumber searches this table before its switch, so an id listed here is never
// reached by a switch case. IsCapabilityNumberId lists each of these ids as well.
constexpr FieldTest kFieldTests[] = {
    {31, true, fid::kdmFuncSelectWaterMark},     {42, false, fid::kdmExtOutputDirection},
    {43, true, fid::kdmExtOutputOrderly},        {44, false, fid::kdmExtOutputWhitePaper},
    {46, false, fid::kdmUserID},                 {48, false, fid::kdmExtOutputPaperRotation},
    {52, true, fid::kdmActionStored},            {53, true, fid::kdmActionOverlay},
    {55, false, fid::kdmPlaneUseCMYKCyan},       {60, false, fid::kdmAdjustMode},
    {62, false, fid::kdmBrightness},             {63, false, fid::kdmContrast},
    {64, false, fid::kdmSaturation},             {65, false, fid::kdmColorBalanceR},
    {69, false, fid::kdmExtOutput2A4Fit},        {70, false, fid::kdmQualityFuncColorRevision},
    {71, false, fid::kdmHFFuncSelectDate},       {72, false, fid::kdmExtOutputEMFSpool},
    {73, false, fid::kdmImagePrint},             {78, true, fid::wdmWMFuncSelectOrder},
    {79, true, fid::kdmHFFuncSelectOrder},       {84, true, fid::kdmFuncSelectCopyProtect},
    {87, true, fid::kdmPreviewPrint},            {88, true, fid::kdmExtOutput2OrientationManualTray},
    {94, true, fid::kdmExtOutputIndexRotation},  {96, true, fid::kdmFuncSelectBack},
    {97, true, fid::kdmFuncSelectReverseCover},  {99, true, fid::kdmFuncSelectChapter},
    {101, true, fid::kdmNupLayout},              {102, true, fid::kdmBookLayout},
    {108, true, fid::kdmFunc2SelectEdgeCorner},  {111, true, fid::kdmFuncSelectCrops},
    {112, true, fid::kdmCreepMarginInside},      {117, true, fid::kdmExtOutput2PaperFace},
    {119, true, fid::kdmExtOutput2NearStandard}, {120, true, fid::kdmPrnFuncReduceFont},
    {121, true, fid::kdmActionPause},            {122, true, fid::kdmActionSave},
    {123, true, fid::kdmActionPrintAndSave},     {257, false, fid::kdmAdjustObject},
    {270, false, fid::kdmUseUserMacro},          {273, false, fid::kdmQualityFuncEcoColor},
    {280, false, fid::kdmExtOutputprinterSide},
};

// A linear search that returns the first entry with the id, or null so that the caller falls
// through to its switch.
const FieldTest* FindFieldTest(DWORD id) {
  for (const FieldTest& t : kFieldTests)
    if (t.id == id) return &t;
  return nullptr;
}

}  // namespace

// A null context answers 0 without any lookup, and the DWORD argument is not used.
int HasFeatureOption(DriverContext* context, DWORD, WORD field) {
  return context && GetOptionForFeature(field, context) ? 1 : 0;
}

// Prefers the upper bound of the copies option when GetNumericBounds succeeds. The fallback reads
// the product record's value as signed 16 bits, so 0xFFFF would answer -1.
std::int32_t GetMaxCopies(DriverContext* context) {
  const WORD field = fid::dmCopies;
  std::int32_t low = 0;
  std::int32_t high = 0;
  if (field != 0 && GetNumericBounds(GetOptionForFeature(field, context), &low, &high)) return high;
  return static_cast<std::int16_t>(ProductOf(context)->maxCopies);
}

// Any non-zero maximum selects kExtentMax. The two words are widened into DWORDs, and the answer
// is 1 whether or not out is given.
std::int32_t GetCustomPaperExtent(DriverContext* context, DWORD* out, int maximum) {
  WORD pair[2] = {};
  GetPaperExtent(context, pair, maximum ? kExtentMax : kExtentMin);
  if (out) {
    out[0] = pair[0];
    out[1] = pair[1];
  }
  return 1;
}

// Works in this order: null context, then the field-test table, then the switch; an id none of
// them knows answers 0. Pair capabilities write to the buffer only when it is non-null, and the
// other ids ignore it.
std::int32_t AnswerCapabilityNumber(DriverContext* context, DWORD id, void* buffer) {
  if (!context) return 0;
  if (const FieldTest* test = FindFieldTest(id)) return test->usable ? Usable(context, test->field) : Has(context, test->field);
  switch (id) {
    // Ids 1 and 24 always answer 1 for a non-null context.
    case 1: case 24: return 1;
    case 8: return ColourPossible(context);
    case 9: return GetLandscapeAngle(context) != 0 ? 1 : 0;
    case 13: return PaperExtent(context, buffer, kExtentMax);
    case 14: return PaperExtent(context, buffer, kExtentMin);
    case 17: return GetMaxCopies(context);
    case 19: return ScalingTypes(context);
    case 20: return ScaleExtent(context, buffer, true);
    case 21: return ScaleExtent(context, buffer, false);
    // The sort type choices are asked only when the cover function is usable.
    case 22: return Usable(context, fid::kdmFuncSelectCover) ? HasSortTypeChoices(context) : 0;
    case 23: return MarkPaperOffered(context);
    // A locked duplex counts as present without asking HasDuplexUnit. DuplexTypes relies on this
    // answer to decide whether to list anything.
    case 25: return IsDuplexLocked(context) ? 1 : HasDuplexUnit(context);
    // Margin ids come in fours: first field maximum, first minimum, second maximum, second
    // minimum. Binding uses 26-29, shift 35-38 and creep 113-116, and each answers -1 when the
    // model gives no limit.
    case 26: return MarginLimit(context, GetBindingMarginLimits, false, true);
    case 27: return MarginLimit(context, GetBindingMarginLimits, false, false);
    case 28: return MarginLimit(context, GetBindingMarginLimits, true, true);
    case 29: return MarginLimit(context, GetBindingMarginLimits, true, false);
    case 35: return MarginLimit(context, GetShiftMarginLimits, false, true);
    case 36: return MarginLimit(context, GetShiftMarginLimits, false, false);
    case 37: return MarginLimit(context, GetShiftMarginLimits, true, true);
    case 38: return MarginLimit(context, GetShiftMarginLimits, true, false);
    case 49: return IsSuiteToolInstalled(2, context) ? 1 : 0;
    // Ids 50 and 51 share one answer: 1 when the HDD option type reads non-zero.
    case 50: case 51: return ReadFieldRawById(context, fid::kdmOutputOptionTypeHDD) != 0 ? 1 : 0;
    case 57: return IsApiFunction2Enabled(context);
    // API version thresholds: 74 needs a version above 9, 95 above 12, and 118 at least 15 before
    // the 0x200 function bit is even asked.
    case 74: return GetApiVersion() > 9 ? 1 : 0;
    case 76: return SeparationCycleMaximum(context);
    // These two pass 3 as the last argument of IsFieldOptionUsable, where Usable passes 1.
    case 80: return IsFieldOptionUsable(context, fid::kdmFunc2SelectJobComplete, 0, 3);
    case 81: return IsFieldOptionUsable(context, fid::kdmFunc2SelectJobErr, 0, 3);
    case 82: return AuthenticationLevel(context);
    case 83: return TextLimit(context, fid::kdmJOBPassword);
    case 90: return TextLimit(context, fid::wdmAuthenticationUserName);
    case 91: return TextLimit(context, fid::wdmAuthenticationPassword);
    // Answers the raw stored authentication mode, but only while that field is usable.
    case 89:
      return Usable(context, fid::kdmPrnFuncAuthenticationMode)
                 ? static_cast<std::int32_t>(ReadFieldRawById(context, fid::kdmPrnFuncAuthenticationMode))
                 : 0;
    case 95: return GetApiVersion() > 12 ? 1 : 0;
    case 98: return AnyCoverMediaUsable(context);
    // Answers the stored chapter maximum only while the chapter function is usable.
    case 100:
      return Usable(context, fid::kdmFuncSelectChapter)
                 ? static_cast<std::int32_t>(ReadFieldRawById(context, fid::wdmChapterMax))
                 : 0;
    // The margin overlap is tested only when the edge corner function is usable.
    case 110: return Usable(context, fid::kdmFunc2SelectEdgeCorner) ? Usable(context, fid::kdmFuncSelectMarginOverlap) : 0;
    case 113: return MarginLimit(context, GetCreepMarginLimits, false, true);
    case 114: return MarginLimit(context, GetCreepMarginLimits, false, false);
    case 115: return MarginLimit(context, GetCreepMarginLimits, true, true);
    case 116: return MarginLimit(context, GetCreepMarginLimits, true, false);
    case 118: return GetApiVersion() < 15 ? 0 : IsApiFunctionEnabled(context, 0x200);
    // 124 is the maximum custom extent and 125 the minimum, each written as two DWORDs.
    case 124: return CustomExtent(context, buffer, 1);
    case 125: return CustomExtent(context, buffer, 0);
    case 126: return FoldingOffered(context);
    // Even ids answer the range maximum and odd ids the minimum, for brightness, contrast,
    // saturation and red colour balance in turn.
    case 258: return RangeWord(context, fid::kdmBrightness, true);
    case 259: return RangeWord(context, fid::kdmBrightness, false);
    case 260: return RangeWord(context, fid::kdmContrast, true);
    case 261: return RangeWord(context, fid::kdmContrast, false);
    case 262: return RangeWord(context, fid::kdmSaturation, true);
    case 263: return RangeWord(context, fid::kdmSaturation, false);
    case 264: return RangeWord(context, fid::kdmColorBalanceR, true);
    case 265: return RangeWord(context, fid::kdmColorBalanceR, false);
    case 274: return TonerSavePlace(context);
    case 276: {
      // OS kind 0 or 1 answers 0 whatever the model declares. Any other kind answers whether a
      // colour matching option exists.
      const DWORD os = GetStateByte(context, fid::KPD_kdmOSKind);
      return os == 0 || os == 1 ? 0 : Has(context, fid::kdmColorMatching);
    }
    default: return 0;
  }
}

// Answers the raw machine colour type, which capability 8 narrows into 0 or 1 and checks against
// the colour lock.
std::int32_t AnswerMachineColorType(DriverContext* context, DWORD, void*) {
  return context ? static_cast<std::int32_t>(ReadFieldRawById(context, fid::kdmMachineTypeColor)) : 0;
}
