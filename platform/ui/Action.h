#pragma once
#include <string>
#include <vector>

#include "ui/Component.h"
#include "ui/ShortCut.h"

#include <functional>

class TAction;

// The link of a menu item or button to an action: tells its owner when the action's
// caption, hint, shortcut, enabled or visible state changes, and forgets an action
// that is destroyed.
class TActionLink {
 public:
  explicit TActionLink(std::function<void()> changed) : changed_(std::move(changed)) {}
  ~TActionLink();
  TActionLink(const TActionLink&) = delete;
  TActionLink& operator=(const TActionLink&) = delete;

  TAction* Action() const { return action_; }
  void SetAction(TAction* action);

 private:
  friend class TAction;
  TAction* action_ = nullptr;
  std::function<void()> changed_;
};

// A command that menus, buttons and shortcuts share. Its command id is what menu items
// linked to it send with WM_COMMAND; a form executes the action of any command id it
// receives, so the command is reachable like any window command.
class TAction : public TComponent {
 public:
  explicit TAction(TComponent* owner, unsigned command = 0);
  ~TAction() override;

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  const std::string& Hint() const { return hint_; }
  void SetHint(std::string hint);
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut shortCut);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  unsigned Command() const { return command_; }

  std::string Category;
  TNotifyEvent OnExecute;
  TNotifyEvent OnUpdate;

  // Runs OnUpdate; then, when the action is enabled and has a handler, OnExecute.
  // Returns whether a handler ran.
  bool Execute();
  void Update();

 private:
  friend class TActionLink;
  void Changed();
  std::string caption_;
  std::string hint_;
  TShortCut shortCut_ = scNone;
  bool enabled_ = true;
  bool visible_ = true;
  unsigned command_;
  std::vector<TActionLink*> links_;
};

// The actions of a form, found by the form when it looks for a shortcut or command.
class TActionList : public TComponent {
 public:
  using TComponent::TComponent;
  std::vector<TAction*> Actions() const;
  TAction* FindCommand(unsigned command) const;
  TAction* FindShortCut(TShortCut shortCut) const;
  void UpdateActions();
  TNotifyEvent OnUpdate;
};

// A command id that no other menu item or action of the process uses.
unsigned NewCommandId();
