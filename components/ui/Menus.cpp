// Menu items over Win32 menus.
#include "ui/Menus.h"

#include <algorithm>
#include <unordered_map>

#include "ui/Control.h"

namespace ui {

namespace {

// Command ids of live items; menu commands reach the form by id.
std::unordered_map<UINT, TMenuItem*>& Commands() {
  // A function-local static, so the map is built on first use.
  static std::unordered_map<UINT, TMenuItem*> map;
  return map;
}

// Ids run from 1001 up to 0xEFFF, then wrap to 1001, skipping ids still in the map. A freed id
// comes back only after the counter wraps.
UINT NewCommand(TMenuItem* item) {
  static UINT next = 1000;
  auto& map = Commands();
  do {
    if (++next > 0xEFFF) next = 1001;
  } while (map.count(next));
  map[next] = item;
  return next;
}

}  // namespace

// FParentItem is set only when the owner is itself a menu item. Every item, including separators,
// bars and pop-ups, registers a command id before the body runs.
TMenuItem::TMenuItem(TComponent* Owner, const TMenuItemArgs& args)
    : TComponent(Owner),
      AutoCheck(args.AutoCheck),
      RadioItem(args.RadioItem),
      GroupIndex(args.GroupIndex),
      OnClick(args.OnClick),
      FParentItem(dynamic_cast<TMenuItem*>(Owner)),
      FCommand(NewCommand(this)) {
  Name = args.Name;
  Tag = args.Tag;
  FState.Caption = args.Caption;
  FState.Hint = args.Hint;
  FState.ShortCut = TextToShortCut(args.ShortCut);
  FState.Checked = args.Checked;
  FState.Enabled = args.Enabled;
  FState.Visible = args.Visible;
  FState.ImageIndex = args.ImageIndex;
  if (args.Action) SetAction(args.Action);
}

TMenuItem::~TMenuItem() {
  // The item is detached from its action and dropped from the command map first, so FindCommand no
  // longer returns it while it is being torn down.
  SetAction(nullptr);
  Commands().erase(FCommand);
  // Detach submenus first: DestroyMenu would otherwise free the children's menus as well.
  if (FHandle)
    while (GetMenuItemCount(FHandle) > 0) RemoveMenu(FHandle, 0, MF_BYPOSITION);
  FItems.clear();
  DestroyComponents();
  if (FHandle) DestroyMenu(FHandle);
}

TMenuItem* TMenuItem::FindCommand(UINT command) {
  auto it = Commands().find(command);
  return it == Commands().end() ? nullptr : it->second;
}

// The index is clamped, so -1 inserts at the front and a too-large index appends. The new item is
// owned by this item. The first child creates this item's pop-up handle.
TMenuItem* TMenuItem::Insert(int index, const TMenuItemArgs& args) {
  index = std::clamp(index, 0, Count());
  TMenuItem* item = Make<TMenuItem>(this, args);
  FItems.insert(FItems.begin() + index, item);
  if (!FHandle) {
    FHandle = CreatePopupMenu();
    // The parent now has to show this item as a submenu.
    if (FParentItem) FParentItem->Rebuild();
  }
  Rebuild();
  return item;
}

// An index out of range is ignored. The item leaves the list and the Win32 menu before it is
// freed.
void TMenuItem::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  TMenuItem* item = FItems[static_cast<size_t>(index)];
  FItems.erase(FItems.begin() + index);
  Rebuild();
  Free(item);
}

void TMenuItem::Clear() {
  while (Count() > 0) Delete(Count() - 1);
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

// Rebuilds from scratch: RemoveMenu takes out every entry without destroying submenus, then the
// visible items are inserted. pos counts only visible items, and hidden ones get no entry.
void TMenuItem::Rebuild() {
  if (!FHandle) return;
  while (GetMenuItemCount(FHandle) > 0) RemoveMenu(FHandle, 0, MF_BYPOSITION);
  FTexts.clear();
  // With the capacity reserved, push_back does not reallocate, so the dwTypeData pointers into
  // earlier strings stay valid during the loop.
  FTexts.reserve(FItems.size());
  UINT pos = 0;
  for (TMenuItem* item : FItems) {
    if (!item->Visible()) continue;
    MENUITEMINFOW mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE;
    mii.wID = item->FCommand;
    if (item->IsSeparator()) {
      mii.fType = MFT_SEPARATOR;
    } else {
      mii.fMask |= MIIM_STRING;
      mii.fType = item->RadioItem ? MFT_RADIOCHECK : MFT_STRING;
      std::wstring text = item->Caption();
      // The tab puts the shortcut text in the menu's right-hand column.
      if (item->ShortCut()) text += L"\t" + ShortCutToText(item->ShortCut());
      FTexts.push_back(std::move(text));
      mii.dwTypeData = FTexts.back().data();
      mii.fState = (item->Enabled() ? MFS_ENABLED : MFS_DISABLED) |
                   (item->Checked() ? MFS_CHECKED : MFS_UNCHECKED);
      // An item that has its own pop-up handle, because it has children, is shown as a submenu.
      if (item->FHandle) {
        mii.fMask |= MIIM_SUBMENU;
        mii.hSubMenu = item->FHandle;
      }
    }
    InsertMenuItemW(FHandle, pos++, TRUE, &mii);
  }
  MenuChanged();
}

// An item's entry lives in its parent's menu, so a state change shows only through the parent's
// rebuild.
void TMenuItem::StateChanged() {
  if (FParentItem) FParentItem->Rebuild();
}

void TMenuItem::SetCaption(const std::wstring& v) {
  FState.Caption = v;
  StateChanged();
}

// Sets the siblings' flags directly; the caller's single StateChanged then rebuilds the parent and
// redraws them all.
void TMenuItem::UncheckGroup() {
  if (!FParentItem) return;
  for (TMenuItem* sibling : FParentItem->FItems)
    if (sibling != this && sibling->RadioItem && sibling->GroupIndex == GroupIndex)
      sibling->FState.Checked = false;
}

void TMenuItem::SetChecked(bool v) {
  FState.Checked = v;
  if (v && RadioItem) UncheckGroup();
  StateChanged();
}

void TMenuItem::SetEnabled(bool v) {
  FState.Enabled = v;
  StateChanged();
}

void TMenuItem::SetVisible(bool v) {
  FState.Visible = v;
  StateChanged();
}

void TMenuItem::SetShortCut(TShortCut v) {
  FState.ShortCut = v;
  StateChanged();
}

void TMenuItem::Click() {
  if (!Enabled()) return;
  // With AutoCheck, a radio item always ends checked and a plain item toggles. OnClick takes
  // precedence over the action.
  if (AutoCheck) SetChecked(RadioItem ? true : !Checked());
  if (OnClick) {
    OnClick(this);
  } else if (Action()) {
    Action()->Execute(this);
  }
}

// Searches depth-first in item order. Items bound to an action are left to the action lists. A
// hidden item is not matched, but its children are still searched. A matching disabled item still
// counts as handled, although its Click does nothing.
bool TMenuItem::IsShortCut(TShortCut sc) {
  for (TMenuItem* item : FItems) {
    if (item->ShortCut() == sc && !item->Action() && item->Visible()) {
      item->Click();
      return true;
    }
    if (item->IsShortCut(sc)) return true;
  }
  return false;
}

TMainMenu::TMainMenu(TComponent* Owner) : TMenuItem(Owner, {}) { FHandle = CreateMenu(); }

// Changes to the bar are not repainted until DrawMenuBar is called.
void TMainMenu::MenuChanged() {
  if (FWindow) DrawMenuBar(FWindow);
}

TPopupMenu::TPopupMenu(TComponent* Owner) : TMenuItem(Owner, {}) { FHandle = CreatePopupMenu(); }

void TPopupMenu::Popup(int x, int y) {
  // OnPopup runs before the menu shows, so the handler can adjust the items.
  if (OnPopup) OnPopup(this);
  HWND owner = GetActiveWindow();
  if (auto* ctl = dynamic_cast<TControl*>(Owner()); ctl && ctl->Handle())
    owner = GetAncestor(ctl->Handle(), GA_ROOT);
  if (!owner) return;
  // Windows closes a pop-up menu on an outside click only when its owner is in front.
  SetForegroundWindow(owner);
  // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND. It returns 0 when the menu
  // is dismissed, and since ids start above 1000, FindCommand then finds nothing.
  UINT cmd = static_cast<UINT>(TrackPopupMenuEx(FHandle, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, owner, nullptr));
  // The posted empty message lets the menu close properly when the user switches away from it.
  PostMessageW(owner, WM_NULL, 0, 0);
  if (TMenuItem* item = FindCommand(cmd)) item->Click();
}

}  // namespace ui
