// The edit control: text, selection, limit, password character, read-only and number
// styles, and EN_UPDATE, EN_CHANGE, EN_SETFOCUS, EN_KILLFOCUS, EN_MAXTEXT in Windows' order.
#include <algorithm>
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
  const bool bordered = (w->style & WS_BORDER) || (w->exStyle & WS_EX_CLIENTEDGE);
  if (bordered) DrawSunkenEdge(dc, r);
  std::u16string shown = s.password ? std::u16string(w->text.size(), s.password) : w->text;
  SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
  SetBkMode(dc, TRANSPARENT);
  const int left = bordered ? 3 : 2;
  // The text shows inside the edge and left of a scroll bar: what reaches further is cut.
  RECT inner = r;
  if (bordered) InflateRect(&inner, -2, -2);
  if (!(w->style & ES_MULTILINE)) {
    ExtTextOutW(dc, left, 2, ETO_CLIPPED, &inner, shown.c_str(), static_cast<UINT>(shown.size()), nullptr);
  } else {
    // A multi-line edit shows each line of its text under the one before, as far as it
    // reaches; the line breaks themselves show nothing.
    TEXTMETRICW metrics{};
    const int lineHeight = GetTextMetricsW(dc, &metrics) && metrics.tmHeight > 0 ? metrics.tmHeight : 13;
    // Without ES_AUTOHSCROLL the text wraps at the edit's width (left of a scroll bar).
    const bool wraps = !(w->style & ES_AUTOHSCROLL);
    const int width = inner.right - left - ((w->style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    std::vector<std::pair<std::size_t, std::size_t>> lines;  // start and length of each line
    for (std::size_t start = 0;;) {
      std::size_t end = shown.find(u'\n', start);
      const bool last = end == std::u16string::npos;
      if (last) end = shown.size();
      std::size_t stop = end;
      if (stop > start && shown[stop - 1] == u'\r') --stop;
      if (wraps) {
        WrapLine(dc, shown, start, stop, width, lines);
      } else {
        lines.emplace_back(start, stop - start);
      }
      if (last) break;
      start = end + 1;
    }
    // Only whole lines show, inside the edge; with WS_VSCROLL a scroll bar stands at the right
    // when the lines do not all show.
    const int fits = std::max(1, static_cast<int>((inner.bottom - inner.top - 2) / lineHeight));
    if (w->style & WS_VSCROLL) DrawOverflowBar(dc, inner, static_cast<int>(lines.size()), fits, 0);
    for (int i = 0; i < static_cast<int>(lines.size()) && i < fits; ++i)
      ExtTextOutW(dc, left, 2 + i * lineHeight, ETO_CLIPPED, &inner, shown.c_str() + lines[i].first,
                  static_cast<UINT>(lines[i].second), nullptr);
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
      } else if (wParam == VK_END) {
        s->selStart = s->selEnd = w->text.size();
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
    case EM_GETLINECOUNT: {
      LRESULT lines = 1;
      if (w->style & ES_MULTILINE)
        for (std::size_t i = 0; i + 1 < w->text.size(); ++i)
          if (w->text[i] == u'\r' && w->text[i + 1] == u'\n') ++lines;
      return lines;
    }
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
