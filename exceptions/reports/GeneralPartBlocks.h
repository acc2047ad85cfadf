#pragma once
#include <string>

class TStringList;

// Titled blocks that the user or the program adds to the general part of the report
// being handled (the steps to reproduce, custom data). Each block goes right after the
// general part, after any block added before it, numbered blockNumber + 1; the report texts (ReportTexts.h) are
// updated, the text kept for sending included. Empty texts and lists add nothing.

// A block holding the text as one unnamed item.
void AddTextBlockToReport(int blockNumber, const std::string& title, const std::string& text);
// A block with one item per "name=value" line.
void AddDataBlockToReport(int blockNumber, const std::string& title, const TStringList& lines);
