// The standard controls as a person sees them: each class in the classic look, read back
// pixel by pixel from a small dialog template.
#include <functional>
#include <string>
#include <vector>

#include "ui_fixture.h"
#include "win/commctrl.h"
#include "win/resources.h"

namespace {

using kovatest::UiTest;
namespace ui = plat::ui;

// Dialog template in resource-script form. Controls are looked up by their ids 2000 to 2013. Sizes
// are in dialog units, so the cases work out pixel positions from each control's client size
// rather than from these numbers.
constexpr const char* kScript =
    "100 DIALOGEX 0, 0, 200, 200\n"
    "STYLE DS_SETFONT | WS_POPUP | WS_VISIBLE\n"
    "FONT 8, \"MS Shell Dlg\", 400, 0, 0x1\n"
    "BEGIN\n"
    "    CONTROL \"Apply\", 2000, \"Button\", BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE, 5, 5, 40, 12\n"
    "    CONTROL \"Keep\", 2001, \"Button\", BS_AUTOCHECKBOX | WS_CHILD | WS_VISIBLE, 5, 20, 60, 10\n"
    "    CONTROL \"Portrait\", 2002, \"Button\", BS_AUTORADIOBUTTON | WS_CHILD | WS_VISIBLE, 5, 32, 60, 10\n"
    "    CONTROL \"Orientation\", 2003, \"Button\", BS_GROUPBOX | WS_CHILD | WS_VISIBLE, 100, 5, 90, 40\n"
    "    CONTROL \"\", 2004, \"ComboBox\", CBS_DROPDOWNLIST | WS_VSCROLL | WS_CHILD | WS_VISIBLE, 5, 45, 80, 60\n"
    "    CONTROL \"\", 2005, \"Edit\", ES_AUTOHSCROLL | WS_BORDER | WS_CHILD | WS_VISIBLE, 5, 62, 60, 12\n"
    "    CONTROL \"\", 2006, \"ScrollBar\", SBS_VERT | WS_CHILD | WS_VISIBLE, 67, 62, 6, 12\n"
    "    CONTROL \"\", 2007, \"ListBox\", WS_VSCROLL | WS_BORDER | WS_CHILD | WS_VISIBLE, 100, 50, 90, 30\n"
    "    CONTROL \"\", 2008, \"ListBox\", WS_VSCROLL | WS_BORDER | WS_CHILD | WS_VISIBLE, 100, 85, 90, 30\n"
    "    CONTROL \"\", 2009, \"ScrollBar\", SBS_HORZ | WS_CHILD | WS_VISIBLE, 5, 80, 80, 8\n"
    "    CONTROL \"\", 2010, \"SysListView32\", LVS_REPORT | LVS_NOCOLUMNHEADER | WS_CHILD | WS_VISIBLE, 100, 120, "
    "90, 30\n"
    "    CONTROL \"\", 2011, \"msctls_trackbar32\", WS_CHILD | WS_VISIBLE, 5, 95, 50, 15\n"
    "    CONTROL \"\", 2012, \"SysTreeView32\", WS_BORDER | WS_CHILD | WS_VISIBLE, 5, 120, 90, 30\n"
    "    CONTROL \"\", 2013, \"Edit\", ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_BORDER | WS_CHILD | WS_VISIBLE, 100, "
    "152, 90, 40\n"
    "END\n";

// All the colours are greys, so their byte order does not matter. kShadow 0xA0 is 160
// (COLOR_BTNSHADOW), kDark 0x69 is 105 (COLOR_3DDKSHADOW), kTrack 0xC8 is 200 (COLOR_SCROLLBAR)
// and kFace 0xF0 is 240 (COLOR_BTNFACE), as in the scheme table below.
constexpr DWORD kFace = 0xF0F0F0, kWindow = 0xFFFFFF, kShadow = 0xA0A0A0, kLight = 0xFFFFFF, kDark = 0x696969,
                kInk = 0x000000, kTrack = 0xC8C8C8;

// One client coordinate together with the pixel expected there.
struct Point {
  int x, y;
  DWORD pixel;
};

// One control to inspect. prepare may be null, in which case nothing runs before the paint.
struct FaceCase {
  const char* name;
  int id;
  std::function<void(HWND)> prepare;
  // The pixels to find, from the control's client size.
  std::function<std::vector<Point>(int w, int h)> points;
  // A colour that must show somewhere in column x (or, when negative, nowhere in the control).
  int column = 0;
  // The loop below ignores column as a coordinate. At 0 the search is skipped; at -2 columnPixel
  // must appear somewhere in column w - 11; at any other value it must not appear there.
  DWORD columnPixel = 0;
};

// Adds n strings named by letter: i = 2 gives u"Row C".
void AddRows(HWND list, int n) {
  for (int i = 0; i < n; ++i) {
    const std::u16string text = u"Row " + std::u16string(1, static_cast<char16_t>(u'A' + i));
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
}

class UiControlFaces : public UiTest {};

// Each case prepares its control, forces a repaint, and compares chosen pixels computed from the
// client size. Cases with a column value also search the scroll-bar column.
TEST_F(UiControlFaces, EachStandardControlShowsItsClassicShape) {
  HMODULE m = LoadScript(u"Faces", kScript);
  HWND dlg = CreateDialogParamW(m, MAKEINTRESOURCEW(100), nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  const FaceCase cases[] = {
      {"PushButtonIsRaised", 2000, nullptr,
       [](int w, int h) { return std::vector<Point>{{0, 0, kLight}, {w - 1, h - 1, kDark}, {w - 2, h - 2, kShadow}}; }},
      {"CheckBoxIsASunkenSquareWithATick", 2001,
       [](HWND c) { SendMessageW(c, BM_SETCHECK, BST_CHECKED, 0); },
       [](int, int h) {
         // The check box is a 13-pixel square centred vertically: a client height of 16 gives top
         // = 1.
         const int top = (h - 13) / 2;
         return std::vector<Point>{{0, top, kShadow}, {1, top + 1, kDark}, {12, top + 12, kLight},
                                   {6, top + 7, kInk}, {3, top + 3, kWindow}};
       }},
      {"RadioButtonIsRound", 2002, [](HWND c) { SendMessageW(c, BM_SETCHECK, BST_CHECKED, 0); },
       [](int, int h) {
         // The radio circle fits a 12-pixel box. Its corners (0,top) and (11,top+11) lie outside
         // the circle and so show the face colour.
         const int top = (h - 12) / 2;
         return std::vector<Point>{{0, top, kFace}, {11, top + 11, kFace}, {5, top, kShadow},
                                   {5, top + 5, kInk}, {3, top + 8, kWindow}};
       }},
      {"GroupBoxIsAnEtchedFrame", 2003, nullptr,
       [](int w, int h) {
         // The etched line on the left at half height is a shadow column with a light column just
         // inside it.
         return std::vector<Point>{{0, h / 2, kShadow}, {1, h / 2, kLight}, {w / 2, h - 2, kShadow},
                                   {w - 2, h / 2, kShadow}, {w / 2, h / 2, kFace}};
       }},
      {"DropDownComboHasASunkenFieldAndAnArrow", 2004, nullptr,
       [](int w, int h) {
         // The arrow button is 17 pixels wide inside a 2-pixel border: a width of 120 puts its
         // left edge at 101.
         const int arrowLeft = w - 2 - 17;
         return std::vector<Point>{{0, 0, kShadow}, {1, 1, kDark}, {arrowLeft, 2, kLight},
                                   {arrowLeft + 8, 2 + (h - 5) / 2, kInk}, {4, h / 2, kWindow}};
       }},
      {"EditIsSunken", 2005, nullptr,
       [](int w, int h) {
         // Shadow and dark on the outer top-left, light on the bottom-right, and the window colour
         // in the middle give the sunken look.
         return std::vector<Point>{{0, 0, kShadow}, {1, 1, kDark}, {w - 1, h - 1, kLight}, {w / 2, h / 2, kWindow}};
       }},
      {"SpinBarShowsItsTwoArrows", 2006, nullptr,
       [](int w, int h) {
         // A vertical bar this short is split into two arrow halves of h/2 each. The ink is
         // checked at the centre of each half.
         const int arrow = h / 2;
         return std::vector<Point>{{0, 0, kLight}, {(w - 1) / 2, (arrow - 1) / 2, kInk},
                                   {(w - 1) / 2, arrow + (arrow - 1) / 2, kInk}};
       }},
      {"ListWithMoreRowsThanItShowsHasAScrollBar", 2007, [](HWND c) { AddRows(c, 12); },
       [](int, int) { return std::vector<Point>{{0, 0, kShadow}}; }, -2, kTrack},
      {"ListWhoseRowsAllShowHasNone", 2008, [](HWND c) { AddRows(c, 2); },
       [](int, int) { return std::vector<Point>{{0, 0, kShadow}}; }, -1, kTrack},
      {"HorizontalScrollBarHasArrowsTrackAndThumb", 2009, nullptr,
       [](int w, int h) {
         // The left arrow is 17 pixels wide, so its centre column is 8. The middle of the bar
         // shows the track colour.
         return std::vector<Point>{{0, 0, kLight}, {(17 - 1) / 2, (h - 1) / 2, kInk}, {w / 2, h / 2, kTrack},
                                   {w - 1, h - 1, kDark}};
       }},
      {"ListViewWithMoreRowsThanItShowsHasAScrollBar", 2010,
       [](HWND c) {
         // Twelve rows are more than 30 dialog units can show. pszText points into a local string
         // that lives until SendMessageW returns.
         for (int i = 0; i < 12; ++i) {
           std::u16string text = u"Row";
           LVITEMW it{};
           it.mask = LVIF_TEXT;
           it.iItem = i;
           it.pszText = text.data();
           SendMessageW(c, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
         }
       },
       [](int, int) { return std::vector<Point>{}; }, -2, kTrack},
      {"TreeWithMoreRowsThanItShowsHasAScrollBar", 2012,
       [](HWND c) {
         // Each item is added at root level after the last one, giving twelve top-level rows.
         for (int i = 0; i < 12; ++i) {
           std::u16string text = u"Page";
           TVINSERTSTRUCTW in{};
           in.hParent = TVI_ROOT;
           in.hInsertAfter = TVI_LAST;
           in.item.mask = TVIF_TEXT;
           in.item.pszText = text.data();
           SendMessageW(c, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in));
         }
       },
       [](int, int) { return std::vector<Point>{}; }, -2, kTrack},
      {"MultiLineEditWithMoreLinesThanItShowsHasAScrollBar", 2013,
       [](HWND c) { SetWindowTextW(c, u"Paper size: A4\r\nSource: Auto\r\nType: Plain\r\nCopies: 1\r\nColour: Grey\r\nScale: 100\r\nDuplex: Off\r\nStaple: Off"); },
       [](int w, int h) { return std::vector<Point>{{0, 0, kShadow}, {w - 1, h - 1, kLight}}; }, -2, kTrack},
      {"TrackbarHasAChannelAndARaisedThumb", 2011, nullptr,
       [](int w, int h) {
         // The first point's y is clamped to 0 when the control is less than 20 pixels tall: h =
         // 15 gives 7 - 10, so 0 is used.
         return std::vector<Point>{{0, h / 2 - 10 < 0 ? 0 : h / 2 - 10, kLight}, {w / 2, h / 2 - 2, kShadow}};
       }},
  };
  // GetDlgItem is checked with ASSERT, so one missing id ends the whole test.
  for (const FaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND control = GetDlgItem(dlg, c.id);
    ASSERT_NE(control, nullptr);
    if (c.prepare) c.prepare(control);
    // The control is invalidated with erase and pending messages are run, so the paint has
    // finished before any pixel is read.
    InvalidateRect(control, nullptr, TRUE);
    ui::RunPendingMessages();
    RECT r{};
    GetClientRect(control, &r);
    // The client rect starts at 0,0, so right and bottom are the width and height.
    const int w = static_cast<int>(r.right), h = static_cast<int>(r.bottom);
    for (const Point& p : c.points(w, h)) {
      SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
      EXPECT_EQ(ui::PixelAt(control, p.x, p.y), p.pixel);
    }
    if (c.column == 0) continue;
    // The scroll bar's column: 2 pixels in from the edge and half a bar wide.
    const int x = w - 2 - 9;
    bool found = false;
    // The scan stops at the first row that matches.
    for (int y = 0; y < h && !found; ++y) found = ui::PixelAt(control, x, y) == c.columnPixel;
    EXPECT_EQ(found, c.column == -2);
  }
  DestroyWindow(dlg);
}

// An edit's text stops at its edge and, in a multi-line edit, at the left of its scroll bar:
// the edge and the bar look the same whether the lines are short or run far past them.
TEST_F(UiControlFaces, EditTextStopsAtTheEdgeAndTheScrollBar) {
  // Each test loads the same script and makes its own dialog.
  HMODULE m = LoadScript(u"Faces", kScript);
  HWND dlg = CreateDialogParamW(m, MAKEINTRESOURCEW(100), nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  const std::u16string wide = u"Paper source: Automatic selection with a long tail";
  std::u16string shortLines, wideLines;
  for (int i = 0; i < 8; ++i) {
    // Separators go only between lines, so each text has exactly 8 lines.
    shortLines += std::u16string(i ? u"\r\n" : u"") + u"A4";
    wideLines += std::u16string(i ? u"\r\n" : u"") + wide;
  }
  // The multi-line band covers the 2-pixel border plus the scroll bar's width taken from the
  // system metric.
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  const struct {
    const char* name;
    int id;
    std::u16string shortText, wideText;
    int band;  // how many columns left of the right edge keep their look
  } cases[] = {
      {"SingleLineEditKeepsItsRightEdge", 2005, u"A4", wide, 2},
      {"MultiLineEditKeepsItsScrollBar", 2013, shortLines, wideLines, 2 + bar},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND control = GetDlgItem(dlg, c.id);
    ASSERT_NE(control, nullptr);
    // Lines that do not wrap (a multi-line edit without ES_AUTOHSCROLL wraps them).
    SetWindowLongW(control, GWL_STYLE, GetWindowLongW(control, GWL_STYLE) | ES_AUTOHSCROLL);
    RECT r{};
    GetClientRect(control, &r);
    // Sets the text, repaints, and collects the rightmost c.band columns row by row. The rect r is
    // read once, so the client size must not change with the text.
    auto band = [&](const std::u16string& text) {
      SetWindowTextW(control, text.c_str());
      InvalidateRect(control, nullptr, TRUE);
      ui::RunPendingMessages();
      std::vector<DWORD> pixels;
      for (int y = 0; y < r.bottom; ++y)
        for (int x = static_cast<int>(r.right) - c.band; x < r.right; ++x) pixels.push_back(ui::PixelAt(control, x, y));
      return pixels;
    };
    const std::vector<DWORD> plain = band(c.shortText);
    // Equal bands mean the long lines painted nothing over the border or the bar.
    EXPECT_EQ(band(c.wideText), plain);
  }
  DestroyWindow(dlg);
}

TEST_F(UiControlFaces, GroupBoxLiesUnderTheControlsItFrames) {
  HMODULE m = LoadScript(u"Faces", kScript);
  HWND dlg = CreateDialogParamW(m, MAKEINTRESOURCEW(100), nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  // A radio button inside the group box, created after it (beneath it in z-order).
  HWND group = GetDlgItem(dlg, 2003);
  RECT g{};
  GetWindowRect(group, &g);
  // A point 10 pixels right and 30 down from the box's top-left, converted from screen to dialog
  // client coordinates.
  POINT at{g.left + 10, g.top + 30};
  ScreenToClient(dlg, &at);
  HWND radio = CreateWindowExW(0, u"Button", u"Landscape", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, at.x, at.y,
                               100, 20, dlg, reinterpret_cast<HMENU>(2020), nullptr, nullptr);
  ASSERT_NE(radio, nullptr);
  // The picture is indexed row-major as y * width + x.
  const ui::Picture p = ui::Compose(dlg);
  RECT d{};
  GetWindowRect(dlg, &d);
  // The radio's circle at its left shows the circle's shadow, not the group box's face.
  const int x = at.x + 5, y = at.y + (20 - 12) / 2;
  // Guards the index before the picture's pixels are read.
  ASSERT_LT(static_cast<std::size_t>(y) * p.width + x, p.pixels.size());
  EXPECT_EQ(p.pixels[static_cast<std::size_t>(y) * p.width + x], kShadow);
  DestroyWindow(dlg);
}

TEST_F(UiControlFaces, EverySystemColourIndexHasItsSchemeColour) {
  struct Row {
    int index;
    COLORREF colour;
  };
  // Expected colour for each index. Every row is checked twice, once through GetSysColor and once
  // by painting with its brush.
  const Row rows[] = {
      {COLOR_SCROLLBAR, RGB(200, 200, 200)},
      {COLOR_BACKGROUND, RGB(0, 0, 0)},
      {COLOR_ACTIVECAPTION, RGB(153, 180, 209)},
      {COLOR_INACTIVECAPTION, RGB(191, 205, 219)},
      {COLOR_MENU, RGB(240, 240, 240)},
      {COLOR_WINDOW, RGB(255, 255, 255)},
      {COLOR_WINDOWFRAME, RGB(100, 100, 100)},
      {COLOR_MENUTEXT, RGB(0, 0, 0)},
      {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
      {COLOR_CAPTIONTEXT, RGB(0, 0, 0)},
      {COLOR_ACTIVEBORDER, RGB(180, 180, 180)},
      {COLOR_INACTIVEBORDER, RGB(244, 247, 252)},
      {COLOR_APPWORKSPACE, RGB(171, 171, 171)},
      {COLOR_HIGHLIGHT, RGB(0, 120, 215)},
      {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)},
      {COLOR_BTNFACE, RGB(240, 240, 240)},
      {COLOR_BTNSHADOW, RGB(160, 160, 160)},
      {COLOR_GRAYTEXT, RGB(109, 109, 109)},
      {COLOR_BTNTEXT, RGB(0, 0, 0)},
      {COLOR_INACTIVECAPTIONTEXT, RGB(0, 0, 0)},
      {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)},
      {COLOR_3DDKSHADOW, RGB(105, 105, 105)},
      {COLOR_3DLIGHT, RGB(227, 227, 227)},
      {COLOR_INFOTEXT, RGB(0, 0, 0)},
      {COLOR_INFOBK, RGB(255, 255, 225)},
      {COLOR_HOTLIGHT, RGB(0, 102, 204)},
      {COLOR_GRADIENTACTIVECAPTION, RGB(185, 209, 234)},
      {COLOR_GRADIENTINACTIVECAPTION, RGB(215, 228, 242)},
      {COLOR_MENUHILIGHT, RGB(0, 120, 215)},
      {COLOR_MENUBAR, RGB(240, 240, 240)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.index);
    EXPECT_EQ(GetSysColor(r.index), r.colour);
    // Its brush paints the same colour.
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 1, 1);
    ReleaseDC(nullptr, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT one{0, 0, 1, 1};
    FillRect(dc, &one, GetSysColorBrush(r.index));
    EXPECT_EQ(GetPixel(dc, 0, 0), r.colour);
    // The old object is selected back before the DC and the bitmap are deleted, so the bitmap is
    // no longer selected when it is freed.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
}

}  // namespace
