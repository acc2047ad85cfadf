#pragma once
#include "capture/VeltrixProcessesList.h"

// Fills the list with the system's processes, sorted by process id: file name,
// description and version of each program, priority class, working set and thread count.
// Processes that cannot be opened or have no name are left out.
void BuildProcessesList(TVeltrixProcessesList& processes);
