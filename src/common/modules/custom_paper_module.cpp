// The custom paper module: the size limits of the custom paper tables, the inch copies of
// the custom size, and built-in functions 200-205.
#include "modules/custom_paper_module.h"

#include <cstdint>
#include <iterator>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/page_records.h"
#include "base/system_checks.h"
#include "context/control_ids.h"
#include "context/custom_paper_limits.h"
#include "context/field_value_checks.h"
#include "context/free_size_load_save.h"
#include "context/locale_text.h"
#include "context/module_chapter_services.h"
#include "context/module_events.h"
#include "context/printable_area.h"
#include "context/units.h"
#include "field_ids.h"
#include "fields/change_flags.h"
#include "fields/dictionary_pages.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/wide_to_ansi.h"
#include "model/custom_paper_ranges.h"
#include "model/field_checks.h"
#include "model/free_size_entries.h"
#include "model/module_event_ids.h"
#include "model/option_lookup.h"
#include "model/page_ids.h"
#include "model/paper_and_lock_bits.h"
#include "model/paper_map_rows.h"
#include "modules/chapter_module.h"
#include "modules/copies_judge_hook.h"
#include "modules/font_substitution_module.h"
#include "modules/module_matrix.h"
#include "modules/module_ui.h"
#include "modules/no_control_messages.h"
#include "modules/options_module.h"
#include "modules/preset_module.h"
#include "modules/profile_list.h"
#include "modules/setting_lock_module.h"
#include "modules/stamp_module.h"
#include "modules/summary_module.h"
#include "stored/builtin_function_ids.h"
#include "stored/field_value_or_string.h"
#include "stored/free_size_list.h"
#include "stored/module_services.h"
#include "stored/paper_map.h"
#include "stored/scaled_number_text.h"
#include "stored/user_units.h"

namespace {

// Public DEVMODEW members of the custom paper (signed 16 bits; lengths in 0.1 mm).
constexpr DWORD kDmPaperSizePos = 78;
constexpr DWORD kDmPaperLengthPos = 80;
constexpr DWORD kDmPaperWidthPos = 82;
// Paper id of the user-defined size, compared by both mode tests and by InchModeOfDevmode.
constexpr int kUserDefinedPaper = 256;
// Number of free size records in the work area. Their settings fields run in groups of four per
// size.
constexpr int kFreeSizeCount = 10;

// Controls that MODEV_INCH_DISPLAY answers with value 1; any other control keeps the block's
// value.
constexpr WORD kInchDisplayEdits[] = {2220, 2224, 2392, 2394, 2398, 2400, 2682, 2683, 2684, 2689, 2690, 2691};

// Joins the low and high byte, then sign-extends through int16_t: bytes 0x10 0xFF give 0xFF10,
// read as -240.
int GetS16(const BYTE* p) { return static_cast<std::int16_t>(static_cast<WORD>(p[0] | (p[1] << 8))); }
// Stores only the low 16 bits of v, low byte first; higher bits are dropped.
void PutS16(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v & 0xFF);
  p[1] = static_cast<BYTE>((v >> 8) & 0xFF);
}

// Same test as InchModeActive, except the paper size comes from the devmode block being exchanged
// rather than the dmPaperSize field.
[[nodiscard]] bool InchModeOfDevmode(DriverContext* context, const BYTE* devmode) {
  return GetS16(devmode + kDmPaperSizePos) == kUserDefinedPaper && !IsMetricUnits(context) &&
         ReadFieldRawById(context, fid::wdmInputFreeSizeType) == 1;
}

// Zero and negative lengths give 0 without calling the converter, so a negative devmode value
// never reaches the unsigned conversion.
DWORD ToHundredthInch(int tenthMm) {
  return tenthMm <= 0 ? 0 : TenthMmToHundredthInch(static_cast<DWORD>(tenthMm));
}

// The first of the controls that the page has and does not hide.
ControlRecord* VisibleControl(DriverContext* context, PageRecord* page, const WORD (&ids)[3]) {
  for (WORD id : ids) {
    ControlRecord* c = FindControlById(context, page, id);
    // A control counts only when both low state bits are clear. The ids are tried in array order,
    // so the first one that qualifies wins.
    if (c && (c->state & 0x3) == 0) return c;
  }
  return nullptr;
}

// The inch copy of a size within its edit's limits on the input page (whichever page is
// open): the upper limit only while the 1200-dpi size is within the option's maximum, the
// lower only while it is within its minimum.
void ClampOne(DriverContext* context, ControlRecord* control, WORD sizeField, WORD inchField) {
  // The edit limits are in user units, while the option bounds are compared with the raw size
  // field. Example: maximum 1400 and converted size 1500, with the raw dots within the option
  // maximum, give 1400; raw dots beyond the option maximum leave 1500. A maximum of 0 turns off
  // the upper clamp, and without option bounds both clamps always apply.
  int minimum = 0, maximum = 0;
  GetControlLimitsInUserUnits(context, kFreeSizeInputPage, control, &minimum, &maximum);
  std::int32_t optionMin = 0, optionMax = 0;
  const bool bounds = GetNumericBounds(FindOptionByItemId(control->itemId, context), &optionMin, &optionMax);
  const auto dots = static_cast<std::int32_t>(ReadFieldRawById(context, sizeField));
  int v = ToUserUnits(context, sizeField, 0);
  if (maximum > 0 && v > maximum && (!bounds || dots <= optionMax)) v = maximum;
  if (v < minimum && (!bounds || dots >= optionMin)) v = minimum;
  // The inch field is written only when its value actually changes.
  if (ReadFieldRawById(context, inchField) != static_cast<DWORD>(v)) WriteFieldRawById(context, inchField, static_cast<DWORD>(v));
}

// The ten free sizes' settings fields (wdmFreeSize1Width ...) from the work area's records.
void LoadFreeSizeFeatures(DriverContext* context) {
  if (!context->work) return;
  for (int i = 0; i < kFreeSizeCount; ++i) {
    const FreeSizeRecord& r = context->work->freeSizes[i];
    // Size i starts at wdmFreeSize1Width + 4*i, in the order width, length, tray, orientation; for
    // i = 2 that is the base plus 8 through plus 11.
    const WORD first = static_cast<WORD>(fid::wdmFreeSize1Width + 4 * i);
    WriteFieldRawById(context, first, r.width);
    WriteFieldRawById(context, static_cast<WORD>(first + 1), r.length);
    WriteFieldRawById(context, static_cast<WORD>(first + 2), r.tray);
    WriteFieldRawById(context, static_cast<WORD>(first + 3), r.orientation);
  }
}

// Points the input page's size, tray and orientation controls at either the paper or the print
// free-size fields. A control or field that cannot be found keeps its earlier binding.
void BindInputPage(DriverContext* context, bool print) {
  PageRecord* page = FindPageById(context, kFreeSizeInputPage);
  if (!page) return;
  auto bind = [&](WORD control, WORD field) {
    ControlRecord* c = FindControlById(context, page, control);
    SettingField* f = FindFieldById(context, field);
    if (c && f) c->field = f;
  };
  const WORD length = print ? fid::kdmPrintFreeSizeLength : fid::kdmPaperFreeSizeLength;
  const WORD width = print ? fid::kdmPrintFreeSizeWidth : fid::kdmPaperFreeSizeWidth;
  // The loop runs over the length edits' count and uses the same index into the spin and width
  // arrays.
  for (std::size_t i = 0; i < std::size(kInchLengthEdits); ++i) {
    bind(kInchLengthEdits[i], length);
    bind(kInchLengthSpins[i], length);
    bind(kInchWidthEdits[i], width);
    bind(kInchWidthSpins[i], width);
  }
  bind(2697, print ? fid::kdmPrintFreeSizeTray : fid::kdmPaperFreeSizeTray);
  bind(2701, print ? fid::kdmPrintFreeSizeOrient : fid::kdmPaperFreeSizeOrient);
  bind(2702, print ? fid::kdmPrintFreeSizeOrient : fid::kdmPaperFreeSizeOrient);
  bind(3073, print ? fid::wdmPrintFreeSizeOrient2 : fid::wdmPaperFreeSizeOrient2);
  bind(3074, print ? fid::wdmPrintFreeSizeOrient2 : fid::wdmPaperFreeSizeOrient2);
  // The page's limits and inch copies follow the tray and orientation of the size it edits.
  WriteFieldRawById(context, fid::wdmInputFreeSizeType, print ? 0 : 1);
}

// Swaps the two fields when the length is below the width; true when it did.
[[nodiscard]] bool OrderPair(DriverContext* context, WORD length, WORD width) {
  // Equal values count as ordered and are left alone.
  const DWORD l = ReadFieldRawById(context, length), w = ReadFieldRawById(context, width);
  if (l >= w) return false;
  WriteFieldRawById(context, length, w);
  WriteFieldRawById(context, width, l);
  return true;
}

// OrderPair's answer says whether it swapped; only the edited list entry's pair is stored
// when it did.
constexpr char kOrderedOnly[] = "the answer only says whether the pair was swapped; these fields are not stored apart";

// Returns a reference into the work area, so callers must have checked context->work first.
DWORD& CurrentFreeSize(DriverContext* context) { return context->work->freeSizeEditing; }

void SelectFreeSizeOf(DriverContext* context, WORD paperField) {
  const DWORD paper = ReadFieldRawById(context, paperField);
  // Only paper ids in this ten-value range are handled; any other id leaves the editing index and
  // the tray unchanged.
  if (paper < 384 || paper > 393) return;
  const int n = FreeSizeIndexFromPaperId(paper, context);
  // Guards against FreeSizeIndexFromPaperId giving an index outside the ten records.
  if (n < 0 || n >= kFreeSizeCount) return;
  CurrentFreeSize(context) = static_cast<DWORD>(n);
  // An entry that could not be read is not shown as empty: the person is told, and the tray
  // stays.
  if (!ReadFreeSize(context, n)) {
    ShowModuleStoreFailure(context, GetLastError(), nullptr);
    return;
  }
  const WORD tray = context->work->freeSizes[n].tray;
  // A tray of 0 leaves dmDefaultSource as it was.
  if (tray) WriteFieldRawById(context, fid::dmDefaultSource, tray);
}

}  // namespace

// Needs wdmInputFreeSizeType to be 1, which BindInputPage sets for the paper set and not the print
// set. The two mode tests differ only in the metric check, so at most one is true.
bool InchModeActive(DriverContext* context) {
  return ReadFieldRawById(context, fid::dmPaperSize) == kUserDefinedPaper && !IsMetricUnits(context) &&
         ReadFieldRawById(context, fid::wdmInputFreeSizeType) == 1;
}

bool MillimetreModeActive(DriverContext* context) {
  return ReadFieldRawById(context, fid::dmPaperSize) == kUserDefinedPaper && IsMetricUnits(context) &&
         ReadFieldRawById(context, fid::wdmInputFreeSizeType) == 1;
}

void StoreEditedFreeSize(DriverContext* context) {
  if (!context || !context->work) return;
  const DWORD n = CurrentFreeSize(context);
  // An editing index of 10 or more is ignored.
  if (n >= static_cast<DWORD>(kFreeSizeCount)) return;
  // Into the work area's record only: the page's OK writes the ten records to the INI and
  // its Cancel reads them back, so a cancelled edit leaves the stored sizes as they were.
  FeaturesToFreeSizeRecord(context, static_cast<int>(n));
}

ControlRecord* VisibleSizeEdit(DriverContext* context, bool length) {
  PageRecord* page = FindPageById(context, kFreeSizeInputPage);
  return page ? VisibleControl(context, page, length ? kInchLengthEdits : kInchWidthEdits) : nullptr;
}

int GetCustomPaperSizeValues(DriverContext* context, ControlRecord* control, int* maximum, int* minimum) {
  if (!context) return 0;
  // The open page id from the context chooses which limits apply.
  return GetCustomPaperLimitsForPage(context, context->pageId, control, maximum, minimum);
}

void ClampInchPaperSize(DriverContext* context) {
  PageRecord* page = FindPageById(context, kFreeSizeInputPage);
  if (!page) return;
  // Nothing is clamped unless the input page exists and both a length and a width edit are
  // visible. Each is clamped against its own edit's limits.
  ControlRecord* length = VisibleControl(context, page, kInchLengthEdits);
  ControlRecord* width = VisibleControl(context, page, kInchWidthEdits);
  if (!length || !width) return;
  ClampOne(context, length, fid::kdmPaperFreeSizeLength, fid::kdmPaperINCHLength);
  ClampOne(context, width, fid::kdmPaperFreeSizeWidth, fid::kdmPaperINCHWidth);
}

// Returns 1 for the six handled numbers. It returns 0 for any other number or when the context or
// work area is missing, so the caller can tell a number this module does not own.
std::int32_t CustomPaperModuleItem(DriverContext* context, WORD number, void*) {
  if (!context || !context->work) return 0;
  switch (number) {
    case BIF_BIND_INPUT_PAGE_PAPER:
      BindInputPage(context, false);
      break;
    case BIF_BIND_INPUT_PAGE_PRINT:
      BindInputPage(context, true);
      break;
    case BIF_ORDER_FREE_SIZES:
      // The edited entry's pair is written back to its record only when it was swapped. The paper
      // and print pairs are ordered with their answers dropped, and the inch copy is ordered only
      // in inch mode.
      if (OrderPair(context, fid::wdmFreeSizeLength, fid::wdmFreeSizeWidth)) StoreEditedFreeSize(context);
      DropAnswer(OrderPair(context, fid::kdmPaperFreeSizeLength, fid::kdmPaperFreeSizeWidth), kOrderedOnly);
      DropAnswer(OrderPair(context, fid::kdmPrintFreeSizeLength, fid::kdmPrintFreeSizeWidth), kOrderedOnly);
      if (InchModeActive(context))
        DropAnswer(OrderPair(context, fid::kdmPaperINCHLength, fid::kdmPaperINCHWidth), kOrderedOnly);
      break;
    case BIF_SELECT_PAPER_FREE_SIZE:
      // Selects the free size named by the paper size, or in the next case by the output paper
      // size, and takes its tray.
      SelectFreeSizeOf(context, fid::dmPaperSize);
      break;
    case BIF_SELECT_OUTPUT_FREE_SIZE:
      SelectFreeSizeOf(context, fid::kdmOutPaperSize);
      break;
    case BIF_STORE_EDITED_FREE_SIZE:
      StoreEditedFreeSize(context);
      break;
    default: return 0;
  }
  return 1;
}

std::int32_t CustomPaperModuleEvent(DriverContext* context, DWORD event, void* block, void*) {
  // Answers 0 for an unknown event or a missing context. Every listed event gets 1, even when the
  // block is missing or left untouched.
  if (!context) return 0;
  switch (event) {
    case MODEV_EDIT_SHOW:
    case MODEV_EDIT_SHOW2:
    case MODEV_EDIT_TYPED:
    case MODEV_EDIT_COMMIT:
    case MODEV_EDIT_SUBCLASS:
    case MODEV_SPIN_STEP: {
      auto* b = static_cast<ControlValueEventBlock*>(block);
      // Without a block, outside inch mode, or for a control with no inch field, both the block
      // and the fields are left untouched.
      if (!b || !b->control || !InchModeActive(context)) return 1;
      const WORD field = InchFieldOf(b->control->controlId, event == MODEV_SPIN_STEP);
      if (!field) return 1;
      // Show events display the stored 0.01-inch value. Commit and subclass events convert the dot
      // value at 1200 dpi, and typed and spin events store it as given. Both write paths store 0
      // for a negative value.
      if (event == MODEV_EDIT_SHOW || event == MODEV_EDIT_SHOW2) {
        b->value = static_cast<std::int32_t>(ReadFieldRawById(context, field));
      } else if (event == MODEV_EDIT_COMMIT || event == MODEV_EDIT_SUBCLASS) {
        const int v = b->value < 0 ? 0 : DotsToUserUnits(kUnitHundredthInch, b->value, 1200);
        WriteFieldRawById(context, field, static_cast<DWORD>(v));
      } else {
        WriteFieldRawById(context, field, static_cast<DWORD>(b->value < 0 ? 0 : b->value));
      }
      return 1;
    }
    case MODEV_CHANGE_REFUSED:
      // After a refused change, the inch copies are pulled back within the edits' limits.
      if (InchModeActive(context)) ClampInchPaperSize(context);
      return 1;
    case MODEV_PUBLIC_PAPER_IN:
    case MODEV_PUBLIC_PAPER_OUT: {
      auto* b = static_cast<PaperSizeEventBlock*>(block);
      // Acts only when the devmode itself names the user-defined paper while the inch mode
      // settings hold.
      if (!b || !b->devmode || !InchModeOfDevmode(context, b->devmode)) return 1;
      // Coming in, the devmode's 0.1 mm lengths become the inch copies. Going out, the inch copies
      // overwrite the devmode lengths, and handled tells the caller the sizes were set here.
      if (event == MODEV_PUBLIC_PAPER_IN) {
        WriteFieldRawById(context, fid::kdmPaperINCHLength, ToHundredthInch(GetS16(b->devmode + kDmPaperLengthPos)));
        WriteFieldRawById(context, fid::kdmPaperINCHWidth, ToHundredthInch(GetS16(b->devmode + kDmPaperWidthPos)));
        return 1;
      }
      PutS16(b->devmode + kDmPaperLengthPos, HundredthInchToTenthMm(ReadFieldRawById(context, fid::kdmPaperINCHLength)));
      PutS16(b->devmode + kDmPaperWidthPos, HundredthInchToTenthMm(ReadFieldRawById(context, fid::kdmPaperINCHWidth)));
      b->handled = 1;
      return 1;
    }
    case MODEV_SPIN_RANGE: {
      auto* b = static_cast<SpinRangeEventBlock*>(block);
      int maximum = 0, minimum = 0;
      // The block's limits and answered flag are set only when the control is a custom-size
      // control of a page with limits; otherwise the block keeps what the caller put in.
      if (b && GetCustomPaperSizeValues(context, b->control, &maximum, &minimum)) {
        b->maximum = maximum;
        b->minimum = minimum;
        b->answered = 1;
      }
      return 1;
    }
    case MODEV_FOLLOW_UP_PAGE: {
      auto* b = static_cast<FollowUpEventBlock*>(block);
      // Acts only on a confirmed close of the free-size page.
      if (!b || !b->page || b->page->pageId != kFreeSizePage || !b->confirmed) return 1;
      // Copies the records, possibly edited on that page, into the settings fields before the
      // paper change reads them.
      LoadFreeSizeFeatures(context);
      const WORD control = b->control ? b->control->controlId : 0;
      // The paper size combo asks for change kind 3, either print size combo for kind 4, and any
      // other control for no change.
      const int kind = control == kPaperSizeCombo ? 3
                       : control == kPresetPrintSizeCombo || control == kPrintSizeCombo ? 4
                                                                                          : 0;
      // A free size that could not be read leaves the settings as they were: the person is
      // told.
      if (kind && !ApplyPaperChange(context, kind)) ShowModuleStoreFailure(context, GetLastError(), nullptr);
      return 1;
    }
    case MODEV_INCH_DISPLAY: {
      auto* b = static_cast<ControlValueEventBlock*>(block);
      // Only the listed edits are answered with 1.
      if (b && b->control && In(kInchDisplayEdits, b->control->controlId)) b->value = 1;
      return 1;
    }
    default: return 0;
  }
}
