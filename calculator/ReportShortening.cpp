/*
 * Counts a report text's lines and cuts a long one to its head, a line telling how many lines were
 * left out, and a fixed tail; also words the pane's removed-lines notice.
 */
#include "ReportShortening.h"

#include <algorithm>

#include "rt/Format.h"

namespace {
// The position just after the n-th "\r\n" from the start, or npos.
size_t AfterBreak(const std::string& text, int n) {
  size_t at = 0;
  for (int i = 0; i < n; ++i) {
    at = text.find("\r\n", at);
    if (at == std::string::npos) return at;
    at += 2;
  }
  return at;
}

// The position of the n-th "\r\n" from the end.
size_t BeforeBreakFromEnd(const std::string& text, int n) {
  size_t at = text.size();
  // Each search looks only before the previous hit, walking back one break at a time.
  for (int i = 0; i < n; ++i) at = text.rfind("\r\n", at == 0 ? 0 : at - 1);
  return at;
}
}  // namespace

int ReportLineCount(const std::string& text) {
  int lines = 1;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
  return lines;
}

std::string ShortenedReportText(const std::string& text, int maxLines, int resultLines) {
  const int lines = ReportLineCount(text);
  const int kept = std::max(maxLines, kShortenedMinimumLines);
  if (lines <= kept) return text;
  const int head = kept - kShortenedTailLines - 1;
  const size_t headEnd = AfterBreak(text, head);
  const size_t tailStart = BeforeBreakFromEnd(text, kShortenedTailLines);
  return text.substr(0, headEnd) +
         Format("[%d] line(s) have been left out here: a result shows at most [%d] lines.",
                {lines - head - kShortenedTailLines, resultLines}) +
         text.substr(tailStart);
}

std::string RemovedLinesText(int removed, int paneLines) {
  return Format("[%d] earlier line(s) have been removed: the pane keeps at most [%d] lines.", {removed, paneLines});
}
