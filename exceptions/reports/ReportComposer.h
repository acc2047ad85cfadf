#pragma once
#include <cstdint>
#include <string>

#include "reports/GeneralSection.h"
#include "reports/ThreadCaption.h"

class TVeltrixModuleOptions;
class TVeltrixModulesList;
class TVeltrixProcessesList;
class TVeltrixStackList;

// The assembler and CPU sections of a report.
struct TMachineSections {
  std::string AssemblerTitle;
  std::string AssemblerListing;
  std::string CPU;
};

// Everything the composition asks of the running system: the general part's values,
// the threads' captions and the machine sections.
class TReportSources : public TGeneralValueSource, public TThreadInfoSource {
 public:
  virtual TMachineSections MachineSections() = 0;
};

struct TReportInputs {
  const TVeltrixModuleOptions* Options = nullptr;
  const TVeltrixStackList* Stack = nullptr;  // may be null
  const TVeltrixModulesList* Modules = nullptr;
  const TVeltrixProcessesList* Processes = nullptr;
  std::string BugIdentifier;
  int* CurrentStep = nullptr;  // the handling's step number, for its failure report (may be null)
};

// Composes the report of one exception into the report texts (ReportTexts.h): the
// general part, the call stack, the modules and processes, the assembler and CPU
// sections, each switched-off section as its title and a dash line.
void BuildLogText(const TReportInputs& inputs, TReportSources& sources);
