#pragma once
#include <cstdint>
#include <string>

class TVeltrixModuleOptions;
class TVeltrixModulesList;
class TVeltrixProcessesList;

// The folder of a module or program file as the report lists it: without its final "\"
// (unless it is a drive's root) and without a leading "\??\".
std::string ReportFolderText(const std::string& fileName);

// The name of a process priority class; empty for an unknown class.
std::string PriorityClassText(uint32_t priorityClass);

// The modules and the processes sections: title, table, empty line.
std::string ModulesSectionText(const TVeltrixModulesList& modules, const TVeltrixModuleOptions& options);
std::string ProcessesSectionText(const TVeltrixProcessesList& processes, const TVeltrixModuleOptions& options);
