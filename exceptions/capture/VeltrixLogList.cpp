/*
 * Keeps the module's list of registered handler records, created once on demand and freed back to
 * null, and its global handler record.
 */
#include "capture/VeltrixLogList.h"

#include <algorithm>

TVeltrixLogList* EventHandlersList = nullptr;
TVeltrixEventHandlers GlobalEventHandlers;

void TVeltrixLogList::Remove(TVeltrixEventHandlers* handlers) {
  // Removes every entry equal to the pointer, so a record registered twice goes entirely.
  items_.erase(std::remove(items_.begin(), items_.end(), handlers), items_.end());
}

void CreateEventHandlersList() {
  if (!EventHandlersList) EventHandlersList = new TVeltrixLogList;
}

void FreeEventHandlersList() {
  delete EventHandlersList;
  EventHandlersList = nullptr;
}

bool RegisterEventHandlers(TVeltrixEventHandlers& handlers) {
  if (!EventHandlersList) return false;
  EventHandlersList->Add(&handlers);
  return true;
}

void UnregisterEventHandlers(TVeltrixEventHandlers& handlers) {
  if (EventHandlersList) EventHandlersList->Remove(&handlers);
}
