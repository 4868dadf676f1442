// The picture of a window with a dialog open over it: the window stands where a picture of it
// alone shows it, and the dialog stands over it with its frame and caption bar.
#include <cstddef>
#include <cstdint>

#include "ui_fixture.h"
#include "win/resources.h"

namespace screen_compose_test {

using kovatest::UiTest;
namespace ui = plat::ui;

// A window whose left column and top row are covered by a control, and a small captioned
// dialog at the dialog-unit positions the cases give.
constexpr const char* kScript =
    "100 DIALOGEX 0, 0, 200, 150\n"
    "STYLE DS_SETFONT | WS_POPUP | WS_VISIBLE\n"
    "FONT 8, \"MS Shell Dlg\", 400, 0, 0x1\n"
    "BEGIN\n"
    "    CONTROL \"\", 1000, \"Edit\", WS_BORDER | WS_CHILD | WS_VISIBLE, 0, 0, 200, 150\n"
    "END\n"
    "200 DIALOGEX 0, 0, 80, 40\n"
    "STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
    "CAPTION \"Over\"\n"
    "FONT 8, \"MS Shell Dlg\", 400, 0, 0x1\n"
    "BEGIN\n"
    "END\n"
    "201 DIALOGEX 40, 50, 80, 40\n"
    "STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
    "CAPTION \"Over\"\n"
    "FONT 8, \"MS Shell Dlg\", 400, 0, 0x1\n"
    "BEGIN\n"
    "END\n";

struct Case {
  WORD dialog;
  // Whether the dialog's frame starts at the picture's corner (moved in from above and left
  // of the window) rather than around the dialog's own place.
  bool movedIn;
};

class ScreenCompose : public UiTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ScreenCompose, TheWindowStandsAtItsOwnPlaceUnderTheDialog) {
  const Case& c = GetParam();
  HMODULE m = LoadScript(u"Screen", kScript);
  HWND window = CreateDialogParamW(m, MAKEINTRESOURCEW(100), nullptr, nullptr, 0);
  ASSERT_NE(window, nullptr);
  const ui::Picture alone = ui::Compose(window);
  ASSERT_GT(alone.width, 0);
  HWND dialog = CreateDialogParamW(m, MAKEINTRESOURCEW(c.dialog), window, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  // The window stands at the screen's corner; the dialog's rectangle is its client area,
  // inside a frame of 3 pixels and a caption bar of 18.
  RECT client{};
  ASSERT_TRUE(GetWindowRect(dialog, &client));
  const int frameLeft = c.movedIn ? 0 : static_cast<int>(client.left) - 3;
  const int frameTop = c.movedIn ? 0 : static_cast<int>(client.top) - 21;
  ASSERT_GE(frameLeft, 0);
  ASSERT_GE(frameTop, 0);
  const int frameRight = frameLeft + static_cast<int>(client.right - client.left) + 6;
  const int frameBottom = frameTop + static_cast<int>(client.bottom - client.top) + 24;

  const ui::Picture p = ui::ComposeScreen(dialog);
  ASSERT_EQ(p.width, alone.width);
  ASSERT_EQ(p.height, alone.height);
  // Every pixel of the window the dialog leaves uncovered is as the window alone shows it: no
  // column or row of the desktop, nothing moved.
  int differing = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      if (x >= frameLeft && x < frameRight && y >= frameTop && y < frameBottom) continue;
      const std::size_t at = static_cast<std::size_t>(y) * p.width + x;
      if (p.pixels[at] != alone.pixels[at]) ++differing;
    }
  EXPECT_EQ(differing, 0);
  // The dialog's caption bar is whole: its first row inside the frame has the caption's colour
  // from the frame's left to the close box.
  const std::uint32_t caption = ((GetSysColor(COLOR_ACTIVECAPTION) & 0xFF) << 16) |
                                (GetSysColor(COLOR_ACTIVECAPTION) & 0xFF00) |
                                ((GetSysColor(COLOR_ACTIVECAPTION) >> 16) & 0xFF);
  const int row = frameTop + 3;
  for (const int x : {frameLeft + 3, frameLeft + 20})
    EXPECT_EQ(p.pixels[static_cast<std::size_t>(row) * p.width + x], caption) << "x " << x;
}

INSTANTIATE_TEST_SUITE_P(Places, ScreenCompose,
                         ::testing::Values(
                             // At the window's corner: its frame would stand above and left of
                             // the window, and is moved in.
                             Case{200, true},
                             // Inside the window: it stands where it is.
                             Case{201, false}));

}  // namespace screen_compose_test
