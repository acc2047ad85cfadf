/*
 * Converts module options to and from a byte stream. The writer always emits the current layout:
 * bytes, 16-bit words and 32-bit dwords little-endian, and strings as a dword length followed by
 * bytes XOR-ed with one key. The reader takes a layout version and walks the same order. It skips
 * fields the older layout lacks, reads and drops fields that no longer exist, and maps old values
 * to their current meaning. Fields missing from an old layout keep whatever value the options
 * object already held. The writer's order must match the reader's path for version 6000 field for
 * field, so a change to one needs the same change in the other.
 */
#include "options/OptionsStream.h"

#include <initializer_list>

#include "options/OptionBits.h"
#include "io/Stream.h"
#include "rt/StandardErrors.h"

// LoadFromStream reads this on every call. It starts at the current version, so a stream from
// SaveToStream loads correctly unless a caller has set an older one.
uint16_t OptionsStreamVersion = CurrentOptionsStreamVersion;

namespace {

constexpr uint8_t StringKey = 0xB3;

// XOR with the same key undoes itself, so this one function scrambles on write and unscrambles on
// read.
std::string Scrambled(std::string text) {
  for (char& c : text) c = static_cast<char>(c ^ StringKey);
  return text;
}

// A string whose first line break is its very end is stored without it.
std::string WithoutFinalLineBreak(const std::string& text) {
  // For example, "abc\r\n" becomes "abc", but "a\r\nb\r\n" stays whole because its first break is
  // not at the end. The reader never adds the break back.
  if (text.size() > 1 && text.find("\r\n") == text.size() - 2) return text.substr(0, text.size() - 2);
  return text;
}

bool OneOf(int value, std::initializer_list<int> values) {
  for (int v : values)
    if (v == value) return true;
  return false;
}

bool InRange(int value, int first, int last) { return value >= first && value <= last; }

}  // namespace

// ---- writer ------------------------------------------------------------------------

void TOptionsStreamWriter::Byte(uint8_t value) { stream_.WriteBuffer(&value, 1); }

// Low byte first. Word, Dword and the reader's matching functions must agree on this order.
void TOptionsStreamWriter::Word(uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  stream_.WriteBuffer(bytes, 2);
}

void TOptionsStreamWriter::Dword(int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  const uint8_t bytes[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                            static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
  stream_.WriteBuffer(bytes, 4);
}

void TOptionsStreamWriter::String(const std::string& text) {
  const std::string stored = Scrambled(WithoutFinalLineBreak(text));
  Dword(static_cast<int32_t>(stored.size()));
  stream_.WriteBuffer(stored.data(), static_cast<int32_t>(stored.size()));
}

void TOptionsStreamWriter::ReportFields(const TReportFields& fields) {
  // Item n goes to byte n / 8, bit n % 8, so item 10 sets bit 2 of the second byte. Six bytes hold
  // 48 items.
  uint8_t bytes[6] = {};
  for (size_t bit = 0; bit < fields.size(); ++bit)
    if (fields[bit]) bytes[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
  stream_.WriteBuffer(bytes, 6);
}

void TOptionsStreamWriter::Filter(const TVeltrixExceptionFilter& filter) {
  Byte(filter.IsActive);
  String(filter.ExceptionClassName);
  String(filter.ExceptionMessage);
  Byte(filter.HandledState);
  Byte(filter.DialogChoice);
  Byte(filter.HandlerKind);
  Byte(filter.AfterAction);
}

void TOptionsStreamWriter::Write() {
  // This sequence is exactly the version 6000 path of TOptionsStreamReader::Read and its helpers.
  // SMTPPort_ passes through uint16_t here and is cast back to int16_t on read.
  Byte(o_.SpareFlag_);
  Byte(o_.UseFilters_);
  Byte(o_.LogOptions_);
  Byte(o_.ReportInBody_);
  Byte(o_.SaveLogFile_);
  Byte(o_.ActivePage_);
  Byte(o_.FreezeActivate_);
  Dword(o_.FreezeTimeout_);
  String(o_.SMTPFrom_);
  String(o_.SMTPHost_);
  Word(static_cast<uint16_t>(o_.SMTPPort_));
  String(o_.SMTPUserID_);
  String(o_.SMTPPassword_);
  Byte(o_.TerminateBtnOperation_);
  Dword(o_.LogMaxReports_);
  Dword(o_.TerminateBtnAfter_);
  String(o_.EmailAddresses_);
  String(o_.EmailSubject_);
  Byte(o_.EmailSendMode_);
  ReportFields(o_.ReportFields_);
  String(o_.LogFolder_);
  Byte(o_.WebSendMode_);
  String(o_.WebURL_);
  String(o_.WebUserID_);
  String(o_.WebPassword_);
  Dword(o_.WebPort_);
  String(o_.AttachedFiles_);
  Word(o_.SendOptions_);
  Word(o_.DialogOptions_);
  Dword(o_.AutoCloseTime_);
  String(o_.SupportURL_);
  String(o_.HTMLLayout_);
  Byte(o_.CallStackOptions_);
  Word(o_.BehaviourOptions_);
  Byte(o_.SpareValue_);
  Byte(o_.ErrorsLimitAction_);
  Dword(o_.ErrorsLimitCount_);
  Dword(o_.ErrorsLimitMinutes_);
  Byte(o_.SpareOptions_);
  Byte(o_.ExceptionDialogType_);
  String(o_.ProxyHost_);
  String(o_.ProxyUserID_);
  String(o_.ProxyPassword_);
  Word(o_.ProxyPort_);
  for (const std::string* text : {&o_.TrackerUserID_, &o_.TrackerPassword_, &o_.TrackerAssignTo_, &o_.TrackerProject_,
                                  &o_.TrackerCategory_, &o_.TrackerExtraField_, &o_.ZipPassword_})
    String(*text);
  const TVeltrixExceptionsFilters& filters = o_.ExceptionsFilters();
  Dword(filters.Count());
  for (int i = 0; i < filters.Count(); ++i) Filter(filters.Items(i));
  String(o_.EmailMessage_);
  for (const std::string& text : o_.CustomizedTexts_) String(text);
  String(o_.LanguageName_);
}

// ---- reader ------------------------------------------------------------------------

uint8_t TOptionsStreamReader::Byte() {
  uint8_t value = 0;
  stream_.ReadBuffer(&value, 1);
  return value;
}

uint16_t TOptionsStreamReader::Word() {
  uint8_t bytes[2];
  stream_.ReadBuffer(bytes, 2);
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

int32_t TOptionsStreamReader::Dword() {
  uint8_t bytes[4];
  stream_.ReadBuffer(bytes, 4);
  // The top byte is shifted as unsigned, so a value of 0x80 or more sets the sign bit without
  // signed overflow; FF FF FF FF reads as -1.
  return static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

// The stored length is trusted only as far as the stream reaches.
std::string TOptionsStreamReader::String() {
  const int32_t length = Dword();
  // A length of zero or below gives an empty string and reads nothing more.
  if (length <= 0) return {};
  // For example, a stored length of 5 with 3 bytes left throws EReadError before any memory is
  // allocated for the text.
  if (length > stream_.Size() - stream_.Position()) throw EReadError("Stream read error");
  std::string text(static_cast<size_t>(length), '\0');
  stream_.ReadBuffer(text.data(), length);
  return Scrambled(std::move(text));
}

void TOptionsStreamReader::SetBit(uint16_t& set, uint16_t bit, bool on) {
  set = on ? set | bit : set & ~bit;
}

void TOptionsStreamReader::Read() {
  o_.SpareFlag_ = Byte();
  o_.UseFilters_ = Byte();
  o_.LogOptions_ = Byte();
  // Layouts before 500 carry a dialog switch here. Before 450 it was stored inverted, so a stored
  // 1 meant no dialog. Only a switch that is off changes ExceptionDialogType_; a switch that is on
  // leaves the earlier value.
  if (v_ < 500) {
    uint8_t dialogWanted = Byte();
    if (v_ < 450) dialogWanted ^= 1;
    if (dialogWanted == 0) o_.ExceptionDialogType_ = 0;
  }
  o_.ReportInBody_ = Byte();
  ReadSwitchesAndPage();
  // Layouts before 6000 store a freeze message. It is held here until the texts are read, because
  // its place is now customized text 156.
  std::string freezeMessage;
  ReadFreezeAndSMTP(freezeMessage);
  ReadLogAndEmail();
  ReadReportFields();
  // This byte of layouts before 450 is read only to stay aligned.
  if (v_ < 450) Byte();
  o_.LogFolder_ = String();
  if (v_ >= 500) ReadWebAndDialog();
  ReadFilters();
  o_.EmailMessage_ = String();
  ReadTexts();
  if (v_ >= 6000) o_.LanguageName_ = String();
  // This must follow ReadTexts. For these layouts TextMissingFromVersion skips index 156, and this
  // step puts the old freeze message there. An empty message leaves the text as it was.
  if (!freezeMessage.empty()) o_.CustomizedTexts_[156] = freezeMessage;
}

void TOptionsStreamReader::ReadSwitchesAndPage() {
  // Layouts 450 to 499 stored three send switches as separate bytes. Each nonzero byte sets its
  // bit in SendOptions_ and each zero byte clears it.
  if (v_ >= 450 && v_ < 500) {
    SetBit(o_.SendOptions_, soSendWholeLog, Byte() != 0);
    SetBit(o_.SendOptions_, soAttachScreenshot, Byte() != 0);
    SetBit(o_.SendOptions_, soShowProgress, Byte() != 0);
  }
  if (v_ >= 401) {
    o_.SaveLogFile_ = Byte();
    o_.ActivePage_ = Byte();
    if (v_ < 6000 && o_.ActivePage_ == 3) o_.ActivePage_ = 5;
  }
  // Layouts 403 to 499 stored own painting in a byte of its own; later layouts keep it as a bit of
  // DialogOptions_.
  if (v_ >= 403 && v_ < 500) SetBit(o_.DialogOptions_, doOwnPainting, Byte() != 0);
}

void TOptionsStreamReader::ReadFreezeAndSMTP(std::string& freezeMessage) {
  if (v_ >= 420) {
    o_.FreezeActivate_ = Byte();
    o_.FreezeTimeout_ = Dword();
    // For example, a stored 60000 becomes 60.
    if (v_ < 422) o_.FreezeTimeout_ /= 1000;
    if (v_ < 6000) freezeMessage = String();
    if (v_ >= 450) o_.SMTPFrom_ = String();
    o_.SMTPHost_ = String();
  }
  if (v_ >= 450) o_.SMTPPort_ = static_cast<int16_t>(Word());
  if (v_ > 420) {
    o_.SMTPUserID_ = String();
    o_.SMTPPassword_ = String();
    o_.TerminateBtnOperation_ = Byte();
  }
  // The short-circuit matters: this extra byte exists only before 6000 and is consumed only then.
  // A zero there forces TerminateBtnOperation_ to 0.
  if (v_ < 6000 && Byte() == 0) o_.TerminateBtnOperation_ = 0;
}

void TOptionsStreamReader::ReadLogAndEmail() {
  o_.LogMaxReports_ = Dword();
  o_.TerminateBtnAfter_ = Dword();
  o_.EmailAddresses_ = String();
  o_.EmailSubject_ = String();
  o_.EmailSendMode_ = Byte();
  // Before 450 the mode was a plain switch. When it is on, it becomes 1 without an SMTP host and 2
  // with one, so ReadFreezeAndSMTP must run before this.
  if (v_ < 450 && o_.EmailSendMode_ != 0) o_.EmailSendMode_ = o_.SMTPHost_.empty() ? 1 : 2;
}

// Older layouts had fewer report items; the items added since are switched on and the
// stored bits move to their new places.
void TOptionsStreamReader::ReadReportFields() {
  o_.ReportFields_.reset();
  const int storedBytes = v_ >= 6000 ? 6 : v_ >= 500 ? 5 : 4;
  uint8_t bytes[6] = {};
  stream_.ReadBuffer(bytes, storedBytes);
  // Stored items number 32 before 500, 40 before 6000 and 48 from 6000. They are turned into a
  // string of '0' and '1' so that runs can be inserted, which shifts later bits to the right.
  std::string bits(48, '0');
  for (int bit = 0; bit < 48; ++bit)
    if (bytes[bit / 8] & (1u << (bit % 8))) bits[bit] = '1';
  struct Run {
    int position;  // 1-based
    const char* ones;
  };
  static constexpr Run before500[] = {{5, "11"}, {10, "1"}, {13, "1111"}, {23, "1111"}, {31, "111111"}, {42, "1111111"}};
  static constexpr Run before6000[] = {{6, "1"}, {10, "1"}, {13, "1111"}, {23, "1111"}, {34, "111"}, {41, "1"}, {48, "1"}};
  // Runs are inserted in order, and each position is counted in the string as already lengthened.
  // For example, before 500 the run "11" at position 5 moves stored item 4 (0-based) to 6, and the
  // run at position 10 leaves it there. The 24 inserted ones make the string 72 long, and only its
  // first 48 characters become fields.
  if (v_ < 500)
    for (const Run& run : before500) bits.insert(run.position - 1, run.ones);
  else if (v_ < 6000)
    for (const Run& run : before6000) bits.insert(run.position - 1, run.ones);
  for (int bit = 0; bit < 48; ++bit) o_.ReportFields_[bit] = bits[bit] == '1';
}

void TOptionsStreamReader::ReadWebAndDialog() {
  const bool legacy = v_ < 6000;
  o_.WebSendMode_ = Byte();
  o_.WebURL_ = String();
  o_.WebUserID_ = String();
  o_.WebPassword_ = String();
  o_.WebPort_ = Dword();
  o_.AttachedFiles_ = String();
  o_.SendOptions_ = Word();
  // Any stored bit for soFileNamesWithComputer in an older layout is cleared.
  if (legacy) o_.SendOptions_ &= ~soFileNamesWithComputer;
  // Older layouts hold dialog options in one byte, so bits 0x0100 and above come out clear.
  o_.DialogOptions_ = legacy ? Byte() : Word();
  o_.AutoCloseTime_ = Dword();
  o_.SupportURL_ = String();
  o_.HTMLLayout_ = String();
  o_.CallStackOptions_ = Byte();
  if (legacy) o_.CallStackOptions_ |= csoLegacyOptions;
  if (legacy) {
    o_.BehaviourOptions_ = Byte();
  } else {
    o_.BehaviourOptions_ = Word();
    o_.SpareValue_ = Byte();
  }
  o_.ErrorsLimitAction_ = Byte();
  o_.ErrorsLimitCount_ = Dword();
  o_.ErrorsLimitMinutes_ = Dword();
  // Layouts 500 to 5999 end here. The dialog type and the proxy, tracker and zip fields keep their
  // earlier values.
  if (legacy) return;
  o_.SpareOptions_ = Byte();
  o_.ExceptionDialogType_ = Byte();
  o_.ProxyHost_ = String();
  o_.ProxyUserID_ = String();
  o_.ProxyPassword_ = String();
  o_.ProxyPort_ = Word();
  for (std::string* text : {&o_.TrackerUserID_, &o_.TrackerPassword_, &o_.TrackerAssignTo_, &o_.TrackerProject_,
                            &o_.TrackerCategory_, &o_.TrackerExtraField_, &o_.ZipPassword_})
    *text = String();
}

void TOptionsStreamReader::ReadFilters() {
  TVeltrixExceptionsFilters& filters = o_.ExceptionsFilters();
  filters.Clear();
  // A count of zero or below adds no filter.
  const int32_t count = Dword();
  for (int32_t i = 0; i < count; ++i) {
    TVeltrixExceptionFilter filter;
    filter.IsActive = v_ < 6000 ? true : Byte() != 0;
    filter.ExceptionClassName = String();
    filter.ExceptionMessage = String();
    // Older filters carry only class and message, so they are all active.
    if (v_ < 6000) {
      // Older filters dropped unhandled exceptions, with a message box when they had a message.
      filter.HandledState = 2;
      filter.DialogChoice = filter.ExceptionMessage.empty() ? 0 : 2;
      filter.HandlerKind = 0;
      filter.AfterAction = 0;
    } else {
      filter.HandledState = Byte();
      filter.DialogChoice = Byte();
      filter.HandlerKind = Byte();
      filter.AfterAction = Byte();
    }
    filters.Add(filter);
  }
}

// True when text i is absent from layout v_, so ReadTexts leaves it unread. For example, with i =
// 41 and v_ = 500 the first three tests fail and the test after the 6000 check returns true. For
// v_ of 6000 or more every test fails, so all texts are read.
bool TOptionsStreamReader::TextMissingFromVersion(int i) const {
  if ((i == 20 && v_ < 420) || (i == 19 && v_ < 421)) return true;
  if (v_ < 450 && (OneOf(i, {9, 10, 15, 16, 22, 23, 24, 41, 47, 48, 68, 81}) || i >= 110)) return true;
  if (v_ < 500 && (OneOf(i, {25, 42, 131, 144, 145}) || InRange(i, 72, 77) || InRange(i, 84, 91) ||
                   InRange(i, 98, 104)))
    return true;
  if (v_ >= 6000) return false;
  if (i == 41 || ((i == 17 || i == 18) && v_ >= 500)) return true;
  return OneOf(i, {2, 21, 43, 83, 113}) || InRange(i, 11, 14) || InRange(i, 26, 36) || InRange(i, 51, 60) ||
         InRange(i, 105, 109) || InRange(i, 117, 122) || InRange(i, 133, 140) || InRange(i, 146, 152) ||
         InRange(i, 154, 157);
}

void TOptionsStreamReader::ReadTexts() {
  for (int i = 0; i < CustomizedTextCount; ++i) {
    // Before 6000 an extra string precedes text 68 and is discarded. From 450 to 5999 text 68
    // follows and is read; before 450 index 68 counts as missing.
    if (i == 68 && v_ < 6000) String();  // a text of older layouts that has no place now
    if (!TextMissingFromVersion(i)) o_.CustomizedTexts_[i] = String();
  }
}
