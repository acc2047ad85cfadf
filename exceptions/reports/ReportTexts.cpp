/*
 * Defines the shared report texts. Each text is followed directly by a TRemadeAfterExit object
 * built on it, so within this translation unit the string is initialised before the object that
 * refers to it.
 */
#include "reports/ReportTexts.h"

#include "rt/RemadeAfterExit.h"

std::string LastReportText;
const TRemadeAfterExit lastReportTextRemade(LastReportText);
std::string SentReportText;
const TRemadeAfterExit sentReportTextRemade(SentReportText);
std::string GeneralSectionText;
const TRemadeAfterExit generalSectionTextRemade(GeneralSectionText);
std::string AssemblerTitleText;
const TRemadeAfterExit assemblerTitleTextRemade(AssemblerTitleText);
std::string AssemblerSectionText;
const TRemadeAfterExit assemblerSectionTextRemade(AssemblerSectionText);
std::string CPUSectionText;
const TRemadeAfterExit cpuSectionTextRemade(CPUSectionText);
