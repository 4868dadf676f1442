// The texts the sample gives the buttons the driver puts on a sheet show whole: the
// preset-save mode relabels the sheet's OK (75 pixels wide, widened by a third) with the
// sample's strings 372 and 373.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "plat/ui_driver.h"
#include "win/window.h"

namespace sample_sheet_buttons_test {
namespace {

// The text of a string of the sample's UI script.
std::string SampleString(int id) {
  const std::string script = kovatest::Slurp(kovatest::kSamples + "/KOVAUIus.rc");
  std::smatch m;
  const std::regex line("\\n\\s*" + std::to_string(id) + "\\s+\"([^\"]*)\"");
  return std::regex_search(script, m, line) ? m[1].str() : std::string();
}

TEST(SampleSheetButtons, TheRelabelledOkShowsItsWholeText) {
  plat::ui::Reset();
  constexpr int kWidth = 75 * 4 / 3, kHeight = 23;
  for (int id : {372, 373}) {
    const std::string text = SampleString(id);
    SCOPED_TRACE(std::to_string(id) + " \"" + text + "\"");
    ASSERT_FALSE(text.empty());
    const std::u16string wide(text.begin(), text.end());
    HWND button = CreateWindowExW(0, u"Button", wide.c_str(), WS_POPUP | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, kWidth,
                                  kHeight, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(button, nullptr);
    UpdateWindow(button);
    // The text is centred: it starts clear of the button's 2-pixel 3-D edge with a margin of
    // at least 4 pixels, or it fills the button edge to edge (or is cut at both ends).
    int left = -1;
    for (const std::string& op : plat::ui::PaintLog(button))
      if (op.rfind("text ", 0) == 0) left = std::atoi(op.c_str() + 5);
    EXPECT_GE(left, 2 + 4);
    DestroyWindow(button);
  }
  plat::ui::Reset();
}

}  // namespace
}  // namespace sample_sheet_buttons_test
