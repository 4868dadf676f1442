// A multi-line edit scrolls as Windows' does: its scroll bar (WM_VSCROLL), EM_SCROLL,
// EM_LINESCROLL and the keys move the line it shows at its top, read-only or not, and it paints
// its lines from there; EM_GETLINECOUNT counts the lines as wrapped.
#include <string>
#include <vector>

#include "ui_fixture.h"

namespace {

using kovatest::UiTest;
namespace ui = plat::ui;

class EditScroll : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    parent_ = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr, nullptr,
                              nullptr);
  }
  HWND Make(DWORD style, int width, int height, const char16_t* text) {
    HWND edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | style, 0, 0, width, height, parent_,
                                reinterpret_cast<HMENU>(100), nullptr, nullptr);
    if (edit) SetWindowTextW(edit, text);
    ui::RunPendingMessages();
    return edit;
  }
  // The texts the edit draws when it paints now, in order.
  static std::vector<std::string> Shown(HWND w) {
    const std::size_t from = ui::PaintLogLength(w);
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    std::vector<std::string> texts;
    for (const std::string& line : ui::PaintLogFrom(w, from)) {
      if (line.rfind("text ", 0) != 0) continue;
      const std::size_t at = line.find(' ', 5);
      texts.push_back(at == std::string::npos ? std::string() : line.substr(at + 1));
    }
    return texts;
  }
  // "Line A" to "Line B".
  static std::vector<std::string> Lines(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) out.push_back("Line " + std::to_string(i));
    return out;
  }
  HWND parent_ = nullptr;
};

constexpr const char16_t* kTenLines =
    u"Line 0\r\nLine 1\r\nLine 2\r\nLine 3\r\nLine 4\r\nLine 5\r\nLine 6\r\nLine 7\r\nLine 8\r\nLine 9";

// Each way of scrolling, one after the other on a read-only edit of ten lines that shows
// fewer: the top line it leaves and the lines then painted.
TEST_F(EditScroll, EachWayMovesTheTopLineAndThePaintFollows) {
  HWND edit = Make(ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER, 150, 60, kTenLines);
  ASSERT_NE(edit, nullptr);
  const int fits = static_cast<int>(Shown(edit).size());
  ASSERT_GE(fits, 2);
  ASSERT_LT(fits, 9);
  EXPECT_EQ(Shown(edit), Lines(0, fits - 1));
  EXPECT_EQ(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), 10);
  const int last = 10 - fits;  // the top line that shows the last page
  const struct {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT answer;
    int top;
  } steps[] = {
      {"EM_SCROLL a line down", EM_SCROLL, SB_LINEDOWN, 0, MAKELONG(1, TRUE), 1},
      {"EM_SCROLL a line up", EM_SCROLL, SB_LINEUP, 0, MAKELONG(0xFFFF, TRUE), 0},
      {"EM_SCROLL a line up at the top", EM_SCROLL, SB_LINEUP, 0, MAKELONG(0xFFFF, TRUE), 0},
      {"EM_SCROLL with a code it does not take", EM_SCROLL, SB_BOTTOM, 0, FALSE, 0},
      {"EM_SCROLL a page down", EM_SCROLL, SB_PAGEDOWN, 0, MAKELONG(fits, TRUE), std::min(fits, last)},
      {"the bar's bottom", WM_VSCROLL, SB_BOTTOM, 0, 0, last},
      {"the bar's line down at the end", WM_VSCROLL, SB_LINEDOWN, 0, 0, last},
      {"the thumb dragged to 2", WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 2), 0, 0, 2},
      {"the thumb dragged past the end", WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 40), 0, 0, last},
      {"the bar's top", WM_VSCROLL, SB_TOP, 0, 0, 0},
      {"the bar's page down", WM_VSCROLL, SB_PAGEDOWN, 0, 0, std::min(fits, last)},
      {"the bar's page up", WM_VSCROLL, SB_PAGEUP, 0, 0, 0},
      // EM_LINESCROLL goes no further than the last line, which then stands at the top.
      {"EM_LINESCROLL 3 lines", EM_LINESCROLL, 0, 3, TRUE, 3},
      {"EM_LINESCROLL far down", EM_LINESCROLL, 0, 100, TRUE, 9},
      {"EM_LINESCROLL far up", EM_LINESCROLL, 0, -100, TRUE, 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    const LRESULT answer = SendMessageW(edit, s.message, s.wParam, s.lParam);
    EXPECT_EQ(answer, s.answer);
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), s.top);
    EXPECT_EQ(Shown(edit), Lines(s.top, std::min(9, s.top + fits - 1)));
  }
  // New text starts again at its first line.
  SendMessageW(edit, EM_LINESCROLL, 0, 4);
  SetWindowTextW(edit, kTenLines);
  EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

// The keys move the caret a line or a page; the text scrolls only when the caret would leave
// what shows, as in Windows' edit, read-only or not.
TEST_F(EditScroll, TheKeysScrollWhenTheCaretLeavesWhatShows) {
  for (DWORD readOnly : {0ul, static_cast<unsigned long>(ES_READONLY)}) {
    SCOPED_TRACE(readOnly ? "read-only" : "editable");
    HWND edit = Make(ES_MULTILINE | WS_VSCROLL | WS_BORDER | readOnly, 150, 60, kTenLines);
    ASSERT_NE(edit, nullptr);
    const int fits = static_cast<int>(Shown(edit).size());
    ASSERT_GE(fits, 2);
    SetFocus(edit);
    for (int i = 0; i < fits - 1; ++i) ui::PressKey(edit, VK_DOWN);
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);  // the caret is on the last line shown
    ui::PressKey(edit, VK_DOWN);
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
    EXPECT_EQ(Shown(edit), Lines(1, fits));
    ui::PressKey(edit, VK_NEXT);
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), std::min(1 + fits, 10 - fits));
    ui::PressKey(edit, VK_END);
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 10 - fits);
    EXPECT_EQ(Shown(edit), Lines(10 - fits, 9));
    ui::PressKey(edit, VK_PRIOR);
    ui::PressKey(edit, VK_HOME);
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    for (int i = 0; i < 3; ++i) ui::PressKey(edit, VK_UP);  // at the top already
    EXPECT_EQ(Shown(edit), Lines(0, fits - 1));
    EXPECT_EQ(GetWindowTextLengthW(edit), 78);  // the keys changed no text
  }
}

// EM_GETLINECOUNT counts the lines as the edit wraps them; a single-line edit has one line
// and does not scroll.
TEST_F(EditScroll, LineCountAndSingleLineEdits) {
  HWND wrapping = Make(ES_MULTILINE | WS_BORDER, 100, 90, u"Paper source: Automatic selection\r\nCopies: 1");
  ASSERT_NE(wrapping, nullptr);
  EXPECT_EQ(SendMessageW(wrapping, EM_GETLINECOUNT, 0, 0), 4);
  HWND empty = Make(ES_MULTILINE | WS_BORDER, 100, 90, u"");
  EXPECT_EQ(SendMessageW(empty, EM_GETLINECOUNT, 0, 0), 1);
  HWND single = Make(WS_BORDER, 100, 20, u"One line");
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(SendMessageW(single, EM_GETLINECOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessageW(single, EM_LINESCROLL, 0, 1), FALSE);
  EXPECT_EQ(SendMessageW(single, EM_SCROLL, SB_LINEDOWN, 0), FALSE);
  EXPECT_EQ(SendMessageW(single, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

}  // namespace
