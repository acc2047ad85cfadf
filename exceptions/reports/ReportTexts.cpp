#include "reports/ReportTexts.h"

std::string LastReportText;
std::string SentReportText;
std::string GeneralSectionText;
std::string AssemblerTitleText;
std::string AssemblerSectionText;
std::string CPUSectionText;
