#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "ui/Action.h"
#include "ui/Component.h"
#include "ui/ShortCut.h"

class TControl;

// A menu item: a command, a separator (caption "-") or a sub-menu holding other items.
// An item linked to an action shows the action's caption, shortcut, hint and state and
// executes it when clicked.
class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* owner);

  // Adds a child item (a sub-menu entry) and returns it.
  TMenuItem* Add(const std::string& caption, TShortCut shortCut = scNone);
  TMenuItem* Add(TAction* action);
  TMenuItem* AddSeparator() { return Add("-"); }
  const std::vector<TMenuItem*>& Items() const { return items_; }

  std::string Caption() const;
  void SetCaption(std::string caption) { caption_ = std::move(caption); }
  TShortCut ShortCut() const;
  void SetShortCut(TShortCut shortCut) { shortCut_ = shortCut; }
  std::string Hint() const;
  void SetHint(std::string hint) { hint_ = std::move(hint); }
  bool Visible() const;
  void SetVisible(bool visible) { visible_ = visible; }
  bool Enabled() const;
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  TAction* Action() const { return link_.Action(); }
  void SetAction(TAction* action) { link_.SetAction(action); }
  bool IsSeparator() const { return caption_ == "-"; }
  // The id sent with WM_COMMAND: the action's command for a linked item.
  unsigned Command() const;

  TNotifyEvent OnClick;
  void Click();

  // Fills a menu with the visible children, each command showing its shortcut.
  void BuildInto(HMENU menu);
  TMenuItem* FindCommand(unsigned command);
  TMenuItem* FindSubMenu(HMENU menu);
  // Runs the shortcut on a visible, enabled item of this tree; true when one took it.
  bool IsShortCut(TShortCut shortCut);
  void UpdateActions();

 private:
  std::string caption_;
  std::string hint_;
  TShortCut shortCut_ = scNone;
  bool visible_ = true;
  bool enabled_ = true;
  unsigned command_;
  HMENU subMenu_ = nullptr;
  std::vector<TMenuItem*> items_;
  TActionLink link_{[] {}};
};

// The menu bar of a form.
class TMainMenu : public TComponent {
 public:
  explicit TMainMenu(TComponent* owner);
  TMenuItem* Items() { return items_; }
  HMENU Handle();
  // Rebuilds a drop-down menu of the bar as it opens, so it shows current state.
  bool RefreshSubMenu(HMENU menu);

 private:
  TMenuItem* items_;
  HMENU handle_ = nullptr;
};

// A context menu shown for a control on right click or the context-menu key.
class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* owner);
  TMenuItem* Items() { return items_; }
  // Shows the menu at a screen position and runs the chosen item.
  void Popup(int x, int y);
  TControl* PopupComponent = nullptr;
  TNotifyEvent OnPopup;
  // The menu being shown, for hints of its items.
  static TPopupMenu* Current();

 private:
  TMenuItem* items_;
};
