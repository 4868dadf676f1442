// drvhost sheet: a printer's document or device property sheet opened through the common
// property-sheet host as an application or the printer folder opens it, driven headlessly
// by a person's actions; prints what each page shows and the boxes that appeared, and can
// write the resulting device-mode and pictures of the sheet as shown.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/dropped_answer.h"
#include "command_arguments.h"
#include "commands.h"
#include "host_files.h"
#include "host_text.h"
#include "model_file.h"
#include "interface_library.h"
#include "plat/system.h"
#include "plat/ui_driver.h"
#include "plat/written_files.h"
#include "png_file.h"
#include "root_changes.h"
#include "root_lock.h"
#include "said_wait.h"
#include "sheet_controls.h"
#include "ui_strings.h"
#include "win/commctrl.h"
#include "win/commdlg.h"
#include "win/compstui.h"
#include "win/controls.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/msgbox.h"
#include "win/printer_interface.h"
#include "win/prsht.h"
#include "win/spool.h"

namespace drvhost {
namespace {

constexpr const char* kUsage =
    "usage: drvhost sheet <root folder> <printer name> document|device [--devmode FILE] [actions...] "
    "[--out FILE] [--store] [--png FILE]\n"
    "actions: --page ID  --click CONTROL  --select CONTROL=VALUE  --type CONTROL=TEXT\n"
    "         --click-item CONTROL=ITEM  --dblclick-item CONTROL=ITEM  --rclick-item CONTROL=ITEM\n"
    "         --menu ID (the next pop-up menu's pick)  --focus CONTROL\n"
    "         --paste CONTROL=TEXT  --keys CONTROL=TEXT\n"
    "         --answer ok|cancel|yes|no  --ok  --cancel  --apply\n"
    "         --help CONTROL  --context-menu CONTROL  --hover CONTROL[=X,Y]  --wait MS\n"
    "         --scroll CONTROL=line-up|line-down|page-up|page-down|thumb:N  --key CONTROL=up|down|space\n"
    "         --file PATH  --files A,B  --file-cancel (the next file dialog's choice)\n"
    "--png FILE: a picture of the sheet as shown after the actions, with the dialogs open over it;\n"
    "            with %d in the name, one after each action (0: as opened)\n";

// The pictures of the sheet taken so far and the first failure to write one. The picture
// of an action that opens a dialog is taken once the dialog runs (as its loop comes to the
// next step), so that it shows the dialog over the sheet; `pending` is its index until then.
struct Pictures {
  std::string pattern;
  int taken = 0;
  int pending = -1;
  std::string error;
};

// The screen as the person sees it: the sheet and every dialog open over it.
void TakePicture(Pictures& p, int index) {
  if (p.pattern.empty() || !p.error.empty()) return;
  const std::string name = PictureName(p.pattern, index);
  if (WritePng(name, plat::ui::ComposeScreen(plat::ui::ActiveModal()), p.error)) {
    ++p.taken;
    std::printf("picture written to %s\n", name.c_str());
  }
}

// Takes the picture an action left pending (before the next step acts).
void TakePending(Pictures& p) {
  const int index = p.pending;
  p.pending = -1;
  if (index >= 0) TakePicture(p, index);
}

struct Action {
  std::string name;
  std::string value;
};

// An owner-drawn list view shows what the page draws for its rows (lists and combo boxes show
// their items by name in the value column, through ItemNames); a multi-line edit with a
// scroll bar shows the lines it paints where it is scrolled to.
[[nodiscard]] bool OwnerDrawnListView(HWND w, const std::string& cls) {
  const auto style = static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE));
  return cls == "SysListView32" && (style & LVS_OWNERDRAWFIXED) != 0;
}

// The texts drawn on a window when it paints now, in drawing order.
std::vector<std::string> DrawnTexts(HWND w) {
  const std::size_t before = plat::ui::PaintLogLength(w);
  InvalidateRect(w, nullptr, TRUE);
  UpdateWindow(w);
  const std::vector<std::string> log = plat::ui::PaintLogFrom(w, before);
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].rfind("text ", 0) != 0) continue;
    const std::size_t at = log[i].find(' ', 5);
    if (at != std::string::npos && at + 1 < log[i].size()) texts.push_back(log[i].substr(at + 1));
  }
  return texts;
}

// The dialogs opened over the sheet, innermost last, and the action being done (whose line
// is printed before a dialog it opens).
struct OpenDialogs {
  HWND sheet = nullptr;
  std::vector<HWND> open;
  std::vector<std::string> names;  // each open dialog's name, taken as it opened (a closed one has none)
  const Action* doing = nullptr;
  bool echoed = false;
};
OpenDialogs g_dialogs;

std::string DialogName(HWND dialog) {
  const int templateId = plat::ui::TemplateId(dialog);
  return "dialog " + (templateId ? std::to_string(templateId) + " " : std::string()) + Quoted(plat::ui::Text(dialog));
}

void ShowPage(const char* when) {
  // What a person sees: the page once the messages its action posted have run.
  plat::ui::RunPendingMessages();
  HWND modal = plat::ui::ActiveModal();
  // A dialog that has closed stays the active one until its loop returns; the person sees
  // what lies under it: the dialog it was opened over, or the sheet.
  if (modal && modal != g_dialogs.sheet && !IsWindowVisible(modal)) {
    HWND under = g_dialogs.sheet;
    for (auto d = g_dialogs.open.rbegin(); d != g_dialogs.open.rend(); ++d)
      if (*d != modal && IsWindow(*d) && IsWindowVisible(*d)) {
        under = *d;
        break;
      }
    modal = under && IsWindow(under) && IsWindowVisible(under) ? under : nullptr;
  }
  HWND page = CurrentPage(modal);
  if (!page) return;
  // A dialog over the sheet is named as a dialog; the sheet shows its pages.
  if (page == modal && modal != g_dialogs.sheet && g_dialogs.sheet)
    std::printf("%s (%s)\n", DialogName(page).c_str(), when);
  else
    std::printf("page %d (%s)\n", GetDlgCtrlID(page), when);
  for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    const int id = GetDlgCtrlID(c);
    std::printf("  %5d %-10s %-40s %s %s\n", id, ClassOf(c).c_str(), ValueShown(c).c_str(),
                plat::ui::Enabled(c) ? "enabled" : "greyed", plat::ui::Visible(c) ? "visible" : "hidden");
    if ((!OwnerDrawnListView(c, ClassOf(c)) && !ShowsLines(c)) || !plat::ui::Visible(c)) continue;
    const std::vector<std::string> drawn = DrawnTexts(c);
    if (drawn.empty()) continue;
    std::string line;
    for (const std::string& text : drawn) line += " \"" + text + "\"";
    std::printf("        drawn:%s\n", line.c_str());
  }
}

// A whole number, with a sign or without.
[[nodiscard]] bool ParseSigned(const std::string& text) {
  const std::size_t digits = text.rfind('-', 0) == 0 ? 1 : 0;
  return text.size() > digits && text.size() <= digits + 9 && text.find_first_not_of("0123456789", digits) == std::string::npos;
}

// Checks an action's argument before anything opens; empty when it is sound, else what is wrong.
std::string CheckAction(const Action& a) {
  int id = 0;
  std::string value;
  if (a.name == "--page" && a.value.empty()) return "--page needs a page id or a tab title";
  if (a.name == "--click" && !ParseId(a.value, id)) return "--click needs a control id, not \"" + a.value + "\"";
  if ((a.name == "--select" || a.name == "--type") && !SplitPair(a.value, id, value))
    return a.name + " needs CONTROL=" + (a.name == "--select" ? "VALUE" : "TEXT") + " with a control id, not \"" +
           a.value + "\"";
  if ((a.name == "--scroll" || a.name == "--key") && !SplitPair(a.value, id, value))
    return a.name + " needs CONTROL=" + (a.name == "--scroll" ? "PART" : "KEY") + " with a control id, not \"" +
           a.value + "\"";
  if (a.name == "--scroll" && value != "line-up" && value != "line-down" && value != "page-up" &&
      value != "page-down" && (value.rfind("thumb:", 0) != 0 || !ParseSigned(value.substr(6))))
    return "--scroll takes line-up, line-down, page-up, page-down or thumb:N, not \"" + value + "\"";
  if (a.name == "--key" && value != "up" && value != "down" && value != "space")
    return "--key takes up, down or space, not \"" + value + "\"";
  if ((a.name == "--click-item" || a.name == "--dblclick-item" || a.name == "--rclick-item") &&
      !SplitPair(a.value, id, value))
    return a.name + " needs CONTROL=ITEM with a control id, not \"" + a.value + "\"";
  if (a.name == "--menu" && !ParseId(a.value, id)) return "--menu needs a menu command id, not \"" + a.value + "\"";
  if ((a.name == "--paste" || a.name == "--keys") && !SplitPair(a.value, id, value))
    return a.name + " needs CONTROL=TEXT with a control id, not \"" + a.value + "\"";
  if ((a.name == "--help" || a.name == "--context-menu" || a.name == "--focus") && !ParseId(a.value, id))
    return a.name + " needs a control id, not \"" + a.value + "\"";
  if (a.name == "--hover") {
    const std::size_t eq = a.value.find('=');
    int x = 0, y = 0;
    char rest = 0;
    if (!ParseId(a.value.substr(0, eq), id) ||
        (eq != std::string::npos && std::sscanf(a.value.c_str() + eq + 1, "%d,%d%c", &x, &y, &rest) != 2))
      return "--hover needs CONTROL or CONTROL=X,Y with a control id, not \"" + a.value + "\"";
  }
  if (a.name == "--wait" && (a.value.empty() || a.value.size() > 9 || a.value.find_first_not_of("0123456789") != std::string::npos))
    return "--wait needs a number of milliseconds, not \"" + a.value + "\"";
  return {};
}

// The help requests since the last action and the tips shown now.
void ShowHelpAndTips() {
  static std::size_t seen = 0;
  const auto& requests = plat::ui::HelpRequests();
  if (seen > requests.size()) seen = 0;
  for (; seen < requests.size(); ++seen) {
    const plat::ui::HelpRecord& r = requests[seen];
    const char* command = r.command == HELP_WM_HELP      ? "HELP_WM_HELP"
                          : r.command == HELP_CONTEXTMENU ? "HELP_CONTEXTMENU"
                          : r.command == HELP_CONTEXT     ? "HELP_CONTEXT"
                                                          : "other";
    std::printf("help %s %s on %d", command, Quoted(r.file).c_str(), GetDlgCtrlID(r.window));
    for (const auto& [control, topic] : r.ids)
      std::printf(" {id %lu, help id %lu}", static_cast<unsigned long>(control), static_cast<unsigned long>(topic));
    if (r.command == HELP_CONTEXT) std::printf(" topic %lu", static_cast<unsigned long>(r.data));
    std::printf("\n");
  }
  for (HWND tip : plat::ui::ShownPopups()) {
    RECT r{};
    GetWindowRect(tip, &r);
    std::printf("tip %s at %ld,%ld\n", Quoted(plat::ui::Text(tip)).c_str(), static_cast<long>(r.left),
                static_cast<long>(r.top));
  }
}

// The pop-up menus shown since the last action, with their items, grey state and pick.
void ShowMenus() {
  static std::size_t seen = 0;
  const auto menus = plat::ui::MenusShown();
  if (seen > menus.size()) seen = 0;
  for (; seen < menus.size(); ++seen) {
    const plat::ui::MenuRecord& m = menus[seen];
    std::printf("menu at %d,%d:", m.x, m.y);
    for (const auto& item : m.items) {
      if (item.separator) {
        std::printf(" ---");
        continue;
      }
      std::printf(" %u %s%s", item.id, Quoted(item.text).c_str(), item.greyed ? " (greyed)" : "");
    }
    if (m.chosen) std::printf(" -> %u\n", m.chosen);
    else std::printf(" -> dismissed\n");
  }
}

struct Outcome {
  std::vector<bool> ran;
  bool failed = false;
  // Per answer to come (--answer, --file...), the boxes or dialogs shown before it was given.
  std::vector<std::size_t> shownBefore;
  // The last OK the person pressed that left its sheet or dialog open (the driver refused
  // it), unless a later OK or Cancel of theirs closed one: what it was pressed on, and the
  // words of the boxes it brought.
  std::string refusedOk;
  std::string refusedWords;
  // The OKs the person pressed on a dialog over the sheet that closed it, each with the boxes
  // that came from it on: from the press to the person's next action (or the sheet's end). An
  // OK the driver refused (its dialog left open) is said as refused, and a later OK may close
  // the dialog as asked.
  struct DialogOk {
    std::string dialog;
    std::size_t from = 0;
    std::size_t to = static_cast<std::size_t>(-1);
  };
  std::vector<DialogOk> dialogOks;
};
Outcome g_outcome;

// A box that only tells of a failure (a warning or stop icon, one OK button): the driver
// says that what was asked was not done.
[[nodiscard]] bool TellsAFailure(const plat::ui::MessageBoxRecord& box) {
  const UINT icon = box.type & MB_ICONMASK;
  return (box.type & MB_TYPEMASK) == MB_OK && (icon == MB_ICONWARNING || icon == MB_ICONHAND);
}

// A dialog's OK that closed it and that the driver then answered with a box telling of a
// failure did not do what the dialog was for (a preset's save, say): an action not done, said
// with the box's words.
void JudgeDialogOks() {
  const std::vector<plat::ui::MessageBoxRecord>& shown = plat::ui::MessageBoxes();
  for (const Outcome::DialogOk& ok : g_outcome.dialogOks) {
    for (std::size_t i = ok.from; i < std::min(ok.to, shown.size()); ++i) {
      if (!TellsAFailure(shown[i])) continue;
      std::printf("--ok on %s  (not done; the driver said why: %s)\n", ok.dialog.c_str(),
                  Quoted(shown[i].text).c_str());
      g_outcome.failed = true;
      break;
    }
  }
}

// After the person's OK or Cancel on `pressed` (the sheet or the open dialog), with `boxes`
// message boxes shown before it: an OK that left its window open was refused, and is kept
// with the boxes' words; an OK that closed its window, or a Cancel, ends what came before.
void NoteClosingAnswer(const Action& a, HWND pressed, std::size_t boxes) {
  g_outcome.refusedOk.clear();
  g_outcome.refusedWords.clear();
  if (a.name != "--ok" || !pressed || !IsWindow(pressed) || !IsWindowVisible(pressed)) return;
  g_outcome.refusedOk = pressed == g_dialogs.sheet ? "the sheet" : DialogName(pressed);
  const std::vector<plat::ui::MessageBoxRecord>& shown = plat::ui::MessageBoxes();
  for (std::size_t i = boxes; i < shown.size(); ++i)
    g_outcome.refusedWords += (g_outcome.refusedWords.empty() ? "" : " ") + Quoted(shown[i].text);
  if (g_outcome.refusedWords.empty()) g_outcome.refusedWords = "no box said why";
}

// Reports the dialogs that closed and opened since the last look, in that order; the
// action that opened one is printed first.
void NoteDialogs() {
  while (!g_dialogs.open.empty() &&
         (!IsWindow(g_dialogs.open.back()) || !IsWindowVisible(g_dialogs.open.back()))) {
    std::printf("%s closed\n", g_dialogs.names.back().c_str());
    g_dialogs.open.pop_back();
    g_dialogs.names.pop_back();
  }
  HWND modal = plat::ui::ActiveModal();
  if (!modal || !IsWindowVisible(modal)) return;
  if (!g_dialogs.sheet) g_dialogs.sheet = modal;
  if (modal == g_dialogs.sheet || std::find(g_dialogs.open.begin(), g_dialogs.open.end(), modal) != g_dialogs.open.end())
    return;
  if (g_dialogs.doing && !g_dialogs.echoed) {
    std::printf("%s %s\n", g_dialogs.doing->name.c_str(), g_dialogs.doing->value.c_str());
    g_dialogs.echoed = true;
  }
  // What the action showed before the dialog opened (the menu whose pick opened it).
  ShowHelpAndTips();
  ShowMenus();
  std::printf("%s opened\n", DialogName(modal).c_str());
  g_dialogs.open.push_back(modal);
  g_dialogs.names.push_back(DialogName(modal));
  ShowPage("opened");
}

// A button of the sheet itself (or of the open dialog) by its id, such as the sheet's OK
// relabelled for a preset save; null when it has none.
HWND SheetButton(HWND modal, int id) {
  for (HWND c = modal ? GetWindow(modal, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetDlgCtrlID(c) == id && ClassOf(c) == "Button") return c;
  return nullptr;
}

// Why an action could not be done, as far as the host can tell: the sheet's pages for a
// page it lacks, the control's state, or that the page lacks the control (its controls are
// then listed after the action).
std::string WhyNotDone(const Action& a, HWND modal, HWND page) {
  if (!modal) return "no sheet or dialog is open";
  const std::string where = page == modal && modal != g_dialogs.sheet ? "the dialog" : "page " + std::to_string(GetDlgCtrlID(page));
  if (a.name == "--page")
    return "the sheet has no page " + Quoted(U16(a.value)) + "; its pages: " + SheetPages(modal);
  if ((a.name == "--ok" || a.name == "--cancel") && modal != g_dialogs.sheet) {
    const std::string word = a.name == "--ok" ? "OK" : "Cancel";
    HWND button = SheetButton(modal, a.name == "--ok" ? IDOK : IDCANCEL);
    if (!button) return DialogName(modal) + " has no " + word + " button" + DialogButtons(modal);
    if (!plat::ui::Visible(button)) return "the " + word + " button of " + DialogName(modal) + " is hidden";
    if (!plat::ui::Enabled(button)) return "the " + word + " button of " + DialogName(modal) + " is greyed";
    return {};
  }
  int id = 0;
  if (a.name == "--wait" || a.name == "--apply" || a.name == "--ok" || a.name == "--cancel" ||
      !ParseId(a.value.substr(0, a.value.find('=')), id))
    return {};
  HWND c = plat::ui::FindControl(page, id);
  if (!c && a.name == "--click") c = SheetButton(modal, id);
  if (!c) return where + " has no control " + std::to_string(id) + " (its controls are listed below)";
  if (!plat::ui::Visible(c)) return "control " + std::to_string(id) + " is hidden";
  if (!plat::ui::Enabled(c)) return "control " + std::to_string(id) + " is greyed";
  if ((a.name == "--type" || a.name == "--paste" || a.name == "--keys") && ClassOf(c) == "Edit" &&
      (static_cast<DWORD>(GetWindowLongW(c, GWL_STYLE)) & ES_READONLY))
    return "control " + std::to_string(id) + " is a read-only edit: it shows a text and takes no typing";
  if (a.name == "--type" || a.name == "--paste" || a.name == "--keys")
    return TakesTyping(c) ? std::string() : "control " + std::to_string(id) + " (" + KindOf(c) + ") takes no typing";
  const std::string value = a.value.find('=') == std::string::npos ? std::string() : a.value.substr(a.value.find('=') + 1);
  int x = 0, y = 0;
  if (a.name == "--hover" && std::sscanf(value.c_str(), "%d,%d", &x, &y) == 2) return PointRefusal(c, id, x, y);
  if (a.name == "--scroll") return ScrollRefusal(c, id, value);
  if (a.value.find('=') != std::string::npos && (ClassOf(c) == "ComboBox" || ClassOf(c) == "ListBox"))
    return "no item of control " + std::to_string(id) + " is " + Quoted(U16(value)) + "; its items: " + ItemList(c);
  return {};
}

void Perform(const Action& a) {
  HWND modal = plat::ui::ActiveModal();
  HWND page = CurrentPage(modal);
  bool ok = modal != nullptr;
  int id = 0;
  std::string value;
  // An action done inside another (in a dialog the other opened) keeps the other's state.
  const OpenDialogs outer = g_dialogs;
  // The action as echoed: what is typed into a password edit shows masked.
  Action echo = a;
  if ((a.name == "--type" || a.name == "--paste" || a.name == "--keys") && SplitPair(a.value, id, value))
    echo.value = a.value.substr(0, a.value.find('=') + 1) + TypedShown(plat::ui::FindControl(page, id), value);
  g_dialogs.doing = &echo;
  g_dialogs.echoed = false;
  if (a.name == "--page") {
    // A page id, or the title on its tab.
    ok = ok && ((ParseId(a.value, id) && SelectSheetPage(modal, id)) ||
                (PageIdOfTitle(modal, a.value, id) && SelectSheetPage(modal, id)));
  } else if (a.name == "--click") {
    HWND c = ok && ParseId(a.value, id) ? plat::ui::FindControl(page, id) : nullptr;
    if (!c && ok) c = SheetButton(modal, id);
    if (c && ClassOf(c) != "Button" && IsWindowVisible(c) && IsWindowEnabled(c)) {
      // A picture or other control: the pointer moves over its middle, pressed and released.
      RECT r{};
      GetClientRect(c, &r);
      const LPARAM middle = MAKELPARAM(static_cast<WORD>(r.right / 2), static_cast<WORD>(r.bottom / 2));
      plat::ui::MoveMouse(c, r.right / 2, r.bottom / 2);
      SendMessageW(c, WM_LBUTTONDOWN, MK_LBUTTON, middle);
      SendMessageW(c, WM_LBUTTONUP, 0, middle);
      plat::ui::RunPendingMessages();
    } else {
      ok = ok && plat::ui::Click(c);
    }
  } else if (a.name == "--select") {
    ok = ok && SplitPair(a.value, id, value) && SelectByValue(plat::ui::FindControl(page, id), value);
  } else if (a.name == "--click-item") {
    ok = ok && SplitPair(a.value, id, value) && ClickItem(plat::ui::FindControl(page, id), value);
  } else if (a.name == "--dblclick-item") {
    ok = ok && SplitPair(a.value, id, value) && DoubleClickItem(plat::ui::FindControl(page, id), value);
  } else if (a.name == "--rclick-item") {
    ok = ok && SplitPair(a.value, id, value) && RightClickItem(plat::ui::FindControl(page, id), value);
  } else if (a.name == "--focus") {
    HWND w = ParseId(a.value, id) ? plat::ui::FindControl(page, id) : nullptr;
    ok = ok && w && plat::ui::Enabled(w) && plat::ui::Visible(w);
    if (ok) SetFocus(w);
  } else if (a.name == "--type") {
    HWND edit = nullptr;
    ok = ok && SplitPair(a.value, id, value) && TakesTyping(edit = plat::ui::FindControl(page, id)) &&
         plat::ui::ReplaceText(edit, U16(value));
    if (ok) plat::ui::LeaveControl(edit);
  } else if (a.name == "--paste") {
    // The text goes onto the clipboard; the edit gets the focus and pastes it.
    HWND edit = nullptr;
    ok = ok && SplitPair(a.value, id, value) && TakesTyping(edit = plat::ui::FindControl(page, id)) &&
         plat::ui::Enabled(edit) && plat::ui::Visible(edit) && PutOnClipboard(U16(value));
    if (ok) {
      SetFocus(edit);
      SendMessageW(edit, WM_PASTE, 0, 0);
      plat::ui::RunPendingMessages();
      plat::ui::LeaveControl(edit);
    }
  } else if (a.name == "--keys") {
    // Each character typed into the edit (WM_CHAR), which has the focus.
    HWND edit = nullptr;
    ok = ok && SplitPair(a.value, id, value) && TakesTyping(edit = plat::ui::FindControl(page, id)) &&
         plat::ui::Enabled(edit) && plat::ui::Visible(edit);
    if (ok) {
      SetFocus(edit);
      for (char16_t c : U16(value)) SendMessageW(edit, WM_CHAR, c, 0);
      plat::ui::RunPendingMessages();
      plat::ui::LeaveControl(edit);
    }
  } else if (a.name == "--scroll") {
    // A click on a part of a scroll bar.
    HWND bar = nullptr;
    WORD code = 0;
    int position = 0;
    ok = ok && SplitPair(a.value, id, value) && (bar = plat::ui::FindControl(page, id));
    if (ok && HasOwnVerticalBar(bar)) {
      // The bar a window draws beside its contents (a multi-line edit's): the window scrolls.
      ok = ScrollOwnBar(bar, value);
      plat::ui::RunPendingMessages();
    } else if (value == "line-up") code = SB_LINEUP;
    else if (value == "line-down") code = SB_LINEDOWN;
    else if (value == "page-up") code = SB_PAGEUP;
    else if (value == "page-down") code = SB_PAGEDOWN;
    else if (int low = 0, high = 0; value.rfind("thumb:", 0) == 0 &&
                                    std::sscanf(value.c_str() + 6, "%d", &position) == 1 &&
                                    ThumbRange(bar, low, high) && position >= low && position <= high)
      code = SB_THUMBPOSITION;  // a position outside the range is refused, not moved to its end
    else ok = false;
    if (!HasOwnVerticalBar(bar)) {
      ok = ok && plat::ui::ClickScrollBar(bar, code, position);
      plat::ui::RunPendingMessages();
    }
  } else if (a.name == "--key") {
    // A key pressed on a control that has the focus; Space also types its character.
    HWND c = nullptr;
    ok = ok && SplitPair(a.value, id, value) && (c = plat::ui::FindControl(page, id)) && IsWindowVisible(c) &&
         (value == "up" || value == "down" || value == "space");
    if (ok) {
      SetFocus(c);
      if (value == "space") {
        SendMessageW(c, WM_KEYDOWN, VK_SPACE, 1);
        SendMessageW(c, WM_CHAR, u' ', 1);
        SendMessageW(c, WM_KEYUP, VK_SPACE, 1);
      } else {
        plat::ui::PressKey(c, value == "up" ? VK_UP : VK_DOWN);
      }
      plat::ui::RunPendingMessages();
    }
  } else if (a.name == "--help") {
    ok = ok && ParseId(a.value, id) && plat::ui::AskHelp(plat::ui::FindControl(page, id));
  } else if (a.name == "--context-menu") {
    HWND c = ok && ParseId(a.value, id) ? plat::ui::FindControl(page, id) : nullptr;
    RECT r{};
    if (c) GetClientRect(c, &r);
    ok = ok && plat::ui::OpenContextMenu(c, r.right / 2, r.bottom / 2);
  } else if (a.name == "--hover") {
    // CONTROL or CONTROL=X,Y (in the control's client area; the middle without).
    const std::size_t eq = a.value.find('=');
    HWND c = ok && ParseId(a.value.substr(0, eq), id) ? plat::ui::FindControl(page, id) : nullptr;
    RECT r{};
    if (c) GetClientRect(c, &r);
    int x = r.right / 2, y = r.bottom / 2;
    if (eq != std::string::npos && std::sscanf(a.value.c_str() + eq + 1, "%d,%d", &x, &y) != 2) ok = false;
    ok = ok && c && plat::ui::MoveMouse(c, x, y) != nullptr;
  } else if (a.name == "--wait") {
    plat::ui::AdvanceClock(static_cast<DWORD>(std::stoul(a.value)));
    plat::ui::RunPendingMessages();
  } else if (a.name == "--apply") {
    // A sheet without an Apply button applies as the person's Apply would; a sub-dialog has
    // nothing to apply (and is never closed by it).
    ShowPage("before apply");
    ok = ok && (plat::ui::PressSheetButton(modal, PSBTN_APPLYNOW) ||
                (page != modal && SendMessageW(modal, PSM_APPLY, 0, 0) != 0));
  } else if (a.name == "--ok" || a.name == "--cancel") {
    const int which = a.name == "--ok" ? PSBTN_OK : PSBTN_CANCEL;
    const int button = a.name == "--ok" ? IDOK : IDCANCEL;
    ok = ok && (plat::ui::PressSheetButton(modal, which) || plat::ui::ClickId(modal, button));
  }
  const bool echoed = g_dialogs.echoed;
  g_dialogs.doing = outer.doing;
  g_dialogs.echoed = outer.echoed;
  const std::string why = ok ? std::string() : WhyNotDone(a, plat::ui::ActiveModal(), CurrentPage(plat::ui::ActiveModal()));
  if (!ok) g_outcome.failed = true;
  if (!ok || !echoed)
    std::printf("%s %s%s%s%s\n", a.name.c_str(), echo.value.c_str(), ok ? "" : "  (could not be done",
                why.empty() || ok ? "" : ": ", ok ? "" : (why + ")").c_str());
  NoteDialogs();
  ShowHelpAndTips();
  ShowMenus();
  if (a.name != "--ok" && a.name != "--cancel") ShowPage(("after " + a.name).c_str());
}

void QueueFileChoice(const Action& a) {
  if (a.name == "--file-cancel") {
    plat::ui::QueueFileDialogCancel();
  } else if (a.name == "--file") {
    plat::ui::QueueFileDialogPath(U16(a.value));
  } else {
    std::vector<std::u16string> names;
    std::size_t start = 0;
    while (start <= a.value.size()) {
      std::size_t comma = a.value.find(',', start);
      if (comma == std::string::npos) comma = a.value.size();
      if (comma > start) names.push_back(U16(a.value.substr(start, comma - start)));
      start = comma + 1;
    }
    plat::ui::QueueFileDialogNames(names);
  }
  std::printf("%s %s\n", a.name.c_str(), a.value.c_str());
}

// The answers given (--answer, --menu, --file, --files, --file-cancel) that no message box,
// pop-up menu or file dialog took: each kind is taken in order, by the first of its windows
// shown after it was given.
std::vector<std::string> UnusedAnswers(const std::vector<Action>& actions) {
  std::vector<std::string> unused;
  const std::size_t boxes = plat::ui::MessageBoxes().size(), menus = plat::ui::MenusShown().size(),
                    dialogs = plat::ui::FileDialogs().size();
  struct Kind {
    std::size_t shown;
    std::size_t next = 0;  // the first window not yet taken by an answer
  } box{boxes}, menu{menus}, file{dialogs};
  for (std::size_t k = 0; k < actions.size(); ++k) {
    const Action& a = actions[k];
    Kind* kind = a.name == "--answer" ? &box : a.name == "--menu" ? &menu
               : a.name == "--file" || a.name == "--files" || a.name == "--file-cancel" ? &file
                                                                                          : nullptr;
    if (!kind || !g_outcome.ran[k]) continue;
    kind->next = std::max(kind->next, g_outcome.shownBefore[k]);
    if (kind->next < kind->shown) ++kind->next;
    else unused.push_back(a.name + (a.value.empty() ? "" : " " + a.value));
  }
  return unused;
}

// A file dialog left open by its name was refused by the answer given to a question about
// it: the last box its OK brought was answered No or Cancel by an --answer.
[[nodiscard]] bool RefusedByTheAnswer(const plat::ui::FileDialogRecord& d) {
  const auto& boxes = plat::ui::MessageBoxes();
  if (d.lastBox < 0 || static_cast<std::size_t>(d.lastBox) >= boxes.size()) return false;
  const plat::ui::MessageBoxRecord& box = boxes[static_cast<std::size_t>(d.lastBox)];
  return box.answered && (box.answer == IDCANCEL || box.answer == IDNO);
}

// What became of a file dialog that its name left open: it was cancelled, and why.
std::string LeftOpenSaid(const plat::ui::FileDialogRecord& d) {
  const bool refused = RefusedByTheAnswer(d);
  return std::string("answered, then cancelled: ") +
         (refused ? "the answer to its question was " +
                        std::string(plat::ui::MessageBoxes()[static_cast<std::size_t>(d.lastBox)].answer == IDNO
                                        ? "No"
                                        : "Cancel") +
                        ", so it stayed open; nothing was chosen in it"
          : d.lastBox >= 0 ? "it did not take the name (see its box) and stayed open; nothing was chosen in it"
                           : "it did not take the name (a folder or a filter) and stayed open; nothing was chosen in it");
}

int AnswerOf(const std::string& text) {
  if (text == "ok") return IDOK;
  if (text == "cancel") return IDCANCEL;
  if (text == "yes") return IDYES;
  if (text == "no") return IDNO;
  return 0;
}

}  // namespace

int RunSheet(const std::vector<std::string>& args) {
  if (const std::string wrong = PositionalArgumentsError(args, {"root folder", "printer name", "sheet (document or device)"},
                                                       true);
      !wrong.empty() || (args[2] != "document" && args[2] != "device")) {
    std::fprintf(stderr, "drvhost: %s\n%s",
                 (wrong.empty() ? "\"" + args[2] + "\" is no sheet: the sheet is document or device" : wrong).c_str(),
                 kUsage);
    return kExitUsage;
  }
  const bool document = args[2] == "document";
  std::string devmodeFile, outFile, pngFile;
  bool store = false;
  std::vector<Action> actions;
  for (std::size_t i = 3; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool takesValue = a == "--devmode" || a == "--out" || a == "--png" || a == "--page" || a == "--click" ||
                            a == "--scroll" || a == "--key" ||
                            a == "--select" || a == "--type" || a == "--answer" || a == "--help" ||
                            a == "--context-menu" || a == "--hover" || a == "--wait" || a == "--file" ||
                            a == "--files" || a == "--click-item" || a == "--focus" || a == "--dblclick-item" ||
                            a == "--rclick-item" || a == "--menu" || a == "--paste" || a == "--keys";
    if (a == "--store") {
      if (!document) {
        std::fprintf(stderr, "drvhost: --store keeps a document sheet's result; the device sheet stores its own\n%s",
                     kUsage);
        return kExitUsage;
      }
      store = true;
      continue;
    }
    if (!takesValue && a != "--ok" && a != "--cancel" && a != "--apply" && a != "--file-cancel") {
      std::fprintf(stderr, "drvhost: unknown sheet argument \"%s\"\n%s", a.c_str(), kUsage);
      return kExitUsage;
    }
    if (takesValue && i + 1 >= args.size()) {
      std::fprintf(stderr, "drvhost: %s needs a value\n%s", a.c_str(), kUsage);
      return kExitUsage;
    }
    const std::string value = takesValue ? args[++i] : std::string();
    if (a == "--devmode" && !document) {
      std::fprintf(stderr, "drvhost: --devmode gives the document sheet its device-mode; the device sheet takes none\n%s",
                   kUsage);
      return kExitUsage;
    }
    if (a == "--devmode") devmodeFile = value;
    else if (a == "--out") outFile = value;
    else if (a == "--png") pngFile = value;
    else if (a == "--answer" && !AnswerOf(value)) {
      std::fprintf(stderr, "drvhost: --answer takes ok, cancel, yes or no\n");
      return kExitUsage;
    } else actions.push_back({a, value});
  }
  for (const Action& a : actions) {
    const std::string wrong = CheckAction(a);
    if (!wrong.empty()) {
      std::fprintf(stderr, "drvhost: %s\n%s", wrong.c_str(), kUsage);
      return kExitUsage;
    }
  }
  // Tips wait on their timer: a sheet driven with waits keeps time on the host's clock,
  // which moves only when an action waits.
  for (const Action& a : actions)
    if (a.name == "--wait" || a.name == "--hover") {
      plat::ui::AdvanceClock(0);
      break;
    }
  std::string error;
  if (!OpenExistingRoot(args[0], error)) {
    std::fprintf(stderr, "drvhost: %s\n", error.c_str());
    return kExitFailed;
  }
  std::u16string printerName = U16(args[1]);
  HANDLE printer = nullptr;
  // An application opens the printer for use to show the printing preferences; the printer
  // folder opens it for administration to show the device sheet.
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, document ? PRINTER_ACCESS_USE : PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(printerName.data(), &printer, &defaults)) {
    std::fprintf(stderr, "drvhost: %s\n", PrinterOpenError(args[1], args[0], GetLastError()).c_str());
    return kExitFailed;
  }
  if (const std::string problem = PrinterModelProblem(printer, args[1], args[0]); !problem.empty()) {
    std::fprintf(stderr, "drvhost: %s\n", problem.c_str());
    ClosePrinter(printer);
    return kExitFailed;
  }
  std::vector<BYTE> input;
  if (!devmodeFile.empty()) {
    if (!ReadDevmodeFile(devmodeFile, input, error)) {
      std::fprintf(stderr, "drvhost: %s\n", error.c_str());
      ClosePrinter(printer);
      return kExitFailed;
    }
  } else if (document) {
    input = StoredDevmode(printer);
  }
  int rc = kExitOk;
  // A list that draws its items as pictures alone names them by the printer's UI strings.
  const ModuleHeld valueWords(UiStrings(printer));
  NameValuesBy(valueWords.get());
  {
    InterfaceLibrary library(printer);
    // Why the two functions could not be had: the interface library's load, or the first
    // call that failed after it (memory running out while a library loads, say).
    std::string why = library.why();
    const auto noteFailure = [&why](bool failed) {
      if (failed && why.empty()) why = ErrorText(GetLastError());
    };
    HMODULE panelis = library.module();
    const ModuleHeld hostLibrary(LoadLibraryA("compstui.dll"));
    const HMODULE host = hostLibrary.get();
    noteFailure(!host);
    auto sheetFn = library.Get<PFNPROPSHEETUI>(document ? "DrvDocumentPropertySheets" : "DrvDevicePropertySheets");
    noteFailure(panelis && !sheetFn);
    auto run = host ? reinterpret_cast<PFNCOMMONPROPERTYSHEETUIW>(
                          reinterpret_cast<void (*)()>(GetProcAddress(host, "CommonPropertySheetUIW")))
                    : nullptr;
    noteFailure(host && !run);
    if (!sheetFn || !run) {
      std::fprintf(stderr, "drvhost: cannot load the sheet function of the interface library %s%s\n",
                   U8(library.path()).c_str(), why.empty() ? "" : (" (" + why + ")").c_str());
      rc = kExitFailed;
    } else {
      std::vector<BYTE> output(input.size() > 1236 ? input.size() : 1236, 0);
      DOCUMENTPROPERTYHEADER docHeader{};
      docHeader.cbSize = sizeof docHeader;
      docHeader.hPrinter = printer;
      docHeader.pszPrinterName = printerName.data();
      docHeader.pdmIn = input.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(input.data());
      docHeader.pdmOut = reinterpret_cast<DEVMODEW*>(output.data());
      docHeader.cbOut = static_cast<DWORD>(output.size());
      docHeader.fMode = DM_PROMPT | DM_COPY | (input.empty() ? 0 : DM_MODIFY);
      DEVICEPROPERTYHEADER devHeader{};
      devHeader.cbSize = sizeof devHeader;
      devHeader.hPrinter = printer;
      devHeader.pszPrinterName = printerName.data();
      auto pictures = std::make_shared<Pictures>();
      pictures->pattern = pngFile;
      g_dialogs = OpenDialogs{};
      plat::ui::QueueStep([pictures] {
        NoteDialogs();
        ShowPage("opened");
        TakePicture(*pictures, 0);
      });
      bool closed = false;
      g_outcome = Outcome{};
      g_outcome.ran.assign(actions.size(), false);
      g_outcome.shownBefore.assign(actions.size(), 0);
      int performed = 0;
      for (std::size_t k = 0; k < actions.size(); ++k) {
        const Action& a = actions[k];
        if (a.name == "--answer") {
          const int answer = AnswerOf(a.value);
          plat::ui::QueueStep([answer, k, pictures] {
            TakePending(*pictures);
            NoteDialogs();
            g_outcome.ran[k] = true;
            g_outcome.shownBefore[k] = plat::ui::MessageBoxes().size();
            plat::ui::QueueMessageBoxAnswer(answer);
          });
          continue;
        }
        // The next pop-up menu's pick.
        if (a.name == "--menu") {
          int pick = 0;
          DropAnswer(ParseId(a.value, pick), "the arguments' check parsed this id with the same call");
          plat::ui::QueueStep([pick, k, pictures] {
            TakePending(*pictures);
            NoteDialogs();
            g_outcome.ran[k] = true;
            g_outcome.shownBefore[k] = plat::ui::MenusShown().size();
            plat::ui::QueueMenuChoice(static_cast<UINT>(pick));
            std::printf("--menu %d\n", pick);
          });
          continue;
        }
        // The next file dialog's choice: a path, several names in its folder, or Cancel.
        if (a.name == "--file" || a.name == "--files" || a.name == "--file-cancel") {
          plat::ui::QueueStep([a, k, pictures] {
            TakePending(*pictures);
            NoteDialogs();
            g_outcome.ran[k] = true;
            g_outcome.shownBefore[k] = plat::ui::FileDialogs().size();
            QueueFileChoice(a);
          });
          continue;
        }
        closed = a.name == "--ok" || a.name == "--cancel";
        const int index = ++performed;
        // The picture of a closing action waits for the next step: when it closed a dialog
        // over the sheet, or opened another one, that step runs and takes it; when it
        // closed the sheet none comes, and the sheet is left as the person last saw it.
        plat::ui::QueueStep([a, k, closed, index, pictures] {
          TakePending(*pictures);
          NoteDialogs();
          g_outcome.ran[k] = true;
          pictures->pending = index;
          // A test's hold before the sheet's N-th action (answers not counted): "sheet action N".
          drvhost::HoldAtStep(("sheet action " + std::to_string(index)).c_str());
          HWND pressed = plat::ui::ActiveModal();
          const std::size_t boxes = plat::ui::MessageBoxes().size();
          if (!g_outcome.dialogOks.empty()) g_outcome.dialogOks.back().to = std::min(g_outcome.dialogOks.back().to, boxes);
          const bool dialogOk = a.name == "--ok" && pressed && pressed != g_dialogs.sheet;
          const std::string dialog = dialogOk ? DialogName(pressed) : std::string();
          Perform(a);
          if (dialogOk && (!IsWindow(pressed) || !IsWindowVisible(pressed)))
            g_outcome.dialogOks.push_back({dialog, boxes});
          if (closed) NoteClosingAnswer(a, pressed, boxes);
          if (!closed) TakePending(*pictures);
        });
      }
      // A sheet the actions leave open is closed as the person would close it: Cancel.
      if (!closed) plat::ui::QueueStep([pictures] {
        TakePending(*pictures);
        NoteDialogs();
        Perform({"--cancel", ""});
      });
      // What the sheet stores is told by the root's files, taken before it opens, and by the
      // platform's record of the files this process changes from here on.
      // A file dialog that did not take the name given for it is closed as the person who
      // gave that one name closes it (Cancel): never left open for the next action, whose
      // OK would choose the refused name again.
      plat::ui::CancelFileDialogsLeftOpen(true);
      plat::StartWrittenRecord();
      const RootContent before = RootContent::Take(args[0]);
      DWORD result = 0;
      const LONG answer = run(nullptr, sheetFn,
                              document ? reinterpret_cast<LPARAM>(&docHeader) : reinterpret_cast<LPARAM>(&devHeader),
                              &result);
      for (const plat::ui::FileDialogRecord& d : plat::ui::FileDialogs()) {
        std::u16string filter = d.filter;
        for (char16_t& c : filter)
          if (c == 0) c = u'|';
        std::printf("file dialog %s: title %s, folder %s, filter %s, %s\n", d.save ? "save" : "open",
                    Quoted(d.title).c_str(), Quoted(d.initialDir).c_str(), Quoted(filter).c_str(),
                    !d.answered ? "not answered" : d.leftOpen ? LeftOpenSaid(d).c_str() : "answered");
        // A name the dialog would not take is an action not done; the person's own No or
        // Cancel to its question is their choice.
        if (d.answered && d.leftOpen && !RefusedByTheAnswer(d)) g_outcome.failed = true;
      }
      for (const plat::ui::MessageBoxRecord& box : plat::ui::MessageBoxes())
        std::printf("box %s: %s (type 0x%X, answer %d)%s\n", Quoted(box.caption).c_str(), Quoted(box.text).c_str(),
                    box.type, box.answer,
                    box.answered ? "" : "  (not answered: no --answer was left for it; it took its default button)");
      // A sheet whose page failed part way was ended by the driver, which left the result -1
      // and its error.
      const DWORD why = GetLastError();
      JudgeDialogOks();
      const bool failed = answer < 0 || result == 0xFFFFFFFFu;
      // A sheet the driver refused the person's OK on was left open, and cancelled: said as
      // refused, with the boxes' words, never as the person's Cancel.
      // (A sheet applied before keeps what was applied: its answer is OK all the same.)
      const bool refused = !failed && !g_outcome.refusedOk.empty();
      std::printf("sheet: %s, result %lu",
                  failed               ? "failed"
                  : refused            ? "refused"
                  : answer == CPSUI_OK ? "OK"
                                       : "Cancel",
                  static_cast<unsigned long>(result));
      if (refused)
        std::printf("  (the driver refused the OK of %s: %s; the sheet left open was cancelled%s)",
                    g_outcome.refusedOk.c_str(), g_outcome.refusedWords.c_str(),
                    answer == CPSUI_OK ? ", and what was applied before stands" : "");
      std::printf("\n");
      if (failed) {
        // A step the sheet stored on its own (a save, the preset lists brought up to date)
        // stays when the sheet fails after it: said as the root holds it.
        const std::vector<std::string> stored =
            RootContent::Take(args[0]).ChangedSince(before, plat::WrittenSinceStart());
        const std::string place = PlaceError(why, args[0]);
        // The file a failure met, when a call on a file failed with the sheet's error.
        const std::u16string file = place.empty() ? plat::LastFailedFile(why) : std::u16string();
        const std::string cause = (file.empty() ? "" : "on " + U8(file) + " ") + "(" + ErrorText(why) + ")" +
                                  (place.empty() ? "" : ": " + place);
        if (stored.empty())
          std::fprintf(stderr, "drvhost: the sheet failed %s; nothing of it was stored\n", cause.c_str());
        else
          std::fprintf(stderr, "drvhost: the sheet failed %s; what it stored before it failed stays: %s\n",
                       cause.c_str(), JoinedList(stored).c_str());
        rc = kExitFailed;
      }
      // What the person would have done after the sheet closed was never done.
      for (std::size_t k = 0; k < actions.size(); ++k) {
        if (g_outcome.ran[k]) continue;
        std::printf("%s %s  (not run: the sheet had closed)\n", actions[k].name.c_str(), actions[k].value.c_str());
        g_outcome.failed = true;
      }
      // An answer no box, dialog or menu came to take had no effect: said, for the person who
      // expected one.
      for (const std::string& unused : UnusedAnswers(actions))
        std::printf("%s  (not used: %s)\n", unused.c_str(),
                    unused.rfind("--answer", 0) == 0 ? "no message box came after it"
                    : unused.rfind("--menu", 0) == 0 ? "no pop-up menu came after it"
                                                     : "no file dialog came after it");
      // An OK the driver refused was not done, as a refused Apply is not (a preset's save over
      // a file another program holds, a value the driver would not take): the sheet fails,
      // and its last line says what was stored. A store asked for says it on its own line.
      if (refused && !(store && document)) g_outcome.failed = true;
      // Said last, with what the sheet kept all the same (its OK and --store ran).
      if (g_outcome.failed) rc = kExitFailed;
      std::string written;
      bool storedDefault = false;
      // Accepted document settings become the printer's default device-mode, as the
      // printing preferences keep them, for the jobs that bring none of their own.
      if (store && document) {
        const auto* dm = output.size() >= sizeof(DEVMODEW) ? reinterpret_cast<const DEVMODEW*>(output.data()) : nullptr;
        const std::size_t size = dm ? static_cast<std::size_t>(dm->dmSize) + dm->dmDriverExtra : 0;
        if (failed) {
          std::printf("device-mode not stored: the sheet failed\n");
        } else if (refused && answer != CPSUI_OK) {
          // The store asked for was not done: a failure, said with what the sheet stored
          // before (an Apply), as the root holds it.
          std::printf("device-mode not stored: the driver refused the sheet's OK\n");
          const std::vector<std::string> stored =
              RootContent::Take(args[0]).ChangedSince(before, plat::WrittenSinceStart());
          std::fprintf(stderr, "drvhost: the driver refused the OK of %s (%s); %s\n", g_outcome.refusedOk.c_str(),
                       g_outcome.refusedWords.c_str(),
                       stored.empty() ? "nothing was stored"
                                      : ("the device-mode was not stored; what the sheet stored before stays: " +
                                         JoinedList(stored))
                                            .c_str());
          rc = kExitFailed;
        } else if (answer != CPSUI_OK) {
          std::printf("device-mode not stored: the sheet was cancelled\n");
        } else if (size < sizeof(DEVMODEW) || size > output.size()) {
          std::fprintf(stderr, "drvhost: the sheet wrote no device-mode to store\n");
          rc = kExitFailed;
        } else {
          // The printer's default is the administrator's to set.
          std::vector<BYTE> kept(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(size));
          PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(kept.data())};
          PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
          HANDLE setter = nullptr;
          // What the sheet did stays; an interrupt while the store waits stores nothing more.
          const UndoneOnInterrupt undone("the device-mode was not stored as the printer's default");
          const bool stored = OpenPrinterW(printerName.data(), &setter, &admin) &&
                              SetPrinterW(setter, 8, reinterpret_cast<LPBYTE>(&info), 0);
          const DWORD why = GetLastError();
          if (setter) ClosePrinter(setter);
          // What the sheet's OK stored before the store failed stays, and is named.
          const auto stays = [&] {
            const std::vector<std::string> kept = RootContent::Take(args[0]).ChangedSince(before, plat::WrittenSinceStart());
            return kept.empty() ? std::string("; nothing of the sheet was stored")
                                : "; what the sheet stored stays: " + JoinedList(kept);
          };
          if (const std::string place = PlaceError(why, args[0]); !stored && !place.empty()) {
            std::fprintf(stderr, "drvhost: the spooler cannot store the printer's device-mode: %s%s\n", place.c_str(),
                         stays().c_str());
            rc = kExitFailed;
          } else if (!stored) {
            std::fprintf(stderr, "drvhost: cannot store the printer's device-mode (%s)%s%s\n", ErrorText(why).c_str(),
                         why == ERROR_ACCESS_DENIED ? "; only an administrator sets a printer's default" : "",
                         stays().c_str());
            rc = kExitFailed;
          } else {
            std::printf("device-mode stored as the printer's default (%zu bytes)\n", size);
            storedDefault = true;
            // What was applied before the refused OK is what the sheet returned, and what was
            // stored; the settings the OK asked for were not.
            if (refused) {
              std::fprintf(stderr,
                           "drvhost: the driver refused the OK of %s (%s); the device-mode stored is the one applied "
                           "before it\n",
                           g_outcome.refusedOk.c_str(), g_outcome.refusedWords.c_str());
              rc = kExitFailed;
            }
          }
        }
      }
      if (!pngFile.empty() && (!pictures->error.empty() || pictures->taken == 0)) {
        std::fprintf(stderr, "drvhost: no picture of the sheet: %s\n",
                     pictures->error.empty() ? "the sheet did not open" : pictures->error.c_str());
        rc = kExitFailed;
      }
      if (!outFile.empty() && !document)
        std::printf("--out %s  (not used: the device sheet returns no device-mode)\n", outFile.c_str());
      if (!outFile.empty() && document) {
        // A cancelled sheet leaves the application's device-mode as it was.
        if (answer != CPSUI_OK || failed) output.assign(input.begin(), input.end());
        const auto* dm = output.size() >= sizeof(DEVMODEW) ? reinterpret_cast<const DEVMODEW*>(output.data()) : nullptr;
        const std::size_t size = dm ? static_cast<std::size_t>(dm->dmSize) + dm->dmDriverExtra : 0;
        if (size == 0 || size > output.size()) {
          std::fprintf(stderr, "drvhost: the sheet wrote no device-mode\n");
          rc = kExitFailed;
        } else {
          std::string why;
          if (!WriteWholeFile(outFile, output.data(), size, why)) {
            std::fprintf(stderr, "drvhost: %s; nothing was written\n", why.c_str());
            rc = kExitFailed;
          } else {
            std::printf("device-mode written to %s (%zu bytes)\n", outFile.c_str(), size);
            written = outFile;
          }
        }
      }
      if (g_outcome.failed) {
        // The stored default is said as such (the spooler's record holds it); any other file
        // the sheet changed by its name.
        std::vector<std::string> stored = RootContent::Take(args[0]).ChangedSince(before, plat::WrittenSinceStart());
        if (storedDefault)
          std::erase_if(stored,
                        [](const std::string& s) { return s.rfind("the spooler's record of the printer", 0) == 0; });
        std::string kept = storedDefault ? "the device-mode was stored as the printer's default" : "";
        if (!stored.empty())
          kept += (kept.empty() ? "what the sheet stored stays: " : "; what else the sheet stored stays: ") +
                  JoinedList(stored);
        if (kept.empty()) kept = "nothing was stored";
        if (!written.empty()) kept += "; the device-mode was written to " + written;
        std::fprintf(stderr, "drvhost: not every action could be done; %s\n", kept.c_str());
      }
    }
  }
  NameValuesBy(nullptr);
  ClosePrinter(printer);
  return rc;
}

}  // namespace drvhost
