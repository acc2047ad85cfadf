#pragma once
#include <memory>
#include <string>
#include <vector>

class TFileStream;

// The log file: the program's last reports as plain text, one after another, each
// followed by four CR LF pairs. The whole file is read when the object is made and
// rewritten by Save; the file stays open, shared, while the object lives. File errors
// raise the file stream's exceptions.
class TLogFile {
 public:
  // Opens and reads the file when it exists (shared for reading and writing by others).
  TLogFile(const std::string& fileName, bool readOnly);
  ~TLogFile();
  TLogFile(const TLogFile&) = delete;
  TLogFile& operator=(const TLogFile&) = delete;

  const std::string& FileName() const { return fileName_; }
  const std::string& Password() const { return password_; }
  void SetPassword(const std::string& password) { password_ = password; }

  // Appends a report, first deleting the oldest ones so that at most `maximum` remain
  // (-1: no limit).
  void AddReport(const std::string& text, int maximum);
  // Writes every report to the file (creating it when it did not exist) and cuts the
  // file after them.
  void Save();

  int Count() const { return static_cast<int>(reports_.size()); }
  // A stored report with its separator: the report and three CR LF pairs.
  const std::string& Report(int index) const { return reports_.at(static_cast<size_t>(index)); }
  // Every stored report followed by its four CR LF pairs: the file's bytes.
  std::string GetText() const;

  // The index of the last report that holds one of the fields "H.I" with exactly its
  // value; -1 when none does.
  int FindField(const std::vector<std::string>& fieldIDs, const std::vector<std::string>& values) const;
  // The field's value as it was given, continuation lines joined by CR LF; empty when the
  // report or the field is missing.
  std::string GetFieldValue(const std::string& fieldID, int index) const;
  // Replaces the field's value, or adds the field at the end of its block when the block
  // holds other items; nothing happens for a report index out of range.
  void SetFieldValue(const std::string& fieldID, const std::string& value, int index, const std::string& label);
  // The version in the report's first line ("6.0.3").
  std::string GetReportVersion(int index) const;

  // Writes the reports as an XML document.
  void SaveAsXML(const std::string& fileName) const;

 private:
  void Load();

  std::string fileName_;
  std::unique_ptr<TFileStream> stream_;
  std::vector<std::string> reports_;
  std::string password_;
};

// Cuts a log file's text into its reports (each with its three CR LF pairs): lone CR and
// LF become CR LF; a report ends at a run of four or more line breaks followed by the
// next report's first line or the end; pieces without a table are dropped.
std::vector<std::string> SplitLogText(std::string text);
