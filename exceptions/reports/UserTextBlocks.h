#pragma once
#include <string>
#include <utility>
#include <vector>

// Label and value of each item of a block; an empty label for an unnamed line.
using TLabelledLines = std::vector<std::pair<std::string, std::string>>;

// Inserts a titled block that the user or the program adds to the report being handled
// (the steps to reproduce, custom data) right after the general part and any block added
// before it, numbered blockNumber + 1. The report texts (ReportTexts.h) are updated, the
// text kept for sending included; the general part grows by the block. No lines, no block.
void InsertReportBlock(int blockNumber, const std::string& title, const TLabelledLines& lines);
