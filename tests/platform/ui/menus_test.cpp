// Menus of a resource module: loading, the pop-up menu of a position, the items' grey state
// and a pop-up menu answered from the script, recorded with its items.
#include <gtest/gtest.h>

#include <string>

#include "plat/ui_driver.h"
#include "ui_fixture.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/menu.h"
#include "win/resources.h"
#include "win/window.h"

namespace kovatest {
namespace menus_test {
namespace {

constexpr char kScript[] =
    "20001 MENU\n"
    "BEGIN\n"
    "  POPUP \"Preset\"\n"
    "  BEGIN\n"
    "    MENUITEM \"Maintenance\", 20003\n"
    "    MENUITEM \"Change\", 20002\n"
    "    MENUITEM SEPARATOR\n"
    "    MENUITEM \"Other\", 20004, GRAYED\n"
    "  END\n"
    "END\n";

class Menus : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    module_ = LoadScript(u"Menus", kScript);
    owner_ = CreateWindowExW(0, u"#32770", u"Owner", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner_, nullptr);
  }
  HMODULE module_ = nullptr;
  HWND owner_ = nullptr;
};

TEST_F(Menus, LoadAndReadTheItems) {
  HMENU menu = LoadMenuW(reinterpret_cast<HINSTANCE>(module_), MAKEINTRESOURCEW(20001));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemCount(menu), 1);
  EXPECT_EQ(GetMenuItemID(menu, 0), 0xFFFFFFFFu);
  HMENU popup = GetSubMenu(menu, 0);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(GetSubMenu(menu, 1), nullptr);
  EXPECT_EQ(GetSubMenu(popup, 0), nullptr);
  EXPECT_EQ(GetMenuItemCount(popup), 4);
  EXPECT_EQ(GetMenuItemID(popup, 0), 20003u);
  EXPECT_EQ(GetMenuItemID(popup, 1), 20002u);
  EXPECT_EQ(GetMenuState(popup, 2, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
  EXPECT_EQ(GetMenuState(menu, 20004, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
  WCHAR text[4] = {};
  EXPECT_EQ(GetMenuStringW(menu, 20003, text, 4, MF_BYCOMMAND), 3);
  EXPECT_EQ(std::u16string(text), u"Mai");
  // Grey state by command (pop-ups searched) and by position; the state before comes back.
  EXPECT_EQ(EnableMenuItem(menu, 20002, MF_BYCOMMAND | MF_GRAYED), static_cast<BOOL>(MF_ENABLED));
  EXPECT_EQ(EnableMenuItem(popup, 1, MF_BYPOSITION | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
  EXPECT_EQ(EnableMenuItem(menu, 12345, MF_BYCOMMAND | MF_GRAYED), -1);
  // A name the module does not have.
  SetLastError(0);
  EXPECT_EQ(LoadMenuW(reinterpret_cast<HINSTANCE>(module_), MAKEINTRESOURCEW(20002)), nullptr);
  EXPECT_NE(GetLastError(), 0u);
  EXPECT_TRUE(DestroyMenu(menu));
  // The pop-up went with its menu.
  EXPECT_EQ(GetMenuItemCount(popup), -1);
  EXPECT_FALSE(DestroyMenu(menu));
}

// The person's pick: returned with TPM_RETURNCMD, else posted to the owner as WM_COMMAND; a
// greyed item or no queued pick dismisses the menu. Each menu shown is recorded with its
// items and their grey state.
// A pop-up destroyed on its own is gone from its parent, which is then read and destroyed
// without touching it.
TEST_F(Menus, APopupDestroyedAloneLeavesItsParentWhole) {
  HMENU menu = LoadMenuW(reinterpret_cast<HINSTANCE>(module_), MAKEINTRESOURCEW(20001));
  ASSERT_NE(menu, nullptr);
  HMENU popup = GetSubMenu(menu, 0);
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(DestroyMenu(popup));
  EXPECT_EQ(GetSubMenu(menu, 0), nullptr);
  EXPECT_EQ(GetMenuState(menu, 20003, MF_BYCOMMAND), 0xFFFFFFFFu);
  EXPECT_EQ(GetMenuItemCount(menu), 1);
  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_FALSE(DestroyMenu(popup));
}

TEST_F(Menus, PopupMenuAnsweredFromTheScript) {
  HMENU menu = LoadMenuW(reinterpret_cast<HINSTANCE>(module_), MAKEINTRESOURCEW(20001));
  ASSERT_NE(menu, nullptr);
  HMENU popup = GetSubMenu(menu, 0);
  EnableMenuItem(popup, 20002, MF_BYCOMMAND | MF_GRAYED);
  struct Case {
    UINT queued;  // 0xFFFFFFFF: nothing queued
    UINT flags;
    BOOL answer;
    UINT chosen;
  } const cases[] = {
      {20003, TPM_RETURNCMD, 20003, 20003},
      {20002, TPM_RETURNCMD, 0, 0},
      {20004, TPM_RETURNCMD, 0, 0},
      {0xFFFFFFFFu, TPM_RETURNCMD, 0, 0},
      {20003, TPM_RIGHTBUTTON, TRUE, 20003},
      {20002, TPM_RIGHTBUTTON, TRUE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queued * 10 + c.flags);
    plat::ui::ClearMenus();
    if (c.queued != 0xFFFFFFFFu) plat::ui::QueueMenuChoice(c.queued);
    WPARAM posted = 0;
    EXPECT_EQ(TrackPopupMenu(popup, c.flags, 10, 20, 0, owner_, nullptr), c.answer);
    MSG msg{};
    while (PeekMessageW(&msg, owner_, 0, 0, PM_REMOVE))
      if (msg.message == WM_COMMAND) posted = msg.wParam;
    EXPECT_EQ(posted, (c.flags & TPM_RETURNCMD) ? 0u : static_cast<WPARAM>(c.chosen));
    const auto shown = plat::ui::MenusShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].owner, owner_);
    EXPECT_EQ(shown[0].x, 10);
    EXPECT_EQ(shown[0].chosen, c.chosen);
    ASSERT_EQ(shown[0].items.size(), 4u);
    EXPECT_EQ(shown[0].items[0].text, u"Maintenance");
    EXPECT_FALSE(shown[0].items[0].greyed);
    EXPECT_TRUE(shown[0].items[1].greyed);
    EXPECT_TRUE(shown[0].items[2].separator);
    EXPECT_TRUE(shown[0].items[3].greyed);
  }
  // No owner window, no menu.
  EXPECT_FALSE(TrackPopupMenu(popup, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr));
  EXPECT_FALSE(TrackPopupMenu(reinterpret_cast<HMENU>(owner_), TPM_RETURNCMD, 0, 0, 0, owner_, nullptr));
  DestroyMenu(menu);
}

}  // namespace
}  // namespace menus_test
}  // namespace kovatest
