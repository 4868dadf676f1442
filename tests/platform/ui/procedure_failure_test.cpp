// A procedure the platform calls (a window, dialog or hook procedure, a person's step in a
// modal loop) that runs out of memory: the exception stops at the call, never leaves into the
// loop or the caller; the modal call it ran under ends, its window gone, and fails with
// ERROR_NOT_ENOUGH_MEMORY as the system answers (a file dialog: FALSE with
// CDERR_MEMALLOCFAILURE; a dialog box: -1); a message box that cannot be made answers 0.
#include <new>
#include <string>

#include "allocation_faults.h"
#include "plat/rc_script.h"
#include "ui_fixture.h"
#include "win/commdlg.h"
#include "win/errors.h"
#include "win/msgbox.h"
#include "win/resources.h"

namespace procedure_failure_test {
namespace {

using kovatest::UiTest;
namespace ui = plat::ui;

class UiProcedureFailure : public UiTest {};

struct FileDialogRun {
  BOOL chosen = FALSE;
  DWORD extended = 0, lastError = 0;
  bool fired = false;
  std::size_t boxes = 0;  // message boxes shown while it ran
};

// The save dialog with the name typed and OK pressed while the platform's k-th allocation
// fails (k < 1: none); a dialog left open by what the OK met is closed as a loop with no
// step left is.
FileDialogRun SaveWithOkFailingAt(long k, LPOFNHOOKPROC hook = nullptr) {
  ui::Reset();
  WCHAR file[MAX_PATH] = {};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = u"C:\\Data";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | (hook ? OFN_ENABLEHOOK : 0);
  ofn.lpfnHook = hook;
  FileDialogRun run;
  ui::QueueStep([k, &run] {
    HWND dlg = ui::ActiveModal();
    ASSERT_NE(dlg, nullptr);
    ui::ReplaceText(GetDlgItem(dlg, edt1), u"new.kst");
    kovatest::FailPlatformAllocation failing(k);
    // Noted however the click ends (the click's own allocation failing ends the step).
    struct NoteFired {
      const kovatest::FailPlatformAllocation& failing;
      bool& fired;
      ~NoteFired() { fired = failing.Fired(); }
    } note{failing, run.fired};
    ui::ClickId(dlg, IDOK);
  });
  SetLastError(0);
  run.chosen = GetSaveFileNameW(&ofn);
  run.lastError = GetLastError();
  run.extended = CommDlgExtendedError();
  run.boxes = ui::MessageBoxes().size();
  return run;
}

TEST_F(UiProcedureFailure, TheFileDialogsOkRunningOutOfMemoryFailsTheDialog) {
  root_.WriteFile(u"C:\\Data\\old.kst", "x");
  const FileDialogRun sound = SaveWithOkFailingAt(0);
  ASSERT_TRUE(sound.chosen) << sound.extended;
  // Each allocation of the OK failing in turn, until it makes no more.
  int failedDialogs = 0;
  long k = 1;
  for (;; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k));
    const FileDialogRun run = SaveWithOkFailingAt(k);
    if (!run.fired) {
      EXPECT_TRUE(run.chosen);
      break;
    }
    // Never a name chosen from an OK that could not finish, nor a failure left unsaid: the
    // dialog fails and says why, or (a look at the name that failed) a box tells the person
    // and the dialog stays for another try (here closed as a loop with no step left is).
    EXPECT_FALSE(run.chosen);
    if (run.extended != 0) {
      EXPECT_EQ(run.extended, CDERR_MEMALLOCFAILURE);
      EXPECT_EQ(run.lastError, ERROR_NOT_ENOUGH_MEMORY);
      ++failedDialogs;
    } else {
      EXPECT_EQ(run.boxes, 1u) << "a failed OK that neither failed the dialog nor told the person";
    }
    // The dialog is gone and no loop is left running.
    EXPECT_EQ(ui::ActiveModal(), nullptr);
    EXPECT_EQ(ui::Counts().windows, 0u);
  }
  EXPECT_GT(k, 2);
  EXPECT_GT(failedDialogs, 0);
}

// The caller's hook running out of memory at the OK.
UINT_PTR FailingHook(HWND, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) throw std::bad_alloc();
  return 0;
}

TEST_F(UiProcedureFailure, AHookRunningOutOfMemoryFailsTheDialog) {
  const FileDialogRun run = SaveWithOkFailingAt(0, &FailingHook);
  EXPECT_FALSE(run.chosen);
  EXPECT_EQ(run.extended, CDERR_MEMALLOCFAILURE);
  EXPECT_EQ(run.lastError, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(ui::Counts().windows, 0u);
}

constexpr const char* kScript =
    "#define IDD_OUTER 100\n"
    "#define IDC_OPEN 1001\n"
    "IDD_OUTER DIALOGEX 0, 0, 200, 120\n"
    "STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
    "CAPTION \"Outer\"\n"
    "FONT 8, \"MS Shell Dlg\", 400, 0, 0x1\n"
    "BEGIN\n"
    "    PUSHBUTTON      \"Open\", IDC_OPEN, 7, 7, 50, 14\n"
    "    DEFPUSHBUTTON   \"OK\", IDOK, 90, 100, 50, 14\n"
    "END\n";

struct Outer {
  bool throwAtOk = false;
  int dialogsRun = 0;
  BOOL inner = TRUE;
  DWORD innerExtended = 0;
};

// A dialog procedure: "Open" runs a save dialog inside it; OK ends it, or runs out of memory.
INT_PTR OuterProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) SetWindowLongPtrW(dlg, DWLP_USER, lParam);
  auto* o = reinterpret_cast<Outer*>(GetWindowLongPtrW(dlg, DWLP_USER));
  if (msg != WM_COMMAND || !o) return msg == WM_INITDIALOG;
  if (LOWORD(wParam) == 1001) {
    WCHAR file[MAX_PATH] = {};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dlg;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.Flags = OFN_ENABLEHOOK;
    ofn.lpfnHook = &FailingHook;
    ++o->dialogsRun;
    o->inner = GetSaveFileNameW(&ofn);
    o->innerExtended = CommDlgExtendedError();
    return TRUE;
  }
  if (LOWORD(wParam) == IDOK) {
    if (o->throwAtOk) throw std::bad_alloc();
    EndDialog(dlg, IDOK);
  }
  return TRUE;
}

TEST_F(UiProcedureFailure, OnlyTheModalCallThatMetTheFailureFails) {
  HMODULE m = LoadScript(u"Outer", kScript);
  // The inner file dialog fails; the dialog around it goes on and ends by its OK.
  Outer o;
  ui::QueueStep([] { ui::ClickId(ui::ActiveModal(), 1001); });
  ui::QueueStep([] {
    HWND dlg = ui::ActiveModal();
    ui::ReplaceText(GetDlgItem(dlg, edt1), u"C:\\a.kst");
    ui::ClickId(dlg, IDOK);
  });
  ui::QueueStep([] { ui::ClickId(ui::ActiveModal(), IDOK); });
  EXPECT_EQ(DialogBoxParamW(m, MAKEINTRESOURCEW(100), nullptr, &OuterProc, reinterpret_cast<LPARAM>(&o)), IDOK);
  EXPECT_EQ(o.dialogsRun, 1);
  EXPECT_FALSE(o.inner);
  EXPECT_EQ(o.innerExtended, CDERR_MEMALLOCFAILURE);
  EXPECT_EQ(ui::StalledLoops(), 0);
  // The dialog's own procedure failing: -1 with the error, the dialog gone.
  Outer failing;
  failing.throwAtOk = true;
  ui::QueueStep([] { ui::ClickId(ui::ActiveModal(), IDOK); });
  SetLastError(0);
  EXPECT_EQ(DialogBoxParamW(m, MAKEINTRESOURCEW(100), nullptr, &OuterProc, reinterpret_cast<LPARAM>(&failing)), -1);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(ui::Counts().windows, 0u);
  EXPECT_EQ(ui::PendingSteps(), 0u);
  // A later dialog is not touched by the failure before it.
  Outer after;
  ui::QueueStep([] { ui::ClickId(ui::ActiveModal(), IDOK); });
  EXPECT_EQ(DialogBoxParamW(m, MAKEINTRESOURCEW(100), nullptr, &OuterProc, reinterpret_cast<LPARAM>(&after)), IDOK);
}

// A window procedure that runs out of memory with no modal call around it: the call that
// ran it answers 0 with the error, and nothing is left to fail what runs later (the posted
// messages are still delivered, a later dialog runs).
int gLaterMessages = 0;
LRESULT WINAPI FailingWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER) throw std::bad_alloc();
  if (msg == WM_USER + 1) ++gLaterMessages;
  return DefWindowProcW(window, msg, wParam, lParam);
}

TEST_F(UiProcedureFailure, AFailureOutsideAModalCallEndsWithItsCall) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &FailingWindowProc;
  wc.lpszClassName = u"FailingOnUser";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND window = CreateWindowExW(0, u"FailingOnUser", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  gLaterMessages = 0;
  SetLastError(0);
  EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  ASSERT_TRUE(PostMessageW(window, WM_USER + 1, 0, 0));
  ui::RunPendingMessages();
  EXPECT_EQ(gLaterMessages, 1) << "a posted message was not delivered after the failure";
  HMODULE m = LoadScript(u"Outer", kScript);
  Outer after;
  ui::QueueStep([] { ui::ClickId(ui::ActiveModal(), IDOK); });
  EXPECT_EQ(DialogBoxParamW(m, MAKEINTRESOURCEW(100), nullptr, &OuterProc, reinterpret_cast<LPARAM>(&after)), IDOK);
  ui::RunPendingMessages();
  DestroyWindow(window);
}

TEST_F(UiProcedureFailure, AMessageBoxThatCannotBeMadeAnswersZero) {
  // Each allocation of the box failing in turn: 0 with the error, nothing recorded, and the
  // answer queued for it kept for the next box.
  long k = 1;
  for (;; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k));
    ui::ClearMessageBoxes();
    ui::QueueMessageBoxAnswer(IDNO);
    int answer = -1;
    bool fired = false;
    SetLastError(0);
    {
      kovatest::FailPlatformAllocation failing(k);
      answer = MessageBoxW(nullptr, u"Replace the file?", u"Save", MB_YESNO);
      fired = failing.Fired();
    }
    if (!fired) {
      EXPECT_EQ(answer, IDNO);
      break;
    }
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_TRUE(ui::MessageBoxes().empty());
    EXPECT_EQ(MessageBoxW(nullptr, u"Replace the file?", u"Save", MB_YESNO), IDNO);
  }
  EXPECT_GT(k, 1);
}

}  // namespace
}  // namespace procedure_failure_test
