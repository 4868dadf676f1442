// Typing into numeric edits character by character: the characters the edit takes, the text
// it shows and the value its field holds while typing and after the edit is left.
#include "page_engine_fixture.h"

#include <cstdint>
#include <string>

#include "pages/control_kinds.h"
#include "pages/edit_kinds.h"
#include "win/controls.h"
#include "win/window.h"

namespace numeric_typing_test {

class NumericTypingTest : public kovatest::PageEngineTest {
 protected:
  void TearDown() override {
    TearDownCase();
    PageEngineTest::TearDown();
  }

  // The control's record as it was and the page without windows.
  void TearDownCase() {
    if (control_) *control_ = saved_;
    control_ = nullptr;
    if (page_) page_->window = nullptr;
    page_ = nullptr;
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
  }

  // An edit window for the page's control, focused, its field holding `start`.
  HWND Open(DriverContext* context, PageRecord* page, ControlRecord* control, std::int32_t start) {
    window_ = CreateWindowExW(0, u"#32770", u"Page", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr,
                              nullptr, nullptr);
    SetWindowLongPtrW(window_, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
    page_ = page;
    page->window = window_;
    context->pageId = page->pageId;
    control_ = control;
    saved_ = *control;
    control->state = 0;
    control->window = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 0, 0, 120, 20, window_,
                                      reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(control->controlId)), nullptr,
                                      nullptr);
    SetControlFieldValue(context, control, static_cast<DWORD>(start));
    SetFocus(control->window);
    return control->window;
  }

  // Each character as a person types it: the edit's filter, then the edit, then its change
  // report (and the take-back of a character the field cannot hold).
  static void Type(DriverContext* context, PageRecord* page, ControlRecord* control, const char16_t* text) {
    HWND edit = control->window;
    const WPARAM change = MAKEWPARAM(control->controlId, EN_CHANGE);
    for (const char16_t* p = text; *p; ++p) {
      if (NumericEditRefusesCharacter(context, control, *p)) continue;
      SendMessageW(edit, WM_CHAR, *p, 0);
      DispatchControlCommand(context, page, control, change, reinterpret_cast<LPARAM>(edit));
      MSG msg{};
      while (PeekMessageW(&msg, edit, WM_CHAR, WM_CHAR, PM_REMOVE)) {
        SendMessageW(edit, WM_CHAR, msg.wParam, msg.lParam);
        DispatchControlCommand(context, page, control, change, reinterpret_cast<LPARAM>(edit));
      }
    }
  }

  static std::int32_t FieldValue(DriverContext* context, ControlRecord* control) {
    return static_cast<std::int32_t>(GetControlFieldValue(context, control));
  }

  HWND window_ = nullptr;
  PageRecord* page_ = nullptr;
  ControlRecord* control_ = nullptr;
  ControlRecord saved_{};
};

// The colour balance's brightness goes from -50 to 50; the copies start at 1. A minus sign is
// taken only first in the text and only where the field goes below 0; a lone sign is never
// written, and leaving the edit with it shows the field's value again.
TEST_F(NumericTypingTest, AMinusSignBeginsANumberOnlyWhereTheFieldGoesBelowZero) {
  UseModel(kovatest::SampleModelText() +
           "\n*OpenUI *KPD_IDC_BRIGHTNESS: Numeric\n*NumericValue: \"3 0 -50 50 0 10 1 1\"\n*CloseUI\n");
  DriverContext* context = Bound();
  ASSERT_NE(context, nullptr);
  const struct Case {
    WORD page, control;
    std::int32_t start;
    const char16_t* typed;
    const char16_t* shown;  // while typing
    std::int32_t value;     // while typing
    const char16_t* left;   // after the edit is left
    std::int32_t kept;      // after the edit is left
  } cases[] = {
      {1038, 2263, 7, u"-20", u"-20", -20, u"-20", -20},
      {1038, 2263, 7, u"-", u"-", 7, u"7", 7},
      {1038, 2263, 7, u"--5", u"-5", -5, u"-5", -5},
      {1038, 2263, 7, u"2-0", u"20", 20, u"20", 20},
      {1038, 2263, 7, u"-60", u"-6", -6, u"-6", -6},
      {1038, 2263, 7, u"-50", u"-50", -50, u"-50", -50},
      {1001, 2029, 5, u"-3", u"3", 3, u"3", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.control) + " " + std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
    PageRecord* page = FindPageById(context, c.page);
    ControlRecord* control = page ? FindControlById(context, page, c.control) : nullptr;
    ASSERT_NE(control, nullptr);
    ASSERT_NE(GetControlField(context, control), nullptr);
    Open(context, page, control, c.start);
    Type(context, page, control, c.typed);
    EXPECT_EQ(plat::ui::Text(control->window), c.shown);
    EXPECT_EQ(FieldValue(context, control), c.value);
    UpdateNumericEdit(context, page, control);
    EXPECT_EQ(plat::ui::Text(control->window), c.shown) << "refreshed while typing";
    OnNumericEditMessage(context, page, control, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(plat::ui::Text(control->window).substr(0, std::char_traits<char16_t>::length(c.left)), c.left);
    EXPECT_EQ(FieldValue(context, control), c.kept);
    TearDownCase();
  }
}

}  // namespace numeric_typing_test
