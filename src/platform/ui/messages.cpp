// Messages: sending, the posted queue of each thread, the pump of every modal loop, timers
// on the platform's clock, painting requests, focus and capture, and the default window
// procedure.
#include <algorithm>
#include <mutex>
#include <set>

#include "plat/system.h"
#include "plat/ui_driver.h"
#include "ui_internal.h"
#include "win/errors.h"
#include "win/paint.h"

namespace plat::ui {
namespace {

// Shared by all threads: the scripted steps run by modal loops and GetMessageW, the keys held down
// for GetKeyState, and how many times a modal loop found nothing to do.
struct Script {
  std::mutex lock;
  std::deque<Step> steps;
  std::set<int> keysDown;
  int stalls = 0;
};

Script& script() {
  // Allocated once and never destroyed, so it stays usable through static destruction.
  static Script* s = new Script;
  return *s;
}

bool RunNextStep() {
  Step step;
  {
    auto& s = script();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.steps.empty()) return false;
    step = std::move(s.steps.front());
    s.steps.pop_front();
  }
  // A step is what the person does inside the loop: one that cannot finish ends the loop's
  // call as a procedure's failure does.
  CallProcedure([&] {
    // Runs after the script lock is released: a step may queue further steps or call GetKeyState,
    // which take that same non-recursive lock.
    step();
    return 0;
  }, 0);
  return true;
}

// A filter window matches itself and its descendants. A range of 0 to 0 means every message; any
// other range is inclusive at both ends.
bool InFilter(const MSG& m, HWND filter, UINT lo, UINT hi) {
  if (filter && m.hwnd != filter && !IsChild(filter, m.hwnd)) return false;
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

MSG Make(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // Each message gets the current tick count as its time and always the point (0, 0).
  MSG m{h, msg, w, l, plat::CurrentTickCount(), POINT{0, 0}};
  return m;
}

}  // namespace

// Each thread has its own posted queue, quit flag, timers, focus, active window, capture and modal
// stack.
ThreadState& Thread() {
  thread_local ThreadState state;
  return state;
}

// Resets only the calling thread's state; other threads keep theirs.
void ResetThreadState() { Thread() = ThreadState{}; }

void QueueStep(Step step) {
  auto& s = script();
  std::lock_guard<std::mutex> g(s.lock);
  s.steps.push_back(std::move(step));
}

// The step runs before any step already queued.
void PushFrontStep(std::function<void()> step) {
  auto& s = script();
  std::lock_guard<std::mutex> g(s.lock);
  s.steps.push_front(std::move(step));
}

std::size_t PendingSteps() {
  auto& s = script();
  std::lock_guard<std::mutex> g(s.lock);
  return s.steps.size();
}

int StalledLoops() {
  auto& s = script();
  std::lock_guard<std::mutex> g(s.lock);
  return s.stalls;
}

void SetKeyDown(int key, bool down) {
  auto& s = script();
  std::lock_guard<std::mutex> g(s.lock);
  if (down) s.keysDown.insert(key);
  else s.keysDown.erase(key);
}

void AdvanceClock(DWORD ms) {
  // The test clock starts where the real clock stood when it was first taken over.
  plat::SetTestTickCount(plat::CurrentTickCount());
  plat::AdvanceTestClock(ms);
}

void NoteProcedureFailure(bool outOfMemory) noexcept {
  // Out of memory gives ERROR_NOT_ENOUGH_MEMORY and any other failure ERROR_CAN_NOT_COMPLETE.
  // Inside a scope only the first failure is kept, while each failure still sets the last error.
  const DWORD error = outOfMemory ? ERROR_NOT_ENOUGH_MEMORY : ERROR_CAN_NOT_COMPLETE;
  auto& ts = Thread();
  // Kept for the modal call running, if any; outside one, the answer and the last error
  // tell the call that ran the procedure, and nothing later is failed by it.
  if (ts.failureScopes > 0 && !ts.procedureFailure) ts.procedureFailure = error;
  SetLastError(error);
}

void RunPendingMessages() {
  MSG m;
  // A procedure that failed ends the modal loop it ran under; nothing more runs before.
  while (!ProcedureFailed() && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    // WM_QUIT is put back as the quit flag and the pump stops, so the loop that owns the thread
    // still receives it.
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      return;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Each turn checks done() first, then takes one queued message, then one scripted step; it stalls
// only when both are empty. The first stall is counted in stalls and calls stalled, which gets one
// more turn to produce work. stalledOnce is never reset, so any later empty turn ends the loop.
void RunModalLoop(const std::function<bool()>& done, const std::function<void()>& stalled) {
  bool stalledOnce = false;
  auto& ts = Thread();
  // One turn of the loop: false once the loop ends. The loop's own calls running out of
  // memory end it as a procedure's failure does: never an exception through the modal call.
  const auto turn = [&] {
    if (done()) return false;
    MSG m;
    if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(m.wParam));  // the outer loop sees it too
        return false;
      }
      HWND top = ts.modal.empty() ? nullptr : ts.modal.back();
      // Messages go through the topmost modal window's dialog handling first, so Return, Escape
      // and Tab act on that dialog; IsDialogMessageW dispatches what it accepts.
      if (top && IsDialogMessageW(top, &m)) return true;
      TranslateMessage(&m);
      DispatchMessageW(&m);
      return true;
    }
    if (RunNextStep()) return true;
    if (stalledOnce) return false;
    stalledOnce = true;
    {
      auto& s = script();
      std::lock_guard<std::mutex> g(s.lock);
      ++s.stalls;
    }
    if (stalled) stalled();
    return true;
  };
  // The loop has no body: CallProcedure answers false when a turn fails or ends, and a recorded
  // procedure failure also stops it.
  while (!ProcedureFailed() && CallProcedure(turn, false)) {
  }
}

// Clears the shared script and every subsystem, but resets only the calling thread's ThreadState.
void Reset() {
  ResetWindows();
  ResetThreadState();
  {
    auto& s = script();
    std::lock_guard<std::mutex> g(s.lock);
    s.steps.clear();
    s.keysDown.clear();
    s.stalls = 0;
  }
  ResetBoxes();
  ResetMouse();
  ResetPainting();
  ResetVisualStyles();
  ResetMenus();
  ResetClipboard();
}

}  // namespace plat::ui

using namespace plat::ui;

extern "C" {

LRESULT WINAPI SendMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The procedure is called directly on the calling thread. An unknown window or one without a
  // procedure answers 0, and 0 is also CallProcedure's fallback answer.
  auto w = FindOrFail(hWnd);
  if (!w || !w->proc) return 0;
  WNDPROC proc = w->proc;
  return CallProcedure([&] { return proc(hWnd, msg, wParam, lParam); }, LRESULT{0});
}

BOOL WINAPI PostMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A null window posts a thread message; either way the message goes on the calling thread's
  // queue.
  if (hWnd && !FindOrFail(hWnd)) return FALSE;
  Thread().posted.push_back(Make(hWnd, msg, wParam, lParam));
  return TRUE;
}

// Sets a flag rather than queuing, so PeekMessageW produces WM_QUIT only after every posted
// message.
void WINAPI PostQuitMessage(int code) {
  auto& ts = Thread();
  ts.quit = true;
  ts.quitCode = code;
}

// Messages come from these sources in order: the posted queue (first match), the quit flag,
// invalid windows as WM_PAINT, then due timers as WM_TIMER.
BOOL WINAPI PeekMessageW(LPMSG out, HWND filter, UINT lo, UINT hi, UINT remove) {
  if (!out) return FALSE;
  auto& ts = Thread();
  for (auto it = ts.posted.begin(); it != ts.posted.end(); ++it) {
    if (!InFilter(*it, filter, lo, hi)) continue;
    *out = *it;
    if (remove & PM_REMOVE) ts.posted.erase(it);
    return TRUE;
  }
  // The quit flag ignores the filter window but needs the unfiltered range.
  if (ts.quit && (lo == 0 && hi == 0)) {
    *out = Make(nullptr, WM_QUIT, static_cast<WPARAM>(ts.quitCode), 0);
    if (remove & PM_REMOVE) ts.quit = false;
    return TRUE;
  }
  const auto self = std::this_thread::get_id();
  // WM_PAINT is made, not queued, for a visible invalid window of this thread. PM_REMOVE does not
  // clear it, so it keeps coming until the window is validated or the message is dispatched.
  if ((lo == 0 && hi == 0) || (WM_PAINT >= lo && WM_PAINT <= hi)) {
    for (HWND h : AllWindows()) {
      auto w = Find(h);
      if (!w || !w->invalid || w->thread != self || !IsWindowVisible(h)) continue;
      if (filter && h != filter && !IsChild(filter, h)) continue;
      *out = Make(h, WM_PAINT, 0, 0);
      return TRUE;
    }
  }
  if ((lo == 0 && hi == 0) || (WM_TIMER >= lo && WM_TIMER <= hi)) {
    const ULONGLONG now = plat::CurrentTickCount64();
    for (auto& t : ts.timers) {
      if (t.due > now) continue;
      if (filter && t.window != filter && !IsChild(filter, t.window)) continue;
      *out = Make(t.window, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc));
      if (remove & PM_REMOVE) t.due = now + t.elapse;
      return TRUE;
    }
  }
  return FALSE;
}

// Answers FALSE for WM_QUIT. When nothing is pending it runs scripted steps one at a time until a
// message appears.
BOOL WINAPI GetMessageW(LPMSG out, HWND filter, UINT lo, UINT hi) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  for (;;) {
    if (PeekMessageW(out, filter, lo, hi, PM_REMOVE)) return out->message == WM_QUIT ? FALSE : TRUE;
    if (!RunNextStep()) {
      // Nothing can ever arrive: a blocked thread here would never wake.
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
  }
}

BOOL WINAPI TranslateMessage(const MSG* m) {
  // Keys are typed as characters by the driving API; there is no keyboard layout to apply.
  return m && m->message == WM_KEYDOWN ? TRUE : FALSE;
}

LRESULT WINAPI DispatchMessageW(const MSG* m) {
  if (!m) return 0;
  // A timer with a procedure has that procedure called with the current tick as its time, and the
  // window procedure is skipped.
  if (m->message == WM_TIMER && m->lParam) {
    const auto proc = reinterpret_cast<TIMERPROC>(m->lParam);
    const DWORD now = plat::CurrentTickCount();
    CallProcedure([&] {
      proc(m->hwnd, WM_TIMER, m->wParam, now);
      return 0;
    }, 0);
    return 0;
  }
  // Thread messages, which have no window, are not dispatched anywhere.
  if (!m->hwnd) return 0;
  const LRESULT r = SendMessageW(m->hwnd, m->message, m->wParam, m->lParam);
  if (m->message == WM_PAINT) {
    // A window procedure that paints without BeginPaint would be asked again for ever.
    if (auto w = Find(m->hwnd)) w->invalid = false;
  }
  return r;
}

LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return CallProcedure([&] { return proc(hWnd, msg, wParam, lParam); }, LRESULT{0});
}

// Window timers keep the caller's id and answer 1. A windowless timer ignores id and gets a fresh
// one from the thread's counter, so each such call makes a new timer.
UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (hWnd && !FindOrFail(hWnd)) return 0;
  auto& ts = Thread();
  if (!hWnd) id = ++ts.nextTimerId;
  elapse = std::max<UINT>(elapse, 10);  // USER_TIMER_MINIMUM
  const ULONGLONG due = plat::CurrentTickCount64() + elapse;
  // An existing timer with the same window and id is restarted with the new period and procedure
  // rather than duplicated.
  for (auto& t : ts.timers) {
    if (t.window == hWnd && t.id == id) {
      t.elapse = elapse;
      t.due = due;
      t.proc = proc;
      return hWnd ? 1 : id;
    }
  }
  ts.timers.push_back(Timer{hWnd, id, elapse, due, proc});
  return hWnd ? 1 : id;
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR id) {
  auto& ts = Thread();
  // Timers match on both window and id; a windowless timer is found by the id SetTimer answered.
  auto it = std::find_if(ts.timers.begin(), ts.timers.end(),
                         [&](const Timer& t) { return t.window == hWnd && t.id == id; });
  if (it == ts.timers.end()) {
    SetLastError(1402);  // ERROR_INVALID_TIMER_HANDLE
    return FALSE;
  }
  ts.timers.erase(it);
  // A WM_TIMER already posted for it is taken back too.
  return TRUE;
}

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* r, BOOL erase) {
  // A null window is accepted and nothing is invalidated.
  if (!hWnd) return TRUE;
  auto w = FindOrFail(hWnd);
  if (!w) return FALSE;
  // The rectangle is in client coordinates: the window's size with origin 0. A null r invalidates
  // all of it.
  RECT client{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  RECT add = r ? *r : client;
  // Invalid areas grow as their bounding box: {0,0,10,10} plus {5,5,20,8} gives {0,0,20,10}. An
  // erase request stays set until the window is validated.
  if (w->invalid) {
    w->invalidRect = RECT{std::min(w->invalidRect.left, add.left), std::min(w->invalidRect.top, add.top),
                          std::max(w->invalidRect.right, add.right), std::max(w->invalidRect.bottom, add.bottom)};
  } else {
    w->invalidRect = add;
  }
  w->invalid = true;
  w->erase = w->erase || erase;
  return TRUE;
}

// The rectangle is ignored; the whole window becomes valid.
BOOL WINAPI ValidateRect(HWND hWnd, const RECT*) {
  auto w = FindOrFail(hWnd);
  if (!w) return FALSE;
  w->invalid = false;
  w->erase = false;
  return TRUE;
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
  auto w = FindOrFail(hWnd);
  if (!w) return FALSE;
  // Only a visible, invalid window is painted, by a direct send that bypasses the queue. The
  // window is looked up again because its procedure may have destroyed it, and it is left valid
  // even if the procedure never called BeginPaint.
  if (w->invalid && IsWindowVisible(hWnd)) {
    SendMessageW(hWnd, WM_PAINT, 0, 0);
    if (auto x = Find(hWnd)) x->invalid = false;
  }
  return TRUE;
}

BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* r, HRGN, UINT flags) {
  if (flags & RDW_INVALIDATE) {
    InvalidateRect(hWnd, r, (flags & RDW_ERASE) ? TRUE : FALSE);
    // EnumChildWindows reaches every descendant, and each is invalidated whole with erase. The
    // region argument is ignored.
    if (flags & RDW_ALLCHILDREN) {
      EnumChildWindows(
          hWnd, [](HWND c, LPARAM) { return InvalidateRect(c, nullptr, TRUE); }, 0);
    }
  }
  if (flags & RDW_UPDATENOW) UpdateWindow(hWnd);
  return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT out, BOOL) {
  auto w = FindOrFail(hWnd);
  if (!w) return FALSE;
  // A valid window reports an empty rectangle.
  if (out) *out = w->invalid ? w->invalidRect : RECT{0, 0, 0, 0};
  return w->invalid ? TRUE : FALSE;
}

HWND WINAPI SetFocus(HWND hWnd) {
  auto& ts = Thread();
  HWND old = ts.focus;
  // An unknown or disabled window answers null and leaves focus unchanged. Setting the current
  // focus again sends nothing.
  if (hWnd && !FindOrFail(hWnd)) return nullptr;
  if (hWnd == old) return old;
  if (hWnd && !IsWindowEnabled(hWnd)) return nullptr;
  // Focus changes before WM_KILLFOCUS is sent. If that handler moves focus elsewhere, the check
  // below skips WM_SETFOCUS and leaves the active window alone.
  ts.focus = hWnd;
  if (old && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
  if (hWnd && ts.focus == hWnd) {
    ts.active = GetAncestor(hWnd, GA_ROOT);
    SendMessageW(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  }
  return old;
}

HWND WINAPI GetFocus() {
  auto& ts = Thread();
  // Destroyed windows are forgotten here, when next asked.
  if (ts.focus && !IsWindow(ts.focus)) ts.focus = nullptr;
  return ts.focus;
}

HWND WINAPI GetActiveWindow() {
  auto& ts = Thread();
  if (ts.active && !IsWindow(ts.active)) ts.active = nullptr;
  return ts.active;
}

HWND WINAPI SetActiveWindow(HWND hWnd) {
  auto& ts = Thread();
  HWND old = GetActiveWindow();
  if (hWnd && !FindOrFail(hWnd)) return nullptr;
  // A child makes its root the active window. WM_ACTIVATE goes out only on a change: 0 to the old
  // window with the new one in lParam, then 1 to the new window with the old one.
  ts.active = hWnd ? GetAncestor(hWnd, GA_ROOT) : nullptr;
  if (old != ts.active) {
    if (old) SendMessageW(old, WM_ACTIVATE, 0, reinterpret_cast<LPARAM>(ts.active));
    if (ts.active) SendMessageW(ts.active, WM_ACTIVATE, 1, reinterpret_cast<LPARAM>(old));
  }
  return old;
}

HWND WINAPI GetForegroundWindow() { return GetActiveWindow(); }
// TRUE when some window was active before or hWnd is a window.
BOOL WINAPI SetForegroundWindow(HWND hWnd) { return SetActiveWindow(hWnd) || IsWindow(hWnd) ? TRUE : FALSE; }

HWND WINAPI SetCapture(HWND hWnd) {
  auto& ts = Thread();
  HWND old = ts.capture;
  // The window is not checked; the previous capture window gets WM_CAPTURECHANGED naming the new
  // one.
  ts.capture = hWnd;
  if (old && old != hWnd && IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
  return old;
}

HWND WINAPI GetCapture() { return Thread().capture; }

BOOL WINAPI ReleaseCapture() {
  auto& ts = Thread();
  HWND old = ts.capture;
  ts.capture = nullptr;
  if (old && IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

SHORT WINAPI GetKeyState(int key) {
  auto& s = script();
  std::lock_guard<std::mutex> g(s.lock);
  // Only the down bit is reported, with no toggle state, and the keys are shared by all threads.
  return s.keysDown.count(key) ? static_cast<SHORT>(0x8000) : 0;
}

SHORT WINAPI GetAsyncKeyState(int key) { return GetKeyState(key); }

BOOL WINAPI MessageBeep(UINT) { return TRUE; }

LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hWnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      // A value that fits in the low 16 bits is a resource ordinal, not a string, and is not
      // copied.
      if (cs && cs->lpszName && (reinterpret_cast<ULONG_PTR>(cs->lpszName) >> 16) != 0) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_SETTEXT:
      w->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
      InvalidateRect(hWnd, nullptr, TRUE);
      return TRUE;
    case WM_GETTEXT: return CopyText(w->text, reinterpret_cast<LPWSTR>(lParam), wParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wParam);
      // The window is redrawn only when the low word of lParam asks for it.
      if (LOWORD(static_cast<DWORD_PTR>(lParam))) InvalidateRect(hWnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hWnd, &ps);
      EndPaint(hWnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      // Paints with the class background brush, else the button-face brush, and answers 1 so the
      // background counts as erased.
      const WindowClass* c = FindClass(w->className);
      HBRUSH brush = c && c->background ? c->background : GetSysColorBrush(COLOR_BTNFACE);
      RECT r;
      GetClientRect(hWnd, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
      return 1;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
      // Sent to the parent; a top-level window answers 0.
      if (w->parent) return SendMessageW(w->parent, msg, wParam, lParam);
      return 0;
    case WM_NCHITTEST: {
      // No frames are drawn: the whole window is client area.
      RECT r;
      GetWindowRect(hWnd, &r);
      // Coordinates are signed through SHORT, so negative screen positions survive. Right and
      // bottom edges lie outside: with left 0 and right 100, x 99 is HTCLIENT and x 100 is
      // HTNOWHERE.
      const POINT p{static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam))),
                    static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
      return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom ? HTCLIENT : HTNOWHERE;
    }
    case WM_SETCURSOR: {
      // The parent chooses first; then the window under the pointer shows its class cursor
      // over its client area and the arrow elsewhere.
      if ((w->style & WS_CHILD) && w->parent && SendMessageW(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      // wParam names the window under the pointer. A parent asked on a child's behalf stops here,
      // leaving the child to choose its cursor.
      if (reinterpret_cast<HWND>(wParam) != hWnd) return FALSE;
      const auto hit = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
      const UINT mouse = HIWORD(static_cast<DWORD_PTR>(lParam));
      if (hit == HTCLIENT) {
        const WindowClass* c = FindClass(w->className);
        if (c && c->cursor) SetCursor(c->cursor);
      } else if (hit == HTERROR) {
        // Only a button press over HTERROR beeps, and the cursor stays as it is.
        if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN) MessageBeep(0);
      } else {
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      }
      return FALSE;
    }
    // The control's text goes on the colour of the brush answered.
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    default: return 0;
  }
}

BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG m) {
  // Only messages for the dialog or its descendants are taken, and every one taken answers TRUE,
  // handled keys included.
  if (!m || !hDlg || (m->hwnd != hDlg && !IsChild(hDlg, m->hwnd))) return FALSE;
  if (m->message == WM_KEYDOWN && m->hwnd) {
    const LRESULT code = SendMessageW(m->hwnd, WM_GETDLGCODE, m->wParam, reinterpret_cast<LPARAM>(m));
    // A control answering DLGC_WANTALLKEYS to WM_GETDLGCODE keeps every key for itself.
    if (!(code & DLGC_WANTALLKEYS)) {
      switch (m->wParam) {
        case VK_RETURN: {
          auto w = Find(hDlg);
          // For Return, a dialog's default id comes from DM_GETDEFID and other windows use IDOK;
          // id 0 becomes IDOK. The command is sent unless its button exists and is disabled.
          const WORD id = w && w->isDialog ? LOWORD(static_cast<DWORD_PTR>(SendMessageW(hDlg, DM_GETDEFID, 0, 0)))
                                           : static_cast<WORD>(IDOK);
          HWND button = ChildById(hDlg, id);
          if (!button || IsWindowEnabled(button))
            SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(id ? id : IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(button));
          return TRUE;
        }
        case VK_ESCAPE:
          // Escape sends IDCANCEL even when no such button exists; lParam is then null.
          SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(ChildById(hDlg, IDCANCEL)));
          return TRUE;
        case VK_TAB:
          if (!(code & DLGC_WANTTAB)) {
            // With Shift held, focus moves to the previous tab item instead of the next.
            SetFocus(GetNextDlgTabItem(hDlg, m->hwnd, GetKeyState(VK_SHIFT) < 0));
            return TRUE;
          }
          break;
        default: break;
      }
    }
  }
  // Any message not handled above is dispatched as usual.
  TranslateMessage(m);
  DispatchMessageW(m);
  return TRUE;
}

// The colours of the standard scheme, by index; index 25 has none and answers 0.
DWORD WINAPI GetSysColor(int index) {
  static const COLORREF kScheme[] = {
      RGB(200, 200, 200),  // COLOR_SCROLLBAR
      RGB(0, 0, 0),        // COLOR_BACKGROUND
      RGB(153, 180, 209),  // COLOR_ACTIVECAPTION
      RGB(191, 205, 219),  // COLOR_INACTIVECAPTION
      RGB(240, 240, 240),  // COLOR_MENU
      RGB(255, 255, 255),  // COLOR_WINDOW
      RGB(100, 100, 100),  // COLOR_WINDOWFRAME
      RGB(0, 0, 0),        // COLOR_MENUTEXT
      RGB(0, 0, 0),        // COLOR_WINDOWTEXT
      RGB(0, 0, 0),        // COLOR_CAPTIONTEXT
      RGB(180, 180, 180),  // COLOR_ACTIVEBORDER
      RGB(244, 247, 252),  // COLOR_INACTIVEBORDER
      RGB(171, 171, 171),  // COLOR_APPWORKSPACE
      RGB(0, 120, 215),    // COLOR_HIGHLIGHT
      RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
      RGB(240, 240, 240),  // COLOR_BTNFACE
      RGB(160, 160, 160),  // COLOR_BTNSHADOW
      RGB(109, 109, 109),  // COLOR_GRAYTEXT
      RGB(0, 0, 0),        // COLOR_BTNTEXT
      RGB(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
      RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
      RGB(105, 105, 105),  // COLOR_3DDKSHADOW
      RGB(227, 227, 227),  // COLOR_3DLIGHT
      RGB(0, 0, 0),        // COLOR_INFOTEXT
      RGB(255, 255, 225),  // COLOR_INFOBK
      RGB(0, 0, 0),        // 25: no colour
      RGB(0, 102, 204),    // COLOR_HOTLIGHT
      RGB(185, 209, 234),  // COLOR_GRADIENTACTIVECAPTION
      RGB(215, 228, 242),  // COLOR_GRADIENTINACTIVECAPTION
      RGB(0, 120, 215),    // COLOR_MENUHILIGHT
      RGB(240, 240, 240),  // COLOR_MENUBAR
  };
  // Indexes outside the table answer 0; the entries follow the COLOR_ indexes in order.
  if (index < 0 || index >= static_cast<int>(sizeof(kScheme) / sizeof(kScheme[0]))) return 0;
  return kScheme[index];
}

int WINAPI GetSystemMetrics(int index) {
  // Fixed metrics for a 1920 by 1080 screen; unlisted indexes answer 0.
  switch (index) {
    case SM_CXSCREEN: return 1920;
    case SM_CYSCREEN: return 1080;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CXHSCROLL: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
  }
}

// The low word holds the horizontal unit 8 and the high word the vertical unit 16.
LONG WINAPI GetDialogBaseUnits() { return static_cast<LONG>(MAKELONG(8, 16)); }

}  // extern "C"
