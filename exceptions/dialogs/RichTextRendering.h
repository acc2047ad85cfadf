#pragma once
#include <string>

// The report's general, assembler and CPU sections as coloured RTF for the detailed
// dialog's rich-text pages. The colouring follows the sections' fixed column layout.
// Every character of the section text is escaped first, so text that came from the
// exception (its message, its class name) shows as it stands, never as RTF.

struct TRtfFont {
  int Charset = 0;
  std::string Face;
  int PointSize = 8;
};

std::string RtfEscape(const std::string& text);
std::string GeneralTextToRtf(const std::string& text, const TRtfFont& font);
std::string AssemblerTextToRtf(const std::string& text, const TRtfFont& font);
// dashWidth: the width of 21 dashes in the page's font, in pixels (the tab stop of the
// stack lines).
std::string CpuTextToRtf(const std::string& text, const TRtfFont& font, int dashWidth);
