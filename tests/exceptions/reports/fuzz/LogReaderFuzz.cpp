// The log file reader and the field and section operations on whatever a log file may
// hold: nothing may fault, and the reports read back must come back alike when written
// again and read once more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "reports/LogFields.h"
#include "reports/LogFile.h"
#include "reports/LogSections.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> reports = SplitLogText(text);
  std::string joined;
  for (const std::string& report : reports) joined += report + "\r\n";
  if (SplitLogText(joined) != reports) std::abort();

  TLogFile log("", false);
  for (std::string report : reports) {
    const std::string count = ReadFieldValue(report, "2.8");
    FieldHoldsValue(report, "2.7", count);
    WriteFieldValue(report, "2.8", count + "1\r\n: x", "Count");
    WriteFieldValue(report, "2.11", "new", "Extra");
    for (const char* version : {"4.0", "5.0", "6.0.3"}) {
      GeneralPartOf(report);
      CallStackTableOf(report);
      ListTableOf(report, 1, version);
      ListTableOf(report, 2, version);
      AssemblerListingOf(report, version);
      CPUTextOf(report, version);
      ReproduceTextOf(report, version);
    }
    log.AddReport(report, 32);
  }
  log.SaveAsXML("/dev/null");
  return 0;
}
