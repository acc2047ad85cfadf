#pragma once
#include <string>

class TVeltrixModuleOptions;

// With LogOptions 0x04 a new program version starts a new log: when the log's last
// report names an application version other than `programVersion`, the log file is
// deleted, and the report being handled no longer counts as one the log holds.
void StartNewLogOnNewVersion(const TVeltrixModuleOptions& options, const std::string& programVersion);
