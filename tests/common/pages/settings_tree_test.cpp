// The settings tree names pages and settings in the words their pages show: a page of the UI
// module by its caption, a setting the model offers by its caption or the label before it,
// with its value; never the pages' and controls' symbols.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/static_kinds.h"
#include "tests/common/modules/modules_fixture.h"
#include "win/commctrl.h"

namespace kovatest {
namespace settings_tree_test {
namespace {

// Two pages: the units page (its radio buttons edit the display unit, which the model
// offers) and the custom-size page, whose length has a label before it and no option.
constexpr char kTemplates[] =
    "1013 DIALOGEX 0, 0, 100, 40\n"
    "STYLE DS_SETFONT | WS_CHILD\n"
    "CAPTION \"Units\"\n"
    "FONT 8, \"MS Shell Dlg\", 400, 0, 0x1\n"
    "BEGIN\n"
    "    CONTROL \"Millimetres\", 2191, \"Button\", BS_AUTORADIOBUTTON | WS_CHILD, 7, 7, 80, 10\n"
    "    CONTROL \"Unit:\", -1, \"Static\", SS_LEFT | WS_CHILD, 7, 17, 80, 10\n"
    "    CONTROL \"\", 2192, \"Button\", BS_AUTORADIOBUTTON | WS_CHILD, 7, 27, 80, 10\n"
    "END\n"
    "1017 DIALOG 0, 0, 100, 40\n"
    "STYLE WS_CHILD\n"
    "CAPTION \"Custom Sizes\"\n"
    "BEGIN\n"
    "    CONTROL \"Length:\", 3535, \"Static\", SS_LEFT | WS_CHILD, 7, 7, 80, 10\n"
    "    CONTROL \"\", 2220, \"Edit\", WS_CHILD, 7, 17, 80, 12\n"
    "END\n"
    "STRINGTABLE\nBEGIN\n  153 \"Millimetres\"\n  154 \"Inches\"\nEND\n";

class SettingsTree : public ModulesTest {};

std::u16string TextOf(HWND tree, HTREEITEM item) {
  WCHAR text[300] = {};
  TVITEMW it{};
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.pszText = text;
  it.cchTextMax = 300;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  return text;
}

HTREEITEM Next(HWND tree, UINT how, HTREEITEM from) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from)));
}

TEST_F(SettingsTree, NamesPagesAndSettingsInTheWordsTheirPagesShow) {
  root_.WriteFile(u"C:\\drv\\Tree.rc", kTemplates);
  FreeResourceModules(ctx_);
  ctx_->uiModule = LoadLibraryW(u"C:\\drv\\Tree.dll");
  ownUi_ = true;
  ASSERT_NE(ctx_->uiModule, nullptr);
  UseModel("*OpenUI *KPD_IDC_DSPUNIT: PickOne\r\n*DefaultKPD_IDC_DSPUNIT: KDMDSPUNIT_0\r\n"
           "*KPD_IDC_DSPUNIT: IDList { KDMDSPUNIT_0 KDMDSPUNIT_1 }\r\n*CloseUI\r\n");
  if (HasFatalFailure()) return;
  MakeFrame();
  if (HasFatalFailure()) return;
  HWND tree = CreateWindowExW(0, u"SysTreeView32", u"", WS_CHILD, 0, 0, 200, 200, frame_, nullptr, nullptr, nullptr);
  ASSERT_NE(tree, nullptr);
  ControlRecord control{};
  control.window = tree;
  InitSettingsTree(ctx_, nullptr, &control);

  std::vector<std::u16string> roots;
  std::vector<std::u16string> units;
  for (HTREEITEM r = Next(tree, TVGN_ROOT, nullptr); r; r = Next(tree, TVGN_NEXT, r)) {
    roots.push_back(TextOf(tree, r));
    if (roots.back() != u"Units") continue;
    for (HTREEITEM c = Next(tree, TVGN_CHILD, r); c; c = Next(tree, TVGN_NEXT, c)) units.push_back(TextOf(tree, c));
  }
  // Only the pages the UI module has; the custom-size page offers nothing the model has.
  EXPECT_EQ(roots, (std::vector<std::u16string>{u"Units", u"Custom Sizes"}));
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0].rfind(u"Millimetres: ", 0), 0u) << std::string(units[0].begin(), units[0].end());
  EXPECT_EQ(units[1].rfind(u"Unit: ", 0), 0u) << std::string(units[1].begin(), units[1].end());
  DestroyWindow(tree);
}

}  // namespace
}  // namespace settings_tree_test
}  // namespace kovatest
