// Menus: templates loaded from resources, the items' state, and pop-up menus answered from
// the script with a record of what each showed.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plat/ui_driver.h"
#include "ui_internal.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/menu.h"
#include "win/resources.h"

namespace plat::ui {
namespace {

// Declared ahead of MenuItem so that an item can point at its pop-up's Menu.
struct Menu;

// One entry of a menu. A pop-up item carries its sub-menu in popup and no command id.
// State().menus owns that sub-menu like any other menu, so popup is only a link, and it is cleared
// when that menu is destroyed.
struct MenuItem {
  UINT flags = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_SEPARATOR ...
  UINT id = 0;
  std::u16string text;
  Menu* popup = nullptr;
};

struct Menu {
  std::vector<MenuItem> items;
};

// Shared by every thread; each exported function takes lock before reaching it, and the helpers
// above expect the caller to hold it. An HMENU is the address of a Menu owned by menus. Each
// TrackPopupMenu call takes one queued id from choices and adds one entry to shown.
struct MenuState {
  std::mutex lock;
  std::map<Menu*, std::unique_ptr<Menu>> menus;  // every live menu, pop-ups included
  std::vector<UINT> choices;
  std::vector<MenuRecord> shown;
};

MenuState& State() {
  static MenuState s;
  return s;
}

// A handle is valid only while its address is a key of menus. The check compares the pointer
// without reading through it, so a destroyed or foreign handle answers null.
Menu* Lookup(HMENU h) {
  auto* m = reinterpret_cast<Menu*>(h);
  auto& s = State();
  return s.menus.count(m) ? m : nullptr;
}

Menu* NewMenu() {
  auto menu = std::make_unique<Menu>();
  Menu* raw = menu.get();
  State().menus.emplace(raw, std::move(menu));
  return raw;
}

// Destroys the menu after every live pop-up reachable from it, recursing at most 64 levels. A
// pop-up already destroyed on its own fails the Lookup check and is not followed.
void Destroy(Menu* menu, int depth = 0) {
  if (!menu || depth > 64) return;
  for (MenuItem& item : menu->items)
    if (item.popup && Lookup(reinterpret_cast<HMENU>(item.popup))) Destroy(item.popup, depth + 1);
  State().menus.erase(menu);
}

// A pop-up destroyed on its own leaves its parent's item without one, not pointing at it.
void DropDestroyedPopups() {
  // Runs after Destroy so that no remaining item keeps the address of an erased Menu; GetSubMenu
  // then answers null for that item.
  for (auto& entry : State().menus)
    for (MenuItem& item : entry.second->items)
      if (item.popup && !Lookup(reinterpret_cast<HMENU>(item.popup))) item.popup = nullptr;
}

// One level of a menu template from `at`; false when it runs past `end` or nests too deeply.
bool ReadLevel(const BYTE*& at, const BYTE* end, Menu* menu, int depth) {
  // Template words are little-endian: a flags word, a command id word unless MF_POPUP is set, then
  // the text as zero-terminated UTF-16. A pop-up's own items follow at once as the next level, and
  // MF_END marks the last item of a level.
  if (depth > 32) return false;
  auto word = [&](WORD& w) {
    if (end - at < 2) return false;
    w = static_cast<WORD>(at[0] | (at[1] << 8));
    at += 2;
    return true;
  };
  for (;;) {
    WORD flags = 0, id = 0;
    if (!word(flags)) return false;
    if (!(flags & MF_POPUP) && !word(id)) return false;
    MenuItem item;
    for (WORD c = 0;;) {
      if (!word(c)) return false;
      if (!c) break;
      item.text.push_back(static_cast<char16_t>(c));
    }
    // MF_END only steers the reading and is not kept on the item.
    item.flags = flags & ~MF_END;
    item.id = id;
    if (!(flags & MF_POPUP) && id == 0 && item.text.empty()) item.flags |= MF_SEPARATOR;
    if (flags & MF_POPUP) {
      item.popup = NewMenu();
      if (!ReadLevel(at, end, item.popup, depth + 1)) {
        // The half-read item is still attached, so that Destroy of the top menu reaches the new
        // pop-up and erases it from menus.
        menu->items.push_back(std::move(item));
        return false;
      }
    }
    menu->items.push_back(std::move(item));
    if (flags & MF_END) return true;
  }
}

HMENU FromTemplate(const void* data, std::size_t size) {
  if (!data || size < 4) return nullptr;
  const BYTE* at = static_cast<const BYTE*>(data);
  const WORD version = static_cast<WORD>(at[0] | (at[1] << 8));
  const WORD offset = static_cast<WORD>(at[2] | (at[3] << 8));
  // The header is a version word that must be 0 and an offset word; items start 4 + offset bytes
  // in, so offset 0 puts the first item at byte 4. A header with nothing after it gives an empty
  // menu.
  if (version != 0 || 4u + offset > size) return nullptr;
  const BYTE* end = at + size;
  at += 4 + offset;
  Menu* menu = NewMenu();
  if (at == end) return reinterpret_cast<HMENU>(menu);
  if (!ReadLevel(at, end, menu, 0)) {
    // The partly built menu and every pop-up made so far are destroyed, so nothing from a bad
    // template stays in menus.
    Destroy(menu);
    return nullptr;
  }
  return reinterpret_cast<HMENU>(menu);
}

// The item by command (searching the pop-ups) or by position.
MenuItem* FindItem(Menu* menu, UINT which, UINT flags, int depth = 0) {
  if (!menu || depth > 32) return nullptr;
  // By position any item answers, pop-ups included. By command only plain, non-separator items
  // match; they are searched depth first through the pop-ups, and the first match wins.
  if (flags & MF_BYPOSITION) return which < menu->items.size() ? &menu->items[which] : nullptr;
  for (MenuItem& item : menu->items) {
    if (!(item.flags & MF_POPUP) && !(item.flags & MF_SEPARATOR) && item.id == which) return &item;
    if (item.popup)
      if (MenuItem* found = FindItem(item.popup, which, flags, depth + 1)) return found;
  }
  return nullptr;
}

// Flattens the menu in display order, each item followed by its pop-up's items one depth deeper;
// pop-up items are recorded with id 0.
void Record(Menu* menu, std::vector<MenuItemShown>& out, int depth) {
  if (!menu || depth > 32) return;
  for (const MenuItem& item : menu->items) {
    MenuItemShown shown;
    shown.id = (item.flags & MF_POPUP) ? 0 : item.id;
    shown.text = item.text;
    shown.greyed = (item.flags & (MF_GRAYED | MF_DISABLED)) != 0;
    shown.separator = (item.flags & MF_SEPARATOR) != 0;
    shown.depth = depth;
    out.push_back(shown);
    if (item.popup) Record(item.popup, out, depth + 1);
  }
}

}  // namespace

void QueueMenuChoice(UINT id) {
  std::lock_guard<std::mutex> g(State().lock);
  State().choices.push_back(id);
}

std::vector<MenuRecord> MenusShown() {
  std::lock_guard<std::mutex> g(State().lock);
  return State().shown;
}

void ClearMenus() {
  std::lock_guard<std::mutex> g(State().lock);
  State().shown.clear();
  State().choices.clear();
}

// Unlike ClearMenus, this also destroys every menu, so all earlier HMENU values stop being valid.
void ResetMenus() {
  std::lock_guard<std::mutex> g(State().lock);
  State().shown.clear();
  State().choices.clear();
  State().menus.clear();
}

}  // namespace plat::ui

using namespace plat::ui;

extern "C" {

HMENU WINAPI LoadMenuIndirectW(const void* lpMenuTemplate) {
  // The template's size is not given: read it as far as its items go.
  std::lock_guard<std::mutex> g(State().lock);
  HMENU menu = FromTemplate(lpMenuTemplate, static_cast<std::size_t>(1) << 20);
  if (!menu) SetLastError(ERROR_INVALID_PARAMETER);
  return menu;
}

HMENU WINAPI LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName) {
  auto module = reinterpret_cast<HMODULE>(hInstance);
  HRSRC found = FindResourceW(module, lpMenuName, RT_MENU);
  if (!found) return nullptr;
  const DWORD size = SizeofResource(module, found);
  const void* data = LockResource(LoadResource(module, found));
  // Only building the menu runs under the menu lock; the resource's size bounds the read.
  std::lock_guard<std::mutex> g(State().lock);
  HMENU menu = FromTemplate(data, size);
  if (!menu) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return menu;
}

BOOL WINAPI DestroyMenu(HMENU hMenu) {
  std::lock_guard<std::mutex> g(State().lock);
  Menu* menu = Lookup(hMenu);
  if (!menu) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  Destroy(menu);
  DropDestroyedPopups();
  return TRUE;
}

// Answers the item's pop-up, or null for a plain item, a position out of range or a pop-up that
// was destroyed.
HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos) {
  std::lock_guard<std::mutex> g(State().lock);
  Menu* menu = Lookup(hMenu);
  if (!menu || nPos < 0 || static_cast<std::size_t>(nPos) >= menu->items.size()) return nullptr;
  return reinterpret_cast<HMENU>(menu->items[static_cast<std::size_t>(nPos)].popup);
}

int WINAPI GetMenuItemCount(HMENU hMenu) {
  std::lock_guard<std::mutex> g(State().lock);
  Menu* menu = Lookup(hMenu);
  if (!menu) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return -1;
  }
  return static_cast<int>(menu->items.size());
}

UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos) {
  std::lock_guard<std::mutex> g(State().lock);
  Menu* menu = Lookup(hMenu);
  // 0xFFFFFFFF answers both a bad position and a pop-up item, which has no command id.
  if (!menu || nPos < 0 || static_cast<std::size_t>(nPos) >= menu->items.size()) return 0xFFFFFFFFu;
  const MenuItem& item = menu->items[static_cast<std::size_t>(nPos)];
  return (item.flags & MF_POPUP) ? 0xFFFFFFFFu : item.id;
}

UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
  std::lock_guard<std::mutex> g(State().lock);
  // One flags word chooses lookup by command or by position. The answer is the item's whole flags
  // word, pop-up and separator bits included.
  MenuItem* item = FindItem(Lookup(hMenu), uId, uFlags);
  return item ? item->flags : 0xFFFFFFFFu;
}

int WINAPI GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags) {
  std::lock_guard<std::mutex> g(State().lock);
  MenuItem* item = FindItem(Lookup(hMenu), uIDItem, flags);
  if (!item) return 0;
  const int length = static_cast<int>(item->text.size());
  if (!lpString || cchMax <= 0) return length;
  // Text "Open" with cchMax 3 copies "Op", terminates it and returns 2; with no buffer the full
  // length 4 is answered.
  const int n = length < cchMax - 1 ? length : cchMax - 1;
  for (int i = 0; i < n; ++i) lpString[i] = item->text[static_cast<std::size_t>(i)];
  lpString[n] = 0;
  return n;
}

BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
  std::lock_guard<std::mutex> g(State().lock);
  // uEnable both chooses the lookup (MF_BYPOSITION) and gives the new state. Only its MF_GRAYED
  // and MF_DISABLED bits are stored; the answer is the earlier value of those bits, or -1 when no
  // item matches.
  MenuItem* item = FindItem(Lookup(hMenu), uIDEnableItem, uEnable);
  if (!item) return static_cast<BOOL>(-1);
  const UINT before = item->flags & (MF_GRAYED | MF_DISABLED);
  item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
  return static_cast<BOOL>(before);
}

BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, const RECT*) {
  UINT chosen = 0;
  {
    std::lock_guard<std::mutex> g(State().lock);
    Menu* menu = Lookup(hMenu);
    if (!menu) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return FALSE;
    }
    if (!hWnd || !IsWindow(hWnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    // A record is made whether or not a choice is queued, so every successful call appears in
    // MenusShown.
    MenuRecord record;
    record.owner = hWnd;
    record.x = x;
    record.y = y;
    Record(menu, record.items, 0);
    auto& s = State();
    // Each call consumes one queued choice, even one it refuses. The choice is taken only if it
    // names a plain item of this menu or its pop-ups that is neither greyed nor disabled;
    // otherwise the menu counts as dismissed with 0.
    if (!s.choices.empty()) {
      const UINT wanted = s.choices.front();
      s.choices.erase(s.choices.begin());
      const MenuItem* item = wanted ? FindItem(menu, wanted, MF_BYCOMMAND) : nullptr;
      if (item && !(item->flags & (MF_GRAYED | MF_DISABLED))) chosen = wanted;
    }
    record.chosen = chosen;
    s.shown.push_back(std::move(record));
  }
  // With TPM_RETURNCMD the id itself is the answer (0 when dismissed) and nothing is posted.
  // Otherwise a choice reaches hWnd as a posted WM_COMMAND with the id in the low word, sent after
  // the menu lock is released.
  if (uFlags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  if (chosen) PostMessageW(hWnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return TRUE;
}

}  // extern "C"
