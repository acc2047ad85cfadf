/*
 * Tests saving and loading TVeltrixModuleOptions as a byte stream. It checks the current layout
 * byte for byte, a round trip of options with every streamed field changed, conversion of older
 * layouts written field by field by TLegacyStream, and failure on cut or corrupt streams. A stored
 * string is a little-endian 32-bit length followed by each character XORed with 0xB3, as
 * StoredString builds it. Load sets the global OptionsStreamVersion around a single LoadFromStream
 * call. TCountingOptions counts Changed calls, so tests can require that a whole load notifies
 * exactly once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "options/OptionBits.h"
#include "options/OptionsStream.h"
#include "io/MemoryStream.h"
#include "rt/StandardErrors.h"
#include "support/TempPath.h"

namespace {

using Bytes = std::vector<uint8_t>;

class TCountingOptions : public TVeltrixModuleOptions {
 public:
  using TVeltrixModuleOptions::TVeltrixModuleOptions;
  // Each call of Changed is counted. The loads below expect exactly one call per load, whether it
  // succeeds or fails.
  void Changed() override { ++Changes; }
  int Changes = 0;
};

std::unique_ptr<TCountingOptions> NewOptions() {
  auto o = TVeltrixModuleOptions::Create<TCountingOptions>("", true);
  // Creation may already have notified, so counting starts from zero only here.
  o->Changes = 0;
  return o;
}

Bytes Save(const TVeltrixModuleOptions& o) {
  TMemoryStream stream;
  o.SaveToStream(stream);
  return stream.Bytes();
}

// Loads `bytes` as a stream of `version` into fresh options; returns the options and
// leaves the number of bytes consumed in `consumed`.
std::unique_ptr<TCountingOptions> Load(const Bytes& bytes, uint16_t version, int64_t* consumed = nullptr) {
  auto o = NewOptions();
  TMemoryStream stream(bytes);
  OptionsStreamVersion = version;
  o->LoadFromStream(stream);
  // Set back to the current version so that later loads and saves in the same test use the current
  // layout.
  OptionsStreamVersion = CurrentOptionsStreamVersion;
  if (consumed) *consumed = stream.Position();
  return o;
}

Bytes StoredString(const std::string& text) {
  const auto n = static_cast<uint32_t>(text.size());
  // Low byte first: "English" gives 07 00 00 00 ahead of its seven characters.
  Bytes b = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
  for (char c : text) b.push_back(static_cast<uint8_t>(c) ^ 0xB3);
  return b;
}

// Appends b to a copy of a, so chains of + build a stream piece by piece.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

bool EndsWith(const Bytes& bytes, const Bytes& tail) {
  return bytes.size() >= tail.size() && std::equal(tail.begin(), tail.end(), bytes.end() - tail.size());
}

TEST(OptionsStreamWriter, WritesTheCurrentLayoutByteForByte) {
  const Bytes stream = Save(*NewOptions());
  // Compared only as a prefix of the stream. The first string follows these eleven bytes, which
  // the corrupt-length test relies on.
  const Bytes head = {0x00, 0x01, 0x30, 0x00, 0x01, 0x00, 0x00, 0x3C, 0x00, 0x00, 0x00};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), stream.begin()));
  EXPECT_TRUE(EndsWith(stream, {0x07, 0x00, 0x00, 0x00, 0xF6, 0xDD, 0xD4, 0xDF, 0xDA, 0xC0, 0xDB})) << "\"English\"";
  // In a default stream the language name comes last, directly after the string "Invalid email.".
  EXPECT_TRUE(EndsWith(stream, StoredString("Invalid email.") + StoredString("English")));

  auto withFilter = NewOptions();
  withFilter->SetZipPassword("z");
  withFilter->ExceptionsFilters().Add({true, "EAbort", "", 1, 4, 2, 1});
  // The filter record holds the active flag, the class name, an empty message and four single
  // bytes in the order given (1, 4, 2, 1), followed by the empty e-mail body. The test only needs
  // it to appear somewhere in the output.
  const Bytes record = Bytes{0x01, 0x00, 0x00, 0x00, 0xC9} +                          // zip password "z"
                       Bytes{0x01, 0x00, 0x00, 0x00} +                                // one filter
                       Bytes{0x01, 0x06, 0x00, 0x00, 0x00, 0xF6, 0xF2, 0xD1, 0xDC, 0xC1, 0xC7} +  // active, "EAbort"
                       Bytes{0x00, 0x00, 0x00, 0x00, 0x01, 0x04, 0x02, 0x01} +        // no message, four bytes
                       Bytes{0x00, 0x00, 0x00, 0x00};                                 // empty e-mail body
  const Bytes written = Save(*withFilter);
  EXPECT_NE(std::search(written.begin(), written.end(), record.begin(), record.end()), written.end());
}

TEST(OptionsStreamWriter, DropsOnlyALineBreakThatEndsTheFirstLine) {
  const struct {
    const char* text;
    const char* stored;
  } cases[] = {
      {"abc\r\n", "abc"},        {"a\r\nb\r\n", "a\r\nb\r\n"}, {"\r\n", ""},        {"x\r\n", "x"},
      {"\r\n\r\n", "\r\n\r\n"},  {"\n", "\n"},                 {"abc\n", "abc\n"}, {"", ""},
  };
  // Only a CR LF that closes a text with no other line break is dropped. A lone LF, or a text with
  // two CR LFs, is stored as given.
  for (const auto& c : cases) {
    auto o = NewOptions();
    o->SetLanguageName(c.text);
    EXPECT_TRUE(EndsWith(Save(*o), StoredString(c.stored))) << c.text;
  }
}

// Options with every streamed field away from its default.
std::unique_ptr<TCountingOptions> ChangedOptions() {
  auto o = NewOptions();
  o->SetSpareFlag(7);
  o->SetUseFilters(false);
  o->SetLogOptions(0x0F);
  o->SetReportInBody(true);
  o->SetSaveLogFile(false);
  o->SetActivePage(3);
  o->SetFreezeActivate(true);
  o->SetFreezeTimeout(-90);
  o->SetSMTPFrom("me@example.org");
  o->SetSMTPHost("mail.example");
  o->SetSMTPPort(-2);
  o->SetSMTPUserID("user");
  o->SetSMTPPassword("pass\r\nword");
  o->SetTerminateBtnOperation(1);
  o->SetLogMaxReports(-1);
  o->SetTerminateBtnAfter(0x12345678);
  o->SetEmailAddresses("a@b;c@d");
  o->SetEmailSubject("Subject %_ExceptMsg%");
  o->SetEmailSendMode(3);
  o->SetReportFields(TReportFields(0xA5A5'0F0F'3C3Cull));
  o->SetLogFolder("C:\\Logs");
  o->SetWebSendMode(6);
  o->SetWebURL("http://127.0.0.1/bugs");
  o->SetWebUserID("web user");
  o->SetWebPassword("web pass");
  o->SetWebPort(-8081);
  o->SetAttachedFiles("a.txt;b.txt");
  o->SetSendOptions(0xFEDC);
  o->SetDialogOptions(0x8001);
  o->SetAutoCloseTime(17);
  o->SetSupportURL("http://support");
  o->SetHTMLLayout("<p>\r\n</p>");
  o->SetCallStackOptions(0xF0);
  o->SetBehaviourOptions(0x1FF);
  o->SetErrorsLimitAction(1);
  o->SetErrorsLimitCount(99);
  o->SetErrorsLimitMinutes(-3);
  o->SetSpareOptions(0);
  o->SetExceptionDialogType(3);
  o->SetProxyHost("proxy");
  o->SetProxyUserID("proxy user");
  o->SetProxyPassword("proxy pass");
  o->SetProxyPort(65535);
  o->SetTrackerUserID("tu");
  o->SetTrackerPassword("tp");
  o->SetTrackerAssignTo("ta");
  o->SetTrackerProject("project");
  o->SetTrackerCategory("category");
  o->SetTrackerExtraField("name=value");
  o->SetZipPassword("zip");
  o->ExceptionsFilters().Add({true, "EAbort", "", 1, 4, 1, 2});
  o->ExceptionsFilters().Add({false, "EConvertError", "Bad %_ExceptMsg%", 2, 0, 2, 0});
  o->SetEmailMessage("Body");
  for (int i = 0; i < CustomizedTextCount; ++i)
    o->SetCustomizedText(static_cast<uint8_t>(i), "T" + std::to_string(i) + (i % 7 ? "" : "\r\nsecond line"));
  o->SetLanguageName("Deutsch");
  return o;
}

TEST(OptionsStreamReader, CurrentVersionRestoresEveryStreamedField) {
  auto original = ChangedOptions();
  Bytes stream = Save(*original);
  const Bytes layout = StoredString(original->HTMLLayout());
  // The spare value sits three bytes past the stored HTML layout. Its default of 30 is checked and
  // then replaced by 99, so the later SpareValue check fails if the reader skips that byte.
  const auto spareValueAt = std::search(stream.begin(), stream.end(), layout.begin(), layout.end()) + layout.size() + 3;
  ASSERT_EQ(*spareValueAt, 30);
  *spareValueAt = 99;

  int64_t consumed = 0;
  auto loaded = Load(stream, CurrentOptionsStreamVersion, &consumed);
  // The load must consume every byte, save back identically, notify once and leave no update
  // pending.
  EXPECT_EQ(consumed, static_cast<int64_t>(stream.size()));
  EXPECT_EQ(Save(*loaded), stream);
  EXPECT_EQ(loaded->Changes, 1);
  EXPECT_EQ(loaded->UpdateCount(), 0);
  EXPECT_EQ(loaded->SMTPPassword(), "pass\r\nword");
  EXPECT_EQ(loaded->ActivePage(), 3);
  EXPECT_EQ(loaded->ReportFields(), original->ReportFields());
  EXPECT_EQ(loaded->SpareValue(), 99);
  EXPECT_EQ(loaded->CustomizedTexts(), original->CustomizedTexts());
  ASSERT_EQ(loaded->ExceptionsFilters().Count(), 2);
  EXPECT_EQ(loaded->ExceptionsFilters().Items(1), original->ExceptionsFilters().Items(1));
  EXPECT_EQ(loaded->LanguageName(), "Deutsch");
}

TEST(OptionsFile, HoldsTheStreamForm) {
  const std::string name = UniqueTempPath("options-test.bin").string();
  auto original = ChangedOptions();
  original->SaveToFile(name);
  auto loaded = NewOptions();
  loaded->LoadFromFile(name);
  std::filesystem::remove(name);
  EXPECT_EQ(Save(*loaded), Save(*original));
  EXPECT_EQ(loaded->Changes, 1);
  // The file was removed above, so loading it again raises EFOpenError.
  EXPECT_THROW(loaded->LoadFromFile(name), EFOpenError);
}

TEST(OptionsStreamReader, ReadsByteValuesAsStored) {
  Bytes stream = Save(*NewOptions());
  // A stored 5 in UseFilters is written back as 5 after a load at 6000, so byte values are not
  // narrowed to 0 or 1.
  stream[1] = 0x05;  // UseFilters
  EXPECT_EQ(Save(*Load(stream, 6000)), stream);
}

// Builds a stream of an older layout. Fields not set keep their defaults below.
struct TLegacyStream {
  // Every field default below matches what the conversion tests expect when the field is left
  // alone.
  explicit TLegacyStream(uint16_t version) : v(version) {}
  uint16_t v;
  uint8_t dialogWanted = 1;
  uint8_t sendSwitches[3] = {0, 0, 0};
  uint8_t activePage = 1;
  uint8_t ownPainting = 0;
  int32_t freezeTimeout = 5000;
  std::string freezeMessage;
  std::string smtpHost;
  uint8_t terminateButton = 1;
  uint8_t emailSendMode = 0;
  uint8_t reportFields[5] = {};
  uint16_t sendOptions = 0;
  uint8_t dialogOptions = 0;
  uint8_t callStackOptions = 0;
  uint8_t behaviourOptions = 0;
  std::vector<std::pair<std::string, std::string>> filters;

  // Writes the fields in stream order, each guarded by the versions that carry it. At 420, for
  // example, it writes the dialog byte, the page and painting bytes, and the freeze block with its
  // host. It writes no sender, no port and no login.
  Bytes Build() const {
    Bytes b;
    auto byte = [&](uint8_t x) { b.push_back(x); };
    auto word = [&](uint16_t x) { b.insert(b.end(), {uint8_t(x), uint8_t(x >> 8)}); };
    auto dword = [&](int32_t x) {
      const auto u = static_cast<uint32_t>(x);
      b.insert(b.end(), {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)});
    };
    // Reassigns b through the Bytes operator+, which copies b, so the text ends up appended.
    auto text = [&](const std::string& s) { b = b + StoredString(s); };
    byte(0), byte(1), byte(0x30);
    if (v < 500) byte(dialogWanted);
    byte(0);
    if (v >= 450 && v < 500) b.insert(b.end(), sendSwitches, sendSwitches + 3);
    if (v >= 401) byte(1), byte(activePage);
    if (v >= 403 && v < 500) byte(ownPainting);
    if (v >= 420) {
      byte(1), dword(freezeTimeout), text(freezeMessage);
      if (v >= 450) text("from@old");
      text(smtpHost);
    }
    if (v >= 450) word(2525);
    if (v > 420) text("old user"), text("old pass"), byte(2);
    byte(terminateButton);
    dword(50), dword(4), text("to@old"), text("old subject"), byte(emailSendMode);
    b.insert(b.end(), reportFields, reportFields + (v < 500 ? 4 : 5));
    // Versions below 450 carry one byte here that later layouts drop.
    if (v < 450) byte(0);
    text("C:\\OldLogs");
    if (v >= 500) {
      byte(1), text("url"), text("wu"), text("wp"), dword(80), text("files"), word(sendOptions);
      byte(dialogOptions), dword(0), text("support"), text("layout"), byte(callStackOptions), byte(behaviourOptions);
      byte(1), dword(5), dword(2);
    }
    dword(static_cast<int32_t>(filters.size()));
    for (const auto& [className, message] : filters) text(className), text(message);
    text("old body");
    // Always 170 texts, named S0, S1 and so on, so StoredNumber can tell which stored text landed
    // in which slot.
    for (int i = 0; i < 170; ++i) text("S" + std::to_string(i));
    return b;
  }
};

// Returns the number after a leading 'S', or -1 for any other text, including a lone "S".
int StoredNumber(const std::string& text) { return text.size() > 1 && text[0] == 'S' ? std::stoi(text.substr(1)) : -1; }

TEST(OptionsStreamReader, FreezeTimeoutWasMillisecondsBefore422) {
  // Below 422 the stored 5000 is taken as milliseconds and reads back as 5; from 422 on it is kept
  // as stored.
  for (auto [version, expected] : {std::pair{420, 5}, {421, 5}, {422, 5000}, {500, 5000}})
    EXPECT_EQ(Load(TLegacyStream{uint16_t(version)}.Build(), uint16_t(version))->FreezeTimeout(), expected) << version;
}

TEST(OptionsStreamReader, SenderAndLoginAppearAtTheirVersions) {
  const std::string defaultFrom = NewOptions()->SMTPFrom();
  auto v420 = Load(TLegacyStream{420}.Build(), 420);
  EXPECT_EQ(v420->SMTPUserID(), "");
  // At 420 a stored terminate switch of 1 becomes operation 2; at 450 a stored 0 stays 0.
  EXPECT_EQ(v420->TerminateBtnOperation(), 2);
  auto v421 = Load(TLegacyStream{421}.Build(), 421);
  EXPECT_EQ(v421->SMTPFrom(), defaultFrom);
  EXPECT_EQ(v421->SMTPUserID(), "old user");
  // 421 stores the login but not the port, so the port keeps 25; the sender appears only at 450.
  EXPECT_EQ(v421->SMTPPort(), 25);
  auto v450 = Load(TLegacyStream{450}.Build(), 450);
  EXPECT_EQ(v450->SMTPFrom(), "from@old");
  EXPECT_EQ(v450->SMTPPort(), 2525);

  TLegacyStream noTerminate{450};
  noTerminate.terminateButton = 0;
  EXPECT_EQ(Load(noTerminate.Build(), 450)->TerminateBtnOperation(), 0);
}

TEST(OptionsStreamReader, OldMailModeBecomesMapiOrSmtpByHost) {
  const struct {
    uint16_t version;
    const char* host;
    uint8_t stored;
    uint8_t expected;
  } cases[] = {{440, "", 1, 1}, {440, "smtp.old", 1, 2}, {440, "smtp.old", 0, 0}, {450, "smtp.old", 1, 1}};
  for (const auto& c : cases) {
    TLegacyStream s{c.version};
    s.smtpHost = c.host;
    s.emailSendMode = c.stored;
    EXPECT_EQ(Load(s.Build(), c.version)->EmailSendMode(), c.expected) << c.version << " " << c.host;
  }
}

TEST(OptionsStreamReader, DialogSwitchOfOldLayouts) {
  const struct {
    uint16_t version;
    uint8_t stored;
    uint8_t expectedDialog;
  } cases[] = {{400, 1, 0}, {400, 0, 2}, {449, 1, 0}, {450, 1, 2}, {450, 0, 0}, {499, 0, 0}};
  for (const auto& c : cases) {
    TLegacyStream s{c.version};
    s.dialogWanted = c.stored;
    EXPECT_EQ(Load(s.Build(), c.version)->ExceptionDialogType(), c.expectedDialog) << c.version;
  }
}

TEST(OptionsStreamReader, PagesAndPaintingOfOldLayouts) {
  TLegacyStream s400{400};
  s400.activePage = 3;
  auto v400 = Load(s400.Build(), 400);
  // 400 stores no page, so ActivePage reads 0 whatever the stream builder holds.
  EXPECT_EQ(v400->ActivePage(), 0) << "not stored before 401";
  EXPECT_TRUE(v400->SaveLogFile());

  for (uint16_t version : {401, 403, 500}) {
    TLegacyStream s{version};
    s.activePage = 3;
    s.ownPainting = 1;
    auto o = Load(s.Build(), version);
    // A stored page 3 loads as 5 in every old layout that has the byte, while a current stream
    // gives 3 back unchanged.
    EXPECT_EQ(o->ActivePage(), 5) << version;
    // Of these versions only 403 carries the own-painting byte.
    EXPECT_EQ((o->DialogOptions() & doOwnPainting) != 0, version == 403) << version;
  }
  TLegacyStream s403{403};
  s403.ownPainting = 0;
  EXPECT_EQ(Load(s403.Build(), 403)->DialogOptions(), 0x18F & ~doOwnPainting);

  auto current = ChangedOptions();
  EXPECT_EQ(Load(Save(*current), 6000)->ActivePage(), 3);
}

TEST(OptionsStreamReader, SendSwitchesOf450) {
  TLegacyStream s{450};
  s.sendSwitches[0] = 1;  // whole log
  s.sendSwitches[1] = 0;  // screenshot
  s.sendSwitches[2] = 1;  // progress
  // The three switches act on 0x51: a 1 for the whole log sets soSendWholeLog and a 0 for the
  // screenshot clears soAttachScreenshot.
  EXPECT_EQ(Load(s.Build(), 450)->SendOptions(), (0x51 | soSendWholeLog) & ~soAttachScreenshot);
}

// At 500, send options 0x03FF become 0x01FF, dialog options 0xFF stay, call-stack options 0x01
// become 0x11 and behaviour options are unchanged. Fields absent from 500 take their defaults,
// such as spare 30 and proxy port 8080.
TEST(OptionsStreamReader, Sets500AreWidened) {
  TLegacyStream s{500};
  s.sendOptions = 0x03FF;
  s.dialogOptions = 0xFF;
  s.callStackOptions = 0x01;
  s.behaviourOptions = 0x80;
  auto o = Load(s.Build(), 500);
  EXPECT_EQ(o->SendOptions(), 0x01FF);
  EXPECT_EQ(o->DialogOptions(), 0x00FF);
  EXPECT_EQ(o->CallStackOptions(), 0x11);
  EXPECT_EQ(o->BehaviourOptions(), 0x80);
  EXPECT_EQ(o->SpareValue(), 30);
  EXPECT_EQ(o->ProxyPort(), 8080);
  EXPECT_EQ(o->WebURL(), "url");
  EXPECT_EQ(o->ErrorsLimitCount(), 5);
  EXPECT_EQ(o->LogFolder(), "C:\\OldLogs");
}

// Sets every bit from first to last inclusive for each pair; Bits({{4, 5}}) sets bits 4 and 5.
TReportFields Bits(std::initializer_list<std::pair<int, int>> ranges) {
  TReportFields fields;
  for (auto [first, last] : ranges)
    for (int bit = first; bit <= last; ++bit) fields.set(bit);
  return fields;
}

TEST(OptionsStreamReader, ReportFieldsOfOldLayoutsMoveAndGainTheNewItems) {
  // At each old version a fixed set of newer items is switched on, and each stored bit moves to
  // its new place. At 440 bit 4 goes to 6 and bit 20 to 37. At 500 bit 5 goes to 6 and bit 30 to
  // 44. Bits that would move beyond the last item are dropped.
  const TReportFields added440 = Bits({{4, 5}, {9, 9}, {12, 15}, {22, 25}, {30, 35}, {41, 47}});
  const TReportFields added500 = Bits({{5, 5}, {9, 9}, {12, 15}, {22, 25}, {33, 35}, {40, 40}, {47, 47}});
  const struct {
    uint16_t version;
    int storedBit;
    TReportFields expected;
  } cases[] = {
      {440, -1, added440},
      {440, 0, added440 | Bits({{0, 0}})},
      {440, 4, added440 | Bits({{6, 6}})},
      {440, 20, added440 | Bits({{37, 37}})},
      {440, 31, added440},  // pushed beyond the last item
      {500, -1, added500},
      {500, 4, added500 | Bits({{4, 4}})},
      {500, 5, added500 | Bits({{6, 6}})},
      {500, 30, added500 | Bits({{44, 44}})},
      {500, 39, added500},
  };
  for (const auto& c : cases) {
    TLegacyStream s{c.version};
    // storedBit / 8 picks the byte and storedBit % 8 the bit within it; bit 20 puts 0x10 into the
    // third byte.
    if (c.storedBit >= 0) s.reportFields[c.storedBit / 8] = uint8_t(1u << (c.storedBit % 8));
    EXPECT_EQ(Load(s.Build(), c.version)->ReportFields(), c.expected) << c.version << " bit " << c.storedBit;
  }
  TLegacyStream all{440};
  std::fill(std::begin(all.reportFields), std::end(all.reportFields), 0xFF);
  // With every stored byte at 0xFF at 440, every bit of the result is set.
  EXPECT_TRUE(Load(all.Build(), 440)->ReportFields().all());
}

TEST(OptionsStreamReader, OldFiltersDropUnhandledExceptions) {
  TLegacyStream s{500};
  s.filters = {{"EAbort", ""}, {"EConvertError", "Bad input"}};
  auto o = Load(s.Build(), 500);
  ASSERT_EQ(o->ExceptionsFilters().Count(), 2);
  // Each loaded old filter becomes active with 2 in its first number. One with a message gets 2 in
  // the second number, and one without gets 0.
  EXPECT_EQ(o->ExceptionsFilters().Items(0), (TVeltrixExceptionFilter{true, "EAbort", "", 2, 0, 0, 0}));
  EXPECT_EQ(o->ExceptionsFilters().Items(1), (TVeltrixExceptionFilter{true, "EConvertError", "Bad input", 2, 2, 0, 0}));
  EXPECT_EQ(o->EmailMessage(), "old body");
}

TEST(OptionsStreamReader, FreezeMessageBecomesTheFrozenText) {
  TLegacyStream s{500};
  s.freezeMessage = "Hangs.";
  // The old freeze message moves into text 156; an empty one leaves the default text there.
  EXPECT_EQ(Load(s.Build(), 500)->CustomizedText(156), "Hangs.");
  EXPECT_EQ(Load(TLegacyStream{500}.Build(), 500)->CustomizedText(156), "The application seems to be frozen.");
}

TEST(OptionsStreamReader, TextsAppearAtTheirVersions) {
  const auto& defaults = DefaultCustomizedTexts();
  const struct {
    int index;
    uint16_t absentIn;
    uint16_t presentIn;
  } cases[] = {
      {20, 401, 420}, {19, 420, 421}, {9, 440, 450},   {110, 440, 450}, {25, 450, 500},
      {17, 500, 450}, {17, 500, 6000}, {41, 500, 6000}, {2, 500, 6000},  {156, 500, 6000},
  };
  // Each row names a text index, a version whose stream lacks it, so the default is kept, and a
  // version whose stream carries it, so the stored value replaces the default.
  for (const auto& c : cases) {
    EXPECT_EQ(Load(TLegacyStream{c.absentIn}.Build(), c.absentIn)->CustomizedText(c.index), defaults[c.index])
        << c.index << " in " << c.absentIn;
    const uint16_t v = c.presentIn;
    // Rows marked 6000 use a current stream, since TLegacyStream builds only older layouts.
    const Bytes stream = v >= 6000 ? Save(*ChangedOptions()) : TLegacyStream{v}.Build();
    EXPECT_NE(Load(stream, v)->CustomizedText(c.index), defaults[c.index]) << c.index << " in " << v;
  }
  // Before 6000 a retired text sits in front of text 68 and is skipped.
  auto o = Load(TLegacyStream{450}.Build(), 450);
  // Text 68 holds a number two above text 67, so one stored text was skipped between them, while
  // 69 follows 68 by one.
  EXPECT_EQ(StoredNumber(o->CustomizedText(68)), StoredNumber(o->CustomizedText(67)) + 2);
  EXPECT_EQ(StoredNumber(o->CustomizedText(69)), StoredNumber(o->CustomizedText(68)) + 1);
}

TEST(OptionsStreamReader, TruncatedStreamKeepsWhatWasReadAndFailsCleanly) {
  const Bytes full = Save(*ChangedOptions());
  const Bytes host = StoredString("mail.example");
  // Offset just past the stored SMTP host; a cut at or after it keeps the host.
  const auto hostEnd = std::search(full.begin(), full.end(), host.begin(), host.end()) - full.begin() + host.size();
  const struct {
    size_t length;
    bool hostRead;
    bool languageRead;
  } cases[] = {
      {0, false, false},          {3, false, false},           {hostEnd - 1, false, false}, {hostEnd - 5, false, false},
      {hostEnd, true, false},     {full.size() - 1, true, false}, {full.size() - 8, true, false},
  };
  for (const auto& c : cases) {
    auto o = NewOptions();
    TMemoryStream stream(Bytes(full.begin(), full.begin() + c.length));
    // Every cut fails with EReadError. Fields read before the cut keep their loaded values, and
    // the language, stored last, keeps "English".
    EXPECT_THROW(o->LoadFromStream(stream), EReadError) << c.length;
    EXPECT_EQ(o->UpdateCount(), 0);
    // Even a failed load notifies once and leaves UpdateCount at 0.
    EXPECT_EQ(o->Changes, 1) << "notified once, also after the failure";
    EXPECT_EQ(o->SMTPHost(), c.hostRead ? "mail.example" : "") << c.length;
    EXPECT_EQ(o->LanguageName(), "English");
    // Below two bytes the UseFilters byte is never reached, so the default true remains; from two
    // bytes on, the stored false was read.
    EXPECT_EQ(o->UseFilters(), c.length < 2) << "the second byte was read";
  }
}

TEST(OptionsStreamReader, StoredLengthsAreBoundedByTheStream) {
  const Bytes full = Save(*NewOptions());
  const size_t fromAt = 11;  // first string: the sender
  const struct {
    uint32_t length;
    bool fails;
  } cases[] = {{0x7FFFFFFF, true}, {0x00010000, true}, {0x80000000, false}, {0xFFFFFFFF, false}};
  for (const auto& c : cases) {
    Bytes corrupt(full.begin(), full.begin() + fromAt);
    corrupt = corrupt + Bytes{uint8_t(c.length), uint8_t(c.length >> 8), uint8_t(c.length >> 16), uint8_t(c.length >> 24)};
    // Skips the original length field and the characters of the default sender, so the rest of the
    // stream follows the rewritten length.
    corrupt = corrupt + Bytes(full.begin() + fromAt + 4 + NewOptions()->SMTPFrom().size(), full.end());
    auto o = NewOptions();
    TMemoryStream stream(corrupt);
    if (c.fails) {
      EXPECT_THROW(o->LoadFromStream(stream), EReadError) << std::hex << c.length;
    } else {
      o->LoadFromStream(stream);
      EXPECT_EQ(o->SMTPFrom(), "") << "a negative length reads as an empty string";
      EXPECT_EQ(o->LanguageName(), "English");
      // After a negative length the reader goes on with the next field and still consumes the
      // whole stream.
      EXPECT_EQ(stream.Position(), stream.Size());
    }
    EXPECT_EQ(o->Changes, 1);
  }
}

}  // namespace
