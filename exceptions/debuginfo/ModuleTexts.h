#pragma once
#include <cstdint>
#include <string>

// Texts the report shows for modules, processes and threads: pure logic.

// The size in kilobytes, rounded, followed by " Kb"; 0 gives "??? Kb".
std::string FormatSizeKb(uint32_t bytes);
// "1.2.3.4" gives "1.2.x"; a text with fewer than two dots is returned unchanged.
std::string ShortVersionText(const std::string& version);
// The name of a process priority class; empty for an unknown class.
std::string PriorityClassName(uint32_t priorityClass);
// The decimal value, "??" for 0.
std::string ThreadPriorityText(int32_t priority);
// The file's folder: without the final backslash unless it ends in ":\", and without a
// leading "\??\".
std::string ModuleFolderText(const std::string& fileName);
