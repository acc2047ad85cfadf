#pragma once
#include <string>

#include "reports/ReportStep.h"

class TVeltrixModuleOptions;

// Answers the values of the general part's items (header.item numbers 1.1 to 7.6, except
// the exception's bug id, count, status and note, which the composition fills itself).
class TGeneralValueSource {
 public:
  virtual ~TGeneralValueSource() = default;
  virtual std::string GeneralValue(int header, int item) = 0;
  // Whether the Active Controls items may be shown: not in a web or console program.
  virtual bool ActiveControlsAllowed() = 0;
};

// The report's first line and the blank line after it; the log reader relies on it.
constexpr const char* ReportHeaderWord = "Veltrix";
constexpr const char* ReportHeaderLine = "Veltrix 6.0.3";

// The header line and the seven blocks of numbered items that the options' ReportFields
// select; values are asked only for shown items. Each item enters its own step number.
std::string ComposeGeneralSection(const TVeltrixModuleOptions& options, TGeneralValueSource& values,
                                  const std::string& bugIdentifier, const TReportStep& step);
