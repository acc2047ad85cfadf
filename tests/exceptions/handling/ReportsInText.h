#pragma once
#include <iterator>
#include <regex>
#include <string>

// Reports of the component as a console program writes them, and its log file holds them.

inline size_t Count(const std::string& text, const std::regex& pattern) {
  return std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator());
}

// Reports whole: each section's title once per report, the first line too; ~0 otherwise.
inline size_t WholeReports(const std::string& text) {
  const size_t reports = Count(text, std::regex("2\\.7 ID +: [0-9A-F]{4}\r\n"));
  const std::string lines = "\r\n" + text;
  for (const char* title : {"Veltrix 6\\.0\\.3", "Call Stack Information:", "Modules Information:",
                            "Processes Information:", "Assembler Information:", "Registers:"})
    if (Count(lines, std::regex(std::string("\r\n") + title + "\r\n")) != reports) return ~size_t{0};
  return reports;
}
