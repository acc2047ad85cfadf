/*
 * Keeps menus as trees of items and turns them into platform menus: BuildInto fills an HMENU from
 * the visible children, and FindCommand maps a chosen id back to its item. The bar builds its
 * handle once and refills each drop-down as it opens; a context menu builds a fresh menu for every
 * showing and clicks the chosen item.
 */
#include "ui/Menu.h"

#include "ui/Control.h"
#include "ui/Form.h"

// Each item gets its own command id at creation; a linked action's command replaces it in Command.
TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), command_(NewCommandId()) {}

TMenuItem* TMenuItem::Add(const std::string& caption, TShortCut shortCut) {
  auto* item = new TMenuItem(this);
  item->caption_ = caption;
  item->shortCut_ = shortCut;
  items_.push_back(item);
  return item;
}

TMenuItem* TMenuItem::Add(TAction* action) {
  TMenuItem* item = Add(std::string());
  item->SetAction(action);
  return item;
}

std::string TMenuItem::Caption() const { return Action() ? Action()->Caption() : caption_; }
TShortCut TMenuItem::ShortCut() const { return Action() ? Action()->ShortCut() : shortCut_; }
std::string TMenuItem::Hint() const { return Action() ? Action()->Hint() : hint_; }
bool TMenuItem::Visible() const { return visible_ && (!Action() || Action()->Visible()); }
bool TMenuItem::Enabled() const { return enabled_ && (!Action() || Action()->Enabled()); }
unsigned TMenuItem::Command() const { return Action() ? Action()->Command() : command_; }

void TMenuItem::Click() {
  // OnClick takes precedence: an item with both a handler and an action does not execute the
  // action.
  if (OnClick)
    OnClick(this);
  else if (Action())
    Action()->Execute();
}

void TMenuItem::UpdateActions() {
  if (Action()) Action()->Update();
  for (TMenuItem* item : items_) item->UpdateActions();
}

void TMenuItem::BuildInto(HMENU menu) {
  for (TMenuItem* item : items_) {
    if (!item->Visible()) continue;
    if (item->IsSeparator()) {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    std::string text = item->Caption();
    if (std::string keys = ShortCutToText(item->ShortCut()); !keys.empty()) text += "\t" + keys;
    UINT flags = MF_STRING | (item->Enabled() ? MF_ENABLED : MF_GRAYED);
    // An item with children becomes a pop-up; its HMENU is remembered so FindSubMenu can match it
    // when it opens.
    if (!item->items_.empty()) {
      item->subMenu_ = CreatePopupMenu();
      item->BuildInto(item->subMenu_);
      AppendMenuA(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(item->subMenu_), text.c_str());
    } else {
      AppendMenuA(menu, flags, item->Command(), text.c_str());
    }
  }
}

TMenuItem* TMenuItem::FindCommand(unsigned command) {
  for (TMenuItem* item : items_) {
    // Only leaf commands are matched; sub-menu headers and separators are skipped.
    if (item->items_.empty() && !item->IsSeparator() && item->Command() == command) return item;
    if (TMenuItem* found = item->FindCommand(command)) return found;
  }
  return nullptr;
}

TMenuItem* TMenuItem::FindSubMenu(HMENU menu) {
  for (TMenuItem* item : items_) {
    if (item->subMenu_ == menu && !item->items_.empty()) return item;
    if (TMenuItem* found = item->FindSubMenu(menu)) return found;
  }
  return nullptr;
}

bool TMenuItem::IsShortCut(TShortCut shortCut) {
  for (TMenuItem* item : items_) {
    if (!item->Visible()) continue;
    if (item->items_.empty()) {
      if (item->ShortCut() != shortCut || item->IsSeparator()) continue;
      // The action updates before Enabled is read, so the shortcut sees current state rather than
      // that of the last menu build.
      if (item->Action()) item->Action()->Update();
      if (!item->Enabled()) continue;
      item->Click();
      return true;
    }
    if (item->IsShortCut(shortCut)) return true;
  }
  return false;
}

TMainMenu::TMainMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(this)) {}

HMENU TMainMenu::Handle() {
  if (!handle_) {
    handle_ = CreateMenu();
    items_->BuildInto(handle_);
  }
  return handle_;
}

bool TMainMenu::RefreshSubMenu(HMENU menu) {
  TMenuItem* item = items_->FindSubMenu(menu);
  if (!item) return false;
  item->UpdateActions();
  while (GetMenuItemCount(menu) > 0) DeleteMenu(menu, 0, MF_BYPOSITION);
  item->BuildInto(menu);
  return true;
}

namespace {
TPopupMenu* currentPopup = nullptr;
}

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(this)) {}

TPopupMenu* TPopupMenu::Current() { return currentPopup; }

// The form's action lists update first: their update handlers decide for several
// actions at once (Edit and Delete need a selected row).
void TPopupMenu::Popup(int x, int y) {
  if (OnPopup) OnPopup(this);
  if (TForm* form = PopupComponent ? PopupComponent->ParentForm() : nullptr) form->UpdateActions();
  items_->UpdateActions();
  HMENU menu = CreatePopupMenu();
  items_->BuildInto(menu);
  HWND owner = PopupComponent ? GetAncestor(PopupComponent->Handle(), GA_ROOT) : GetActiveWindow();
  // currentPopup is set only while TrackPopupMenu runs, so Current reports this menu during the
  // menu's loop.
  currentPopup = this;
  // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND; zero means nothing was
  // chosen.
  unsigned command = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN, x, y, 0, owner, nullptr);
  currentPopup = nullptr;
  DestroyMenu(menu);
  // The item is clicked after the menu is destroyed and currentPopup cleared.
  if (command)
    if (TMenuItem* item = items_->FindCommand(command)) item->Click();
}
