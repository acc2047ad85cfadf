#pragma once
#include <string>

// The sections of a stored report, found by its text layout; each is empty when the
// report lacks it. `version` is the report's version ("6.0.3"); older layouts differ.

// The general part without the header line's trailing line breaks.
std::string GeneralPartOf(const std::string& report);
// The call-stack table from its first dash line to its last.
std::string CallStackTableOf(const std::string& report);
// The modules (first) and processes (second) tables after the call stack.
std::string ListTableOf(const std::string& report, int which, const std::string& version);
// The disassembly listing.
std::string AssemblerListingOf(const std::string& report, const std::string& version);
// The CPU section from its title to the end of the memory dump.
std::string CPUTextOf(const std::string& report, const std::string& version);
// What follows the sections of an old report: the steps to reproduce.
std::string ReproduceTextOf(const std::string& report, const std::string& version);
