// The settings summary module: the text summary of the current settings that the summary
// edits show (UpdateSummaryText), built from a summary list through the condition tables.
#include "modules/summary_module.h"

#include "base/build_switches.h"
#include "base/driver_context.h"
#include "base/memory.h"
#include "base/page_records.h"
#include "base/printer_data_read.h"
#include "base/ui_string_completion.h"
#include "context/control_ids.h"
#include "context/display_text.h"
#include "context/units.h"
#include "field_ids.h"
#include "fields/dictionary_pages.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/help_file_name.h"
#include "model/model_parse.h"
#include "model/option_lookup.h"
#include "model/page_ids.h"
#include "model/paper_and_lock_bits.h"
#include "model/rule_eval.h"
#include "modules/chapter_module.h"
#include "modules/custom_paper_module.h"
#include "modules/font_substitution_module.h"
#include "modules/module_text.h"
#include "modules/no_control_messages.h"
#include "modules/options_module.h"
#include "modules/preset_module.h"
#include "modules/setting_lock_module.h"
#include "modules/stamp_module.h"
#include "modules/tray_tables.h"
#include "stored/field_value_or_string.h"
#include "stored/printer_data.h"
#include "stored/ui_strings.h"
#include "stored/user_units.h"
#include "win/window.h"

namespace {

// Size in characters of each one-line buffer (label, value, version text), and of the whole text
// for a control that has no summary list.
constexpr int kLineChars = 1025;
// Ending appended when the summary runs out of room; the final 0 ends the string.
constexpr WCHAR kEtc[] = {0x30FB, 0x30FB, 0x30FB, 0x30FB, 0x30FB, u'e', u't', u'c', 0};

// Raw stored value of a field, looked up by field id.
DWORD F(DriverContext* c, WORD id) { return ReadFieldRawById(c, id); }
[[nodiscard]] bool In(WORD l, WORD a, WORD b) { return l >= a && l <= b; }

// Table 1: one field equals a value; true when the label passes.
[[nodiscard]] bool FieldEquals(DriverContext* c, WORD l) {
  struct Row { WORD first, last, field; DWORD value; };
  static const Row kRows[] = {
      {1006, 1007, fid::kdmScaleType, 3}, {1008, 1008, fid::kdmScaleType, 1},
      {1010, 1011, fid::kdmFuncSelectCover, 1}, {1127, 1128, fid::kdmFuncSelectBack, 1},
      {13097, 13097, fid::kdmFuncSelectBack, 1}, {1016, 1017, fid::kdmFuncSelectMark, 1},
      {1140, 1142, fid::kdmFuncSelectReverseCover, 1}, {1020, 1020, fid::kdmFuncSelectNup, 1},
      {1037, 1042, fid::kdmFuncSelectMargin, 1}, {1045, 1046, fid::kdmFuncSelectMargin, 1},
      {1051, 1053, fid::kdmFuncSelectMargin, 1}, {13077, 13077, fid::kdmFuncSelectMargin, 1},
      {1147, 1147, fid::kdmExtOutput2SeparationSheet, 1}, {13123, 13128, fid::kdmFuncSelectPanelPriority, 0},
      {13363, 13363, fid::kdmFuncSelectPanelPriority, 0}, {13567, 13567, fid::kdmFuncSelectPanelPriority, 0},
      {13164, 13179, fid::kdmFuncSelectCopyProtect, 1}, {13379, 13381, fid::dmPaperSize, 256},
      {13383, 13385, fid::kdmOutPaperSize, 448}, {13400, 13400, fid::kdmPrnMethod, 5},
      {13386, 13386, fid::kdmPrnMethod, 2}, {13387, 13387, fid::kdmPrnMethod, 1},
      {13396, 13396, fid::kdmPrnMethod, 1}, {13391, 13392, fid::kdmPrnMethod, 3},
      {13397, 13397, fid::kdmPrnMethod, 3}, {13388, 13388, fid::kdmPrnMethod, 8},
      {13393, 13393, fid::kdmPrnMethod, 8}, {13389, 13389, fid::kdmPrnMethod, 9},
      {13394, 13394, fid::kdmPrnMethod, 9}, {13398, 13398, fid::kdmPrnMethod, 9},
      {13401, 13401, fid::kdmPrnMethod, 9}, {13390, 13390, fid::kdmPrnMethod, 10},
      {13395, 13395, fid::kdmPrnMethod, 10}, {13399, 13399, fid::kdmPrnMethod, 10},
      {13402, 13402, fid::kdmPrnMethod, 10}, {13452, 13454, fid::wdmImageFormJob, 1},
      {13657, 13658, fid::kdmFunc2SelectFolding, 1},
  };
  // The first row whose inclusive range holds the label decides: label 1008 passes only when
  // kdmScaleType reads 1, and 13380 only when dmPaperSize reads 256. A label in no row passes.
  for (const Row& r : kRows)
    if (In(l, r.first, r.last)) return F(c, r.field) == r.value;
  return true;
}

// True when the watermark function is on and the watermark kind equals kind.
[[nodiscard]] bool Mark(DriverContext* c, DWORD kind) { return F(c, fid::kdmFuncSelectWaterMark) == 1 && F(c, fid::kdmWmKind) == kind; }

// Table 2: two fields equal.
[[nodiscard]] bool TwoFieldsEqual(DriverContext* c, WORD l) {
  // The first matching label test decides; label 1104 needs colour matching on and ICM type 0.
  if (l == 1104) return F(c, fid::kdmColorMatching) == 1 && F(c, fid::kdmICMType) == 0;
  if (In(l, 1022, 1029) || l == 13075) return Mark(c, 1);
  if (l == 1034 || l == 13076) return Mark(c, 2);
  if (l == 1035 || l == 1036) return Mark(c, 3);
  if (In(l, 13287, 13289))
    return F(c, fid::kdmFuncSelectTonerSave) == 1 && F(c, fid::kdmTonerSaveDensityType) == 256;
  // The folding labels map to types 5 to 7: 13655 passes when folding is on and kdmFoldingType
  // reads 13655 - 13654 + 5 = 6.
  if (In(l, 13654, 13656)) return F(c, fid::kdmFunc2SelectFolding) == 1 && F(c, fid::kdmFoldingType) == l - 13654u + 5;
  return true;
}

// Table 3: counted per label within one build.
struct Counts {
  // One occurrence counter for each slot of kLabels in Counted. A fresh Counts for each
  // BuildSummaryText call starts every count again at zero.
  int n[12] = {};
};
// Decides the nth appearance of a repeated label, with n counted from 0 within one build. The
// first 1021 needs watermark kind 1, the second kind 2, and any later one passes; the three 1033
// entries need kinds 1, 2 and 3. Only entries that reach this test are counted, because the caller
// stops at an earlier test that fails.
[[nodiscard]] bool Counted(DriverContext* c, WORD l, Counts& counts) {
  static const WORD kLabels[] = {1125, 1021, 1030, 1031, 1032, 1033, 1203, 243, 1113, 1043, 1044, 1201};
  int slot = -1;
  for (int i = 0; i < 12; ++i)
    if (kLabels[i] == l) slot = i;
  if (slot < 0) return true;
  // Post-increment: this call sees the count before its own, so the first appearance gets n = 0.
  const int n = counts.n[slot]++;
  switch (l) {
    case 1125: return n > 3 || (F(c, fid::kdmColorMatching) == 1 && F(c, fid::kdmICMType) == 1);
    case 1021: case 1030: case 1031: case 1032: return n > 1 || Mark(c, static_cast<DWORD>(n + 1));
    case 1033: return n > 2 || Mark(c, static_cast<DWORD>(n + 1));
    case 1203: return n > 0 || Mark(c, 1);
    case 243: return n > 3 || F(c, fid::kdmColorMatching) == 0;
    case 1113: return n > 3 || F(c, fid::kdmColorMatching) == 1;
    case 1043: case 1044: {
      static const WORD kHf[] = {fid::kdmHFFuncSelectDate, fid::kdmHFFuncSelectPage, fid::kdmHFFuncSelectString};
      // The n > 2 test runs first, so kHf is indexed only with n from 0 to 2: the date, page and
      // string settings in that order.
      return n > 2 || (F(c, fid::kdmFuncSelectMargin) == 1 && F(c, kHf[n]) == 1);
    }
    // The only label left for this case is 1201; its first two appearances need N-up on.
    default: return n > 1 || F(c, fid::kdmFuncSelectNup) == 1;  // 1201
  }
}

// Table 4: margins with one of two shift directions.
[[nodiscard]] bool ShiftDirection(DriverContext* c, WORD l) {
  // Labels 1047 to 1050 need the margin function on and a shift direction from their own pair:
  // 1049 uses kPairs[2], so it passes for direction 1 or 2.
  if (l < 1047 || l > 1050) return true;
  static const DWORD kPairs[4][2] = {{1, 3}, {2, 4}, {1, 2}, {3, 4}};
  const DWORD d = F(c, fid::kdmShiftDir);
  return F(c, fid::kdmFuncSelectMargin) == 1 && (d == kPairs[l - 1047][0] || d == kPairs[l - 1047][1]);
}

// Table 5: the cover media line belongs to the cover whose media control shows it.
[[nodiscard]] bool CoverMedia(DriverContext* c, WORD l, WORD keywordB) {
  // Only label 1145 is tested. The entry's keywordB is compared with the item id of each cover
  // media control on its page, and the first control that matches decides through that row's
  // function field. With no page, no control or no match, the line passes.
  if (l != 1145) return true;
  static const struct { WORD page, control, field; } kRows[] = {
      {1030, 2861, fid::kdmFuncSelectCover}, {1031, 2863, fid::kdmFuncSelectMark},
      {1043, 2865, fid::kdmFuncSelectBack}, {4014, 2855, fid::kdmFuncSelectReverseCover}};
  for (const auto& r : kRows) {
    PageRecord* page = FindPageById(c, r.page);
    ControlRecord* control = page ? FindControlById(c, page, r.control) : nullptr;
    if (control && control->itemId == keywordB) return F(c, r.field) == 1;
  }
  return true;
}

// Table 6: the operating-system kind (state byte 707).
[[nodiscard]] bool OsKind(DriverContext* c, WORD l) {
  // Kind 1 or 2 admits the first group of labels and kind 2 or 3 the second; any other label
  // passes whatever the kind.
  const DWORD k = F(c, fid::KPD_kdmOSKind);
  if (l == 1057 || l == 1148 || l == 13182) return k == 1 || k == 2;
  if (l == 1103 || l == 1104 || l == 1113 || l == 1125 || l == 13455) return k == 2 || k == 3;
  return true;
}

// Hides an action or option label when the model marks the option of its field as disabled (item
// 0). A label with no row, a field that is not found or a field with no option passes.
[[nodiscard]] bool OptionEnabled(DriverContext* c, WORD l) {
  static const struct { WORD label, field; } kRows[] = {
      {1058, fid::kdmEmulation}, {13422, fid::kdmActionSecurity}, {13421, fid::kdmActionProof},
      {13423, fid::kdmActionStored}, {13420, fid::kdmActionMarge}, {13424, fid::kdmActionOverlay},
      {13425, fid::kdmActionPause}, {13426, fid::kdmActionSave}, {13427, fid::kdmActionPrintAndSave},
      {13451, fid::wdmImageFormJob}, {13460, fid::kdmBalanceMacro}};
  for (const auto& r : kRows) {
    if (r.label != l) continue;
    SettingField* field = FindFieldById(c, r.field);
    const ImageRef option = field ? GetOptionForFeature(field->itemId, c) : ImageRef{};
    if (option && IsItemDisabled(option, 0, c)) return false;
  }
  return true;
}

// Tables 9-11.
[[nodiscard]] bool ToolsAndOptions(DriverContext* c, WORD l) {
  // Label 13420 needs suite tool 2 installed. Labels 13420, 13423 and 13424 are also hidden when
  // build feature 8 is on, feature kind 3 is supported and the tint-block UI field is non-zero.
  if (l == 13420 && !IsSuiteToolInstalled(2, c)) return false;
  if ((l == 13420 || l == 13423 || l == 13424) && IsBuildFeatureEnabled(8) && IsFeatureKindSupported(c, 3, 0) &&
      F(c, fid::kdmFunc2SelectTintBlockUI) != 0)
    return false;
  return OptionEnabled(c, l);
}

// Bounded appender over a caller's buffer of size characters, terminator included. The size must
// be at least 1, because the constructor writes the first character.
class Text {
 public:
  Text(WCHAR* buffer, int size) : b_(buffer), size_(size) { b_[0] = 0; }
  // Characters still free before the terminator: with size 10240 and 9990 characters written,
  // Left() is 249, which is below kSummaryReserve.
  int Left() const { return size_ - 1 - n_; }
  // Appends what fits: a line longer than the room left is cut, never written past the end.
  void Add(const WCHAR* s) {
    // Stops when a single slot is left for the terminator, so a buffer of size 5 takes at most 4
    // characters; a null string adds nothing.
    for (int i = 0; s && s[i] && n_ + 1 < size_; ++i) b_[n_++] = s[i];
    b_[n_] = 0;
  }
  // Near the end of the buffer the break may be cut after its first character.
  void Line() { Add(u"\r\n"); }

 private:
  WCHAR* b_;
  int size_;
  int n_ = 0;
};

// Appends the UI string of a string id through a local buffer of kLineChars characters.
void AddLabel(DriverContext* c, Text& t, WORD label) {
  WCHAR text[kLineChars];
  LoadUiString(c, label, text, kLineChars, 1);
  t.Add(text);
}

void AddValue(DriverContext* c, Text& t, WORD keyword) {
  WCHAR text[kLineChars];
  // Cleared first, so a value that formats to nothing appends nothing.
  text[0] = 0;
  FormatFieldValueText(c, static_cast<std::int16_t>(keyword), text, kLineChars);
  t.Add(text);
}

// Adds one line for each installable-option row whose fields hold their on values, showing the UI
// string of the row's key; the table ends at the row with key 0.
void InstalledOptions(DriverContext* c, Text& t) {
  for (const TrayOptionRow* r = TrayOptionTable(); r->key; ++r) {
    if (!IsTrayRowOn(c, r)) continue;
    AddLabel(c, t, r->key);
    t.Line();
  }
}

// For each tray, in the order of the tray view's option values, adds the tray's summary string
// followed by a paper line, a media line and a lock line. The paper and media lines print the
// field's raw value as a UI string id. The lock line shows string 370 when the tray's lock field
// is non-zero and 371 otherwise, including for trays that have no per-tray fields.
void Trays(DriverContext* c, Text& t) {
  PageRecord* page = FindPageById(c, kOptionPage);
  ControlRecord* view = page ? FindControlById(c, page, kTrayViewList) : nullptr;
  const ImageRef option = view ? FindOptionByItemId(view->itemId, c) : ImageRef{};
  if (!option) return;
  int guard = 4096;  // a crafted item list cannot loop for ever
  // The values of the view's own option (its item id names no feature of its own).
  for (ImageRef item = OptionValues(option); item && guard--; item = ItemNext(item)) {
    const WORD value = ItemValueId(item);
    // Skips a zero value and any value the rules disable; below, it also skips a value with no
    // index row or with a zero summary string.
    if (!value || IsItemDisabled(option, value, c)) continue;
    const TrayIndexRow* row = FindTrayIndexRow(value);
    if (!row || !row->summaryString) continue;
    const int tray = row->index;
    AddLabel(c, t, row->summaryString);
    t.Line();
    AddLabel(c, t, 13446);
    if (WORD f = TrayFieldOf(tray, TrayField::Paper)) AddLabel(c, t, static_cast<WORD>(F(c, f)));
    t.Line();
    AddLabel(c, t, 13447);
    if (WORD f = TrayFieldOf(tray, TrayField::Media)) AddLabel(c, t, static_cast<WORD>(F(c, f)));
    t.Line();
    AddLabel(c, t, 13448);
    const WORD lock = TrayFieldOf(tray, TrayField::Lock);
    AddLabel(c, t, lock && F(c, lock) ? 370 : 371);
    t.Line();
  }
}

}  // namespace

const SummaryList* GetControlSummaryList(ControlRecord* control) {
  if (!control) return nullptr;
  // The edit's own type-4 block; the built-in lists are filled on first use.
  const SummaryList* builtIn = GetBuiltInSummaryList(control->controlId);
  // extraData is used as a type-4 block only when its first WORD is 4 and the control id also has
  // a built-in list. A control without a built-in list gets nullptr whatever its extra data holds.
  const auto* typed = static_cast<const WORD*>(control->extraData);
  if (builtIn && typed && *typed == 4) return static_cast<const SummaryList*>(control->extraData);
  return builtIn;
}

namespace {

// A settings summary (not the version text of 3086) shows a setting only where the model
// offers it: a setting without an option would show its bare stored number (a value id, or
// 0 for a function the printer does not have), and one whose text is empty says nothing.
// Without a model description every setting is shown as it is stored.
[[nodiscard]] bool ModelGivesMeaning(DriverContext* context, const ControlRecord* control, WORD keyword) {
  // For the version summary, or for a context without a model, every check below is skipped.
  if (control->controlId == kVersionSummary || !context->model) return true;
  const ImageRef option = FindOptionByItemId(keyword, context);
  // A keyword that has no option in the model, or whose text formats to nothing, is hidden.
  if (!option) return false;
  WCHAR text[kLineChars];
  text[0] = 0;
  FormatFieldValueText(context, static_cast<std::int16_t>(keyword), text, kLineChars);
  if (!text[0]) return false;
  // A value of a list that has no name of its own stays its bare value id.
  if ((OptionRawType(option) & kTypeMask) == kTypeNumeric) return true;
  // Otherwise the value is shown only when its text has a non-digit: "A4" shows, while "12" is
  // taken as a bare value id and hidden.
  for (const WCHAR* c = text; *c; ++c)
    if (*c < u'0' || *c > u'9') return true;
  return false;
}

}  // namespace

// Writes the control's summary into out and returns its length. With a summary list, each entry
// goes through the condition tests in a fixed order and then adds its label, its value and a line
// break. Without a list, the field's text or the window's text is copied instead. Both paths end
// with the \n rewrite below.
int BuildSummaryText(DriverContext* context, ControlRecord* control, WCHAR* out, int size) {
  if (!out || size <= 0) return 0;
  out[0] = 0;
  const SummaryList* list = GetControlSummaryList(control);
  Text t(out, size);
  if (!list) {
    if (SettingField* field = GetControlField(context, control)) {
      GetFieldString(context, field, out, static_cast<std::size_t>(size));
    } else if (control && control->window) {
      GetWindowTextW(control->window, out, size);  // nothing to show but what it shows
    }
  } else {
    Counts counts;
    for (int i = 0; i < list->count; ++i) {
      const SummaryEntry& e = list->entries[i];
      const WORD l = e.label;
      // The order matters: Counted must come after FieldEquals and TwoFieldsEqual, so an entry
      // they reject does not use up an occurrence.
      if (!FieldEquals(context, l) || !TwoFieldsEqual(context, l) || !Counted(context, l, counts) ||
          !ShiftDirection(context, l) || !CoverMedia(context, l, e.keywordB) || !OsKind(context, l))
        continue;
      // The version text is formatted here only to test whether it is empty; a non-empty one is
      // formatted again by AddValue below.
      if (l == 13333 || l == 13334 || l == 13335) {
        // Table 7: an empty version text stands as an empty line.
        WCHAR text[kLineChars];
        text[0] = 0;
        FormatFieldValueText(context, static_cast<std::int16_t>(e.keywordB), text, kLineChars);
        if (!text[0]) {
          t.Line();
          continue;
        }
      }
      // Installed tools, build features and model options can still hide an entry that passed
      // every test above.
      if (!ToolsAndOptions(context, l)) continue;
      // Label 13442 is followed by the installed options and 13444 by the trays, each listed under
      // its own label line.
      if (l == 13442 || l == 13444) {
        AddLabel(context, t, l);
        t.Line();
        if (l == 13442) InstalledOptions(context, t);
        else Trays(context, t);
      } else {
        // keywordB is shown when there is no keywordA or when keywordA's value is 1; otherwise
        // keywordA itself is shown. For the status row {1149, toner-save select, toner save}, a
        // select value of 1 shows the toner-save setting, and any other value shows the select's
        // own text.
        const bool showB =
            e.keywordA == 0 || GetFieldValueByKeyword(context, static_cast<std::int16_t>(e.keywordA)) == 1;
        const WORD value = showB ? e.keywordB : e.keywordA;
        // A zero value shows the label alone; a value that the model gives no meaning drops the
        // whole entry, label included.
        if (value && !ModelGivesMeaning(context, control, value)) continue;
        // Labels 13440 and 13628 stand for one entry, shown with whichever of the two strings
        // matches the paper family.
        AddLabel(context, t, (l == 13440 || l == 13628) ? (UsesLetterPaperFamily(context) ? 13628 : 13440) : l);
        if (value) AddValue(context, t, value);
        // No break follows the last entry of the list, but an earlier entry gets one even when
        // every entry after it is skipped.
        if (i + 1 < list->count) t.Line();
      }
      // Checked only after an entry that was shown. Once fewer than kSummaryReserve characters
      // remain, the etc marker is added and the rest of the list is dropped.
      if (t.Left() < kSummaryReserve) {
        t.Add(kEtc);
        break;
      }
    }
  }
  // A typed "\n" in the text is a line break.
  int w = 0;
  // Rewrites the text in place: each two-character \n becomes the two characters CR LF, so the
  // write index never passes the read index and this pass does not change the length.
  for (int r = 0; out[r]; ++r) {
    if (out[r] == u'\\' && out[r + 1] == u'n') {
      out[w++] = u'\r';
      out[w++] = u'\n';
      ++r;
      continue;
    }
    out[w++] = out[r];
  }
  out[w] = 0;
  // Length of the final text, terminator not counted.
  return w;
}

// Rebuilds the text and sets it on the control's window; a control with a summary list gets a
// kSummaryChars buffer and any other control a kLineChars buffer.
void UpdateSummaryText(DriverContext* context, PageRecord*, ControlRecord* control) {
  if (!context || !control) return;
  const int size = GetControlSummaryList(control) ? kSummaryChars : kLineChars;
  auto* text = static_cast<WCHAR*>(AllocMem(static_cast<DWORD>(size) * sizeof(WCHAR)));
  if (!text) return;
  const int length = BuildSummaryText(context, control, text, size);
  // Holds the current window text for the comparison; when this buffer cannot be allocated or the
  // control has no window, nothing is set.
  auto* shown = static_cast<WCHAR*>(AllocMem(static_cast<DWORD>(size) * sizeof(WCHAR)));
  if (shown && control->window) {
    // The window text is replaced only when it differs, so a repaint does not flicker.
    const int shownLength = GetWindowTextW(control->window, shown, size);
    if (shownLength != length || !WideEquals(shown, text)) SetWindowTextW(control->window, text);
  }
  FreeMem(shown);
  FreeMem(text);
}

// Answers 0 to every function number.
std::int32_t SummaryModuleItem(DriverContext*, WORD, void*) { return 0; }

// Page 1020: every repaint of edit 2248 shows the summary again; the edit's own update still
// runs (answer 0).
std::int32_t SummaryModuleMessage(DriverContext* context, PageRecord* page, ControlRecord* control, DWORD message,
                                  WPARAM, LPARAM, void*) {
  // 0x000F is WM_PAINT; only this message, on the status summary edit of the status page, triggers
  // a rebuild.
  constexpr DWORD kPaint = 0x000F;
  if (page && page->pageId == kStatusPage && control && control->controlId == kStatusSummaryEdit && message == kPaint)
    UpdateSummaryText(context, page, control);
  return 0;
}

// Answers 0 to every event.
std::int32_t SummaryModuleEvent(DriverContext*, DWORD, void*, void*) { return 0; }
