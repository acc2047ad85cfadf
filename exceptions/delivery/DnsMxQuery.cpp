#include "delivery/DnsMxQuery.h"

#include <optional>

namespace {

constexpr uint16_t TypeMX = 15;
constexpr uint16_t ClassIN = 1;
constexpr size_t HeaderSize = 12;
constexpr size_t MaxLabel = 63;
constexpr size_t MaxName = 255;
// A name of at most 255 bytes holds at most 127 labels; more jumps than that is a loop.
constexpr int MaxJumps = 128;

void AppendWord(std::string& out, uint16_t value) {
  out += static_cast<char>(value >> 8);
  out += static_cast<char>(value & 0xFF);
}

class TReplyReader {
 public:
  explicit TReplyReader(std::string_view reply) : reply_(reply) {}

  std::optional<uint16_t> Word(size_t at) const {
    if (at + 2 > reply_.size()) return std::nullopt;
    return static_cast<uint16_t>(Byte(at) << 8 | Byte(at + 1));
  }

  // Reads the name at `at`; `next` receives the position after it in the record. Empty
  // optional for a name that runs out of the reply, loops or grows too long.
  std::optional<std::string> Name(size_t at, size_t& next) const {
    std::string name;
    bool jumped = false;
    for (int jumps = 0;;) {
      if (at >= reply_.size()) return std::nullopt;
      const uint8_t length = Byte(at);
      if (length == 0) {
        if (!jumped) next = at + 1;
        return name;
      }
      if (length >= 0xC0) {
        if (at + 2 > reply_.size() || ++jumps > MaxJumps) return std::nullopt;
        if (!jumped) next = at + 2;
        jumped = true;
        at = (length & 0x3F) << 8 | Byte(at + 1);
        continue;
      }
      if (length > MaxLabel || at + 1 + length > reply_.size()) return std::nullopt;
      if (!name.empty()) name += '.';
      name.append(reply_.substr(at + 1, length));
      if (name.size() > MaxName) return std::nullopt;
      at += 1 + length;
    }
  }

 private:
  uint8_t Byte(size_t at) const { return static_cast<uint8_t>(reply_[at]); }
  std::string_view reply_;
};

}  // namespace

std::string BuildMxQuery(std::string_view domain, uint16_t id) {
  std::string query;
  AppendWord(query, id);
  AppendWord(query, 0x0100);  // recursion desired
  AppendWord(query, 1);       // one question
  query.append(6, '\0');
  while (!domain.empty()) {
    const size_t dot = domain.find('.');
    const std::string_view label = domain.substr(0, dot);
    if (label.empty() || label.size() > MaxLabel) return {};
    query += static_cast<char>(label.size());
    query.append(label);
    if (dot == std::string_view::npos) break;
    domain.remove_prefix(dot + 1);
    if (domain.empty()) break;  // a final dot names the root
  }
  query += '\0';
  AppendWord(query, TypeMX);
  AppendWord(query, ClassIN);
  return query;
}

std::string ParseMxAnswer(std::string_view reply, uint16_t id) {
  const TReplyReader reader(reply);
  const auto replyId = reader.Word(0), flags = reader.Word(2), questions = reader.Word(4), answers = reader.Word(6);
  if (!answers || *replyId != id) return {};
  if (!(*flags & 0x8000) || (*flags & 0x000F) != 0) return {};  // not a reply, or an error code
  size_t at = HeaderSize;
  for (int question = 0; question < *questions; ++question) {
    if (!reader.Name(at, at)) return {};
    at += 4;  // type and class
  }
  std::string best;
  uint32_t bestPreference = UINT32_MAX;
  for (int answer = 0; answer < *answers; ++answer) {
    if (!reader.Name(at, at)) break;
    const auto type = reader.Word(at), length = reader.Word(at + 8);
    if (!length) break;
    const size_t data = at + 10, end = data + *length;
    if (end > reply.size()) break;
    at = end;
    if (*type != TypeMX || *length < 3) continue;
    const uint16_t preference = *reader.Word(data);
    size_t afterName = 0;
    const auto exchange = reader.Name(data + 2, afterName);
    if (!exchange || exchange->empty() || afterName > end) continue;
    if (preference < bestPreference) {
      bestPreference = preference;
      best = *exchange;
    }
  }
  return best;
}
