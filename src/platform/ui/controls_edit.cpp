// The edit control: text, selection, limit, password character, read-only and number
// styles, the scrolling of a multi-line edit (its scroll bar, keys and EM_SCROLL, EM_LINESCROLL),
// and EN_UPDATE, EN_CHANGE, EN_SETFOCUS, EN_KILLFOCUS, EN_MAXTEXT in Windows' order.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "control_faces.h"
#include "paint_internal.h"
#include "ui_internal.h"
#include "win/kernel.h"

namespace plat::ui {
namespace {

struct EditState : ControlState {
  std::size_t selStart = 0;
  std::size_t selEnd = 0;
  std::size_t limit = 0x7FFFFFFE;
  WCHAR password = 0;
  bool modified = false;
  bool initialised = false;
  int firstLine = 0;  // the line a multi-line edit shows at its top
};

void Changed(HWND h, EditState& s) {
  s.modified = true;
  NotifyParent(h, EN_UPDATE);
  InvalidateRect(h, nullptr, TRUE);
  NotifyParent(h, EN_CHANGE);
}

// Replaces the selection with text, within the limit; false (EN_MAXTEXT) when nothing of
// it fits.
bool ReplaceSelection(HWND h, EditState& s, std::u16string text, bool notify) {
  auto w = Find(h);
  std::u16string& t = w->text;
  const std::size_t a = std::min({s.selStart, s.selEnd, t.size()});
  const std::size_t b = std::min(std::max(s.selStart, s.selEnd), t.size());
  const std::size_t room = s.limit > t.size() - (b - a) ? s.limit - (t.size() - (b - a)) : 0;
  bool cut = false;
  if (text.size() > room) {
    text.resize(room);
    cut = true;
  }
  if (cut && text.empty()) {
    NotifyParent(h, EN_MAXTEXT);
    return false;
  }
  t.replace(a, b - a, text);
  s.selStart = s.selEnd = a + text.size();
  if (notify) Changed(h, s);
  if (cut) NotifyParent(h, EN_MAXTEXT);
  return true;
}

int TextWidth(HDC dc, const std::u16string& text, std::size_t start, std::size_t length) {
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str() + start, static_cast<int>(length), &size);
  return size.cx;
}

// The lines of text[start, stop) wrapped at `width` pixels as Windows' edit wraps them: a
// line ends after the last blank that lets it fit (the blanks stay at its end), or, for a
// word longer than the width, after the last character that fits (at least one).
void WrapLine(HDC dc, const std::u16string& text, std::size_t start, std::size_t stop, int width,
              std::vector<std::pair<std::size_t, std::size_t>>& lines) {
  if (start == stop) {
    lines.emplace_back(start, 0);
    return;
  }
  while (start < stop) {
    // The most characters that fit (widths grow with the characters taken).
    std::size_t low = start, high = stop;
    while (low < high) {
      const std::size_t mid = low + (high - low + 1) / 2;
      if (TextWidth(dc, text, start, mid - start) <= width) low = mid;
      else high = mid - 1;
    }
    const std::size_t fits = low;
    if (fits == stop) {
      lines.emplace_back(start, stop - start);
      return;
    }
    std::size_t end = fits;
    if (text[fits] != u' ') {
      // Back to the blank before the word that does not fit.
      std::size_t blank = fits;
      while (blank > start && text[blank - 1] != u' ') --blank;
      if (blank > start) end = blank;
    }
    if (end == start) end = start + 1;
    // Blanks at the break stay on the line they end.
    while (end < stop && text[end] == u' ') ++end;
    lines.emplace_back(start, end - start);
    start = end;
  }
}

// Where a multi-line edit's lines fall: each line's start and length in the text shown, as
// wrapped at the edit's width (without ES_AUTOHSCROLL), and how many whole lines its client
// area shows.
struct EditLayout {
  std::vector<std::pair<std::size_t, std::size_t>> lines;
  int fits = 1;
  int lineHeight = 13;
  int left = 2;
  RECT inner{};
};

bool Bordered(const Window& w) { return (w.style & WS_BORDER) || (w.exStyle & WS_EX_CLIENTEDGE); }

EditLayout LayOut(HWND h, HDC dc, const Window& w, const std::u16string& shown) {
  EditLayout l;
  RECT r;
  GetClientRect(h, &r);
  l.left = Bordered(w) ? 3 : 2;
  // The text shows inside the edge and left of a scroll bar: what reaches further is cut.
  l.inner = r;
  if (Bordered(w)) InflateRect(&l.inner, -2, -2);
  if (!(w.style & ES_MULTILINE)) {
    l.lines.emplace_back(0, shown.size());
    return l;
  }
  TEXTMETRICW metrics{};
  l.lineHeight = GetTextMetricsW(dc, &metrics) && metrics.tmHeight > 0 ? metrics.tmHeight : 13;
  // Without ES_AUTOHSCROLL the text wraps at the edit's width (left of a scroll bar).
  const bool wraps = !(w.style & ES_AUTOHSCROLL);
  const int width = l.inner.right - l.left - ((w.style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0);
  for (std::size_t start = 0;;) {
    std::size_t end = shown.find(u'\n', start);
    const bool last = end == std::u16string::npos;
    if (last) end = shown.size();
    std::size_t stop = end;
    if (stop > start && shown[stop - 1] == u'\r') --stop;
    if (wraps) {
      WrapLine(dc, shown, start, stop, width, l.lines);
    } else {
      l.lines.emplace_back(start, stop - start);
    }
    if (last) break;
    start = end + 1;
  }
  // Only whole lines show, inside the edge.
  l.fits = std::max(1, static_cast<int>((l.inner.bottom - l.inner.top - 2) / l.lineHeight));
  return l;
}

std::u16string Shown(const Window& w, const EditState& s) {
  return s.password ? std::u16string(w.text.size(), s.password) : w.text;
}

// The edit's layout as it paints now.
EditLayout LayoutNow(HWND h, const Window& w, const EditState& s) {
  HDC dc = GetDC(h);
  EditLayout l = LayOut(h, dc, w, Shown(w, s));
  if (dc) ReleaseDC(h, dc);
  return l;
}

// The furthest a scroll bar, a key or EM_SCROLL takes the top line: the last page shows.
int LastTop(const EditLayout& l) { return std::max(0, static_cast<int>(l.lines.size()) - l.fits); }

// Moves the top line to `top`, kept between 0 and `last`; repaints when it moved.
void ScrollTo(HWND h, EditState& s, int top, int last) {
  top = std::max(0, std::min(top, last));
  if (top == s.firstLine) return;
  s.firstLine = top;
  InvalidateRect(h, nullptr, TRUE);
}

// The line the text position `at` lies on.
int LineOf(const EditLayout& l, std::size_t at) {
  int line = 0;
  for (std::size_t i = 0; i < l.lines.size(); ++i)
    if (l.lines[i].first <= at) line = static_cast<int>(i);
  return line;
}

// A vertical scroll request (WM_VSCROLL's and EM_SCROLL's codes); false for a code that is
// none of them.
bool ScrollBy(HWND h, EditState& s, const EditLayout& l, WORD code, int position) {
  switch (code) {
    case SB_LINEUP: ScrollTo(h, s, s.firstLine - 1, LastTop(l)); return true;
    case SB_LINEDOWN: ScrollTo(h, s, s.firstLine + 1, LastTop(l)); return true;
    case SB_PAGEUP: ScrollTo(h, s, s.firstLine - l.fits, LastTop(l)); return true;
    case SB_PAGEDOWN: ScrollTo(h, s, s.firstLine + l.fits, LastTop(l)); return true;
    case SB_TOP: ScrollTo(h, s, 0, LastTop(l)); return true;
    case SB_BOTTOM: ScrollTo(h, s, LastTop(l), LastTop(l)); return true;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollTo(h, s, position, LastTop(l)); return true;
    default: return false;
  }
}

// The caret moved by a key: up or down a number of lines, keeping its place along the line
// as far as the new line reaches; the text scrolls so that the caret's line shows.
void MoveCaretLines(HWND h, EditState& s, const EditLayout& l, int by) {
  if (l.lines.empty()) return;
  const int from = LineOf(l, s.selEnd);
  const int count = static_cast<int>(l.lines.size());
  const int to = std::max(0, std::min(from + by, count - 1));
  const std::size_t column = s.selEnd - std::min(s.selEnd, l.lines[static_cast<std::size_t>(from)].first);
  const auto& line = l.lines[static_cast<std::size_t>(to)];
  // A wrapped line's blanks at its end belong to it; the caret stops before them.
  s.selStart = s.selEnd = line.first + std::min(column, line.second);
  if (to < s.firstLine) ScrollTo(h, s, to, LastTop(l));
  else if (to >= s.firstLine + l.fits) ScrollTo(h, s, to - l.fits + 1, LastTop(l));
}

void Paint(HWND h, EditState& s) {
  auto w = Find(h);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT r;
  GetClientRect(h, &r);
  const bool disabled = (w->style & WS_DISABLED) != 0;
  const bool readOnly = (w->style & ES_READONLY) != 0;
  FillRect(dc, &r, GetSysColorBrush(disabled || readOnly ? COLOR_BTNFACE : COLOR_WINDOW));
  // A bordered edit sits in a sunken edge, its text inside it.
  if (Bordered(*w)) DrawSunkenEdge(dc, r);
  const std::u16string shown = Shown(*w, s);
  SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
  SetBkMode(dc, TRANSPARENT);
  EditLayout l = LayOut(h, dc, *w, shown);
  if (!(w->style & ES_MULTILINE)) {
    ExtTextOutW(dc, l.left, 2, ETO_CLIPPED, &l.inner, shown.c_str(), static_cast<UINT>(shown.size()), nullptr);
  } else {
    // A multi-line edit shows its lines from its top line down, as far as they reach; the
    // line breaks themselves show nothing. Text that shrank keeps the top line in its lines.
    const int total = static_cast<int>(l.lines.size());
    s.firstLine = std::max(0, std::min(s.firstLine, total - 1));
    // With WS_VSCROLL a scroll bar stands at the right when the lines do not all show.
    if (w->style & WS_VSCROLL) DrawOverflowBar(dc, l.inner, total, l.fits, s.firstLine);
    for (int i = 0; s.firstLine + i < total && i < l.fits; ++i) {
      const auto& line = l.lines[static_cast<std::size_t>(s.firstLine + i)];
      ExtTextOutW(dc, l.left, 2 + i * l.lineHeight, ETO_CLIPPED, &l.inner, shown.c_str() + line.first,
                  static_cast<UINT>(line.second), nullptr);
    }
  }
  EndPaint(h, &ps);
}

}  // namespace

LRESULT EditProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = StateOf<EditState>(h);
  auto w = Find(h);
  if (!s || !w) return DefWindowProcW(h, msg, wParam, lParam);
  if (!s->initialised) {
    s->initialised = true;
    if (w->style & ES_PASSWORD) s->password = u'*';
  }
  switch (msg) {
    case WM_SETTEXT: {
      w->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
      s->selStart = s->selEnd = 0;
      s->firstLine = 0;
      s->modified = false;
      InvalidateRect(h, nullptr, TRUE);
      // A single-line edit reports text set by the program as a change too.
      if (!(w->style & ES_MULTILINE)) {
        NotifyParent(h, EN_UPDATE);
        NotifyParent(h, EN_CHANGE);
      }
      return TRUE;
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      if ((w->style & ES_MULTILINE) && (w->style & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_CHAR: {
      const WCHAR c = static_cast<WCHAR>(wParam);
      if (w->style & ES_READONLY) {
        MessageBeep(0);
        return 0;
      }
      if (c == VK_BACK) {
        if (s->selStart == s->selEnd) {
          if (s->selStart == 0) return 0;
          s->selStart = std::min(s->selStart, w->text.size()) - 1;
        }
        ReplaceSelection(h, *s, u"", true);
        return 0;
      }
      if (c < 0x20 && !(c == u'\r' && (w->style & ES_MULTILINE))) return 0;
      if ((w->style & ES_NUMBER) && (c < u'0' || c > u'9')) {
        MessageBeep(0);
        return 0;
      }
      std::u16string text(1, c);
      if (c == u'\r') text = u"\r\n";
      if ((w->style & ES_UPPERCASE) && c >= u'a' && c <= u'z') text[0] = static_cast<WCHAR>(c - 32);
      if ((w->style & ES_LOWERCASE) && c >= u'A' && c <= u'Z') text[0] = static_cast<WCHAR>(c + 32);
      ReplaceSelection(h, *s, text, true);
      return 0;
    }
    case WM_PASTE: {
      // The clipboard's wide text replaces the selection, within the limit; a single-line
      // edit takes it up to its first line break.
      if (w->style & ES_READONLY) return 0;
      if (!OpenClipboard(h)) return 0;
      std::u16string text;
      if (HGLOBAL data = GetClipboardData(CF_UNICODETEXT)) {
        const SIZE_T size = GlobalSize(data);
        if (const auto* at = static_cast<const WCHAR*>(GlobalLock(data))) {
          for (SIZE_T i = 0; (i + 1) * sizeof(WCHAR) <= size && at[i]; ++i) text.push_back(at[i]);
          GlobalUnlock(data);
        }
      }
      CloseClipboard();
      if (!(w->style & ES_MULTILINE)) {
        const std::size_t end = text.find_first_of(u"\r\n");
        if (end != std::u16string::npos) text.resize(end);
      }
      if (!text.empty()) ReplaceSelection(h, *s, text, true);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_DELETE && !(w->style & ES_READONLY)) {
        if (s->selStart == s->selEnd) {
          if (s->selEnd >= w->text.size()) return 0;
          s->selEnd = s->selStart + 1;
        }
        ReplaceSelection(h, *s, u"", true);
      } else if (wParam == VK_HOME) {
        s->selStart = s->selEnd = 0;
        if (w->style & ES_MULTILINE) ScrollTo(h, *s, 0, 0);
      } else if (wParam == VK_END) {
        s->selStart = s->selEnd = w->text.size();
        if (w->style & ES_MULTILINE) MoveCaretLines(h, *s, LayoutNow(h, *w, *s), 0);
      } else if ((w->style & ES_MULTILINE) &&
                 (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_PRIOR || wParam == VK_NEXT)) {
        // The caret goes up or down a line or a page, read-only or not; the text follows it.
        const EditLayout l = LayoutNow(h, *w, *s);
        const int page = std::max(1, l.fits);
        const int by = wParam == VK_UP ? -1 : wParam == VK_DOWN ? 1 : wParam == VK_PRIOR ? -page : page;
        // A page key moves the text with the caret, as far as the text goes.
        if (wParam == VK_PRIOR || wParam == VK_NEXT) ScrollTo(h, *s, s->firstLine + by, LastTop(l));
        MoveCaretLines(h, *s, l, by);
      }
      return 0;
    case EM_GETSEL: {
      const DWORD a = static_cast<DWORD>(std::min(s->selStart, s->selEnd));
      const DWORD b = static_cast<DWORD>(std::max(s->selStart, s->selEnd));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(std::min<DWORD>(a, 0xFFFF)),
                                           static_cast<WORD>(std::min<DWORD>(b, 0xFFFF))));
    }
    case EM_SETSEL: {
      const auto start = static_cast<long long>(static_cast<int>(wParam));
      const auto end = static_cast<long long>(static_cast<int>(lParam));
      const std::size_t n = w->text.size();
      if (start < 0) {
        s->selStart = s->selEnd = std::min(s->selEnd, n);
        return 0;
      }
      s->selStart = std::min<std::size_t>(static_cast<std::size_t>(start), n);
      s->selEnd = end < 0 ? n : std::min<std::size_t>(static_cast<std::size_t>(end), n);
      return 0;
    }
    case EM_REPLACESEL:
      if (lParam) ReplaceSelection(h, *s, reinterpret_cast<LPCWSTR>(lParam), true);
      return 0;
    case EM_LIMITTEXT: s->limit = wParam ? static_cast<std::size_t>(wParam) : 0x7FFFFFFE; return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(s->limit);
    case EM_SETPASSWORDCHAR:
      s->password = static_cast<WCHAR>(wParam);
      if (wParam) w->style |= ES_PASSWORD;
      else w->style &= ~ES_PASSWORD;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case EM_GETPASSWORDCHAR: return s->password;
    case EM_GETMODIFY: return s->modified ? TRUE : FALSE;
    case EM_SETMODIFY: s->modified = wParam != 0; return 0;
    case EM_SETREADONLY:
      if (wParam) w->style |= ES_READONLY;
      else w->style &= ~ES_READONLY;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case EM_GETLINECOUNT:
      // The lines as the edit shows them, wrapped ones counted; never fewer than one.
      if (!(w->style & ES_MULTILINE)) return 1;
      return std::max<LRESULT>(1, static_cast<LRESULT>(LayoutNow(h, *w, *s).lines.size()));
    case EM_GETFIRSTVISIBLELINE: return (w->style & ES_MULTILINE) ? s->firstLine : 0;
    case EM_LINESCROLL: {
      // Lines down (or up, below 0); never past the last line, which may come to the top.
      if (!(w->style & ES_MULTILINE)) return FALSE;
      const EditLayout l = LayoutNow(h, *w, *s);
      const auto by = static_cast<int>(lParam);
      const long long top = static_cast<long long>(s->firstLine) + by;
      const int last = std::max(0, static_cast<int>(l.lines.size()) - 1);
      ScrollTo(h, *s, static_cast<int>(std::max<long long>(0, std::min<long long>(top, last))), last);
      return TRUE;
    }
    case EM_SCROLL: {
      // As WM_VSCROLL: the lines the code asks for in the low word, TRUE in the high word.
      if (!(w->style & ES_MULTILINE)) return FALSE;
      const EditLayout l = LayoutNow(h, *w, *s);
      const auto code = static_cast<WORD>(wParam);
      int asked = 0;
      if (code == SB_LINEUP) asked = -1;
      else if (code == SB_LINEDOWN) asked = 1;
      else if (code == SB_PAGEUP) asked = -l.fits;
      else if (code == SB_PAGEDOWN) asked = l.fits;
      else return FALSE;
      ScrollBy(h, *s, l, code, 0);
      return MAKELONG(static_cast<WORD>(asked), TRUE);
    }
    case WM_VSCROLL:
      if (w->style & ES_MULTILINE)
        ScrollBy(h, *s, LayoutNow(h, *w, *s), LOWORD(static_cast<DWORD>(wParam)),
                 static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(wParam))));
      return 0;
    case EM_CANUNDO: return FALSE;
    case WM_SETFOCUS:
      NotifyParent(h, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      NotifyParent(h, EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(h);
      return 0;
    case WM_PAINT: Paint(h, *s); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(h, msg, wParam, lParam);
  }
}

}  // namespace plat::ui
