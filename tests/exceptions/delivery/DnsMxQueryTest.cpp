#include "delivery/DnsMxQuery.h"

#include <gtest/gtest.h>

namespace {

std::string Word(int value) { return {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)}; }

std::string Name(std::initializer_list<std::string_view> labels) {
  std::string name;
  for (std::string_view label : labels) name += static_cast<char>(label.size()) + std::string(label);
  return name + '\0';
}

std::string Pointer(int offset) { return Word(0xC000 | offset); }

// A reply to the query for "example.test" with the given answer records.
std::string Reply(std::initializer_list<std::string> answers, int id = MxQueryId, int flags = 0x8180) {
  std::string reply = Word(id) + Word(flags) + Word(1) + Word(static_cast<int>(answers.size())) + Word(0) + Word(0);
  reply += Name({"example", "test"}) + Word(15) + Word(1);
  for (const std::string& answer : answers) reply += answer;
  return reply;
}

std::string Record(int type, const std::string& data, const std::string& owner = Pointer(12)) {
  return owner + Word(type) + Word(1) + Word(0) + Word(300) + Word(static_cast<int>(data.size())) + data;
}

std::string Mx(int preference, const std::string& exchange) { return Record(15, Word(preference) + exchange); }

TEST(DnsMxQuery, QueryHasTheFixedHeaderAndOneMxQuestion) {
  const std::string expected = std::string("\x41\x41\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00", 12) +
                               Name({"mail", "example", "test"}) + Word(15) + Word(1);
  EXPECT_EQ(BuildMxQuery("mail.example.test"), expected);
  EXPECT_EQ(BuildMxQuery("mail.example.test."), expected);
  EXPECT_EQ(BuildMxQuery("a..b"), "");
  EXPECT_EQ(BuildMxQuery(std::string(64, 'x') + ".test"), "");
}

TEST(DnsMxQuery, LowestPreferenceWinsAndOtherTypesAreSkipped) {
  const std::string cname = Record(5, Name({"alias", "example", "test"}));
  const std::string reply = Reply({cname, Mx(20, Name({"backup"})), Mx(5, Name({"mx1"})), Mx(10, Name({"mx2"}))});
  EXPECT_EQ(ParseMxAnswer(reply), "mx1");
}

TEST(DnsMxQuery, CompressedExchangeNames) {
  // "mx" followed by a pointer to the question's "example.test".
  const std::string reply = Reply({Mx(10, std::string("\x02mx", 3) + Pointer(12))});
  EXPECT_EQ(ParseMxAnswer(reply), "mx.example.test");
}

TEST(DnsMxQuery, RepliesThatGiveNoExchange) {
  const std::string good = Reply({Mx(10, Name({"mx"}))});
  struct Case {
    const char* what;
    std::string reply;
  } cases[] = {
      {"another query's id", Reply({Mx(10, Name({"mx"}))}, 0x1234)},
      {"name does not exist", Reply({}, MxQueryId, 0x8183)},
      {"a query, not a reply", Reply({Mx(10, Name({"mx"}))}, MxQueryId, 0x0100)},
      {"no answer records", Reply({})},
      {"pointer into the header", Reply({Record(15, Word(1) + Pointer(0))})},
      {"label past the end", good.substr(0, good.size() - 2)},
      {"data length past the end", Reply({Record(15, Word(1) + Name({"mx"})).substr(0, 12)})},
      {"empty", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseMxAnswer(c.reply), "") << c.what;
}

TEST(DnsMxQuery, SelfReferencingPointerEndsTheName) {
  // The exchange name points at its own pointer: the reading must stop, not loop.
  const std::string head = Reply({});
  std::string reply = Reply({Record(15, Word(1) + Pointer(static_cast<int>(head.size()) + 14))});
  EXPECT_EQ(ParseMxAnswer(reply), "");
}

}  // namespace
