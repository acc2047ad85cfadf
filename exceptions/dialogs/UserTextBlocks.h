#pragma once
#include <string>

#include "reports/UserTextBlocks.h"

// The last text the user typed for the steps to reproduce (trimmed); the dialogs add it
// to the report with AddTextToLog.
extern std::string UserStepsText;
