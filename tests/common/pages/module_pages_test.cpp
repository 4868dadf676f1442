// What the modules do on the open pages through the page engine: a summary edit shows its
// summary, the alert of the control that sent the last command, the hidden-function page.
#include <functional>
#include <new>
#include <vector>

#include "context/extension_modules.h"
#include "context/module_events.h"
#include "fields/devmode_header.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "modules/summary_module.h"
#include "page_engine_fixture.h"
#include "pages/control_kinds.h"
#include "pages/library_start.h"
#include "pages/page_dialog.h"
#include "win/msgbox.h"

namespace kovatest {
namespace module_pages_test {

// Page 1001 of a context bound under a module table, shown in a window of its own, its first
// control's record bound to an edit that the driver's subclass procedure runs.
struct SubclassedControl {
  DriverContext* context = nullptr;
  PageRecord* page = nullptr;
  ControlRecord* control = nullptr;
  HWND window = nullptr;
  HWND edit = nullptr;
};

class ModulePagesTest : public PageEngineTest {
 protected:
  SubclassedControl OpenSubclassedControl(ModuleTableSource modules, const WCHAR* editClass) {
    SubclassedControl c;
    SetModuleTableSource(modules);
    c.context = Bound();
    ConnectDriverFloors();
    c.page = c.context ? FindPageById(c.context, 1001) : nullptr;
    if (!c.page || c.page->controlCount == 0) return c;
    c.control = &c.page->controls[0];
    c.window = CreateWindowExW(0, u"#32770", u"Page", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
    SetWindowLongPtrW(c.window, DWLP_USER, reinterpret_cast<LONG_PTR>(c.context));
    c.page->window = c.window;
    c.edit = CreateWindowExW(0, editClass, u"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 40, c.window, nullptr, nullptr,
                             nullptr);
    c.control->window = c.edit;
    c.control->savedWindowProc = reinterpret_cast<void*>(
        SetWindowLongPtrW(c.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlSubclassProc)));
    SetWindowLongPtrW(c.edit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(c.control));
    return c;
  }
  void Close(SubclassedControl& c) {
    if (c.control) c.control->window = nullptr;
    if (c.page) c.page->window = nullptr;
    if (c.window) DestroyWindow(c.window);
  }
};

std::u16string TextOf(HWND window) {
  std::u16string text(4096, u'\0');
  const int n = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return text;
}

// The status page's edit shows the summary of the quality settings on every update, whatever
// was typed into it: one line per entry of its list that passes and that the model gives a
// meaning to, the label's text followed by the value's; an edit with neither a list nor a
// field keeps what it shows.
TEST_F(ModulePagesTest, SummaryEditShowsTheSummary) {
  // Texts for most of the labels and for the resolution's value (600 dpi).
  root_.WriteFile(u"C:\\drv\\KOVAUIUS.rc",
                  Replaced(ReadFixtureFile("pages/page_engine.rc"), "  10 \"Plain paper\"",
                           "  240 \"Resolution: \"\n"
                           "  86 \"600 dpi\"\n"
                           "  388 \"Smoothing: \"\n"
                           "  241 \"Border: \"\n"
                           "  1101 \"Black characters: \"\n"
                           "  242 \"TrueType fonts: \"\n"
                           "  1105 \"Image printing: \"\n"
                           "  1106 \"Colour process: \"\n"
                           "  1149 \"Toner save: \"\n"
                           "  13041 \"Text as bitmap: \"\n"
                           "  244 \"Dithering: \"\n"
                           "  1114 \"Brightness: \"\n"
                           "  1115 \"Contrast: \"\n"
                           "  1121 \"Colour adjustment\"\n"
                           "  1122 \"Text\"\n"
                           "  1123 \"Line art\"\n"
                           "  1124 \"Image\"\n"
                           "  10 \"Plain paper\""));
  DriverContext* context = Bound();
  ASSERT_NE(context, nullptr);
  PageRecord* page = FindPageById(context, 1020);
  ControlRecord* status = page ? FindControlById(context, page, 2248) : nullptr;
  ASSERT_NE(status, nullptr);
  HWND frame = CreateWindowExW(0, u"#32770", u"Status", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  HWND edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | ES_MULTILINE, 0, 0, 200, 100, frame, nullptr, nullptr, nullptr);
  HWND other = CreateWindowExW(0, u"Edit", u"kept", WS_CHILD, 0, 0, 50, 12, frame, nullptr, nullptr, nullptr);
  ASSERT_TRUE(frame && edit && other);
  status->window = edit;
  // A setting the model offers no option for (smoothing, brightness...) or whose value has
  // no text of its own is left out rather than shown as its stored number; entries with
  // neither a label text nor a value are empty lines, headings stand alone.
  const std::u16string expected =
      u"Resolution: 600 dpi\r\n"
      u"\r\n"
      u"\r\n"
      u"Colour adjustment\r\n"
      u"Text\r\n"
      u"Line art\r\n"
      u"Image\r\n";
  for (const char16_t* typed : {u"", u"typed over"}) {
    SCOPED_TRACE(std::string(typed, typed + std::char_traits<char16_t>::length(typed)));
    SetWindowTextW(edit, typed);
    UpdateSummaryText(context, page, status);
    EXPECT_EQ(TextOf(edit), expected);
  }
  ControlRecord plain{};
  plain.controlId = 3561;
  plain.kind = 61;
  plain.window = other;
  UpdateSummaryText(context, page, &plain);
  EXPECT_EQ(TextOf(other), u"kept");
  status->window = nullptr;
  DestroyWindow(frame);
}

// Built-in 324: the option of the control that last sent the open page a command asks its
// alert, which only the transparency raises for duplex.
TEST_F(ModulePagesTest, AlertOfTheLastCommandIsAsked) {
  DriverContext* context = Bound();
  ASSERT_NE(context, nullptr);
  struct Case {
    const char* name;
    WORD page;
    WORD lastCommand;
    DWORD media;  // raw kdmMediaType; 2 = transparency
    bool box;
  };
  const Case cases[] = {
      {"duplex on transparency", 1004, 2105, 2, true},
      {"duplex on plain paper", 1004, 2105, 1, false},
      {"a control without an alert", 1004, 2103, 2, false},
      {"no open page", 0, 2105, 2, false},
      {"a command no control sent", 1004, 1, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::ui::ClearMessageBoxes();
    WriteFieldRawById(context, fid::kdmMediaType, c.media);
    context->pageId = c.page;
    context->work->sheet.lastCommand = c.lastCommand;
    plat::ui::QueueMessageBoxAnswer(IDOK);
    CallModuleItemHooks(context, 324);
    ASSERT_EQ(plat::ui::MessageBoxes().size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(plat::ui::MessageBoxes()[0].text, u"Duplex cannot be used with transparencies.");
      EXPECT_EQ(plat::ui::MessageBoxes()[0].type & 0xF, static_cast<UINT>(MB_OKCANCEL));
    }
  }
  context->pageId = 0;
}

// Event 14 (Ctrl+Shift+right double-click on the hidden spot) opens the hidden-function page
// only when the caller allows it.
TEST_F(ModulePagesTest, HiddenSpotOpensTheHiddenFunctionPage) {
  DriverContext* context = Bound();
  ASSERT_NE(context, nullptr);
  PageRecord* page = FindPageById(context, 1001);
  ASSERT_NE(page, nullptr);
  for (DWORD callSource : {0u, 1u}) {
    SCOPED_TRACE(callSource);
    SetStateByte(context, fid::KPD_kdmCallSrc, callSource);
    WORD shown = 0;
    plat::ui::QueueStep([&] {
      shown = context->pageId;
      EXPECT_TRUE(plat::ui::ClickId(plat::ui::ActiveModal(), IDOK));
    });
    PageControlEventBlock block{page, nullptr};
    NotifyModules(context, MODEV_HIDDEN_SPOT, &block);
    EXPECT_EQ(shown, callSource == 1 ? 1065 : 0);
    EXPECT_EQ(plat::ui::PendingSteps(), callSource == 1 ? 0u : 1u);
    plat::ui::Reset();
  }
}

// The control procedure under a module that takes WM_PAINT: it counts the paints that reach
// it, painting as a control does.
std::vector<UINT> g_ownPaints;
bool g_modulePaints = false;

LRESULT CountingEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
  g_ownPaints.push_back(message);
  ValidateRect(window, nullptr);  // what its paint leaves
  return 0;
}

// One module whose message hook takes every WM_PAINT: it only brings the text up to date, or
// (g_modulePaints) it paints the control itself.
std::int32_t TakesPaint(DriverContext*, PageRecord*, ControlRecord* control, DWORD message, WPARAM, LPARAM, void*) {
  if (message != WM_PAINT) return 0;
  if (g_modulePaints && control && control->window) ValidateRect(control->window, nullptr);
  return 1;
}
std::int32_t NoItem(DriverContext*, WORD, void*) { return 0; }
std::int32_t NoEvent(DriverContext*, DWORD, void*, void*) { return 0; }
const ExtensionModule kPaintModule[1] = {{0, nullptr, NoItem, TakesPaint, NoEvent}};
const ExtensionModule* PaintModuleTable(std::int32_t* count) {
  *count = 1;
  return kPaintModule;
}

// A control whose WM_PAINT a module took without painting it (the summaries of the
// maintenance and lock-status dialogs refresh their text so) is painted by its own procedure,
// not left blank and invalid; one the module painted is not painted again.
TEST_F(ModulePagesTest, AControlAModuleOnlyRefreshedOnPaintIsPaintedByItsOwnProcedure) {
  WNDCLASSW own{};
  own.lpfnWndProc = &CountingEditProc;
  own.lpszClassName = u"CountingEdit";
  RegisterClassW(&own);
  SubclassedControl c = OpenSubclassedControl(PaintModuleTable, u"CountingEdit");
  ASSERT_TRUE(c.window && c.edit);
  HWND edit = c.edit;
  for (const bool modulePaints : {false, true}) {
    SCOPED_TRACE(modulePaints ? "the module paints" : "the module only refreshes the text");
    g_modulePaints = modulePaints;
    g_ownPaints.clear();
    InvalidateRect(edit, nullptr, FALSE);
    SendMessageW(edit, WM_PAINT, 0, 0);
    EXPECT_EQ(g_ownPaints.size(), modulePaints ? 0u : 1u);
    EXPECT_FALSE(GetUpdateRect(edit, nullptr, FALSE));
  }
  Close(c);
}

// A module whose message hook runs out of memory (a container that cannot grow throws).
std::int32_t FailsOnEveryMessage(DriverContext*, PageRecord*, ControlRecord*, DWORD, WPARAM, LPARAM, void*) {
  throw std::bad_alloc();
}
const ExtensionModule kFailingModule[1] = {{0, nullptr, NoItem, FailsOnEveryMessage, NoEvent}};
const ExtensionModule* FailingModuleTable(std::int32_t* count) {
  *count = 1;
  return kFailingModule;
}

// A failure thrown inside the page's dialog procedure or a control's subclass procedure stays
// in the driver: the procedure answers the message's failure value to the window system, which
// the exception would otherwise unwind through up to the application.
TEST_F(ModulePagesTest, AFailureInsideAProcedureHandedToTheSystemStaysInTheDriver) {
  SubclassedControl c = OpenSubclassedControl(FailingModuleTable, u"Edit");
  ASSERT_TRUE(c.window && c.edit);
  HWND window = c.window;
  HWND edit = c.edit;
  struct Case {
    const char* name;
    std::function<LRESULT()> send;
  };
  const Case cases[] = {
      {"the page's dialog procedure", [&] { return static_cast<LRESULT>(PageDialogProc(window, WM_TIMER, 1, 0)); }},
      {"a control's subclass procedure", [&] {
         InvalidateRect(edit, nullptr, FALSE);
         return SendMessageW(edit, WM_PAINT, 0, 0);
       }},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    LRESULT answer = -1;
    EXPECT_NO_THROW(answer = row.send());
    EXPECT_EQ(answer, 0);
  }
  Close(c);
}

}  // namespace module_pages_test
}  // namespace kovatest
