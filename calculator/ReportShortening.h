#pragma once
#include <string>

// Bounds on the report pane's text, which the platform's rich edit holds at several
// kilobytes a line: long listings are shortened before they go in.

// The lines a report text makes in the pane: its "\r\n" breaks plus one.
int ReportLineCount(const std::string& text);

// A listing keeps this many closing lines when shortened: its last entry, its total and
// the dash line.
constexpr int kShortenedTailLines = 3;
// The fewest lines a shortened text keeps: a first line, the left-out line and the tail.
constexpr int kShortenedMinimumLines = kShortenedTailLines + 2;

// The text cut to at most max(`maxLines`, kShortenedMinimumLines) lines: its first lines,
// then a line telling how many lines were left out and the bound `resultLines` a result
// is held to, then its last kShortenedTailLines lines. A text within the bound stays as
// it is.
std::string ShortenedReportText(const std::string& text, int maxLines, int resultLines);

// The pane's first line after earlier lines gave way to keep it within `paneLines`.
std::string RemovedLinesText(int removed, int paneLines);
