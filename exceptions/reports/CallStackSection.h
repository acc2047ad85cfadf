#pragma once
#include <cstdint>
#include <string>

#include "reports/ReportStep.h"

class TThreadInfoSource;
class TVeltrixModuleOptions;
class TVeltrixStackList;
struct TVeltrixStackEntry;

// The call-stack section: title, the table of the shown entries with a caption before
// each thread's stack (and each leaked block), and an empty line. `stack` may be null.
// Enters the step numbers 7027 to 7040 as the table is built.
std::string CallStackSectionText(const TVeltrixStackList* stack, const TVeltrixModuleOptions& options,
                                 TThreadInfoSource& threads, const TReportStep& step);
