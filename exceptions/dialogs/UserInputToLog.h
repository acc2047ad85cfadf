#pragma once
#include <string>

#include "dialogs/DialogState.h"

// The last text the user typed for the steps to reproduce (trimmed).
extern std::string UserStepsText;

// Adds a titled block holding one unnamed line to the report; nothing for an empty text.
void AddTextToLog(int blockNumber, const std::string& title, const std::string& text);

// Adds a titled block with one labelled item per "name=value" line, name and value
// trimmed; nothing for an empty list.
void AddUserDataToLog(int blockNumber, const std::string& title, const std::vector<std::string>& lines);
