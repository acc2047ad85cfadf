#pragma once
#include <string>

// Whether the program is the development environment itself (its main executable's
// upper-cased file name is the environment's executable name). Decided once.
bool IsHostIDE();

// The component's message box for failures at start-up, shut-down and in the leak code:
// caption "Error", exclamation icon, task-modal, top-most, service notification.
void ShowErrorBox(const std::string& text);
