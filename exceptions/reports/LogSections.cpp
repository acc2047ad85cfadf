#include "reports/LogSections.h"

#include "options/TextHelpers.h"

namespace {

constexpr const char* kTableHead = "-\r\n|";
constexpr const char* kSectionTitle = ":\r\n-";

size_t LineStart(const std::string& text, size_t position) {
  const size_t previous = text.rfind("\r\n", position == 0 ? 0 : position - 1);
  return previous == std::string::npos || position == 0 ? 0 : previous + 2;
}

// The start of the call-stack table's first dash line.
size_t CallStackHead(const std::string& report) {
  const size_t head = report.find(kTableHead);
  return head == std::string::npos ? head : LineStart(report, head);
}

// From a table's first dash line to the end of its last one.
std::string TableFrom(const std::string& report, size_t dashLine) {
  const size_t end = report.find("-\r\n\r\n", dashLine);
  return report.substr(dashLine, end == std::string::npos ? std::string::npos : end + 1 - dashLine);
}

// The start of the dash line under the n-th section title (1-based) after the call
// stack's head; npos when there is none.
size_t TitleDashLine(const std::string& report, int n) {
  size_t position = CallStackHead(report);
  if (position == std::string::npos) return position;
  for (int i = 0; i < n; ++i) {
    position = report.find(kSectionTitle, position + 1);
    if (position == std::string::npos) return position;
  }
  return position + 3;
}

// The line after `position`'s line; npos at the end.
size_t NextLine(const std::string& text, size_t position) {
  const size_t end = text.find("\r\n", position);
  return end == std::string::npos ? end : end + 2;
}

bool IsOlder(const std::string& version, const char* than) { return version < than; }

// The CPU section's title line: two lines above the first register line after the call
// stack's head (sections before it may be switched off or empty); npos when none.
size_t CPUStart(const std::string& report) {
  const size_t head = CallStackHead(report);
  if (head == std::string::npos) return head;
  const size_t registers = report.find("\r\nEAX: ", head);
  if (registers == std::string::npos) return registers;
  const size_t dashLine = LineStart(report, registers);
  return dashLine >= 2 ? LineStart(report, dashLine - 2) : std::string::npos;
}

}  // namespace

std::string GeneralPartOf(const std::string& report) {
  const size_t head = CallStackHead(report);
  if (head == std::string::npos || head == 0) return {};
  std::string general = report.substr(0, LineStart(report, head - 2));
  const size_t last = general.find_last_not_of(" \r\n");
  return general.substr(0, last == std::string::npos ? 0 : last + 1);
}

std::string CallStackTableOf(const std::string& report) {
  const size_t head = CallStackHead(report);
  return head == std::string::npos ? std::string() : TableFrom(report, head);
}

std::string ListTableOf(const std::string& report, int which, const std::string& version) {
  if (which == 2 && IsOlder(version, "6.0")) return {};
  const size_t dashLine = TitleDashLine(report, which);
  if (dashLine == std::string::npos) return {};
  const size_t next = NextLine(report, dashLine);
  if (next == std::string::npos || report.compare(next, 1, "|") != 0) return {};
  return TableFrom(report, dashLine);
}

std::string AssemblerListingOf(const std::string& report, const std::string& version) {
  if (IsOlder(version, "6.0")) return {};
  const size_t dashLine = TitleDashLine(report, 3);
  // An empty listing has no title either: the third title is then the CPU section's.
  if (dashLine == std::string::npos || dashLine >= CPUStart(report)) return {};
  const size_t start = NextLine(report, dashLine);
  if (start == std::string::npos) return {};
  const size_t end = report.find("\r\n\r\n", start);
  if (end == start - 2 || report.compare(start, 2, "\r\n") == 0) return {};
  return report.substr(start, end == std::string::npos ? std::string::npos : end + 2 - start);
}

std::string CPUTextOf(const std::string& report, const std::string& version) {
  size_t position = CPUStart(report);
  if (position == std::string::npos) return {};
  size_t end = report.find("\r\n\r\n", position);  // after the registers
  if (end != std::string::npos) end = report.find("\r\n\r\n", end + 4);  // after the dump
  const std::string cpu = report.substr(position, end == std::string::npos ? std::string::npos : end + 2 - position);
  return cpu.find("EAX") == std::string::npos ? std::string() : cpu;
}

std::string ReproduceTextOf(const std::string& report, const std::string& version) {
  if (!IsOlder(version, "5.0")) return {};
  const std::string cpu = CPUTextOf(report, version);
  const size_t start = cpu.empty() ? std::string::npos : report.find(cpu);
  return start == std::string::npos ? std::string() : Trim(report.substr(start + cpu.size()));
}
