/*
 * Fills a font combo with the installed TrueType families and keeps it in step with a face-name
 * field. FillFontCombo enumerates the families on the desktop's device context through AddFamily,
 * which guards AddFamilyBody, and then lets SelectFace pick the entry. SelectFace compares names
 * only in the form TextAsFieldHolds gives, for both the entries and the wanted face.
 * StoreChosenFont writes the user's pick back to the field. ResetFontCombo chooses a face from the
 * default-lock state and the page, then selects it.
 */
#include "modules/stamp_font_combo.h"

#include <string>
#include <vector>

#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/export_guard.h"
#include "base/page_records.h"
#include "base/settings_field.h"
#include "field_ids.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "model/page_ids.h"
#include "modules/module_ui.h"
#include "stored/font_names.h"
#include "win/controls.h"
#include "win/paint.h"
#include "win/window.h"

namespace {

constexpr int kNameChars = 1025;

// An entry's text, read only into a buffer its length sizes.
std::u16string EntryText(HWND combo, int at) {
  // CB_GETLBTEXTLEN gives a negative error for a bad index, which yields an empty string.
  // Otherwise the buffer gets one extra slot for the terminator.
  const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0);
  if (length < 0) return {};
  std::vector<WCHAR> text(static_cast<std::size_t>(length) + 1, 0);
  SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text.data()));
  return text.data();
}

std::u16string FieldText(DriverContext* context, const SettingField* field) {
  WCHAR text[kNameChars] = {};
  GetFieldString(context, field, text, kNameChars);
  return text;
}

// The entry whose family the field would hold as `face`; -1 when none.
int FindFace(HWND combo, const SettingField* field, const std::u16string& face) {
  // An empty face matches no entry, even an entry whose converted text is also empty.
  if (face.empty()) return -1;
  const auto count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    if (TextAsFieldHolds(field, EntryText(combo, i)) == face) return i;
  return -1;
}

// Selects the entry of `face` (compared as the field holds it), else the default face when
// asked, else entry 0; stores the selected entry's name when it is not what the field
// holds already. False when the combo has no entry.
[[nodiscard]] bool SelectFace(DriverContext* context, HWND combo, SettingField* field, const std::u16string& face, bool tryDefault) {
  if (SendMessageW(combo, CB_GETCOUNT, 0, 0) <= 0) return false;
  int at = FindFace(combo, field, TextAsFieldHolds(field, face));
  if (at < 0 && tryDefault) {
    WCHAR standard[kNameChars] = {};
    GetDefaultFontName(context, standard);
    at = FindFace(combo, field, TextAsFieldHolds(field, standard));
  }
  // With neither the face nor the default found, the first entry is selected, and its name may
  // then be written to the field.
  if (at < 0) at = 0;
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  const std::u16string chosen = EntryText(combo, at);
  // The field is written only when its stored text differs, so an already-matching face leaves it
  // untouched.
  if (TextAsFieldHolds(field, chosen) != FieldText(context, field)) SetFieldString(context, field, chosen.c_str());
  return true;
}

struct FamilyWalk {
  HWND combo;
  int added;
};

int AddFamilyBody(const LOGFONTW* font, DWORD fontType, LPARAM param) {
  auto* walk = reinterpret_cast<FamilyWalk*>(param);
  // Returning 1 keeps the enumeration going, so skipped fonts (not TrueType, or vertical '@'
  // names) do not end the walk.
  if (!walk || !font || !(fontType & TRUETYPE_FONTTYPE) || font->lfFaceName[0] == u'@') return 1;
  WCHAR face[LF_FACESIZE + 1] = {};
  // The copy stops at LF_FACESIZE into a buffer one longer, so the name is always terminated even
  // when lfFaceName has no terminator.
  for (int i = 0; i < LF_FACESIZE && font->lfFaceName[i]; ++i) face[i] = font->lfFaceName[i];
  const LRESULT at = SendMessageW(walk->combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face));
  // The item data is the position CB_ADDSTRING returned when the entry was added.
  if (at >= 0) SendMessageW(walk->combo, CB_SETITEMDATA, static_cast<WPARAM>(at), at);
  ++walk->added;
  return 1;
}

// The enumeration's callback: a failure thrown inside ends the walk (0).
int AddFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD fontType, LPARAM param) {
  // An exception inside the body returns 0, which stops EnumFontFamiliesW.
  return GuardExport<int>(0, [&] { return AddFamilyBody(font, fontType, param); });
}

}  // namespace

void FillFontCombo(DriverContext* context, PageRecord* page, ControlRecord* combo, WORD fieldId) {
  if (!context || !combo) return;
  HWND window = combo->window ? combo->window : PageChild(page, combo->controlId);
  SettingField* field = FindFieldById(context, fieldId);
  if (!window || !field) return;
  // The combo is emptied first so that refilling does not duplicate families.
  SendMessageW(window, CB_RESETCONTENT, 0, 0);
  FamilyWalk walk{window, 0};
  HWND desktop = GetDesktopWindow();
  HDC dc = GetDC(desktop);
  EnumFontFamiliesW(dc, nullptr, AddFamily, reinterpret_cast<LPARAM>(&walk));
  if (dc) ReleaseDC(desktop, dc);
  DropAnswer(SelectFace(context, window, field, FieldText(context, field), true), "false is a combo that lists no font: nothing is shown chosen and the field keeps its face");
}

void StoreChosenFont(DriverContext* context, PageRecord* page, ControlRecord* combo, WORD fieldId) {
  if (!context || !combo) return;
  HWND window = combo->window ? combo->window : PageChild(page, combo->controlId);
  SettingField* field = FindFieldById(context, fieldId);
  if (!window || !field) return;
  // No selection (a negative result) leaves both fields unchanged.
  const auto sel = static_cast<int>(SendMessageW(window, CB_GETCURSEL, 0, 0));
  if (sel < 0) return;
  SettingField* own = GetControlField(context, combo);
  // The selection index goes into the combo's own field only when that field is distinct from the
  // face field and is not a text field.
  if (own && own != field && !IsTextFieldCode(FieldCodeOf(own->type)))
    WriteFieldRaw(context, own, static_cast<DWORD>(sel));
  const std::u16string face = EntryText(window, sel);
  SetFieldString(context, field, face.c_str());
}

void ResetFontCombo(DriverContext* context, PageRecord* page, WORD comboId, WORD fieldId) {
  if (!context || !page) return;
  HWND window = PageControlWindow(context, page, comboId);
  SettingField* field = FindFieldById(context, fieldId);
  if (!window || !field) return;
  std::u16string face;
  // The default lock and the page together pick the face: the header/footer face on the margin
  // page, the copy-guard face on the copy-guard page, otherwise the default face.
  const bool locked = ReadFieldRawById(context, fid::kdmLock000InfoBitDefault) != 0;
  if (locked && page->pageId == kMarginPage) {
    face = FieldText(context, FindFieldById(context, fid::kdmHFFontName));
  } else if (locked && page->pageId == kCopyGuardPage) {
    face = FieldText(context, FindFieldById(context, fid::kdmCopyProtectFontName));
  } else {
    WCHAR standard[kNameChars] = {};
    GetDefaultFontName(context, standard);
    face = standard;
  }
  // Here tryDefault is false, so a face that is not installed falls straight to the first entry.
  DropAnswer(SelectFace(context, window, field, face, false), "false is a combo that lists no font: nothing is shown chosen and the field keeps its face");
}
