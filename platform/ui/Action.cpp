/*
 * Keeps menu items and buttons in step with the actions they are linked to. Each link records its
 * action and each action its links, so destroying either side clears the other's pointer. Every
 * setter that changes an action notifies all its links, and an action list finds its actions among
 * the components it owns.
 */
#include "ui/Action.h"

#include <algorithm>

unsigned NewCommandId() {
  // Ids count up from a fixed start, one per call, and are never reused.
  static unsigned next = 0xA000;
  return next++;
}

// A command of 0 asks for a fresh id.
TAction::TAction(TComponent* owner, unsigned command)
    : TComponent(owner), command_(command ? command : NewCommandId()) {}

TAction::~TAction() {
  for (TActionLink* link : links_) link->action_ = nullptr;
}

TActionLink::~TActionLink() {
  if (action_) std::erase(action_->links_, this);
}

void TActionLink::SetAction(TAction* action) {
  if (action_) std::erase(action_->links_, this);
  action_ = action;
  if (action_) action_->links_.push_back(this);
  changed_();
}

void TAction::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  Changed();
}

void TAction::SetHint(std::string hint) {
  hint_ = std::move(hint);
  Changed();
}

void TAction::SetShortCut(TShortCut shortCut) {
  shortCut_ = shortCut;
  Changed();
}

void TAction::SetEnabled(bool enabled) {
  // An unchanged enabled or visible state notifies nobody; the caption, hint and shortcut setters
  // always notify.
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Changed();
}

void TAction::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  Changed();
}

void TAction::Changed() {
  for (TActionLink* link : links_) link->changed_();
}

void TAction::Update() {
  if (OnUpdate) OnUpdate(this);
}

bool TAction::Execute() {
  // Update runs first, so OnUpdate can disable the action before it would run.
  Update();
  if (!enabled_ || !OnExecute) return false;
  OnExecute(this);
  return true;
}

std::vector<TAction*> TActionList::Actions() const {
  std::vector<TAction*> actions;
  for (TComponent* component : Components())
    if (auto* action = dynamic_cast<TAction*>(component)) actions.push_back(action);
  return actions;
}

TAction* TActionList::FindCommand(unsigned command) const {
  for (TAction* action : Actions())
    if (action->Command() == command) return action;
  return nullptr;
}

TAction* TActionList::FindShortCut(TShortCut shortCut) const {
  // scNone never matches, so actions without a shortcut are never found by it.
  if (shortCut == scNone) return nullptr;
  for (TAction* action : Actions())
    if (action->ShortCut() == shortCut) return action;
  return nullptr;
}

void TActionList::UpdateActions() {
  if (OnUpdate) OnUpdate(this);
  for (TAction* action : Actions()) action->Update();
}
