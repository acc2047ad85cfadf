#pragma once
#include <string>

// The texts of the report being handled, kept for the log, the dialogs and the delivery.
// Written by the composition on the handling thread, under the main handling lock.

extern std::string LastReportText;        // the whole report
extern std::string SentReportText;        // what is sent: the report, or the whole log
extern std::string GeneralSectionText;    // header line and general part
extern std::string AssemblerTitleText;    // the assembler section's title and dash line
extern std::string AssemblerSectionText;  // the disassembly listing
extern std::string CPUSectionText;        // registers, stack and memory dump
