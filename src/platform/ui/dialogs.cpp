// Dialogs from templates: reading DLGTEMPLATE and DLGTEMPLATEEX, creating the dialog and
// its controls in Windows' order, the modal loop of DialogBox, EndDialog, the default
// dialog procedure and the dialog-item helpers.
#include <algorithm>
#include <cstring>
#include <string>

#include "paint_internal.h"
#include "plat/ui_driver.h"
#include "plat/wstr.h"
#include "ui_internal.h"
#include "win/errors.h"
#include "win/resources.h"

namespace plat::ui {
namespace {

// Fixed dialog base units in pixels, used in place of any font's measurements; ToPixelsX and
// ToPixelsY divide them by 4 and 8.
constexpr WORD kFixedBaseX = 8;
constexpr WORD kFixedBaseY = 16;

// A reader of template bytes that never reads past the end.
class TemplateReader {
 public:
  TemplateReader(const BYTE* data, std::size_t size) : p_(data), size_(size) {}
  bool Ok() const { return ok_; }
  // Each read goes through Take. On an overrun it returns 0, leaves the position where it was and
  // clears ok_. ok_ never becomes true again, so one Ok() check after a run of reads reports any
  // overrun among them.
  WORD Word() {
    WORD v = 0;
    Take(&v, 2);
    return v;
  }
  DWORD Dword() {
    DWORD v = 0;
    Take(&v, 4);
    return v;
  }
  short Short() { return static_cast<short>(Word()); }
  BYTE Byte() {
    BYTE v = 0;
    Take(&v, 1);
    return v;
  }
  // Reads UTF-16 units up to a zero terminator, which is consumed but not stored. If the data ends
  // first, the string read so far is returned and Ok() turns false.
  std::u16string String() {
    std::u16string s;
    for (;;) {
      const WORD c = Word();
      if (!ok_ || c == 0) return s;
      s.push_back(static_cast<char16_t>(c));
    }
  }
  // sz_Or_Ord: 0 none, 0xFFFF then an ordinal, or a string.
  void NameOrOrdinal(std::u16string& name, WORD& ordinal, bool& isOrdinal) {
    isOrdinal = false;
    ordinal = 0;
    name.clear();
    // Peek returns 0 when fewer than two bytes remain, so a truncated field takes the "none"
    // branch and that branch's Word() then marks the reader failed.
    const WORD first = Peek();
    if (first == 0) {
      Word();
    } else if (first == 0xFFFF) {
      Word();
      ordinal = Word();
      isOrdinal = true;
    } else {
      name = String();
    }
  }
  // Rounds the offset up to a multiple of 4 from the start of the data, clamped to its end; for
  // example, offset 13 becomes 16. Alignment is therefore relative to the template start, not to
  // the memory address.
  void AlignDword() { pos_ = std::min(size_, (pos_ + 3) & ~std::size_t(3)); }
  const BYTE* Here() const { return p_ + pos_; }
  void Skip(std::size_t n) {
    // A skip past the end fails the reader without moving it.
    if (pos_ + n > size_) ok_ = false;
    else pos_ += n;
  }

 private:
  WORD Peek() const {
    if (pos_ + 2 > size_) return 0;
    WORD v;
    std::memcpy(&v, p_ + pos_, 2);
    return v;
  }
  void Take(void* out, std::size_t n) {
    if (pos_ + n > size_) {
      ok_ = false;
      return;
    }
    std::memcpy(out, p_ + pos_, n);
    pos_ += n;
  }
  const BYTE* p_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

struct ItemTemplate {
  DWORD style = 0, exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  std::u16string className;
  WORD classAtom = 0;
  bool classIsAtom = false;
  std::u16string title;
  WORD titleOrdinal = 0;
  bool titleIsOrdinal = false;
  std::vector<BYTE> extra;
};

struct DialogTemplate {
  DWORD style = 0, exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::u16string className;
  std::u16string title;
  WORD pointSize = 0;
  WORD weight = 0;
  BYTE italic = 0;
  std::u16string face;
  std::vector<ItemTemplate> items;
};

// Templates come from resources of unknown length; a template handed over directly is read
// up to a generous bound.
constexpr std::size_t kUnboundedTemplate = 1u << 20;

// The bytes are read in template order into out. Items are added one by one, so on failure out
// keeps the items parsed before the overrun, and the false return tells the caller to discard
// them.
bool ParseTemplate(const BYTE* data, std::size_t size, DialogTemplate& out) {
  TemplateReader r(data, size);
  WORD count = 0;
  bool ex = false;
  WORD first = 0, second = 0;
  std::memcpy(&first, data, 2);
  std::memcpy(&second, data + 2, 2);
  // A dlgVer of 1 followed by a signature of 0xFFFF marks the extended form. In that form the
  // extended style comes before the style, the reverse of the classic header.
  if (first == 1 && second == 0xFFFF) {
    ex = true;
    r.Word();
    r.Word();
    r.Dword();  // help id
    out.exStyle = r.Dword();
    out.style = r.Dword();
  } else {
    out.style = r.Dword();
    out.exStyle = r.Dword();
  }
  count = r.Word();
  out.x = r.Short();
  out.y = r.Short();
  out.cx = r.Short();
  out.cy = r.Short();
  std::u16string menu;
  WORD ord = 0;
  bool isOrd = false;
  // The menu field is read only to step past it; dialogs here get no menu.
  r.NameOrOrdinal(menu, ord, isOrd);
  WORD classOrd = 0;
  r.NameOrOrdinal(out.className, classOrd, isOrd);
  // A class given by an ordinal keeps its name only for 0x8002; any other ordinal leaves className
  // empty, so the default dialog class is used.
  if (isOrd && classOrd != 0x8002) out.className.clear();
  out.title = r.String();
  // The font block is present only with DS_SETFONT. The extended form adds weight, italic and
  // character set between the point size and the face.
  if (out.style & DS_SETFONT) {
    out.pointSize = r.Word();
    if (ex) {
      out.weight = r.Word();
      out.italic = r.Byte();
      r.Byte();  // character set
    }
    out.face = r.String();
  }
  // The loop stops at the first overrun instead of reading count items from a failed reader.
  for (WORD i = 0; i < count && r.Ok(); ++i) {
    // Every item starts on a 4-byte boundary.
    r.AlignDword();
    ItemTemplate item;
    if (ex) {
      r.Dword();  // help id
      item.exStyle = r.Dword();
      item.style = r.Dword();
    } else {
      item.style = r.Dword();
      item.exStyle = r.Dword();
    }
    item.x = r.Short();
    item.y = r.Short();
    item.cx = r.Short();
    item.cy = r.Short();
    // Control ids are 32-bit in the extended form and 16-bit in the classic one.
    item.id = ex ? r.Dword() : r.Word();
    r.NameOrOrdinal(item.className, item.classAtom, item.classIsAtom);
    r.NameOrOrdinal(item.title, item.titleOrdinal, item.titleIsOrdinal);
    // The creation-data byte count is followed by that many bytes. They are copied only if all of
    // them lie inside the data; otherwise the reader fails and the whole parse returns false.
    const WORD extra = r.Word();
    if (extra) {
      const BYTE* at = r.Here();
      r.Skip(extra);
      if (r.Ok()) item.extra.assign(at, at + extra);
    }
    out.items.push_back(std::move(item));
  }
  return r.Ok();
}

// Dialog units to pixels with the fixed base units. For example, 100 units become 100*8/4 = 200
// pixels across and 100*16/8 = 200 pixels down.
LONG ToPixelsX(LONG dlu) { return dlu * kFixedBaseX / 4; }
LONG ToPixelsY(LONG dlu) { return dlu * kFixedBaseY / 8; }

// Only these six predefined class atoms are recognised. Any other atom gives null, and
// CreateDialogFromTemplate then skips that item.
LPCWSTR AtomName(WORD atom) {
  switch (atom) {
    case 0x80: return u"Button";
    case 0x81: return u"Edit";
    case 0x82: return u"Static";
    case 0x83: return u"ListBox";
    case 0x84: return u"ScrollBar";
    case 0x85: return u"ComboBox";
    default: return nullptr;
  }
}

}  // namespace

// Parses the whole template only to report its pixel size and caption. For example, cx 200 and cy
// 100 give 400 by 200 pixels.
bool TemplateSizeAndTitle(const BYTE* data, std::size_t size, SIZE* pixels, std::u16string* title) {
  DialogTemplate t;
  if (!data || size < sizeof(DLGTEMPLATE) || !ParseTemplate(data, size, t)) return false;
  if (pixels) *pixels = SIZE{ToPixelsX(t.cx), ToPixelsY(t.cy)};
  if (title) *title = t.title;
  return true;
}

HWND CreateDialogFromTemplate(HINSTANCE inst, const BYTE* data, std::size_t size, HWND parent, DLGPROC proc,
                              LPARAM param, bool forceChild) {
  DialogTemplate t;
  if (!data || size < sizeof(DLGTEMPLATE) || !ParseTemplate(data, size, t)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A template with no usable class name gets the default dialog class "#32770".
  const std::u16string cls = t.className.empty() ? std::u16string(u"#32770") : t.className;
  const DWORD visible = t.style & WS_VISIBLE;
  // WS_VISIBLE is held back so the dialog stays hidden while controls are created and
  // WM_INITDIALOG runs; it is applied at the end only if the template asked for it.
  DWORD style = t.style & ~WS_VISIBLE;
  // DS_CONTROL or forceChild turns the dialog into a child window, stripping the popup, caption
  // and system-menu styles, which do not apply to a child.
  if ((t.style & DS_CONTROL) || forceChild) style = (style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU)) | WS_CHILD;
  HWND dlg = CreateWindowExW(t.exStyle, cls.c_str(), t.title.c_str(), style, ToPixelsX(t.x), ToPixelsY(t.y),
                             ToPixelsX(t.cx), ToPixelsY(t.cy), parent, nullptr, inst, nullptr);
  if (!dlg) return nullptr;
  auto w = Find(dlg);
  w->isDialog = true;
  // The extra area must hold at least three LONG_PTR slots so the DWLP_DLGPROC and DWLP_MSGRESULT
  // indices, divided by the slot size, fall inside it.
  if (w->extra.size() < 3) w->extra.resize(3, 0);
  w->extra[DWLP_DLGPROC / sizeof(LONG_PTR)] = reinterpret_cast<LONG_PTR>(proc);
  HFONT font = nullptr;
  if (t.style & DS_SETFONT) {
    LOGFONTW lf{};
    // Points are converted at 96 pixels per inch into a negative height, which asks for a
    // character height. For example, 8 points gives -8*96/72 = -10 after integer division.
    lf.lfHeight = -static_cast<LONG>(t.pointSize) * 96 / 72;
    lf.lfWeight = t.weight ? t.weight : FW_NORMAL;
    lf.lfItalic = t.italic;
    const std::size_t n = std::min<std::size_t>(t.face.size(), LF_FACESIZE - 1);
    std::memcpy(lf.lfFaceName, t.face.data(), n * sizeof(WCHAR));
    font = CreateFontIndirectW(&lf);
    w->ownFont = font;
    // The one font object is recorded on the dialog and passed to every control below, so the
    // dialog and all its controls share it.
    SendMessageW(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  HWND firstTab = nullptr;
  for (const ItemTemplate& item : t.items) {
    LPCWSTR itemClass = item.classIsAtom ? AtomName(item.classAtom) : item.className.c_str();
    // An item with an unrecognised class atom is dropped silently, whether or not DS_NOFAILCREATE
    // is set.
    if (!itemClass) continue;
    // An ordinal title (an icon's or bitmap's resource id) reaches the control as the
    // 0xFFFF, id pair the template holds.
    WCHAR ordinalTitle[3] = {0xFFFF, item.titleOrdinal, 0};
    LPCWSTR title = item.titleIsOrdinal ? ordinalTitle : item.title.c_str();
    // Every control is forced to be a child, with WS_EX_NOPARENTNOTIFY added. The template's
    // creation data, if any, is passed as the creation parameter.
    HWND c = CreateWindowExW(item.exStyle | WS_EX_NOPARENTNOTIFY, itemClass, title, item.style | WS_CHILD,
                             ToPixelsX(item.x), ToPixelsY(item.y), ToPixelsX(item.cx), ToPixelsY(item.cy), dlg,
                             reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(item.id)), inst,
                             item.extra.empty() ? nullptr : const_cast<BYTE*>(item.extra.data()));
    if (!c) {
      // With DS_NOFAILCREATE, a control that cannot be created is left out and the dialog goes on.
      if (t.style & DS_NOFAILCREATE) continue;
      // The control's own failure (memory that ran out, a class that is not there) is the
      // dialog's: the error is kept past the window's destruction.
      const DWORD error = GetLastError();
      DestroyWindow(dlg);
      SetLastError(error != ERROR_SUCCESS ? error : ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    if (font) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The first enabled tab stop in template order becomes the wParam of WM_INITDIALOG, and it
    // receives focus only if the procedure returns nonzero.
    if (!firstTab && (item.style & WS_TABSTOP) && !(item.style & WS_DISABLED)) firstTab = c;
    auto cw = Find(c);
    // The loop assigns defId at every matching button, so the last BS_DEFPUSHBUTTON in template
    // order becomes the default id.
    if (cw && (cw->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && plat::EqualNoCase(cw->className, u"Button"))
      w->defId = static_cast<WORD>(item.id);
  }
  // Creating controls runs their procedures and the dialog's, which can destroy the dialog. The
  // same check follows WM_INITDIALOG, so a destroyed dialog yields null.
  if (!IsWindow(dlg)) return nullptr;
  if (SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), param) && firstTab && IsWindow(firstTab))
    SetFocus(firstTab);
  if (!IsWindow(dlg)) return nullptr;
  if (visible) ShowWindow(dlg, SW_SHOW);
  return dlg;
}

namespace {

bool TemplateBytes(HINSTANCE inst, LPCWSTR name, const BYTE*& data, std::size_t& size) {
  HRSRC r = FindResourceW(inst, name, RT_DIALOG);
  if (!r) return false;
  data = static_cast<const BYTE*>(LockResource(LoadResource(inst, r)));
  // The resource's size bounds the template reader, unlike a template passed by pointer.
  size = SizeofResource(inst, r);
  return data != nullptr;
}

}  // namespace

INT_PTR RunDialogBox(HWND dlg, HWND owner) {
  if (!dlg) return -1;
  auto& ts = Thread();
  // The owner is disabled only if it was enabled, and only then re-enabled afterwards.
  const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  auto w = Find(dlg);
  // The steps around the loop too: memory running out in them fails the call (below) and the
  // dialog is destroyed all the same.
  CallProcedure([&] {
    if (w && !w->ended) {
      ShowWindow(dlg, SW_SHOW);
      SetActiveWindow(dlg);
    }
    // The dialog is pushed on this thread's modal stack, whose top ActiveModal reports.
    ts.modal.push_back(dlg);
    return 0;
  }, 0);
  if (!ProcedureFailed()) {
    // The loop runs until the dialog is gone or EndDialog has marked it ended. The second
    // callback, when the loop calls it, sends the dialog the same WM_COMMAND a click on Cancel
    // would.
    RunModalLoop([dlg] {
      auto x = Find(dlg);
      return !x || x->ended;
    },
                 [dlg] {
                   SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                 });
  }
  // All entries for this dialog are removed, wherever they sit in the stack, so nested dialogs
  // ending out of order leave no stale entry.
  ts.modal.erase(std::remove(ts.modal.begin(), ts.modal.end(), dlg), ts.modal.end());
  INT_PTR result = IDCANCEL;
  if (auto x = Find(dlg)) {
    // A loop that could not go on ends the dialog as Cancel would.
    result = x->ended ? x->result : IDCANCEL;
    // The dialog is destroyed here and not in EndDialog. Destruction runs through CallProcedure,
    // so a failure in it is seen by the check below.
    CallProcedure([&] { return DestroyWindow(dlg); }, FALSE);
  }
  if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  // Activation returns to the owner even when it was not disabled here.
  if (owner && IsWindow(owner)) SetActiveWindow(owner);
  // A procedure of the dialog that could not finish: the dialog is gone and its call fails.
  if (const DWORD failed = ProcedureFailed()) {
    SetLastError(failed);
    return -1;
  }
  return result;
}

// Marks an existing window as a dialog with the same three-slot setup CreateDialogFromTemplate
// uses.
void MakeDialog(HWND window, DLGPROC proc) {
  auto w = Find(window);
  if (!w) return;
  w->isDialog = true;
  if (w->extra.size() < 3) w->extra.resize(3, 0);
  w->extra[DWLP_DLGPROC / sizeof(LONG_PTR)] = reinterpret_cast<LONG_PTR>(proc);
}

HWND ActiveModal() {
  auto& ts = Thread();
  while (!ts.modal.empty() && !IsWindow(ts.modal.back())) ts.modal.pop_back();
  return ts.modal.empty() ? nullptr : ts.modal.back();
}

// Matches the caption exactly among windows without a parent; the first in AllWindows order wins.
HWND FindTopLevel(std::u16string_view title) {
  for (HWND h : AllWindows()) {
    auto w = Find(h);
    if (w && !w->parent && w->text == title) return h;
  }
  return nullptr;
}

WORD TemplateId(HWND dialog) {
  auto w = Find(dialog);
  return w ? w->templateId : 0;
}

// Direct children are checked before any deeper level is searched, so a direct child wins over a
// descendant with the same id.
HWND FindControl(HWND root, int id) {
  auto w = Find(root);
  if (!w) return nullptr;
  for (HWND c : w->children) {
    auto cw = Find(c);
    if (cw && static_cast<int>(cw->id) == id) return c;
  }
  for (HWND c : w->children)
    if (HWND found = FindControl(c, id)) return found;
  return nullptr;
}

}  // namespace plat::ui

using namespace plat::ui;

namespace {

// Keeps the number of the template resource a dialog was made from.
HWND NoteTemplate(HWND dialog, LPCWSTR name) {
  // Only integer resource names are recorded, truncated to 16 bits; named templates leave
  // templateId as it was.
  if (auto w = dialog && IS_INTRESOURCE(name) ? Find(dialog) : nullptr)
    w->templateId = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
  return dialog;
}

}  // namespace

extern "C" {

HWND WINAPI CreateDialogIndirectParamW(HINSTANCE inst, LPCDLGTEMPLATEW t, HWND parent, DLGPROC proc, LPARAM param) {
  // A template passed by pointer has no known length, so the reader is bounded by
  // kUnboundedTemplate.
  return CreateDialogFromTemplate(inst, reinterpret_cast<const BYTE*>(t), kUnboundedTemplate, parent, proc, param, false);
}

HWND WINAPI CreateDialogParamW(HINSTANCE inst, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  const BYTE* data = nullptr;
  std::size_t size = 0;
  if (!TemplateBytes(inst, name, data, size)) return nullptr;
  return NoteTemplate(CreateDialogFromTemplate(inst, data, size, parent, proc, param, false), name);
}

INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE inst, LPCDLGTEMPLATEW t, HWND parent, DLGPROC proc, LPARAM param) {
  // The failure scope spans both the creation and the modal loop, so a procedure failure in either
  // can reach RunDialogBox's ProcedureFailed check.
  ProcedureFailureScope failures;
  // The dialog is owned by the parent's root window, which is also the window disabled during the
  // loop.
  HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
  return RunDialogBox(CreateDialogFromTemplate(inst, reinterpret_cast<const BYTE*>(t), kUnboundedTemplate, owner, proc, param, false),
                      owner);
}

INT_PTR WINAPI DialogBoxParamW(HINSTANCE inst, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  const BYTE* data = nullptr;
  std::size_t size = 0;
  if (!TemplateBytes(inst, name, data, size)) return -1;
  ProcedureFailureScope failures;
  HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
  return RunDialogBox(NoteTemplate(CreateDialogFromTemplate(inst, data, size, owner, proc, param, false), name), owner);
}

BOOL WINAPI EndDialog(HWND hDlg, INT_PTR result) {
  auto w = FindOrFail(hDlg);
  if (!w) return FALSE;
  const bool endedBefore = w->ended;
  w->ended = true;
  w->result = result;
  // The dialog is hidden at once and destroyed when its loop ends. Hiding it sends
  // WM_SHOWWINDOW before the window goes (the window is about to be hidden): a procedure
  // that ends the dialog again from there only sets the result, it is not hidden twice.
  if (!endedBefore && (w->style & WS_VISIBLE)) ShowWindow(hDlg, SW_HIDE);
  return TRUE;
}

LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hDlg);
  if (!w) return 0;
  // Slot DWLP_MSGRESULT is reset before each call so an earlier message's result is not returned
  // for this one.
  DLGPROC proc = w->extra.size() > 1 ? reinterpret_cast<DLGPROC>(w->extra[DWLP_DLGPROC / sizeof(LONG_PTR)]) : nullptr;
  if (proc) {
    w->extra[DWLP_MSGRESULT / sizeof(LONG_PTR)] = 0;
    const INT_PTR handled = CallProcedure([&] { return proc(hDlg, msg, wParam, lParam); }, INT_PTR{0});
    // The WM_INITDIALOG return value decides focus, so it is returned as the procedure gave it.
    if (msg == WM_INITDIALOG) return handled;
    switch (msg) {
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORLISTBOX:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORDLG:
      case WM_CTLCOLORSTATIC:
      case WM_COMPAREITEM:
        // For these messages the procedure's return value is itself the answer, such as a brush,
        // and is returned directly.
        if (handled) return handled;
        break;
      default:
        if (handled) {
          // The window is looked up again because the procedure may have destroyed it; otherwise a
          // handled message returns the value the procedure stored in DWLP_MSGRESULT.
          auto x = Find(hDlg);
          return x && x->extra.size() > 0 ? x->extra[DWLP_MSGRESULT / sizeof(LONG_PTR)] : 0;
        }
        break;
    }
  }
  switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_CLOSE:
      // WM_CLOSE becomes a click on Cancel, with the Cancel control's handle (null if there is
      // none) as lParam.
      SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(ChildById(hDlg, IDCANCEL)));
      return 0;
    // The default id is in the low word; the high word is the fixed value 0x534B.
    case DM_GETDEFID: return static_cast<LRESULT>(MAKELONG(w->defId, 0x534B));
    case DM_SETDEFID: w->defId = static_cast<WORD>(wParam); return TRUE;
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_GETDLGCODE: return 0;
    default: return DefWindowProcW(hDlg, msg, wParam, lParam);
  }
}

HWND WINAPI GetDlgItem(HWND hDlg, int id) {
  if (!FindOrFail(hDlg)) return nullptr;
  HWND c = ChildById(hDlg, id);
  // Error 1421 is set when the dialog exists but has no child with that id.
  if (!c) SetLastError(1421);  // ERROR_CONTROL_ID_NOT_FOUND
  return c;
}

LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(hDlg, id);
  return c ? SendMessageW(c, msg, wParam, lParam) : 0;
}

BOOL WINAPI SetDlgItemTextW(HWND hDlg, int id, LPCWSTR text) {
  HWND c = GetDlgItem(hDlg, id);
  return c ? SetWindowTextW(c, text) : FALSE;
}

UINT WINAPI GetDlgItemTextW(HWND hDlg, int id, LPWSTR buffer, int size) {
  // The buffer is emptied first, so a missing control leaves an empty string.
  if (buffer && size > 0) buffer[0] = 0;
  HWND c = GetDlgItem(hDlg, id);
  return c ? static_cast<UINT>(GetWindowTextW(c, buffer, size)) : 0;
}

BOOL WINAPI SetDlgItemInt(HWND hDlg, int id, UINT value, BOOL isSigned) {
  // A signed value is shown through int, so 4294967295 becomes "-1".
  const std::string s = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  return SetDlgItemTextW(hDlg, id, plat::FromUtf8(s).c_str());
}

UINT WINAPI GetDlgItemInt(HWND hDlg, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  WCHAR text[64];
  // A control with empty text passes this check and then returns 0 at the end-of-text check below,
  // with translated still FALSE.
  if (!GetDlgItemTextW(hDlg, id, text, 64) && !GetDlgItem(hDlg, id)) return 0;
  std::u16string s(text);
  std::size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  bool negative = false;
  if (i < s.size() && s[i] == u'-' && isSigned) {
    negative = true;
    ++i;
  }
  if (i >= s.size()) return 0;
  unsigned long long v = 0;
  for (; i < s.size(); ++i) {
    // A space ends the number, so "12 x" gives 12. Any other non-digit fails the whole conversion
    // with 0.
    if (s[i] == u' ') break;
    if (s[i] < u'0' || s[i] > u'9') return 0;
    v = v * 10 + (s[i] - u'0');
    // Stops as soon as the value passes the range. Signed text may reach 0x80000000 only when
    // negative (checked next), so "-2147483648" is accepted and "2147483648" is not.
    if (v > (isSigned ? 0x80000000ull : 0xFFFFFFFFull)) return 0;
  }
  if (isSigned && !negative && v > 0x7FFFFFFFull) return 0;
  if (translated) *translated = TRUE;
  return negative ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

BOOL WINAPI CheckDlgButton(HWND hDlg, int id, UINT check) {
  HWND c = GetDlgItem(hDlg, id);
  if (!c) return FALSE;
  SendMessageW(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int id) {
  HWND c = GetDlgItem(hDlg, id);
  return c ? static_cast<UINT>(SendMessageW(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL WINAPI CheckRadioButton(HWND hDlg, int first, int last, int check) {
  if (!FindOrFail(hDlg)) return FALSE;
  // Every existing control from first to last inclusive is set; ids with no control are skipped. A
  // check id outside the range unchecks them all.
  for (int id = first; id <= last; ++id) {
    if (HWND c = ChildById(hDlg, id)) SendMessageW(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND ctl, BOOL previous) {
  auto d = FindOrFail(hDlg);
  if (!d) return nullptr;
  std::vector<HWND> stops;
  // Only direct children that are visible, enabled tab stops count, in child order.
  for (HWND c : d->children) {
    auto w = Find(c);
    if (w && (w->style & WS_TABSTOP) && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED)) stops.push_back(c);
  }
  if (stops.empty()) return ctl;
  auto it = std::find(stops.begin(), stops.end(), ctl);
  // A ctl that is not a tab stop (including null) gives the last stop when going back and the
  // first when going forward. Movement from a stop wraps around at both ends.
  if (it == stops.end()) return previous ? stops.back() : stops.front();
  if (previous) return it == stops.begin() ? stops.back() : *(it - 1);
  return (it + 1 == stops.end()) ? stops.front() : *(it + 1);
}

BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT r) {
  if (!FindOrFail(hDlg) || !r) return FALSE;
  // Uses the fixed base units, not the dialog's font; for example, a left of 10 becomes 20 pixels
  // and a top of 10 becomes 20.
  r->left = ToPixelsX(r->left);
  r->right = ToPixelsX(r->right);
  r->top = ToPixelsY(r->top);
  r->bottom = ToPixelsY(r->bottom);
  return TRUE;
}

}  // extern "C"
