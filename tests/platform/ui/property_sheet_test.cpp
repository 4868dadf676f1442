// Property sheets and the common property-sheet host.
#include <string>
#include <vector>

#include "ui_fixture.h"
#include "win/compstui.h"
#include "win/resources.h"

namespace property_sheet_test {

namespace {

using kovatest::UiTest;
namespace ui = plat::ui;

// Two child-page templates with ids 1 and 2. The tests type into edit control 10 on page 1 and
// click checkbox 20 on page 2.
constexpr const char* kPages =
    "1 DIALOGEX 0, 0, 150, 80\n"
    "STYLE DS_CONTROL | WS_CHILD\n"
    "CAPTION \"First\"\n"
    "BEGIN\n"
    "  EDITTEXT 10, 5, 5, 80, 12\n"
    "END\n"
    "2 DIALOGEX 0, 0, 150, 80\n"
    "STYLE DS_CONTROL | WS_CHILD\n"
    "CAPTION \"Second\"\n"
    "BEGIN\n"
    "  AUTOCHECKBOX \"Option\", 20, 5, 5, 80, 10\n"
    "END\n";

// Each page logs "<page>:<event>"; its PSN_APPLY answer is scripted per page.
struct Log {
  std::vector<std::string> events;
  // Indexed by page id (1 or 2), so slot 0 goes unused. PageProc hands the slot back as the page's
  // PSN_APPLY result.
  LRESULT applyAnswer[3] = {PSNRET_NOERROR, PSNRET_NOERROR, PSNRET_NOERROR};
};
// Points at the running fixture's log_ (set in SetUp), because the page procedures have no other
// way to reach it.
Log* gLog = nullptr;

// Unknown codes are logged as their decimal number, so an unexpected notification still breaks the
// comparison of logs.
std::string Name(UINT code) {
  switch (code) {
    case PSN_SETACTIVE: return "setactive";
    case PSN_KILLACTIVE: return "killactive";
    case PSN_APPLY: return "apply";
    case PSN_RESET: return "reset";
    case PSN_HELP: return "help";
    case PSN_QUERYCANCEL: return "querycancel";
    default: return std::to_string(code);
  }
}

// WM_INITDIALOG carries the PROPSHEETPAGEW, whose lParam is the id Page() set. It is kept in
// DWLP_USER so later notifications can say which page they came from.
INT_PTR PageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      const auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
      SetWindowLongPtrW(page, DWLP_USER, psp->lParam);
      gLog->events.push_back(std::to_string(psp->lParam) + ":init");
      return TRUE;
    }
    case WM_COMMAND:
      // Any edit change or button click marks the page changed, which is what enables Apply Now.
      if (HIWORD(wParam) == EN_CHANGE || HIWORD(wParam) == BN_CLICKED) PropSheet_Changed(GetParent(page), page);
      return TRUE;
    case WM_NOTIFY: {
      const auto* n = reinterpret_cast<const NMHDR*>(lParam);
      const auto id = GetWindowLongPtrW(page, DWLP_USER);
      gLog->events.push_back(std::to_string(id) + ":" + Name(n->code));
      // A dialog procedure's answer to a notification goes through DWLP_MSGRESULT; returning TRUE
      // only says it was handled. The answer 0 lets a page lose activation on PSN_KILLACTIVE and
      // lets the cancel go ahead on PSN_QUERYCANCEL.
      SetWindowLongPtrW(page, DWLP_MSGRESULT, n->code == PSN_APPLY ? gLog->applyAnswer[id] : 0);
      return TRUE;
    }
    default: return FALSE;
  }
}

class UiSheet : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    gLog = &log_;
    module_ = LoadScript(u"Pages", kPages);
  }
  // PSP_HASHELP gives each page a Help button, and lParam = id is what reaches WM_INITDIALOG.
  HPROPSHEETPAGE Page(int id) {
    PROPSHEETPAGEW p{};
    p.dwSize = sizeof p;
    p.dwFlags = PSP_HASHELP;
    p.hInstance = module_;
    p.pszTemplate = MAKEINTRESOURCEW(static_cast<WORD>(id));
    p.pfnDlgProc = &PageProc;
    p.lParam = id;
    return CreatePropertySheetPageW(&p);
  }
  // PropertySheetW runs the modal loop, and the queued steps act inside it. The tests expect 1
  // after OK and 0 after Cancel.
  INT_PTR Run() {
    HPROPSHEETPAGE pages[2] = {Page(1), Page(2)};
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_HASHELP;
    h.pszCaption = u"Printing Preferences";
    h.nPages = 2;
    h.phpage = pages;
    return PropertySheetW(&h);
  }
  Log log_;
  HMODULE module_ = nullptr;
};

// Page 2 is never selected, so it gets no init, killactive or apply.
TEST_F(UiSheet, OkAppliesOnlyToPagesThatWereShown) {
  ui::QueueStep([] {
    HWND sheet = ui::ActiveModal();
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    // Apply Now stays greyed until typing "x" sends EN_CHANGE and the page calls
    // PropSheet_Changed.
    EXPECT_FALSE(ui::Enabled(GetDlgItem(sheet, ID_APPLY_NOW)));
    ui::Type(GetDlgItem(page, 10), u"x");
    EXPECT_TRUE(ui::Enabled(GetDlgItem(sheet, ID_APPLY_NOW)));  // PSM_CHANGED
    ui::PressSheetButton(sheet, PSBTN_OK);
  });
  EXPECT_EQ(Run(), 1);
  // OK first sends killactive to the current page, then sends apply.
  EXPECT_EQ(log_.events, (std::vector<std::string>{"1:init", "1:setactive", "1:killactive", "1:apply"}));
  EXPECT_EQ(ui::StalledLoops(), 0);
}

// A page's template id is known from its index before the page was ever shown; asking it
// shows no page.
UINT RefuseCreate(HWND, UINT msg, PROPSHEETPAGEW*) { return msg == PSPCB_CREATE ? 0 : 1; }

// A sheet none of whose pages can be made answers -1 with an error that says why: the error
// of the failing call, or one of its own when the page was refused without one (never 0).
TEST_F(UiSheet, ASheetWithoutAPageThatCanBeMadeFailsWithAnError) {
  struct Case {
    const char* what;
    WORD templateId;
    bool refuse;
    DWORD error;
  };
  // When a callback refuses the page without setting an error, the sheet reports
  // ERROR_CAN_NOT_COMPLETE so that the error is never 0.
  const Case cases[] = {
      {"the page's callback refuses it", 1, true, ERROR_CAN_NOT_COMPLETE},
      {"the page's template is not in the module", 77, false, ERROR_RESOURCE_NAME_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PROPSHEETPAGEW p{};
    p.dwSize = sizeof p;
    // pfnCallback is called only with PSP_USECALLBACK; RefuseCreate answering 0 to PSPCB_CREATE
    // refuses the page.
    p.dwFlags = c.refuse ? PSP_USECALLBACK : 0;
    p.hInstance = module_;
    p.pszTemplate = MAKEINTRESOURCEW(c.templateId);
    p.pfnDlgProc = &PageProc;
    p.pfnCallback = c.refuse ? &RefuseCreate : nullptr;
    HPROPSHEETPAGE page = CreatePropertySheetPageW(&p);
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    h.pszCaption = u"Printing Preferences";
    h.nPages = 1;
    h.phpage = &page;
    // Cleared first, so the checked error must come from the sheet's own failure.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(PropertySheetW(&h), -1);
    EXPECT_EQ(GetLastError(), c.error);
    // No page procedure ran, not even WM_INITDIALOG.
    EXPECT_TRUE(log_.events.empty());
  }
}

TEST_F(UiSheet, IndexToIdAnswersTheTemplateIdWithoutShowingThePage) {
  ui::QueueStep([] {
    HWND sheet = ui::ActiveModal();
    // Index 1 maps to template 2 and the out-of-range index 2 maps to 0. The log below has no
    // "2:init", so page 2 was never made.
    EXPECT_EQ(SendMessageW(sheet, PSM_INDEXTOID, 1, 0), 2);
    EXPECT_EQ(SendMessageW(sheet, PSM_INDEXTOID, 0, 0), 1);
    EXPECT_EQ(SendMessageW(sheet, PSM_INDEXTOID, 2, 0), 0);
    ui::PressSheetButton(sheet, PSBTN_CANCEL);
  });
  EXPECT_EQ(Run(), 0);
  // Cancel asks the current page (querycancel), then resets it; no killactive is sent.
  EXPECT_EQ(log_.events, (std::vector<std::string>{"1:init", "1:setactive", "1:querycancel", "1:reset"}));
}

TEST_F(UiSheet, EveryShownPageGetsApplyInOrder) {
  ui::QueueStep([] {
    HWND sheet = ui::ActiveModal();
    EXPECT_TRUE(ui::SelectPage(sheet, 1));
    // Moving to page 2 sent killactive to page 1 before page 2's init. Clicking checkbox 20 marks
    // page 2 changed.
    ui::Click(GetDlgItem(PropSheet_GetCurrentPageHwnd(sheet), 20));
    ui::PressSheetButton(sheet, PSBTN_OK);
  });
  EXPECT_EQ(Run(), 1);
  // Apply goes to every page that was shown, in page order.
  EXPECT_EQ(log_.events, (std::vector<std::string>{"1:init", "1:setactive", "1:killactive", "2:init", "2:setactive",
                                                   "2:killactive", "1:apply", "2:apply"}));
}

TEST_F(UiSheet, AnInvalidAnswerKeepsTheSheetOpen) {
  // Page 2 refuses its first apply, which keeps the sheet open.
  log_.applyAnswer[2] = PSNRET_INVALID_NOCHANGEPAGE;
  ui::QueueStep([this] {
    HWND sheet = ui::ActiveModal();
    ui::SelectPage(sheet, 1);
    ui::PressSheetButton(sheet, PSBTN_OK);
    EXPECT_TRUE(IsWindow(sheet));  // still open: page 2 refused
    // The answer is changed inside the step, before the second OK. That OK sends killactive only
    // to the current page 2, then applies both pages again, so page 1 is applied twice.
    log_.applyAnswer[2] = PSNRET_NOERROR;
    log_.events.push_back("retry");
    ui::PressSheetButton(sheet, PSBTN_OK);
  });
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(log_.events,
            (std::vector<std::string>{"1:init", "1:setactive", "1:killactive", "2:init", "2:setactive", "2:killactive",
                                      "1:apply", "2:apply", "retry", "2:killactive", "1:apply", "2:apply"}));
}

TEST_F(UiSheet, CancelResetsShownPagesAndHelpGoesToTheCurrentPage) {
  ui::QueueStep([] {
    HWND sheet = ui::ActiveModal();
    ui::PressSheetButton(sheet, PSBTN_HELP);
    // Help goes to the current page only, and page 1 is never asked to validate before Cancel.
    ui::PressSheetButton(sheet, PSBTN_CANCEL);
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(log_.events, (std::vector<std::string>{"1:init", "1:setactive", "1:help", "1:querycancel", "1:reset"}));
}

// The host: a spooler-like function adds the driver's function, which adds two pages and
// reports its result from its page's PSN_APPLY.
struct HostLog {
  // The driver's handle and function are captured at driver init, so the page procedure can report
  // a result later.
  std::vector<std::string> calls;
  HANDLE driverHandle = nullptr;
  PFNCOMPROPSHEET pfn = nullptr;
};
HostLog* gHost = nullptr;
HMODULE gPages = nullptr;

INT_PTR HostPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == PSN_APPLY) {
    gHost->calls.push_back("page apply");
    // Reports CPSUI_OK through the host, which forwards it to the spooler function's SET_RESULT;
    // the expected log shows this as "spooler result".
    gHost->pfn(gHost->driverHandle, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
    SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
  }
  (void)wParam;
  return msg == WM_INITDIALOG;
}

const char* ReasonName(WORD r) {
  // The names follow the reason values in order, as the expected logs confirm ("spooler header",
  // "driver destroy"); any value of 5 or more logs "?".
  static const char* const kNames[] = {"init", "header", "destroy", "result", "icon"};
  return r < 5 ? kNames[r] : "?";
}

// At init the driver adds pages 1 and 2 through the host's function. A failed add returns -1,
// which fails the init; the icon request is declined with -1.
LONG DriverSheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  gHost->calls.push_back(std::string("driver ") + ReasonName(info->Reason));
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    gHost->driverHandle = info->hComPropSheet;
    gHost->pfn = info->pfnComPropSheet;
    // 77 is the value the spooler passed when it added this function.
    EXPECT_EQ(info->lParamInit, 77);
    for (WORD id : {1, 2}) {
      PROPSHEETPAGEW p{};
      p.dwSize = sizeof p;
      p.hInstance = gPages;
      p.pszTemplate = MAKEINTRESOURCEW(id);
      p.pfnDlgProc = &HostPageProc;
      HPROPSHEETPAGE page = CreatePropertySheetPageW(&p);
      if (!info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(page), 0))
        return -1;
    }
    info->UserData = 5;
  }
  if (info->Reason == PROPSHEETUI_REASON_GET_ICON) return -1;
  (void)lParam;
  return 1;
}

LONG SpoolerSheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  gHost->calls.push_back(std::string("spooler ") + ReasonName(info->Reason));
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      // Adds the driver's function with 77 as its init value. The driver's init runs nested inside
      // this call, before the spooler's init returns.
      return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW,
                                   reinterpret_cast<LPARAM>(&DriverSheets), 77)
                 ? 1
                 : -1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* h = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
      // PSUIHDRF_PROPTITLE yields the title "Properties for Office P2", and PSUIHDRF_NOAPPLYNOW
      // removes the Apply Now button, as the step checks.
      h->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      h->pTitle = const_cast<LPWSTR>(u"Office P2");
      h->IconID = 64082;
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT:
      // The result stored here is what the host hands back through the caller's result parameter.
      info->Result = static_cast<ULONG_PTR>(reinterpret_cast<SETRESULT_INFO*>(lParam)->Result);
      return 1;
    default: return 1;
  }
}

TEST_F(UiSheet, HostCallsTheSheetFunctionsInOrderAndPassesTheResultUp) {
  HostLog host;
  gHost = &host;
  gPages = module_;
  HMODULE lib = LoadLibraryW(u"compstui.dll");
  ASSERT_NE(lib, nullptr);
  // The cast goes through a plain function-pointer type before reaching the sheet function's own
  // type.
  auto common = reinterpret_cast<PFNCOMMONPROPERTYSHEETUIW>(
      reinterpret_cast<void (*)()>(GetProcAddress(lib, "CommonPropertySheetUIW")));
  ASSERT_NE(common, nullptr);
  ui::QueueStep([] {
    HWND sheet = ui::ActiveModal();
    EXPECT_EQ(ui::Text(sheet), u"Properties for Office P2");
    EXPECT_EQ(GetDlgItem(sheet, ID_APPLY_NOW), nullptr);  // PSUIHDRF_NOAPPLYNOW
    ui::PressSheetButton(sheet, PSBTN_OK);
  });
  DWORD result = 0;
  EXPECT_EQ(common(nullptr, &SpoolerSheets, 0, &result), CPSUI_OK);
  EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));
  // The header is asked for only after all pages are added. Destroy reaches the driver's inner
  // function before the spooler's outer one.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"spooler init", "driver init", "spooler header", "page apply",
                                                  "spooler result", "driver destroy", "spooler destroy"}));
  FreeLibrary(lib);
}

TEST_F(UiSheet, HostRefusesAFailedInitAndASheetWithoutPages) {
  // Lambdas without captures convert to the function-pointer type CommonPropertySheetUIW takes.
  auto failing = [](PPROPSHEETUI_INFO info, LPARAM) -> LONG {
    return info->Reason == PROPSHEETUI_REASON_INIT ? -1 : 1;
  };
  auto empty = [](PPROPSHEETUI_INFO, LPARAM) -> LONG { return 1; };
  DWORD result = 99;
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, failing, 0, &result), ERR_CPSUI_GETLASTERROR);
  // The init succeeds but adds no pages, and a sheet without pages is refused the same way as a
  // failed init.
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, empty, 0, &result), ERR_CPSUI_GETLASTERROR);
  // Neither refusal leaves a modal loop running.
  EXPECT_EQ(ui::StalledLoops(), 0);
}

}  // namespace

}  // namespace property_sheet_test
