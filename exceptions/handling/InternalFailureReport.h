#pragma once
#include <string>

#include "rt/ThrownObject.h"

// The report of a failure inside the component itself (a guarded start-up or shut-down
// step, or a step of the handling procedure), for the exception being caught now. Only
// under a debugger or inside the development environment: a debug-output line
// "[ERROR] - Section: <section> - ...", a report file beside the program (its name with
// ".log") and an offer to mail that file to the component's maker. Silent exceptions
// ("EAbort") and socket errors are not reported.
void ReportInternalError(const std::string& section);

// The text of that report file.
std::string InternalErrorReportText(const std::string& section, const TThrownObject& failure, uintptr_t address);

// The exception the handling procedure took last (named in the report as LastExcept).
void SetLastProcessedException(const TThrownObject& object);
