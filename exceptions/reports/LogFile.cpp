/*
 * Holds a log file's reports as a list of strings, each ending in CR LF pairs, and keeps the file
 * stream open between load and save. On load the text is split into reports. Reports are then
 * added, searched and edited as strings. Save writes them all back and adds one CR LF after each.
 */
#include "reports/LogFile.h"

#include "io/FileStream.h"
#include "reports/GeneralSection.h"
#include "reports/LogFields.h"

namespace {

constexpr std::string_view kSeparator = "\r\n\r\n\r\n\r\n";
// Marks a report that holds a table; pieces without it are dropped.
constexpr std::string_view kTableHead = "-\r\n|";

std::string NormalizedLineBreaks(const std::string& text) {
  std::string result;
  result.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      result += "\r\n";
      ++i;
    } else if (c == '\r' || c == '\n') {
      result += "\r\n";
    } else {
      result += c;
    }
  }
  return result;
}

bool StartsReport(const std::string& text, size_t position) {
  const std::string header = std::string(ReportHeaderWord) + " ";
  // The end of the text also counts as the start of a report, so the last piece is kept.
  return position >= text.size() || text.compare(position, header.size(), header) == 0;
}

}  // namespace

std::vector<std::string> SplitLogText(std::string text) {
  text = NormalizedLineBreaks(text);
  size_t trailing = 0;
  while (trailing + 2 <= text.size() && text.compare(text.size() - trailing - 2, 2, "\r\n") == 0) trailing += 2;
  for (; trailing < kSeparator.size(); trailing += 2) text += "\r\n";

  std::vector<std::string> reports;
  size_t start = 0;
  for (size_t run = text.find(kSeparator); run != std::string::npos; run = text.find(kSeparator, run)) {
    size_t end = run + kSeparator.size();
    while (text.compare(end, 2, "\r\n") == 0) end += 2;
    // A run not followed by a report's first line lies inside a report, and the search resumes
    // after it.
    if (!StartsReport(text, end)) {
      run = end;
      continue;
    }
    // Leaving off the run's last CR LF keeps the rest with the report; a plain four-pair run
    // leaves three, which GetText brings back to four.
    std::string piece = text.substr(start, end - 2 - start);
    if (piece.find(kTableHead) != std::string::npos) reports.push_back(std::move(piece));
    start = run = end;
  }
  return reports;
}

TLogFile::TLogFile(const std::string& fileName, bool readOnly) : fileName_(fileName) {
  if (!FileExists(fileName_)) return;
  stream_ = std::make_unique<TFileStream>(fileName_, (readOnly ? fmOpenRead : fmOpenReadWrite) | fmShareDenyNone);
  Load();
}

TLogFile::~TLogFile() = default;

void TLogFile::Load() {
  const int64_t size = stream_->Size() - stream_->Position();
  std::string text(static_cast<size_t>(size), '\0');
  if (size > 0) stream_->ReadBuffer(text.data(), static_cast<int32_t>(size));
  // A text of fewer than six bytes yields no reports.
  if (text.size() >= 6) reports_ = SplitLogText(std::move(text));
}

void TLogFile::AddReport(const std::string& text, int maximum) {
  // With ten stored and a maximum of ten, the oldest report is erased, and the new one brings the
  // count back to ten.
  if (maximum > 0 && Count() >= maximum) reports_.erase(reports_.begin(), reports_.begin() + (Count() - maximum + 1));
  reports_.push_back(text + "\r\n\r\n\r\n");
}

void TLogFile::Save() {
  if (!stream_) stream_ = std::make_unique<TFileStream>(fileName_, fmCreate | fmShareDenyNone);
  const std::string text = GetText();
  stream_->SetPosition(0);
  stream_->WriteText(text);
  // Cutting the file at the written end drops what remains of a longer earlier file.
  stream_->SetSize(stream_->Position());
}

std::string TLogFile::GetText() const {
  std::string text;
  for (const std::string& report : reports_) text += report + "\r\n";
  return text;
}

int TLogFile::FindField(const std::vector<std::string>& fieldIDs, const std::vector<std::string>& values) const {
  int found = -1;
  for (int i = 0; i < Count(); ++i) {
    // Every report is checked, so a later match overrides an earlier one.
    for (size_t pair = 0; pair < fieldIDs.size() && pair < values.size(); ++pair)
      if (FieldHoldsValue(reports_[static_cast<size_t>(i)], fieldIDs[pair], values[pair])) found = i;
  }
  return found;
}

std::string TLogFile::GetFieldValue(const std::string& fieldID, int index) const {
  if (index < 0 || index >= Count()) return {};
  return ReadFieldValue(reports_[static_cast<size_t>(index)], fieldID);
}

void TLogFile::SetFieldValue(const std::string& fieldID, const std::string& value, int index, const std::string& label) {
  if (index < 0 || index >= Count()) return;
  WriteFieldValue(reports_[static_cast<size_t>(index)], fieldID, value, label);
}

std::string TLogFile::GetReportVersion(int index) const {
  if (index < 0 || index >= Count()) return {};
  const std::string& report = reports_[static_cast<size_t>(index)];
  const std::string word = std::string(ReportHeaderWord) + " ";
  if (report.compare(0, word.size(), word) != 0) return {};
  return report.substr(word.size(), report.find("\r\n") - word.size());
}
