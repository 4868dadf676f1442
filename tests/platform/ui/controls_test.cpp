// The standard controls: what a person's action sends to the parent, in order.
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "ui_fixture.h"
#include "win/commctrl.h"

namespace {

using kovatest::UiTest;
namespace ui = plat::ui;

// Points at the running fixture's notes_ between SetUp and TearDown. While it is null, ParentProc
// records nothing.
std::vector<std::string>* gNotes = nullptr;

// Records a WM_COMMAND as its notification code in decimal: BN_CLICKED gives "0", EN_CHANGE "768",
// EN_UPDATE "1024". Records WM_HSCROLL as "h<code>:<position>": SB_ENDSCROLL gives "h8:0".
LRESULT ParentProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && gNotes) gNotes->push_back(std::to_string(HIWORD(wParam)));
  if (msg == WM_HSCROLL && gNotes)
    gNotes->push_back("h" + std::to_string(LOWORD(wParam)) + ":" + std::to_string(HIWORD(wParam)));
  return DefWindowProcW(h, msg, wParam, lParam);
}

// prepare runs before the notes are cleared, so whatever it triggers is not counted. act always
// runs. check runs after the notes are compared. A null prepare or check is skipped.
struct ControlCase {
  const char* name;
  const char16_t* cls;
  DWORD style;
  std::function<void(HWND)> prepare;  // before the notes are taken
  std::function<void(HWND)> act;
  std::vector<std::string> notes;
  std::function<void(HWND)> check;
};

class UiControls : public UiTest {
 protected:
  // Registers the parent class that records notes, then points gNotes at this fixture's list.
  void SetUp() override {
    UiTest::SetUp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = &ParentProc;
    wc.lpszClassName = u"NotesParent";
    RegisterClassW(&wc);
    gNotes = &notes_;
  }
  void TearDown() override {
    gNotes = nullptr;
    UiTest::TearDown();
  }
  std::vector<std::string> notes_;
};

TEST_F(UiControls, NotificationsOfEachControlClassInOrder) {
  // Adds b, a, c in that order, so a sorted list reads a, b, c and an unsorted one b, a, c. The
  // class-name buffer holds 16 characters.
  auto fill = [](HWND c) {
    WCHAR cls[16] = {};
    GetClassNameW(c, cls, 16);
    const bool combo = std::u16string(cls) == u"ComboBox";
    for (const char16_t* s : {u"b", u"a", u"c"})
      SendMessageW(c, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  };
  // Gives focus to the control and then back to its parent, producing a set-focus note and a
  // kill-focus note.
  auto focusInOut = [](HWND c) {
    SetFocus(c);
    SetFocus(GetParent(c));
  };
  // Sends down, up, double-click, up, in the order a real double click arrives.
  auto doubleClick = [](HWND c) {
    SendMessageW(c, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    SendMessageW(c, WM_LBUTTONUP, 0, 0);
    SendMessageW(c, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
    SendMessageW(c, WM_LBUTTONUP, 0, 0);
  };
  // Expected notes are in arrival order. The trackbar drag to 12 goes past the range 0..10 and
  // reads back as 10: thumb track, thumb position, then end. ComboDropDownList is unsorted, so
  // index 1 is "a".
  const ControlCase cases[] = {
      {"PushButtonWithNotify", u"Button", BS_PUSHBUTTON | BS_NOTIFY, nullptr, [](HWND c) { ui::Click(c); },
       {"6", "0"}, nullptr},
      {"PushButtonPlain", u"Button", BS_PUSHBUTTON, nullptr, [](HWND c) { ui::Click(c); }, {"0"}, nullptr},
      // Focus notifications come only with BS_NOTIFY, whatever the button's type.
      {"OwnerDrawnClickHasNoFocusNote", u"Button", BS_OWNERDRAW, nullptr, [](HWND c) { ui::Click(c); }, {"0"},
       nullptr},
      {"OwnerDrawnFocusComesAndGoesUnannounced", u"Button", BS_OWNERDRAW, nullptr, focusInOut, {}, nullptr},
      {"PushButtonWithNotifyAnnouncesFocus", u"Button", BS_PUSHBUTTON | BS_NOTIFY, nullptr, focusInOut, {"6", "7"},
       nullptr},
      // A double click: owner-drawn and radio buttons report it; a plain push button takes the
      // second press as another click.
      {"OwnerDrawnDoubleClick", u"Button", BS_OWNERDRAW, nullptr, doubleClick, {"0", "5"}, nullptr},
      {"RadioButtonDoubleClick", u"Button", BS_RADIOBUTTON, nullptr, doubleClick, {"0", "5"}, nullptr},
      {"PushButtonDoubleClickIsTwoClicks", u"Button", BS_PUSHBUTTON, nullptr, doubleClick, {"0", "0"}, nullptr},
      {"PushButtonWithNotifyDoubleClick", u"Button", BS_PUSHBUTTON | BS_NOTIFY, nullptr, doubleClick,
       {"6", "0", "5"}, nullptr},
      {"AutoCheckBoxTogglesTwice", u"Button", BS_AUTOCHECKBOX, nullptr,
       [](HWND c) {
         // The first click checks and the second unchecks, each sending BN_CLICKED "0".
         ui::Click(c);
         ui::Click(c);
       },
       {"0", "0"}, [](HWND c) { EXPECT_EQ(ui::CheckState(c), BST_UNCHECKED); }},
      {"PlainCheckBoxLeavesTheStateToTheParent", u"Button", BS_CHECKBOX, nullptr, [](HWND c) { ui::Click(c); }, {"0"},
       [](HWND c) { EXPECT_EQ(ui::CheckState(c), BST_UNCHECKED); }},
      {"DisabledButtonSendsNothing", u"Button", BS_PUSHBUTTON | WS_DISABLED, nullptr,
       [](HWND c) { EXPECT_FALSE(ui::Click(c)); }, {}, nullptr},
      {"EditTyping", u"Edit", ES_AUTOHSCROLL, nullptr, [](HWND c) { ui::Type(c, u"ab"); },
       {"256", "1024", "768", "1024", "768"}, [](HWND c) { EXPECT_EQ(ui::Text(c), u"ab"); }},
      {"EditLimitStopsTyping", u"Edit", 0,
       [](HWND c) {
         // Focus is set in prepare, so EN_SETFOCUS "256" is not recorded. The third character
         // meets the limit and gives EN_MAXTEXT "1281" in place of an update and a change.
         SendMessageW(c, EM_LIMITTEXT, 2, 0);
         SetFocus(c);
       },
       [](HWND c) { ui::Type(c, u"abc"); }, {"1024", "768", "1024", "768", "1281"},
       [](HWND c) { EXPECT_EQ(ui::Text(c), u"ab"); }},
      {"EditNumberRefusesLetters", u"Edit", ES_NUMBER, [](HWND c) { SetFocus(c); },
       [](HWND c) { ui::Type(c, u"1x2"); }, {"1024", "768", "1024", "768"},
       [](HWND c) { EXPECT_EQ(ui::Text(c), u"12"); }},
      {"EditPasswordShowsStars", u"Edit", ES_PASSWORD, [](HWND c) { SetFocus(c); },
       [](HWND c) {
         // Pending messages are run so that the paint is in the log before check reads it. The
         // last entry shows one star for each of the two characters.
         ui::ReplaceText(c, u"pw");
         ui::RunPendingMessages();
       },
       {"1024", "768", "1024", "768"},
       [](HWND c) {
         EXPECT_EQ(ui::Text(c), u"pw");
         EXPECT_EQ(SendMessageW(c, EM_GETPASSWORDCHAR, 0, 0), u'*');
         const auto log = ui::PaintLog(c);
         ASSERT_FALSE(log.empty());
         EXPECT_EQ(log.back(), "text 2,2 **");
       }},
      {"ListBoxSorted", u"ListBox", LBS_NOTIFY | LBS_SORT, fill, [](HWND c) { ui::SelectItemText(c, u"c"); },
       {"4", "1"},
       [](HWND c) {
         // Sorted order puts "c" at index 2. The notes are 4 then 1 (LBN_SETFOCUS, LBN_SELCHANGE).
         EXPECT_EQ(ui::Items(c), (std::vector<std::u16string>{u"a", u"b", u"c"}));
         EXPECT_EQ(ui::Selection(c), 2);
       }},
      {"ListBoxWithoutNotify", u"ListBox", 0, fill, [](HWND c) { ui::SelectItem(c, 1); }, {}, nullptr},
      {"ListBoxSameItemAgain", u"ListBox", LBS_NOTIFY, fill,
       [](HWND c) {
         // Picking the same item again adds no second selection-change note.
         ui::SelectItem(c, 0);
         ui::SelectItem(c, 0);
       },
       {"4", "1"}, nullptr},
      {"ComboDropDownList", u"ComboBox", CBS_DROPDOWNLIST, fill, [](HWND c) { ui::SelectItem(c, 1); },
       {"3", "7", "1", "9", "8"}, [](HWND c) { EXPECT_EQ(ui::Text(c), u"a"); }},
      {"ComboSameItemHasNoSelChange", u"ComboBox", CBS_DROPDOWNLIST,
       [fill](HWND c) {
         // Item 0 is already selected and focus is set here, so the focus note "3" falls before
         // the notes are taken. Reselecting item 0 then gives drop-down, end-ok and close-up (7,
         // 9, 8) but no selection change "1".
         fill(c);
         SendMessageW(c, CB_SETCURSEL, 0, 0);
         SetFocus(c);
       },
       [](HWND c) { ui::SelectItem(c, 0); }, {"7", "9", "8"}, nullptr},
      {"TrackbarDrag", TRACKBAR_CLASSW, 0, [](HWND c) { SendMessageW(c, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10)); },
       [](HWND c) { ui::DragSlider(c, 12); }, {"h5:10", "h4:10", "h8:0"},
       [](HWND c) { EXPECT_EQ(SendMessageW(c, TBM_GETPOS, 0, 0), 10); }},
      {"TrackbarKeys", TRACKBAR_CLASSW, 0,
       [](HWND c) {
         // Range 0..10, page 4. Right moves a line to 1, Next a page to 5, Home to 0: codes 1, 3
         // and 6, each followed by end-track 8.
         SendMessageW(c, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
         SendMessageW(c, TBM_SETPAGESIZE, 0, 4);
       },
       [](HWND c) {
         SendMessageW(c, WM_KEYDOWN, VK_RIGHT, 0);
         SendMessageW(c, WM_KEYDOWN, VK_NEXT, 0);
         SendMessageW(c, WM_KEYDOWN, VK_HOME, 0);
       },
       {"h1:0", "h8:0", "h3:0", "h8:0", "h6:0", "h8:0"},
       [](HWND c) { EXPECT_EQ(SendMessageW(c, TBM_GETPOS, 0, 0), 0); }},
      {"ScrollBarArrows", u"ScrollBar", SBS_HORZ,
       [](HWND c) {
         // Range 0..10 with the thumb at 5 and no redraw, so both arrows can move it.
         SendMessageW(c, SBM_SETRANGE, 0, 10);
         SendMessageW(c, SBM_SETPOS, 5, FALSE);
       },
       [](HWND c) {
         // ClickScrollBar returns true when the click lands on the part named: line up gives
         // "h0:0", then the end note.
         EXPECT_TRUE(ui::ClickScrollBar(c, SB_LINEUP));
         EXPECT_TRUE(ui::ClickScrollBar(c, SB_LINEDOWN));
       },
       {"h0:0", "h8:0", "h1:0", "h8:0"}, nullptr},
      {"ScrollBarPageAreas", u"ScrollBar", SBS_HORZ,
       [](HWND c) {
         SendMessageW(c, SBM_SETRANGE, 0, 10);
         SendMessageW(c, SBM_SETPOS, 5, FALSE);
       },
       [](HWND c) {
         // Page up from 5 gives "h2:0", and page down gives "h3:0".
         EXPECT_TRUE(ui::ClickScrollBar(c, SB_PAGEUP));
         EXPECT_TRUE(ui::ClickScrollBar(c, SB_PAGEDOWN));
       },
       {"h2:0", "h8:0", "h3:0", "h8:0"}, nullptr},
      {"ScrollBarThumbDrag", u"ScrollBar", SBS_HORZ, [](HWND c) { SendMessageW(c, SBM_SETRANGE, 0, 10); },
       [](HWND c) { EXPECT_TRUE(ui::ClickScrollBar(c, SB_THUMBPOSITION, 8)); }, {"h5:8", "h4:8", "h8:0"},
       [](HWND) { EXPECT_EQ(GetCapture(), nullptr); }},
      {"ScrollBarThumbAtTheStartHasNoPageBefore", u"ScrollBar", SBS_HORZ,
       [](HWND c) { SendMessageW(c, SBM_SETRANGE, 0, 10); },
       [](HWND c) { EXPECT_FALSE(ui::ClickScrollBar(c, SB_PAGEUP)); }, {}, nullptr},
      {"ScrollBarDisabledArrows", u"ScrollBar", SBS_HORZ,
       [](HWND c) {
         // Only the left arrow is disabled, so the first line-up click records nothing and
         // line-down gives "h1:0". After ESB_DISABLE_BOTH nothing is recorded; after
         // ESB_ENABLE_BOTH line-up gives "h0:0".
         SendMessageW(c, SBM_SETRANGE, 0, 10);
         EXPECT_TRUE(EnableScrollBar(c, SB_CTL, ESB_DISABLE_LTUP));
       },
       [](HWND c) {
         ui::ClickScrollBar(c, SB_LINEUP);
         ui::ClickScrollBar(c, SB_LINEDOWN);
         SendMessageW(c, SBM_ENABLE_ARROWS, ESB_DISABLE_BOTH, 0);
         ui::ClickScrollBar(c, SB_LINEDOWN);
         SendMessageW(c, SBM_ENABLE_ARROWS, ESB_ENABLE_BOTH, 0);
         ui::ClickScrollBar(c, SB_LINEUP);
       },
       {"h1:0", "h8:0", "h0:0", "h8:0"}, nullptr},
      {"StaticNotify", u"Static", SS_NOTIFY, nullptr, [](HWND c) { SendMessageW(c, WM_LBUTTONUP, 0, 0); }, {"0"},
       nullptr},
  };
  // Each case gets a fresh visible parent and a 100x60 control with id 7. Both are destroyed with
  // the parent at the end of the case.
  for (const ControlCase& c : cases) {
    HWND parent = CreateWindowExW(0, u"NotesParent", u"P", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                                  nullptr, nullptr);
    HWND control = CreateWindowExW(0, c.cls, u"", WS_CHILD | WS_VISIBLE | c.style, 0, 0, 100, 60, parent,
                                   reinterpret_cast<HMENU>(7), nullptr, nullptr);
    ASSERT_NE(control, nullptr) << c.name;
    if (c.prepare) c.prepare(control);
    // Notes are cleared only after prepare, so only act's notes are compared.
    notes_.clear();
    c.act(control);
    EXPECT_EQ(notes_, c.notes) << c.name;
    if (c.check) c.check(control);
    DestroyWindow(parent);
  }
}

// A scroll bar whose range is wider than its pixels by far (up to the whole int range) places
// its thumb and reads a drag back without overflow: the thumb dragged to the middle stands
// near the middle position, to either end on that end's position.
LRESULT ThumbFollowingParentProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The position in HIWORD(wParam) holds only 16 bits, so the wide positions in this test can only
  // be read through SIF_TRACKPOS.
  if (msg == WM_HSCROLL && LOWORD(wParam) == SB_THUMBPOSITION) {
    // As an application does: the bar's position becomes where the thumb was let go.
    auto bar = reinterpret_cast<HWND>(lParam);
    // Aggregate order is cbSize, fMask, nMin, nMax, nPage, nPos, nTrackPos; only nTrackPos is
    // asked for.
    SCROLLINFO track{sizeof track, SIF_TRACKPOS, 0, 0, 0, 0, 0};
    if (GetScrollInfo(bar, SB_CTL, &track)) SetScrollPos(bar, SB_CTL, track.nTrackPos, TRUE);
    return 0;
  }
  return DefWindowProcW(h, msg, wParam, lParam);
}

TEST_F(UiControls, AWideScrollBarRangePlacesAndReadsItsThumb) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &ThumbFollowingParentProc;
  wc.lpszClassName = u"ThumbFollowingParent";
  RegisterClassW(&wc);
  const struct {
    int min, max;
  } ranges[] = {{0, 100000000}, {-1073741824, 1073741823}, {INT_MIN, INT_MAX}};
  for (const auto& r : ranges) {
    SCOPED_TRACE(std::to_string(r.min) + ".." + std::to_string(r.max));
    HWND parent = CreateWindowExW(0, u"ThumbFollowingParent", u"P", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                                  nullptr, nullptr, nullptr);
    HWND bar = CreateWindowExW(0, u"ScrollBar", u"", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, 0, 100, 20, parent,
                               reinterpret_cast<HMENU>(7), nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    // Sets the range and puts the position at max, with a page of 0.
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_POS, r.min, r.max, 0, r.max, 0};
    SetScrollInfo(bar, SB_CTL, &info, TRUE);
    UpdateWindow(bar);
    EXPECT_TRUE(ui::ClickScrollBar(bar, SB_THUMBPOSITION, r.min));
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), r.min);
    // INT_MIN + INT_MAX is -1, which divides to 0 because division truncates toward zero. The
    // range 0..100000000 gives 50000000.
    const int middle = static_cast<int>((static_cast<long long>(r.min) + r.max) / 2);
    EXPECT_TRUE(ui::ClickScrollBar(bar, SB_THUMBPOSITION, middle));
    const long long off = static_cast<long long>(GetScrollPos(bar, SB_CTL)) - middle;
    // The tolerance is one twentieth of the span: 5000000 for 0..100000000.
    EXPECT_LE(off < 0 ? -off : off, (static_cast<long long>(r.max) - r.min) / 20);
    EXPECT_TRUE(ui::ClickScrollBar(bar, SB_THUMBPOSITION, r.max));
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), r.max);
    DestroyWindow(parent);
  }
}

TEST_F(UiControls, AutomaticRadioButtonsUncheckTheirGroupOnly) {
  HWND parent = CreateWindowExW(0, u"NotesParent", u"P", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                                nullptr, nullptr);
  HWND r[4];
  // WS_GROUP on buttons 0 and 2 makes two groups, {0,1} and {2,3}. Clicking 1 unchecks 0 but
  // leaves 2 checked.
  for (int i = 0; i < 4; ++i)
    r[i] = CreateWindowExW(0, u"Button", u"r", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | ((i % 2 == 0) ? WS_GROUP : 0),
                           0, 20 * i, 50, 20, parent, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(10 + i)), nullptr,
                           nullptr);
  ui::Click(r[0]);
  ui::Click(r[2]);
  ui::Click(r[1]);
  EXPECT_EQ(ui::CheckState(r[0]), BST_UNCHECKED);
  EXPECT_EQ(ui::CheckState(r[1]), BST_CHECKED);
  EXPECT_EQ(ui::CheckState(r[2]), BST_CHECKED);  // another group
  EXPECT_EQ(ui::CheckState(r[3]), BST_UNCHECKED);
}

TEST_F(UiControls, SubclassingSeesMessagesFirstAndPassesThemOn) {
  // Static so the capture-less lambda, turned into a plain function pointer by unary +, can reach
  // them. seen is reset because statics keep their values across runs.
  static WNDPROC original = nullptr;
  static int seen = 0;
  seen = 0;
  HWND parent = CreateWindowExW(0, u"NotesParent", u"P", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                                nullptr, nullptr);
  HWND edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, parent,
                              reinterpret_cast<HMENU>(3), nullptr, nullptr);
  // SetWindowLongPtrW returns the edit's previous procedure, which the lambda calls for every
  // message it does not swallow.
  original = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_CHAR) {
          ++seen;
          // Returning without passing 'x' on keeps it out of the edit.
          if (w == u'x') return 0;  // swallowed
        }
        return CallWindowProcW(original, h, m, w, l);
      })));
  // All three WM_CHARs reach the subclass, but only 'a' and 'b' reach the edit.
  EXPECT_TRUE(ui::Type(edit, u"axb"));
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(ui::Text(edit), u"ab");
}

// A list whose items all have one height: a new height reaches the items it holds already,
// and every item's place follows from it; a variable list changes only the item named.
TEST_F(UiControls, FixedItemHeightReachesTheItemsAlreadyThere) {
  HWND parent = CreateWindowExW(0, u"NotesParent", u"", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
  struct Case {
    DWORD style;
    // Both styles must put item 1's top at 40 once item 0 is 40 tall.
    LONG secondTop;  // after item 0 was given 40
  } const cases[] = {{LBS_OWNERDRAWFIXED, 40}, {LBS_OWNERDRAWVARIABLE, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    HWND list = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | c.style, 0, 0, 200, 200, parent,
                                reinterpret_cast<HMENU>(7), nullptr, nullptr);
    // These owner-drawn lists lack LBS_HASSTRINGS, so lParam is stored as each item's data, not as
    // a string.
    for (LPARAM data : {1, 2, 3}) SendMessageW(list, LB_ADDSTRING, 0, data);
    RECT before{};
    SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&before));
    // LB_SETITEMHEIGHT returns 0 when it succeeds.
    EXPECT_EQ(SendMessageW(list, LB_SETITEMHEIGHT, 0, 40), 0);
    RECT second{}, third{};
    SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    SendMessageW(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&third));
    EXPECT_EQ(second.top, c.secondTop);
    if (c.style == LBS_OWNERDRAWFIXED) {
      // In a fixed list every item is 40 tall, so item 2 starts at 2 * 40 = 80.
      EXPECT_EQ(third.top, 80);
      EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 2, 0), 40);
    } else {
      // In a variable list item 2 starts at 40 plus item 1's unchanged height.
      EXPECT_EQ(third.top - second.top, before.bottom - before.top);  // item 1 kept its height
    }
    DestroyWindow(list);
  }
  DestroyWindow(parent);
}

}  // namespace
