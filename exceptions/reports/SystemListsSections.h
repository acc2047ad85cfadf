#pragma once
#include <string>

class TVeltrixModuleOptions;
class TVeltrixModulesList;
class TVeltrixProcessesList;

// The modules and the processes sections: title, table, empty line.
std::string ModulesSectionText(const TVeltrixModulesList& modules, const TVeltrixModuleOptions& options);
std::string ProcessesSectionText(const TVeltrixProcessesList& processes, const TVeltrixModuleOptions& options);
