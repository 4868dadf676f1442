// Menus: menu templates loaded from a module's resources, their items' grey state and
// pop-up menus.
//
// Our own declarations, written from the documented behaviour of the user32 menu calls.
// There is no person at a screen: the command picked from a pop-up menu comes from the
// script of plat/ui_driver.h, which records every menu shown with its items.
#pragma once

// Exported by the platform library (built with hidden visibility otherwise).
#pragma GCC visibility push(default)

#include "win/window.h"

constexpr UINT MF_BYCOMMAND = 0x00000000;
constexpr UINT MF_BYPOSITION = 0x00000400;
constexpr UINT MF_ENABLED = 0x00000000;
constexpr UINT MF_GRAYED = 0x00000001;
constexpr UINT MF_DISABLED = 0x00000002;
constexpr UINT MF_STRING = 0x00000000;
constexpr UINT MF_CHECKED = 0x00000008;
constexpr UINT MF_POPUP = 0x00000010;
constexpr UINT MF_MENUBARBREAK = 0x00000020;
constexpr UINT MF_MENUBREAK = 0x00000040;
constexpr UINT MF_END = 0x00000080;
constexpr UINT MF_SEPARATOR = 0x00000800;
constexpr UINT MF_HELP = 0x00004000;

constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

extern "C" {

// The menu template (MENUITEMTEMPLATEHEADER, then the items) of the module's RT_MENU
// resource; null with ERROR_RESOURCE_NAME_NOT_FOUND (or ..._TYPE_NOT_FOUND) when the module
// has none of that name. The menu is the caller's until DestroyMenu.
KOVA_EXPORT HMENU WINAPI LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName);
// A menu from a template in memory; null for a malformed template.
KOVA_EXPORT HMENU WINAPI LoadMenuIndirectW(const void* lpMenuTemplate);
// Destroys the menu and the pop-up menus it holds.
KOVA_EXPORT BOOL WINAPI DestroyMenu(HMENU hMenu);
// The pop-up menu at a position; null when that item opens none.
KOVA_EXPORT HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos);
// Items of the menu; -1 for no menu.
KOVA_EXPORT int WINAPI GetMenuItemCount(HMENU hMenu);
// The command id at a position; 0xFFFFFFFF for a pop-up item or no item.
KOVA_EXPORT UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos);
// The item's flags (MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_SEPARATOR ...), by
// command (pop-up menus searched too) or by position; 0xFFFFFFFF when there is no such item.
KOVA_EXPORT UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
// The item's text into lpString (cchMax characters with the NUL); its length. 0 for no item.
KOVA_EXPORT int WINAPI GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags);
// Sets an item enabled, greyed or disabled (MF_BYCOMMAND or MF_BYPOSITION); its state
// before (MF_ENABLED, MF_GRAYED, MF_DISABLED), or 0xFFFFFFFF when there is no such item.
KOVA_EXPORT BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
// Shows a pop-up menu at the screen point for the owner window; the person's pick comes
// from the script. With TPM_RETURNCMD the command picked is answered (0 when the menu was
// dismissed); otherwise the owner is posted WM_COMMAND with it and the answer is nonzero.
// A greyed or disabled item cannot be picked. FALSE for no menu or no owner window.
KOVA_EXPORT BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd,
                                       const RECT* prcRect);

}  // extern "C"

#pragma GCC visibility pop
