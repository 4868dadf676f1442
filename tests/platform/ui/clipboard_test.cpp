// The clipboard: one opener at a time, data that belongs to it, the 8-bit text made from the
// wide text through the ANSI code page, and the edit control's paste.
#include <cstring>
#include <string>

#include "plat/system.h"
#include "ui_fixture.h"
#include "win/controls.h"
#include "win/kernel.h"
#include "win/window.h"

namespace kovatest {
namespace clipboard_test {
namespace {

// Fixture for the clipboard tests: it saves the machine's ANSI code page when it is built and puts
// it back at teardown, so a case that switches code pages cannot affect a later test.
class Clipboard : public UiTest {
 protected:
  // The code page is restored before the base teardown runs, while the saved value is still in
  // codePage_.
  void TearDown() override {
    plat::Machine().ansiCodePage = codePage_;
    UiTest::TearDown();
  }
  // Opens and empties the clipboard, then hands it a movable block holding the text and its null
  // terminator as CF_UNICODETEXT. SetClipboardData must return the same handle. The clipboard is
  // closed again so that later reads have to open it themselves.
  static void PutText(const std::u16string& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(EmptyClipboard());
    // The size counts the terminator: u"abc" takes 4 WCHARs, which is 8 bytes.
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
    ASSERT_NE(data, nullptr);
    std::memcpy(GlobalLock(data), text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    GlobalUnlock(data);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, data), data);
    EXPECT_TRUE(CloseClipboard());
  }
  // Reads CF_TEXT, a format that PutText never sets, so any bytes returned were made from the wide
  // text. Returns an empty string when no handle comes back.
  static std::string AnsiText() {
    EXPECT_TRUE(OpenClipboard(nullptr));
    std::string text;
    if (HGLOBAL data = GetClipboardData(CF_TEXT)) {
      // Copies up to the first zero byte, then unlocks the block before the clipboard is closed.
      text = static_cast<const char*>(GlobalLock(data));
      GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
  }
  // Read when the fixture is constructed, before any case changes the code page.
  UINT codePage_ = plat::Machine().ansiCodePage;
};

TEST_F(Clipboard, EightBitTextComesFromTheWideTextThroughTheCodePage) {
  // The 932 literal is split as "...\xa0" "c" because a hex escape keeps reading hex digits, so
  // "\xa0c" would be a single escape. In that case one UTF-16 unit becomes two bytes; under 1252
  // the accented letter becomes one byte.
  struct Case {
    UINT codePage;
    std::u16string wide;
    std::string bytes;
  } const cases[] = {
      {1252, u"abc12345", "abc12345"},
      {1252, u"caf\u00e9", "caf\xe9"},
      {932, u"ab\u3042c", "ab\x82\xa0" "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    // The code page is set before PutText, so the conversion must use the page in force when
    // CF_TEXT is read.
    plat::Machine().ansiCodePage = c.codePage;
    PutText(c.wide);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(AnsiText(), c.bytes);
  }
}

// GetClipboardData returns null while the clipboard is closed. A second OpenClipboard fails while
// the first is still open. EmptyClipboard drops the made-up CF_TEXT along with the wide text. A
// second CloseClipboard fails.
TEST_F(Clipboard, OneOpenerAtATimeAndNothingWhileClosed) {
  PutText(u"x");
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);  // not open
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(OpenClipboard(nullptr));
  EXPECT_NE(GetClipboardData(CF_UNICODETEXT), nullptr);
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard());
}

// The edit pastes the wide text over its selection, within its limit; a single-line edit
// takes the first line only.
TEST_F(Clipboard, EditPastesWithinItsLimit) {
  HWND parent = CreateWindowExW(0, u"#32770", u"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  HWND edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent, nullptr, nullptr, nullptr);
  ASSERT_TRUE(parent && edit);
  struct Case {
    const char* name;
    std::u16string before, clip;
    int limit;
    std::u16string after;
  } const cases[] = {
      {"into an empty edit", u"", u"abc", 0, u"abc"},
      {"after the text", u"12", u"ab", 0, u"12ab"},
      {"first line only", u"", u"one\r\ntwo", 0, u"one"},
      {"cut at the limit", u"12", u"abcdef", 5, u"12abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Limit 0 lets the pastes through whole. With limit 5 and "12" already there, 3 characters
    // fit: "12" plus "abcdef" gives "12abc".
    SendMessageW(edit, EM_LIMITTEXT, static_cast<WPARAM>(c.limit), 0);
    SetWindowTextW(edit, c.before.c_str());
    // An empty selection at the end of the text makes the paste append rather than replace.
    SendMessageW(edit, EM_SETSEL, c.before.size(), c.before.size());
    PutText(c.clip);
    SendMessageW(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(plat::ui::Text(edit), c.after);
  }
  DestroyWindow(parent);
}

}  // namespace
}  // namespace clipboard_test
}  // namespace kovatest
