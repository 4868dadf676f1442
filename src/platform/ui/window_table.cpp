// The window table and the window classes: creation, destruction, the window words,
// text, rectangles, parents and children.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "paint_internal.h"
#include "plat/wstr.h"
#include "ui_internal.h"
#include "win/errors.h"
#include "win/paint.h"

namespace plat::ui {
namespace {

constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS_CODE = 1407;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS_CODE = 1410;

// The recursive mutex lets a thread that already holds the lock take it again.
struct Table {
  std::recursive_mutex lock;
  std::map<std::uintptr_t, WindowPtr> windows;
  // Handles start at 0x10010 and grow by 4 and are never reused. GetDesktopWindow answers 0x1000C,
  // one step below the first handle, so the desktop is never an entry in the table.
  std::uintptr_t next = 0x10010;
  // Application classes are inserted at the front and system classes appended. FindClass takes the
  // first match by name, ignoring case, so an application class shadows a system class of the same
  // name.
  std::vector<WindowClass> classes;
  // Set as soon as EnsureSystemClasses starts, before any system class is registered.
  bool systemClasses = false;
};

Table& table() {
  static Table* t = new Table;  // never destroyed: windows may be destroyed during exit
  return *t;
}

// A pointer whose value fits in 16 bits is an atom, not a string. For example, 0x80 is an atom,
// and any real string pointer above 0xFFFF is a name.
bool IsAtom(LPCWSTR p) { return (reinterpret_cast<ULONG_PTR>(p) >> 16) == 0; }

// The class name of a CreateWindowExW argument: a name, or one of the documented atoms.
std::u16string ClassNameOf(LPCWSTR p) {
  // A null pointer, and any atom not listed below, gives an empty name.
  if (!p) return {};
  if (!IsAtom(p)) return std::u16string(p);
  switch (reinterpret_cast<ULONG_PTR>(p)) {
    case 0x80: return u"Button";
    case 0x81: return u"Edit";
    case 0x82: return u"Static";
    case 0x83: return u"ListBox";
    case 0x84: return u"ScrollBar";
    case 0x85: return u"ComboBox";
    case 0x8002: return u"#32770";
    default: return {};
  }
}

}  // namespace

// The shared pointer keeps the Window object alive after DestroyWindow erases it from the table. A
// holder may still read the object, but only IsWindow tells whether the window still exists.
WindowPtr Find(HWND h) {
  if (!h) return nullptr;
  auto& t = table();
  std::lock_guard<std::recursive_mutex> g(t.lock);
  auto it = t.windows.find(reinterpret_cast<std::uintptr_t>(h));
  return it == t.windows.end() ? nullptr : it->second;
}

WindowPtr FindOrFail(HWND h) {
  auto w = Find(h);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// Returns a copy, so callers may create or destroy windows while they walk it. The map is keyed by
// handle and handles only grow, so the order is creation order.
std::vector<HWND> AllWindows() {
  auto& t = table();
  std::lock_guard<std::recursive_mutex> g(t.lock);
  std::vector<HWND> out;
  for (const auto& [h, w] : t.windows) out.push_back(w->handle);
  return out;
}

// A name already present, of either kind and ignoring case, is left unchanged. The Edit class gets
// the I-beam cursor, and every other class gets the arrow.
void RegisterSystemClass(const std::u16string& name, WNDPROC proc, int wndExtra) {
  auto& t = table();
  std::lock_guard<std::recursive_mutex> g(t.lock);
  for (auto& c : t.classes)
    if (EqualNoCase(c.name, name)) return;
  WindowClass c;
  c.name = name;
  c.proc = proc;
  c.wndExtra = wndExtra;
  c.cursor = LoadCursorW(nullptr, EqualNoCase(name, u"Edit") ? IDC_IBEAM : IDC_ARROW);
  c.system = true;
  t.classes.push_back(c);
}

// The flag is set and the lock released before registering, so a nested call returns at once.
// RegisterSystemClass takes the lock again for each class.
void EnsureSystemClasses() {
  auto& t = table();
  {
    std::lock_guard<std::recursive_mutex> g(t.lock);
    if (t.systemClasses) return;
    t.systemClasses = true;
  }
  RegisterSystemClass(u"Button", &ButtonProc, 0);
  RegisterSystemClass(u"Edit", &EditProc, 0);
  RegisterSystemClass(u"Static", &StaticProc, 0);
  RegisterSystemClass(u"ListBox", &ListBoxProc, 0);
  RegisterSystemClass(u"ComboBox", &ComboBoxProc, 0);
  RegisterSystemClass(u"ScrollBar", &ScrollBarProc, 0);
  // The dialog class carries three LONG_PTR extra words, matching the dialog words listed for
  // Window::extra.
  RegisterSystemClass(u"#32770", &DefDlgProcW, 3 * static_cast<int>(sizeof(LONG_PTR)));
  RegisterCommonControlClasses();
}

// The result points into the class vector, which a later RegisterClassW or UnregisterClassW may
// move, so it should be used at once.
const WindowClass* FindClass(const std::u16string& name) {
  EnsureSystemClasses();
  auto& t = table();
  std::lock_guard<std::recursive_mutex> g(t.lock);
  for (auto& c : t.classes)
    if (EqualNoCase(c.name, name)) return &c;
  return nullptr;
}

// Looks only at direct children, in z-order, and returns the first one whose id, truncated to int,
// matches.
HWND ChildById(HWND parent, int id) {
  auto p = Find(parent);
  if (!p) return nullptr;
  for (HWND c : p->children) {
    auto w = Find(c);
    if (w && static_cast<int>(w->id) == id) return c;
  }
  return nullptr;
}

// The id is truncated to a WORD in wParam, and lParam carries the control's handle. A window with
// no parent sends nothing.
void NotifyParent(HWND control, WORD code) {
  auto w = Find(control);
  if (!w || !w->parent) return;
  SendMessageW(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code), reinterpret_cast<LPARAM>(control));
}

LRESULT NotifyParentHeader(HWND control, UINT code) {
  auto w = Find(control);
  if (!w || !w->parent) return 0;
  // The header lives on the stack only for the duration of the send.
  NMHDR hdr{control, static_cast<UINT_PTR>(w->id), code};
  return SendMessageW(w->parent, WM_NOTIFY, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&hdr));
}

bool HasClass(HWND h, std::u16string_view name) {
  auto w = Find(h);
  return w && EqualNoCase(w->className, name);
}

// Overwrites the caller's header in place, then sends it.
LRESULT SendNotify(HWND control, UINT code, NMHDR* header) {
  auto w = Find(control);
  if (!w || !w->parent || !header) return 0;
  header->hwndFrom = control;
  header->idFrom = static_cast<UINT_PTR>(w->id);
  header->code = code;
  return SendMessageW(w->parent, WM_NOTIFY, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(header));
}

// For example, text "Hello" with size 3 copies "He" and a NUL and returns 2. A size of 0 writes
// nothing.
LRESULT CopyText(const std::u16string& text, LPWSTR buffer, WPARAM size) {
  if (!buffer || size == 0) return 0;
  const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n * sizeof(WCHAR));
  buffer[n] = 0;
  return static_cast<LRESULT>(n);
}

// Afterwards, only application classes are dropped. The system classes and the systemClasses flag
// stay, so they are not registered again.
void ResetWindows() {
  // Top-level windows first; their children go with them.
  for (HWND h : AllWindows()) {
    // Looked up again, because destroying an earlier window may already have destroyed this one as
    // an owned window.
    auto w = Find(h);
    if (w && !w->parent) DestroyWindow(h);
  }
  auto& t = table();
  std::lock_guard<std::recursive_mutex> g(t.lock);
  t.windows.clear();
  // Clearing the table also removes any window whose destruction left it behind.
  t.classes.erase(std::remove_if(t.classes.begin(), t.classes.end(), [](const WindowClass& c) { return !c.system; }),
                  t.classes.end());
}

}  // namespace plat::ui

using namespace plat::ui;

extern "C" {

// Refuses a null class, a class without a procedure, and a name given as an atom. Duplicates are
// checked only against application classes, so a system class name may be registered again, and
// the new class then shadows the system one.
ATOM WINAPI RegisterClassW(const WNDCLASSW* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || IsAtom(wc->lpszClassName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  EnsureSystemClasses();
  auto& t = table();
  std::lock_guard<std::recursive_mutex> g(t.lock);
  for (const auto& c : t.classes) {
    if (!c.system && plat::EqualNoCase(c.name, wc->lpszClassName)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS_CODE);
      return 0;
    }
  }
  WindowClass c;
  c.name = wc->lpszClassName;
  c.proc = wc->lpfnWndProc;
  c.style = wc->style;
  // A negative number of extra bytes is taken as 0.
  c.wndExtra = std::max(0, wc->cbWndExtra);
  c.instance = wc->hInstance;
  c.background = wc->hbrBackground;
  c.cursor = wc->hCursor;
  // A class of the application is found before a system class of the same name.
  t.classes.insert(t.classes.begin(), c);
  // The atom is derived from the number of classes and is not stored. ClassNameOf maps no such
  // atom back to a name, so this atom cannot be used later to name the class.
  return static_cast<ATOM>(0xC000 + t.classes.size());
}

// Only application classes can be removed. An atom resolves to a system class name or to an empty
// name, so unregistering by atom fails. The instance argument is ignored.
BOOL WINAPI UnregisterClassW(LPCWSTR name, HINSTANCE) {
  auto& t = table();
  std::lock_guard<std::recursive_mutex> g(t.lock);
  const std::u16string n = ClassNameOf(name);
  for (auto it = t.classes.begin(); it != t.classes.end(); ++it) {
    if (!it->system && plat::EqualNoCase(it->name, n)) {
      t.classes.erase(it);
      return TRUE;
    }
  }
  SetLastError(ERROR_CANNOT_FIND_WND_CLASS_CODE);
  return FALSE;
}

// The instance is ignored. lpszClassName points into the class record, so it is valid only while
// that class stays registered.
BOOL WINAPI GetClassInfoW(HINSTANCE, LPCWSTR name, WNDCLASSW* out) {
  const WindowClass* c = FindClass(ClassNameOf(name));
  if (!c || !out) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS_CODE);
    return FALSE;
  }
  *out = WNDCLASSW{};
  out->style = c->style;
  out->lpfnWndProc = c->proc;
  out->cbWndExtra = c->wndExtra;
  out->hInstance = c->instance;
  out->hbrBackground = c->background;
  out->lpszClassName = c->name.c_str();
  return TRUE;
}

BOOL WINAPI GetClassInfoExW(HINSTANCE instance, LPCWSTR name, WNDCLASSEXW* out) {
  // The caller must set cbSize, which is kept in the result. The other fields come from
  // GetClassInfoW, and hIconSm is null.
  if (!out || out->cbSize != sizeof(WNDCLASSEXW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WNDCLASSW plain{};
  if (!GetClassInfoW(instance, name, &plain)) return FALSE;
  const UINT size = out->cbSize;
  *out = WNDCLASSEXW{size,          plain.style,   plain.lpfnWndProc,    plain.cbClsExtra,
                     plain.cbWndExtra, plain.hInstance, plain.hIcon,      plain.hCursor,
                     plain.hbrBackground, plain.lpszMenuName, plain.lpszClassName, nullptr};
  return TRUE;
}

// Searches only top-level windows, in creation order. A null argument matches any window. Class
// names are compared ignoring case, and window text is compared exactly.
HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  const std::u16string cls = className ? ClassNameOf(className) : std::u16string();
  for (HWND h : AllWindows()) {
    auto w = Find(h);
    if (!w || w->parent) continue;
    if (className && !plat::EqualNoCase(w->className, cls)) continue;
    if (windowName && w->text != windowName) continue;
    return h;
  }
  return nullptr;
}

int WINAPI GetClassNameW(HWND hWnd, LPWSTR buffer, int size) {
  auto w = FindOrFail(hWnd);
  if (!w || size <= 0) return 0;
  return static_cast<int>(CopyText(w->className, buffer, static_cast<WPARAM>(size)));
}

// Builds the Window and adds it to the table and to its parent's children before WM_NCCREATE, so
// the procedure can already use the handle. A FALSE WM_NCCREATE or a WM_CREATE of -1 destroys the
// window, and the call returns null.
HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  const WindowClass* cls = FindClass(ClassNameOf(className));
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS_CODE);
    return nullptr;
  }
  WindowPtr parentWindow;
  if (parent) {
    parentWindow = Find(parent);
    if (!parentWindow) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
  } else if (style & WS_CHILD) {
    SetLastError(1406);  // ERROR_TLW_WITH_WSCHILD
    return nullptr;
  }
  auto w = std::make_shared<Window>();
  w->className = cls->name;
  w->proc = cls->proc;
  w->style = style;
  w->exStyle = exStyle;
  w->instance = instance;
  w->thread = std::this_thread::get_id();
  // Extra bytes are rounded up to whole LONG_PTR words. With 8-byte words, 12 bytes become (12 +
  // 7) / 8 = 2 words.
  w->extra.assign((cls->wndExtra + sizeof(LONG_PTR) - 1) / sizeof(LONG_PTR), 0);
  if (style & WS_CHILD) {
    w->parent = parent;
    // For a child window, the menu argument is its control id.
    w->id = static_cast<LONG_PTR>(reinterpret_cast<ULONG_PTR>(menu));
  } else if (parentWindow) {
    // The owner of a top-level window is the parent's top-level window.
    HWND o = parent;
    // Walks up the parent chain to its top. For example, with a parent C that is a child of
    // top-level T, the owner becomes T.
    for (auto p = parentWindow; p && p->parent; p = Find(p->parent)) o = p->parent;
    w->owner = o;
  }
  // Negative widths and heights become 0.
  w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
  {
    auto& t = table();
    std::lock_guard<std::recursive_mutex> g(t.lock);
    w->handle = reinterpret_cast<HWND>(t.next);
    t.next += 4;
    t.windows.emplace(reinterpret_cast<std::uintptr_t>(w->handle), w);
  }
  // Appended at the end, so siblings stay in creation order, with the first one on top.
  if (w->parent) parentWindow->children.push_back(w->handle);
  HWND h = w->handle;
  // The fields follow the declared order of CREATESTRUCTW, starting with lpCreateParams.
  CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName,
                   className, exStyle};
  if (!SendMessageW(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(h);
    return nullptr;
  }
  if (SendMessageW(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  // The procedure may have destroyed the window while handling WM_CREATE.
  if (!IsWindow(h)) return nullptr;
  if (w->parent && !(exStyle & WS_EX_NOPARENTNOTIFY))
    SendMessageW(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<WORD>(w->id)),
                 reinterpret_cast<LPARAM>(h));
  // A window created visible gets WM_SHOWWINDOW, and its whole area is invalidated.
  if (IsWindow(h) && (w->style & WS_VISIBLE)) {
    SendMessageW(h, WM_SHOWWINDOW, TRUE, 0);
    InvalidateRect(h, nullptr, TRUE);
    // A visible top-level window becomes the active one.
    if (!w->parent) Thread().active = h;
  }
  return IsWindow(h) ? h : nullptr;
}

// Order: mark the window as destroying, destroy its owned windows, clear the thread's focus,
// capture and active window, send WM_DESTROY top-down, notify and unlink from the parent, then
// send WM_NCDESTROY bottom-up and clean up.
BOOL WINAPI DestroyWindow(HWND hWnd) {
  auto w = FindOrFail(hWnd);
  if (!w) return FALSE;
  // A nested call for a window already being destroyed answers TRUE at once, without doing any
  // work.
  if (w->destroying) return TRUE;
  w->destroying = true;
  // Owned top-level windows go first.
  for (HWND other : AllWindows()) {
    auto o = Find(other);
    if (o && o->owner == hWnd && !o->destroying) DestroyWindow(other);
  }
  auto& ts = Thread();
  if (ts.focus == hWnd || IsChild(hWnd, ts.focus)) ts.focus = nullptr;
  if (ts.capture == hWnd) ts.capture = nullptr;
  // Activation passes to the owner, which is null for an unowned window.
  if (ts.active == hWnd) ts.active = w->owner;
  // The visible bit is cleared without sending WM_SHOWWINDOW.
  if (w->style & WS_VISIBLE) w->style &= ~WS_VISIBLE;
  // WM_DESTROY parents first, WM_NCDESTROY children first.
  std::function<void(HWND)> destroyDown = [&](HWND h) {
    SendMessageW(h, WM_DESTROY, 0, 0);
    auto x = Find(h);
    if (!x) return;
    // Copies the children, because a procedure may change the list while it handles the message.
    const auto kids = x->children;
    for (HWND c : kids) {
      auto cw = Find(c);
      // Children are marked as destroying before their WM_DESTROY, so a DestroyWindow call on them
      // from a handler returns at once.
      if (cw) cw->destroying = true;
      destroyDown(c);
    }
  };
  destroyDown(hWnd);
  // Each window is removed from the table last, so its procedure can still find it while handling
  // WM_NCDESTROY. Its timers, surface, own font and paint log go just before that.
  std::function<void(HWND)> ncDestroy = [&](HWND h) {
    auto x = Find(h);
    if (!x) return;
    const auto kids = x->children;
    for (HWND c : kids) ncDestroy(c);
    SendMessageW(h, WM_NCDESTROY, 0, 0);
    ts.timers.erase(std::remove_if(ts.timers.begin(), ts.timers.end(), [&](const Timer& t) { return t.window == h; }),
                    ts.timers.end());
    if (x->surface) DeleteObject(x->surface);
    if (x->ownFont) DeleteObject(x->ownFont);
    DropPaintLog(h);
    auto& t = table();
    std::lock_guard<std::recursive_mutex> g(t.lock);
    t.windows.erase(reinterpret_cast<std::uintptr_t>(h));
  };
  if (w->parent) {
    if (auto p = Find(w->parent)) {
      // No WM_PARENTNOTIFY is sent when the parent is itself being destroyed.
      if (!(w->exStyle & WS_EX_NOPARENTNOTIFY) && !p->destroying)
        SendMessageW(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, static_cast<WORD>(w->id)),
                     reinterpret_cast<LPARAM>(hWnd));
      auto& kids = p->children;
      kids.erase(std::remove(kids.begin(), kids.end(), hWnd), kids.end());
    }
  }
  ncDestroy(hWnd);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd) { return Find(hWnd) ? TRUE : FALSE; }

// A window is visible only when it and every ancestor has WS_VISIBLE. A null or unknown handle
// skips the loop and answers FALSE.
BOOL WINAPI IsWindowVisible(HWND hWnd) {
  for (auto w = Find(hWnd); w; w = Find(w->parent))
    if (!(w->style & WS_VISIBLE)) return FALSE;
  return hWnd && Find(hWnd) ? TRUE : FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
  auto w = Find(hWnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// Answers the previous disabled state. When the state does not change, no message is sent.
// Disabling a window takes the focus away from it and from its descendants.
BOOL WINAPI EnableWindow(HWND hWnd, BOOL enable) {
  auto w = FindOrFail(hWnd);
  if (!w) return FALSE;
  const BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if (enable == !wasDisabled) return wasDisabled;
  if (enable) {
    w->style &= ~WS_DISABLED;
  } else {
    w->style |= WS_DISABLED;
    auto& ts = Thread();
    if (ts.focus == hWnd || IsChild(hWnd, ts.focus)) SetFocus(nullptr);
  }
  SendMessageW(hWnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  InvalidateRect(hWnd, nullptr, TRUE);
  return wasDisabled;
}

// Any command other than SW_HIDE shows the window. WM_SHOWWINDOW is sent before the style changes,
// so a procedure that destroys the window stops the call there. The call answers the previous
// visibility.
BOOL WINAPI ShowWindow(HWND hWnd, int cmd) {
  auto w = FindOrFail(hWnd);
  if (!w) return FALSE;
  const BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  const bool show = cmd != SW_HIDE;
  if (show == static_cast<bool>(wasVisible)) return wasVisible;
  SendMessageW(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  if (!IsWindow(hWnd)) return wasVisible;
  if (show) {
    w->style |= WS_VISIBLE;
    InvalidateRect(hWnd, nullptr, TRUE);
    // SW_SHOWNA shows a top-level window without making it active.
    if (!w->parent && cmd != SW_SHOWNA) Thread().active = hWnd;
  } else {
    w->style &= ~WS_VISIBLE;
    auto& ts = Thread();
    if (ts.focus == hWnd || IsChild(hWnd, ts.focus)) ts.focus = nullptr;
    // Hiding a child invalidates its parent, so the area it covered is repainted.
    if (w->parent) InvalidateRect(w->parent, nullptr, TRUE);
  }
  return wasVisible;
}

// Answers TRUE for descendants at any depth, but not for the window itself.
BOOL WINAPI IsChild(HWND parent, HWND hWnd) {
  if (!parent || !hWnd) return FALSE;
  for (auto w = Find(hWnd); w && w->parent; w = Find(w->parent))
    if (w->parent == parent) return TRUE;
  return FALSE;
}

// Answers the parent for a child and the owner for a top-level window, which may be null.
HWND WINAPI GetParent(HWND hWnd) {
  auto w = FindOrFail(hWnd);
  if (!w) return nullptr;
  return w->parent ? w->parent : w->owner;
}

// Moves the window between children lists with no messages and no change to its style or
// rectangle. The new parent gets it at the end of its list. A null new parent leaves the window
// with no parent. When the window had no parent, the call answers the desktop handle.
HWND WINAPI SetParent(HWND child, HWND newParent) {
  auto w = FindOrFail(child);
  if (!w) return nullptr;
  HWND old = w->parent;
  if (old) {
    if (auto p = Find(old)) {
      auto& kids = p->children;
      kids.erase(std::remove(kids.begin(), kids.end(), child), kids.end());
    }
  }
  w->parent = newParent;
  if (auto np = Find(newParent)) np->children.push_back(child);
  return old ? old : GetDesktopWindow();
}

// GA_PARENT answers the parent, or the desktop for a top-level window. Any other flag answers the
// top of the parent chain, which is the window itself when it is top-level.
HWND WINAPI GetAncestor(HWND hWnd, UINT flags) {
  auto w = FindOrFail(hWnd);
  if (!w) return nullptr;
  if (flags == GA_PARENT) return w->parent ? w->parent : GetDesktopWindow();
  HWND h = hWnd;
  while (auto x = Find(h)) {
    if (!x->parent) break;
    h = x->parent;
  }
  return h;
}

// Sibling commands work only for children. A top-level window has no parent record here, so they
// answer null for it.
HWND WINAPI GetWindow(HWND hWnd, UINT cmd) {
  auto w = FindOrFail(hWnd);
  if (!w) return nullptr;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (cmd == GW_OWNER) return w->owner;
  auto p = Find(w->parent);
  if (!p) return nullptr;
  const auto& kids = p->children;
  auto it = std::find(kids.begin(), kids.end(), hWnd);
  switch (cmd) {
    case GW_HWNDFIRST: return kids.front();
    case GW_HWNDLAST: return kids.back();
    case GW_HWNDNEXT: return (it == kids.end() || it + 1 == kids.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == kids.begin() || it == kids.end()) ? nullptr : *(it - 1);
    default: return nullptr;
  }
}

// The handle one step below the first table handle (0x10010), so it is never found in the table.
HWND WINAPI GetDesktopWindow() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10010 - 4)); }

// The callback runs through CallProcedure, so an exception counts as FALSE. Any FALSE stops the
// whole walk. Apart from a null callback, the call answers TRUE.
BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lParam) {
  if (!fn) return FALSE;
  // Every descendant, depth first, each child before its own children.
  std::function<bool(HWND)> walk = [&](HWND h) {
    auto w = Find(h);
    if (!w) return true;
    const auto kids = w->children;
    for (HWND c : kids) {
      if (!IsWindow(c)) continue;
      if (!CallProcedure([&] { return fn(c, lParam); }, BOOL{FALSE})) return false;
      if (!walk(c)) return false;
    }
    return true;
  };
  // For null or the desktop, each top-level window is visited, followed by all of its descendants.
  if (!parent || parent == GetDesktopWindow()) {
    for (HWND h : AllWindows()) {
      auto w = Find(h);
      if (!w || w->parent) continue;
      if (!CallProcedure([&] { return fn(h, lParam); }, BOOL{FALSE}) || !walk(h)) return TRUE;
    }
    return TRUE;
  }
  walk(parent);
  return TRUE;
}

// Styles pass through LONG, so they are sign-extended. Extra words are addressed by byte offset,
// which must be a multiple of the word size: with 8-byte words, index 8 is the second word. Any
// other index sets ERROR_INVALID_INDEX.
LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int index) {
  auto w = FindOrFail(hWnd);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default:
      if (index >= 0 && index % static_cast<int>(sizeof(LONG_PTR)) == 0 &&
          static_cast<std::size_t>(index) / sizeof(LONG_PTR) < w->extra.size())
        return w->extra[static_cast<std::size_t>(index) / sizeof(LONG_PTR)];
      SetLastError(1413);  // ERROR_INVALID_INDEX
      return 0;
  }
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int index, LONG_PTR value) {
  auto w = FindOrFail(hWnd);
  if (!w) return 0;
  // The old value is read first. An invalid index sets the error here too, before the switch sets
  // it again.
  LONG_PTR old = GetWindowLongPtrW(hWnd, index);
  switch (index) {
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); break;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); break;
    // This sets the owner even for a child, although reading GWLP_HWNDPARENT answers a child's
    // parent.
    case GWLP_HWNDPARENT: w->owner = reinterpret_cast<HWND>(value); break;
    case GWLP_ID: w->id = value; break;
    case GWL_STYLE:
      w->style = static_cast<DWORD>(value);
      // WM_STYLECHANGED is sent after the new style is stored, with lParam 0.
      SendMessageW(hWnd, WM_STYLECHANGED, static_cast<WPARAM>(GWL_STYLE), 0);
      break;
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); break;
    case GWLP_USERDATA: w->userData = value; break;
    default:
      if (index >= 0 && index % static_cast<int>(sizeof(LONG_PTR)) == 0 &&
          static_cast<std::size_t>(index) / sizeof(LONG_PTR) < w->extra.size()) {
        w->extra[static_cast<std::size_t>(index) / sizeof(LONG_PTR)] = value;
        break;
      }
      SetLastError(1413);
      return 0;
  }
  return old;
}

// The 32-bit forms truncate the value to LONG in both directions.
LONG WINAPI GetWindowLongW(HWND hWnd, int index) { return static_cast<LONG>(GetWindowLongPtrW(hWnd, index)); }
LONG WINAPI SetWindowLongW(HWND hWnd, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrW(hWnd, index, value));
}

BOOL WINAPI SetPropW(HWND hWnd, LPCWSTR name, HANDLE data) {
  auto w = FindOrFail(hWnd);
  if (!w || !name) return FALSE;
  // An atom name is stored under "#" and its decimal value, so atom 0xC001 becomes "#49153".
  // String keys are case-sensitive.
  w->props[IsAtom(name) ? u"#" + plat::FromUtf8(std::to_string(reinterpret_cast<ULONG_PTR>(name))) : std::u16string(name)] =
      data;
  return TRUE;
}

HANDLE WINAPI GetPropW(HWND hWnd, LPCWSTR name) {
  auto w = Find(hWnd);
  if (!w || !name) return nullptr;
  auto key = IsAtom(name) ? u"#" + plat::FromUtf8(std::to_string(reinterpret_cast<ULONG_PTR>(name))) : std::u16string(name);
  auto it = w->props.find(key);
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE WINAPI RemovePropW(HWND hWnd, LPCWSTR name) {
  HANDLE old = GetPropW(hWnd, name);
  auto w = Find(hWnd);
  if (w && name && !IsAtom(name)) w->props.erase(std::u16string(name));
  return old;
}

// The text goes through WM_SETTEXT, so the window procedure decides what is stored. Null is sent
// as an empty string.
BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR text) {
  if (!FindOrFail(hWnd)) return FALSE;
  return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) ? TRUE : FALSE;
}

// The buffer is emptied first, so an unknown window leaves an empty string.
int WINAPI GetWindowTextW(HWND hWnd, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  if (!FindOrFail(hWnd)) return 0;
  return static_cast<int>(SendMessageW(hWnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int WINAPI GetWindowTextLengthW(HWND hWnd) {
  if (!FindOrFail(hWnd)) return 0;
  return static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

// A child's rectangle is in its parent's client coordinates and is shifted by the parent's screen
// origin.
BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT out) {
  auto w = FindOrFail(hWnd);
  if (!w || !out) return FALSE;
  *out = w->rect;
  POINT origin{0, 0};
  if (w->parent) {
    ClientToScreen(w->parent, &origin);
    OffsetRect(out, origin.x, origin.y);
  }
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT out) {
  auto w = FindOrFail(hWnd);
  if (!w || !out) return FALSE;
  // No frames are drawn: the client area is the whole window.
  *out = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  return TRUE;
}

// A change of size drops the surface, so the next paint makes one at the new size. WM_MOVE and
// WM_SIZE are sent only for real changes, with coordinates truncated to 16 bits.
BOOL WINAPI MoveWindow(HWND hWnd, int x, int y, int width, int height, BOOL repaint) {
  auto w = FindOrFail(hWnd);
  if (!w) return FALSE;
  const bool sized = (w->rect.right - w->rect.left) != width || (w->rect.bottom - w->rect.top) != height;
  const bool moved = w->rect.left != x || w->rect.top != y;
  w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
  if (w->surface && sized) {
    DeleteObject(w->surface);
    w->surface = nullptr;
  }
  if (moved) SendMessageW(hWnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  if (sized) SendMessageW(hWnd, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
  if (repaint) InvalidateRect(hWnd, nullptr, TRUE);
  return TRUE;
}

// For example, with children [A, B, C], SetWindowPos(C, A, ...) gives [A, C, B]. Any other
// insertAfter handle, one that is neither a sibling, null nor 1, leaves the order unchanged.
BOOL WINAPI SetWindowPos(HWND hWnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  auto w = FindOrFail(hWnd);
  if (!w) return FALSE;
  // Z-order among the siblings: HWND_TOP (null) first, HWND_BOTTOM (1) last, a sibling's
  // handle just after that sibling.
  auto parent = Find(w->parent);
  if (!(flags & SWP_NOZORDER) && parent && insertAfter != hWnd) {
    auto& kids = parent->children;
    const auto at = std::find(kids.begin(), kids.end(), hWnd);
    const bool sibling = insertAfter && insertAfter != reinterpret_cast<HWND>(1) &&
                         std::find(kids.begin(), kids.end(), insertAfter) != kids.end();
    if (at != kids.end() && (sibling || !insertAfter || insertAfter == reinterpret_cast<HWND>(1))) {
      kids.erase(at);
      if (!insertAfter) kids.insert(kids.begin(), hWnd);
      else if (!sibling) kids.push_back(hWnd);
      else kids.insert(std::find(kids.begin(), kids.end(), insertAfter) + 1, hWnd);
    }
  }
  if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
    const int nx = (flags & SWP_NOMOVE) ? w->rect.left : x;
    const int ny = (flags & SWP_NOMOVE) ? w->rect.top : y;
    const int nw = (flags & SWP_NOSIZE) ? w->rect.right - w->rect.left : cx;
    const int nh = (flags & SWP_NOSIZE) ? w->rect.bottom - w->rect.top : cy;
    MoveWindow(hWnd, nx, ny, nw, nh, TRUE);
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(hWnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hWnd, SW_HIDE);
  return TRUE;
}

// Adds the left and top of each window up the chain. A child at (10, 20) inside a top-level window
// at (100, 50) maps (0, 0) to (110, 70).
BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT pt) {
  auto w = FindOrFail(hWnd);
  if (!w || !pt) return FALSE;
  for (; w; w = Find(w->parent)) {
    pt->x += w->rect.left;
    pt->y += w->rect.top;
  }
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT pt) {
  if (!pt) return FALSE;
  POINT origin{0, 0};
  if (!ClientToScreen(hWnd, &origin)) return FALSE;
  pt->x -= origin.x;
  pt->y -= origin.y;
  return TRUE;
}

// A null window stands for the screen. The call answers the packed offset, and clears the last
// error so that an offset of 0 can be told apart from a failure.
int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  POINT a{0, 0}, b{0, 0};
  if (from && !ClientToScreen(from, &a)) return 0;
  if (to && !ClientToScreen(to, &b)) return 0;
  const LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  SetLastError(0);
  return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

// A top-level window answers 0.
int WINAPI GetDlgCtrlID(HWND hWnd) {
  auto w = FindOrFail(hWnd);
  return w && w->parent ? static_cast<int>(w->id) : 0;
}

BOOL WINAPI SetRect(LPRECT r, int l, int t, int rt, int b) {
  if (!r) return FALSE;
  *r = RECT{l, t, rt, b};
  return TRUE;
}
BOOL WINAPI OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}
BOOL WINAPI InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}
// The right and bottom edges are excluded.
BOOL WINAPI PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom ? TRUE : FALSE;
}
// A null rectangle counts as empty.
BOOL WINAPI IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top ? TRUE : FALSE; }
// For example, {0,0,10,10} and {5,5,20,20} give {5,5,10,10}. An empty intersection zeroes out and
// answers FALSE.
BOOL WINAPI IntersectRect(LPRECT out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *out = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *out = r;
  return TRUE;
}

}  // extern "C"
