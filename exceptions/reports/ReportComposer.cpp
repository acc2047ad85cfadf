/*
 * Composes one exception's report into the shared report texts. BuildLogText first clears the
 * section texts. It then writes the general part, the assembler and CPU sections, and a middle
 * part made of the call stack followed by the modules and processes lists. Finally it joins them
 * into LastReportText and copies that into SentReportText. Step numbers go through TReportStep so
 * that a failure can name the stage reached. Options must not be null; a null modules or processes
 * list is written as an empty list.
 */
#include "reports/ReportComposer.h"

#include "capture/VeltrixModulesList.h"
#include "capture/VeltrixProcessesList.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"
#include "reports/CallStackSection.h"
#include "reports/ReportTable.h"
#include "reports/ReportStep.h"
#include "reports/ReportTexts.h"
#include "reports/SystemListsSections.h"

namespace {

std::string SystemListsText(const TReportInputs& inputs) {
  const TVeltrixModuleOptions& options = *inputs.Options;
  // With the option off, each of the two sections appears only as its titled placeholder.
  if (!(options.LogOptions() & loModulesAndProcesses))
    return SectionPlaceholder(options.GetExpandedText(10)) + SectionPlaceholder(options.GetExpandedText(12));
  const TVeltrixModulesList emptyModules;
  const TVeltrixProcessesList emptyProcesses;
  return ModulesSectionText(inputs.Modules ? *inputs.Modules : emptyModules, options) +
         ProcessesSectionText(inputs.Processes ? *inputs.Processes : emptyProcesses, options);
}

void BuildMachineSections(const TReportInputs& inputs, TReportSources& sources) {
  const TVeltrixModuleOptions& options = *inputs.Options;
  // With the option off, the sources are never asked for the machine sections and
  // AssemblerSectionText stays empty from the clearing at entry.
  if (!(options.LogOptions() & loAssemblerAndCPU)) {
    AssemblerTitleText = SectionTitle(options.GetExpandedText(14));
    CPUSectionText = SectionPlaceholder(options.GetExpandedText(141));
    return;
  }
  TMachineSections sections = sources.MachineSections();
  AssemblerTitleText = std::move(sections.AssemblerTitle);
  AssemblerSectionText = std::move(sections.AssemblerListing);
  CPUSectionText = std::move(sections.CPU);
}

}  // namespace

void BuildLogText(const TReportInputs& inputs, TReportSources& sources) {
  const TReportStep step(inputs.CurrentStep);
  step.Enter(7021);
  // Clearing first means that a composition which stops early does not leave the previous report's
  // sections in place.
  GeneralSectionText.clear();
  CPUSectionText.clear();
  AssemblerSectionText.clear();
  AssemblerTitleText.clear();
  step.Enter(7022);
  GeneralSectionText = ComposeGeneralSection(*inputs.Options, sources, inputs.BugIdentifier, step);
  step.Enter(7023);
  BuildMachineSections(inputs, sources);
  std::string middle = CallStackSectionText(inputs.Stack, *inputs.Options, sources, step);
  middle += SystemListsText(inputs);
  // The order is the general part, the call stack, the lists, the assembler title, the listing and
  // then the CPU section. CR LF comes after the general part and around the assembler listing.
  LastReportText = GeneralSectionText + "\r\n" + middle + AssemblerTitleText + "\r\n" + AssemblerSectionText + "\r\n" +
                   CPUSectionText;
  SentReportText = LastReportText;
}
