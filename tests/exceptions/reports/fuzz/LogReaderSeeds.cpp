// Writes the fuzzer's first inputs: logs of the test fixture's reports in both line-break
// forms and with the sections switched off.
#include <cstdio>
#include <string>

#include "../ReportFixture.h"
#include "options/TextHelpers.h"
#include "reports/ReportTexts.h"
#include "support/FileText.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  TReportFixture fixture;
  std::string log;
  for (uint8_t logOptions : {0x30, 0x00, 0x10}) {
    fixture.options->SetLogOptions(logOptions);
    BuildLogText(fixture.Inputs(), fixture);
    log += LastReportText + "\r\n\r\n\r\n\r\n";
    WriteFileText(folder + "/report-" + std::to_string(logOptions), LastReportText);
  }
  WriteFileText(folder + "/log-crlf", log);
  WriteFileText(folder + "/log-lf", ReplaceAll(log, "\r\n", "\n"));
  return 0;
}
