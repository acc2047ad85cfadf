#pragma once
#include <cstdint>
#include <string>

#include "options/VeltrixModuleOptions.h"

class TStream;

// The layout version of the next options stream to be read. The stream carries no
// version of its own: whoever supplies a stream sets this before LoadFromStream.
constexpr uint16_t CurrentOptionsStreamVersion = 6000;
extern uint16_t OptionsStreamVersion;

// Writes the options in the current stream layout. Strings are stored as a 32-bit
// length and their bytes XOR-ed with a one-byte key.
class TOptionsStreamWriter {
 public:
  TOptionsStreamWriter(const TVeltrixModuleOptions& options, TStream& stream) : o_(options), stream_(stream) {}
  void Write();

 private:
  void Byte(uint8_t value);
  void Word(uint16_t value);
  void Dword(int32_t value);
  void String(const std::string& text);
  void ReportFields(const TReportFields& fields);
  void Filter(const TVeltrixExceptionFilter& filter);

  const TVeltrixModuleOptions& o_;
  TStream& stream_;
};

// Reads the options in the layout of a given version, converting older layouts to the
// current meaning field by field. Fields are stored as they are read, so a stream that
// ends early (EReadError) leaves the fields read so far in place.
class TOptionsStreamReader {
 public:
  TOptionsStreamReader(TVeltrixModuleOptions& options, TStream& stream, uint16_t version)
      : o_(options), stream_(stream), v_(version) {}
  void Read();

 private:
  void ReadSwitchesAndPage();
  void ReadFreezeAndSMTP(std::string& freezeMessage);
  void ReadLogAndEmail();
  void ReadReportFields();
  void ReadWebAndDialog();
  void ReadFilters();
  void ReadTexts();
  bool TextMissingFromVersion(int index) const;

  uint8_t Byte();
  uint16_t Word();
  int32_t Dword();
  std::string String();
  void SetBit(uint16_t& set, uint16_t bit, bool on);

  TVeltrixModuleOptions& o_;
  TStream& stream_;
  const uint16_t v_;
};
