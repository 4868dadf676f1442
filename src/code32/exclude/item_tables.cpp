/*
 * Builds, at compile time, the two lookup tables of the settings API: status rows and capability
 * rows, each found by id. Row gives every status row its set, verify and get handlers by the
 * family its id belongs to; read-only ids get no set or verify, and a few ids get VerifyAlways.
 * Capability rows are made per id in two runs, from 1 and from 257, each with a field and a
 * handler chosen by id. StatusRowById and CapabilityRowById turn an id straight into an array
 * index, so each array must stay in id order. One more capability id is answered only by
 * FindSpecialCapability.
 */
#include "item_tables.h"

#include <array>
#include <utility>

#include "capability_flags.h"
#include "capability_lists.h"
#include "capability_numbers.h"
#include "status_engine.h"
#include "status_functions.h"
#include "status_item_ids.h"
#include "status_jobs.h"
#include "status_lists.h"
#include "status_paper.h"
#include "status_single.h"
#include "status_stamps.h"

namespace {

// The handlers of a row by id, by family: the single-value items, the function items, the
// paper items, the job items, the stamp items and the list items.
[[nodiscard]] constexpr bool IsSingleItem(DWORD id) {
  // Row tests this family first, so an id listed here takes the single-item handlers even if
  // another family also names it.
  switch (id) {
    case STI_PAPER_SOURCE: case STI_MEDIA_TYPE: case STI_OUTPUT_TRAY: case STI_COLOR: case STI_ORIENTATION:
    case STI_COPIES: case STI_OUTPUT_DIRECTION: case STI_OUTPUT_ORDER: case STI_WHITE_PAPER: case STI_EMULATION:
    case STI_PRINT_AREA: case STI_ACTION_MERGE: case STI_ACTION_PROOF: case STI_ACTION_SECURITY:
    case STI_ACTION_STORED: case STI_ACTION_OVERLAY: case STI_RESOLUTION: case STI_CMYK_PLANES: case STI_ADJUST_MODE:
    case STI_COLOR_MODE: case STI_BRIGHTNESS: case STI_CONTRAST: case STI_SATURATION: case STI_COLOR_BALANCE:
    case STI_FIT_TO_A4: case STI_COLOR_REVISION: case STI_EMF_SPOOL: case STI_IMAGE_PRINT:
    case STI_JOB_COMPLETE_NOTICE: case STI_JOB_ERROR_NOTICE: case STI_PREVIEW: case STI_LOAD_SHARE:
    case STI_INDEX_ROTATION: case STI_SPECIAL_MEDIA: case STI_PAPER_FACE: case STI_PAGE_SEPARATION:
    case STI_NEAR_STANDARD: case STI_REDUCE_FONT: case STI_ACTION_PAUSE: case STI_ACTION_SAVE:
    case STI_ACTION_PRINT_AND_SAVE: case STI_ADJUST_OBJECT: case STI_ECO_COLOR: case STI_COLOR_MATCHING:
    case STI_ICM_TYPE: case STI_ICM_INTENT: case STI_PRINTER_SIDE: case STI_COLOR_MATCHING_MODE:
      return true;
    default:
      return false;
  }
}
// Function rows never pass through IsReadOnlyItem in Row, so each of them always gets a set
// handler.
[[nodiscard]] constexpr bool IsFunctionItem(DWORD id) {
  switch (id) {
    case STI_SCALING: case STI_COVER: case STI_MARK_PAGE: case STI_NUP: case STI_DUPLEX: case STI_STAMP:
    case STI_MARGIN_SHIFT: case STI_SORT: case STI_STAPLE: case STI_PUNCH: case STI_FOLD:
    case STI_MANUAL_TRAY_ORIENTATION: case STI_BACK_COVER: case STI_REVERSE_COVER: case STI_EDGE_CORNER:
    case STI_MARGIN_OVERLAP: case STI_CROP_MARKS: case STI_CREEP_MARGIN: case STI_FOLDING: case STI_USER_MACRO:
    case STI_TONER_SAVE:
      return true;
    default:
      return false;
  }
}
// The paper, print-size and rotation items.
[[nodiscard]] constexpr bool IsPaperItem(DWORD id) {
  // Paper rows always get all three handlers; Row has no read-only or VerifyAlways case for them.
  return id == STI_PAPER_SIZE || id == STI_PRINT_SIZE || id == STI_PAPER_ROTATION;
}
// The print method, job text, authentication and service items.
[[nodiscard]] constexpr bool IsJobItem(DWORD id) {
  return id == STI_PRINT_METHOD || id == STI_USER_ID || id == STI_SERVICE || id == STI_AUTHENTICATION_MODE ||
         id == STI_AUTHENTICATION || id == STI_NETWORK_KEY;
}
// The stamp, header and footer, copy protection and tray items.
[[nodiscard]] constexpr bool IsStampItem(DWORD id) {
  return id == STI_STAMP_DEFINITION || id == STI_HEADER_FOOTER || id == STI_COPY_PROTECTION || id == STI_TRAYS;
}
// The settings file, preset and chapter page items.
[[nodiscard]] constexpr bool IsListItem(DWORD id) {
  return id == STI_SETTINGS_FILE || id == STI_PRESET || id == STI_CHAPTER_PAGES;
}
// Rows whose VERIFY always passes, and rows that can only be read.
[[nodiscard]] constexpr bool VerifiesAlways(DWORD id) {
  // Row consults this list only for single and function rows; the job, stamp and list families
  // keep their own VerifyAlways cases inside Row.
  return id == STI_STAMP || id == STI_RESOLUTION || id == STI_SPECIAL_MEDIA;
}
[[nodiscard]] constexpr bool IsReadOnlyItem(DWORD id) {
  // Checked only in the single, job and stamp branches of Row, which are the families these three
  // ids fall in. A read-only row keeps its get handler, but its set and verify are null.
  return id == STI_AUTHENTICATION_MODE || id == STI_TRAYS || id == STI_REDUCE_FONT;
}

// An id in no family (STI_RESERVED_36, 37 and 44 and the four macro part ids) keeps all three
// handlers null. Unused related slots are zero because an empty std::array initializer zero-fills.
// Example: Row(STI_PAPER_SIZE, 1, 2, 8, {8, 10, 9}) gives the paper handlers and related {8, 10,
// 9, 0, 0, 0, 0, 0}.
constexpr StatusItem Row(DWORD id, DWORD enabled, DWORD kind, DWORD main, std::array<WORD, 8> related) {
  StatusSetHandler set = nullptr;
  StatusSetHandler verify = nullptr;
  StatusGetHandler get = nullptr;
  if (IsSingleItem(id)) {
    set = IsReadOnlyItem(id) ? nullptr : &SetSingleItem;
    verify = IsReadOnlyItem(id) ? nullptr : VerifiesAlways(id) ? &VerifyAlways : &VerifySingleItem;
    get = &GetSingleItem;
  } else if (IsFunctionItem(id)) {
    set = &SetFunctionItem;
    verify = VerifiesAlways(id) ? &VerifyAlways : &VerifyFunctionItem;
    get = &GetFunctionItem;
  } else if (IsPaperItem(id)) {
    set = &SetPaperItem;
    verify = &VerifyPaperItem;
    get = &GetPaperItem;
  } else if (IsJobItem(id)) {
    set = IsReadOnlyItem(id) ? nullptr : &SetJobItem;
    // USER_ID and AUTHENTICATION pass verification unchecked; PRINT_METHOD, SERVICE and
    // NETWORK_KEY go through VerifyJobItem.
    const bool always = id == STI_USER_ID || id == STI_AUTHENTICATION;
    verify = IsReadOnlyItem(id) ? nullptr : always ? &VerifyAlways : &VerifyJobItem;
    get = &GetJobItem;
  } else if (IsStampItem(id)) {
    set = IsReadOnlyItem(id) ? nullptr : &SetStampItem;
    // HEADER_FOOTER and COPY_PROTECTION are checked by VerifyStampItem; STI_STAMP_DEFINITION
    // always passes.
    verify = IsReadOnlyItem(id) ? nullptr : id == STI_STAMP_DEFINITION ? &VerifyAlways : &VerifyStampItem;
    get = &GetStampItem;
  } else if (IsListItem(id)) {
    set = &SetListItem;
    // PRESET and CHAPTER_PAGES are checked by VerifyListItem; the settings file always passes.
    verify = id == STI_SETTINGS_FILE ? &VerifyAlways : &VerifyListItem;
    get = &GetListItem;
  }
  // The fifth field always starts at 0 in every status row.
  return StatusItem{id, enabled, kind, main, 0, set, verify, get,
                    {related[0], related[1], related[2], related[3], related[4], related[5], related[6], related[7]}};
}

// A row's position is its lookup key: the first kStatusFirstBlockIds rows must be ids 1 upward in
// order, and the rest STI_ADJUST_OBJECT upward. Inserting or moving a row shifts every later
// lookup without tripping the static_assert. Only the rows for STI_RESERVED_37 and STI_RESERVED_44
// are disabled (second argument 0).
constexpr StatusItem kStatusRows[] = {
    Row(STI_SETTINGS_FILE, 1, 1, 0, {}),
    Row(STI_PAPER_SOURCE, 1, 1, 13, {13}),
    Row(STI_MEDIA_TYPE, 1, 1, 54, {54}),
    Row(STI_OUTPUT_TRAY, 1, 1, 53, {53}),
    Row(STI_COLOR, 1, 1, 15, {15}),
    Row(STI_ORIENTATION, 1, 1, 7, {7}),
    Row(STI_PAPER_SIZE, 1, 2, 8, {8, 10, 9}),
    Row(STI_PRINT_SIZE, 1, 3, 46, {46}),
    Row(STI_COPIES, 1, 1, 12, {12}),
    Row(STI_PRINT_METHOD, 1, 3, 209, {209, 202, 207, 208, 204, 206, 205, 953}),
    Row(STI_SCALING, 1, 2, 55, {55, 87, 89, 90}),
    Row(STI_COVER, 1, 1, 65, {65, 124, 125}),
    Row(STI_MARK_PAGE, 1, 1, 64, {64, 122, 123}),
    Row(STI_NUP, 1, 2, 56, {56, 91, 92}),
    Row(STI_DUPLEX, 1, 1, 58, {58, 94}),
    Row(STI_STAMP_DEFINITION, 1, 3, 117, {}),
    Row(STI_STAMP, 1, 1, 60, {60, 118}),
    Row(STI_MARGIN_SHIFT, 1, 1, 67, {67, 95}),
    Row(STI_SORT, 1, 2, 61, {61, 119, 388, 411}),
    Row(STI_STAPLE, 1, 1, 63, {63, 121}),
    Row(STI_PUNCH, 1, 1, 62, {62, 120}),
    Row(STI_OUTPUT_DIRECTION, 1, 1, 183, {183}),
    Row(STI_OUTPUT_ORDER, 1, 1, 184, {184}),
    Row(STI_WHITE_PAPER, 1, 1, 187, {187}),
    Row(STI_EMULATION, 1, 1, 201, {201}),
    Row(STI_USER_ID, 1, 1, 202, {202}),
    Row(STI_PRINT_AREA, 1, 1, 173, {173}),
    Row(STI_PAPER_ROTATION, 1, 3, 194, {194, 602, 679, 680}),
    Row(STI_ACTION_MERGE, 1, 1, 215, {215}),
    Row(STI_ACTION_PROOF, 1, 1, 212, {212}),
    Row(STI_ACTION_SECURITY, 1, 1, 211, {211}),
    Row(STI_ACTION_STORED, 1, 1, 213, {213}),
    Row(STI_ACTION_OVERLAY, 1, 1, 217, {217}),
    Row(STI_RESOLUTION, 1, 1, 38, {38, 152}),
    Row(STI_CMYK_PLANES, 1, 1, 144, {144, 145, 146, 147}),
    Row(STI_RESERVED_36, 1, 1, 0, {}),
    Row(STI_RESERVED_37, 0, 1, 0, {}),
    Row(STI_ADJUST_MODE, 1, 1, 128, {128}),
    Row(STI_COLOR_MODE, 1, 1, 134, {134}),
    Row(STI_BRIGHTNESS, 1, 1, 138, {138}),
    Row(STI_CONTRAST, 1, 1, 139, {139}),
    Row(STI_SATURATION, 1, 1, 140, {140}),
    Row(STI_COLOR_BALANCE, 1, 1, 141, {141, 142, 143}),
    Row(STI_RESERVED_44, 0, 1, 0, {}),
    Row(STI_FIT_TO_A4, 1, 1, 383, {383}),
    Row(STI_COLOR_REVISION, 1, 1, 163, {163}),
    Row(STI_HEADER_FOOTER, 1, 2, 100, {100, 101, 102, 108, 110, 112, 103, 114}),
    Row(STI_EMF_SPOOL, 1, 1, 193, {193}),
    Row(STI_IMAGE_PRINT, 1, 1, 174, {174}),
    Row(STI_SERVICE, 1, 1, 0, {}),
    Row(STI_FOLD, 1, 1, 78, {78, 511}),
    Row(STI_JOB_COMPLETE_NOTICE, 1, 1, 530, {530}),
    Row(STI_JOB_ERROR_NOTICE, 1, 1, 531, {531}),
    Row(STI_AUTHENTICATION_MODE, 1, 1, 10354, {10354, 10355}),
    Row(STI_COPY_PROTECTION, 1, 1, 79, {79}),
    Row(STI_PRESET, 1, 2, 37, {37}),
    Row(STI_PREVIEW, 1, 1, 601, {601}),
    Row(STI_MANUAL_TRAY_ORIENTATION, 1, 1, 386, {386, 403}),
    Row(STI_AUTHENTICATION, 1, 1, 10354, {10354, 10355, 1112, 1113}),
    Row(STI_NETWORK_KEY, 1, 1, 10354, {10354, 10355, 1114}),
    Row(STI_LOAD_SHARE, 1, 1, 227, {227}),
    Row(STI_INDEX_ROTATION, 1, 1, 197, {197, 195}),
    Row(STI_TRAYS, 1, 1, 0, {}),
    Row(STI_BACK_COVER, 1, 1, 66, {66, 126, 127}),
    Row(STI_REVERSE_COVER, 1, 1, 70, {70, 410, 408}),
    Row(STI_SPECIAL_MEDIA, 1, 1, 0, {404, 405, 406, 407, 409}),
    Row(STI_CHAPTER_PAGES, 1, 2, 69, {69, 997, 998, 999, 1005, 1006, 1007, 1008}),
    Row(STI_EDGE_CORNER, 1, 1, 537, {537, 690}),
    Row(STI_MARGIN_OVERLAP, 1, 1, 80, {80}),
    Row(STI_CROP_MARKS, 1, 1, 81, {81, 82}),
    Row(STI_CREEP_MARGIN, 1, 1, 691, {691, 692}),
    Row(STI_PAPER_FACE, 1, 1, 393, {393}),
    Row(STI_PAGE_SEPARATION, 1, 1, 539, {539}),
    Row(STI_NEAR_STANDARD, 1, 1, 394, {394}),
    Row(STI_REDUCE_FONT, 1, 1, 10358, {10358}),
    Row(STI_ACTION_PAUSE, 1, 1, 218, {218}),
    Row(STI_ACTION_SAVE, 1, 1, 219, {219}),
    Row(STI_ACTION_PRINT_AND_SAVE, 1, 1, 220, {220}),
    Row(STI_FOLDING, 1, 1, 543, {543, 544, 545, 693, 694, 695, 696}),
    Row(STI_ADJUST_OBJECT, 1, 1, 129, {129}),
    Row(STI_USE_USER_MACRO, 1, 1, 176, {}),
    Row(STI_PRINT_MACRO, 1, 1, 177, {}),
    Row(STI_BALANCE_MACRO, 1, 1, 178, {}),
    Row(STI_USER_PRINT_MACRO, 1, 1, 179, {}),
    Row(STI_USER_MACRO, 1, 1, 0, {176, 177, 178, 179}),
    Row(STI_ECO_COLOR, 1, 1, 154, {154}),
    Row(STI_TONER_SAVE, 1, 1, 68, {68, 200}),
    Row(STI_COLOR_MATCHING, 1, 1, 130, {130}),
    Row(STI_ICM_TYPE, 1, 1, 131, {131}),
    Row(STI_ICM_INTENT, 1, 1, 132, {132}),
    Row(STI_PRINTER_SIDE, 1, 1, 196, {196}),
    Row(STI_COLOR_MATCHING_MODE, 1, 1, 133, {133}),
};
// This checks only the row count against both blocks, not that each row sits at its id's position.
static_assert(sizeof kStatusRows / sizeof kStatusRows[0] == kStatusFirstBlockIds + kStatusSecondBlockIds);

// The field a capability row names, by id (0 = none).
constexpr DWORD CapabilityField(DWORD id) {
  // Several ids share a field: 64, 262 and 263 all name 140, for example. Any id not listed names
  // no field and gets 0.
  switch (id) {
    case 8: return 15;
    case 55: return 144;
    case 61: return 134;
    case 64: case 262: case 263: return 140;
    case 65: case 264: case 265: return 141;
    case 70: return 163;
    case 72: return 193;
    case 75: return 78;
    case 76: return 388;
    case 77: return 1081;
    case 78: return 1098;
    case 79: return 103;
    case 80: return 530;
    case 81: return 531;
    case 82: return 10354;
    case 84: return 79;
    case 85: return 37;
    case 101: return 679;
    case 102: return 680;
    case 126: return 543;
    case 266: case 267: return 177;
    case 268: case 269: return 178;
    case 276: return 130;
    case 277: return 131;
    case 278: case 279: return 132;
    case 280: return 196;
    case 281: case 282: return 133;
    default: return 0;
  }
}

// The handler of a capability row, by id; null for the rows never answered.
constexpr CapabilityHandler CapabilityHandlerOf(DWORD id) {
  // The first matching test wins: 34 and 12 take their own handlers before the number, value-list
  // and name-list tests are tried. An id matching none of these has no handler and is never
  // answered.
  if (id == 34) return &CapabilityShiftMarginRange;
  if (id == 12) return &AnswerPaperSizes;
  if (IsCapabilityNumberId(id)) return &AnswerCapabilityNumber;
  if (IsValueListId(id)) return &AnswerValueList;
  if (NameListWidth(id) != 0) return &AnswerNameList;
  return nullptr;
}

constexpr CapabilityItem CapabilityRow(DWORD id) {
  // Only ids 58, 59 and 68 are disabled; every other capability row is enabled, and each has 1 in
  // its third field.
  const DWORD enabled = id == 58 || id == 59 || id == 68 ? 0 : 1;
  return CapabilityItem{id, enabled, 1, CapabilityField(id), CapabilityHandlerOf(id), nullptr, nullptr, nullptr, {}};
}

// The index pack expands to one row per index, element i having id First + i. Example:
// CapabilityBlock<257> over N indices gives ids 257 to 256 + N, which CapabilityRowById's
// subtraction depends on.
template <DWORD First, std::size_t... I>
constexpr std::array<CapabilityItem, sizeof...(I)> CapabilityBlock(std::index_sequence<I...>) {
  return {CapabilityRow(First + static_cast<DWORD>(I))...};
}

constexpr auto kCapabilityFirst = CapabilityBlock<1>(std::make_index_sequence<kCapabilityFirstBlockIds>{});
constexpr auto kCapabilitySecond = CapabilityBlock<257>(std::make_index_sequence<kCapabilitySecondBlockIds>{});
// The special capability sits outside both blocks, names no field and is answered by
// AnswerMachineColorType.
constexpr CapabilityItem kSpecialCapability{kSpecialCapabilityId, 1, 1, 0, &AnswerMachineColorType, nullptr, nullptr, nullptr, {}};

}  // namespace

const StatusItem* StatusRowById(DWORD id) {
  // Example: id 1 gives kStatusRows[0], and STI_ADJUST_OBJECT gives
  // kStatusRows[kStatusFirstBlockIds]. Id 0 and ids between the blocks or past the second give
  // null.
  if (id >= 1 && id <= kStatusFirstBlockIds) return &kStatusRows[id - 1];
  if (id >= STI_ADJUST_OBJECT && id < STI_ADJUST_OBJECT + kStatusSecondBlockIds)
    return &kStatusRows[kStatusFirstBlockIds + (id - STI_ADJUST_OBJECT)];
  return nullptr;
}

const CapabilityItem* CapabilityRowById(DWORD id) {
  // Example: id 257 gives kCapabilitySecond[0]. An id in neither range gives null, so the caller
  // must handle a missing row.
  if (id >= 1 && id <= kCapabilityFirstBlockIds) return &kCapabilityFirst[id - 1];
  if (id >= 257 && id < 257 + kCapabilitySecondBlockIds) return &kCapabilitySecond[id - 257];
  return nullptr;
}

const CapabilityItem* FindSpecialCapability(DWORD id) {
  // Only the exact special id matches; every other id gives null, including ids the two blocks
  // hold.
  return id == kSpecialCapability.id ? &kSpecialCapability : nullptr;
}
