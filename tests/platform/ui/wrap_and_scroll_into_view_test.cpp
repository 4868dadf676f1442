// Two controls drawn as Windows draws them: a multi-line edit without ES_AUTOHSCROLL wraps
// its lines at its width, and a list box scrolls to the item selected by LB_SETCURSEL or by
// keys.
#include <string>
#include <vector>

#include "ui_fixture.h"

namespace {

using kovatest::UiTest;
namespace ui = plat::ui;

// The texts drawn by the last painting of a window, in order.
std::vector<std::string> TextsDrawn(HWND w, std::size_t from) {
  std::vector<std::string> texts;
  for (const std::string& line : ui::PaintLogFrom(w, from)) {
    if (line.rfind("text ", 0) != 0) continue;
    const std::size_t at = line.find(' ', 5);
    texts.push_back(at == std::string::npos ? std::string() : line.substr(at + 1));
  }
  return texts;
}

class WrapAndScroll : public UiTest {
 protected:
  HWND Make(const char16_t* cls, DWORD style, int width, int height) {
    parent_ = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr, nullptr,
                              nullptr);
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, width, height, parent_,
                           reinterpret_cast<HMENU>(100), nullptr, nullptr);
  }
  // A bordered list box with a scroll bar, 60 pixels high, holding "Item 0" to "Item 9".
  HWND TenItemList() {
    HWND list = Make(u"ListBox", WS_BORDER | WS_VSCROLL, 100, 60);
    for (int i = 0; list && i < 10; ++i) {
      const std::u16string text = u"Item " + std::u16string(1, static_cast<char16_t>(u'0' + i));
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    return list;
  }
  HWND parent_ = nullptr;
};

TEST_F(WrapAndScroll, AMultiLineEditWrapsAtItsWidthUnlessItScrollsSideways) {
  const struct {
    const char* name;
    DWORD style;
    std::vector<std::string> drawn;
  } cases[] = {
      {"wraps at a blank", ES_MULTILINE | WS_BORDER, {"Paper source: ", "Automatic ", "selection", "Copies: 1"}},
      {"keeps each line whole", ES_MULTILINE | ES_AUTOHSCROLL | WS_BORDER,
       {"Paper source: Automatic selection", "Copies: 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui::Reset();
    HWND edit = Make(u"Edit", c.style, 100, 90);
    ASSERT_NE(edit, nullptr);
    ui::RunPendingMessages();
    const std::size_t from = ui::PaintLogLength(edit);
    SetWindowTextW(edit, u"Paper source: Automatic selection\r\nCopies: 1");
    ui::RunPendingMessages();
    EXPECT_EQ(TextsDrawn(edit, from), c.drawn);
  }
}

// A word wider than the edit breaks after the last character that fits.
TEST_F(WrapAndScroll, AWordWiderThanTheEditBreaksWhereItStopsFitting) {
  HWND edit = Make(u"Edit", ES_MULTILINE | WS_BORDER, 40, 90);
  ASSERT_NE(edit, nullptr);
  ui::RunPendingMessages();
  const std::size_t from = ui::PaintLogLength(edit);
  SetWindowTextW(edit, u"WWWWWWWWWW");
  ui::RunPendingMessages();
  const std::vector<std::string> drawn = TextsDrawn(edit, from);
  ASSERT_GT(drawn.size(), 1u);
  std::string joined;
  for (const std::string& line : drawn) {
    EXPECT_FALSE(line.empty());
    joined += line;
  }
  EXPECT_EQ(joined, "WWWWWWWWWW");
}

// The selected item shows in full after LB_SETCURSEL and after the keys move the selection;
// a selection that already shows scrolls nothing.
TEST_F(WrapAndScroll, AListBoxScrollsToTheSelectedItem) {
  HWND list = TenItemList();
  ASSERT_NE(list, nullptr);
  RECT client{};
  GetClientRect(list, &client);
  auto showsInFull = [&](int index) {
    RECT r{};
    if (SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)) == LB_ERR)
      return false;
    return r.top >= 0 && r.bottom <= client.bottom - 4;
  };
  const struct {
    const char* name;
    int key;     // 0: LB_SETCURSEL to `index`
    int index;   // the item selected afterwards
    int top;     // the first item shown afterwards (-1: any that shows it)
  } steps[] = {
      {"LB_SETCURSEL below the rows", 0, 8, -1},
      {"LB_SETCURSEL to a shown item", 0, 7, -2},  // -2: the top stays
      {"LB_SETCURSEL above the rows", 0, 1, 1},
      {"down past the last row", VK_DOWN, 2, -1},
      {"down again", VK_DOWN, 3, -1},
      {"end", VK_END, 9, -1},
      {"home", VK_HOME, 0, 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    const LRESULT before = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
    if (s.key) SendMessageW(list, WM_KEYDOWN, static_cast<WPARAM>(s.key), 0);
    else SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(s.index), 0);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), s.index);
    EXPECT_TRUE(showsInFull(s.index));
    if (s.top >= 0) {
      EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), s.top);
    }
    if (s.top == -2) {
      EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), before);
    }
    // The picture shows it.
    const std::size_t from = ui::PaintLogLength(list);
    InvalidateRect(list, nullptr, TRUE);
    ui::RunPendingMessages();
    const std::vector<std::string> drawn = TextsDrawn(list, from);
    const std::string item = "Item " + std::to_string(s.index);
    bool shown = false;
    for (const std::string& t : drawn) shown = shown || t == item;
    EXPECT_TRUE(shown) << item;
  }
}

// Items deleted below the first row shown bring the rows back up: the list never shows
// rows past its last item, and its rectangles are of the items it holds.
TEST_F(WrapAndScroll, AListBoxScrolledDownShowsItsItemsAfterDeletions) {
  HWND list = TenItemList();
  ASSERT_NE(list, nullptr);
  SendMessageW(list, LB_SETCURSEL, 9, 0);
  ASSERT_GT(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 2);
  for (int i = 9; i >= 2; --i) SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
  ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
  EXPECT_LT(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 2);
  RECT first{}, second{};
  ASSERT_NE(SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first)), LB_ERR);
  ASSERT_NE(SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second)), LB_ERR);
  EXPECT_EQ(first.bottom, second.top);
  const std::size_t from = ui::PaintLogLength(list);
  InvalidateRect(list, nullptr, TRUE);
  ui::RunPendingMessages();
  EXPECT_EQ(TextsDrawn(list, from), (std::vector<std::string>{"Item 0", "Item 1"}));
}

}  // namespace
