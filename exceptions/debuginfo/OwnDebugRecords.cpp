#include "debuginfo/OwnDebugRecords.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "codecs/Base64.h"
#include "codecs/BlockCipher.h"
#include "debuginfo/LocationNames.h"
#include "rt/StandardErrors.h"

namespace {

constexpr uint8_t kNameKey = 0xB3;

// Line numbers of damaged tables may run past the 32-bit range: they wrap.
int32_t WrappingSum(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t WrappingDifference(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Reads the tables in place; reading past their end raises EReadError.
class TCursor {
 public:
  TCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  template <class T>
  T Value() {
    T value;
    std::memcpy(&value, Take(sizeof value), sizeof value);
    return value;
  }
  const uint8_t* Take(size_t count) {
    if (count > size_ - position_) throw EReadError("Stream read error");
    const uint8_t* at = data_ + position_;
    position_ += count;
    return at;
  }
  size_t Position() const { return position_; }
  void SetPosition(size_t position) {
    if (position > size_) throw EReadError("Stream read error");
    position_ = position;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// A stored name as it lies in the tables; decoded only when an answer needs it. A
// qualified name has its parts joined by dots.
struct TRawName {
  struct TPart {
    const uint8_t* Bytes;
    uint8_t Length;
  };
  static constexpr size_t kMaxParts = 4;
  TPart Parts[kMaxParts];
  size_t Count = 0;
};

TRawName ReadRawName(TCursor& cursor, uint16_t version) {
  TRawName name;
  bool qualified = true;
  while (qualified) {
    const uint8_t length = cursor.Value<uint8_t>();
    qualified = version > 501 && (length & 0x80);
    const uint8_t count = qualified ? length & 0x7F : length;
    if (name.Count == TRawName::kMaxParts) throw EReadError("Stream read error");
    name.Parts[name.Count++] = {cursor.Take(count), count};
  }
  return name;
}

std::string DecodeBytes(const uint8_t* bytes, uint8_t length, const TOwnRecordsReader& reader) {
  std::string text(reinterpret_cast<const char*>(bytes), length);
  if (reader.Version < 500) {
    for (char& c : text) c = static_cast<char>(c ^ kNameKey);
  } else if (reader.DataReadable) {
    DecryptBuffer(text.data(), text.data(), text.size());
  } else if (!text.empty()) {
    text = "?" + Base64EncodeBuffer(text.data(), text.size());
  }
  return text;
}

// Deciphers stored names, keeping each one deciphered in the tables' cache when they
// have one: the cipher is most of a lookup's cost.
class TNameDecoder {
 public:
  TNameDecoder(const TOwnRecordsReader& reader, const uint8_t* tables, TOwnDebugTables* cache)
      : r_(reader), tables_(tables), cache_(cache) {}

  std::string Decode(const TRawName& name) const {
    if (!cache_ || name.Count == 0) return Deciphered(name);
    const size_t place = static_cast<size_t>(name.Parts[0].Bytes - tables_);
    std::lock_guard<std::mutex> guard(cache_->NamesLock);
    if (cache_->NamesPassword != r_.Password || cache_->NamesReadable != r_.DataReadable) {
      cache_->Names.clear();
      cache_->NamesPassword = r_.Password;
      cache_->NamesReadable = r_.DataReadable;
    }
    auto known = cache_->Names.find(place);
    if (known == cache_->Names.end()) known = cache_->Names.emplace(place, Deciphered(name)).first;
    return known->second;
  }

 private:
  std::string Deciphered(const TRawName& name) const {
    std::string text;
    for (size_t i = 0; i < name.Count; ++i)
      text += (i ? "." : "") + DecodeBytes(name.Parts[i].Bytes, name.Parts[i].Length, r_);
    return text;
  }

  const TOwnRecordsReader& r_;
  const uint8_t* tables_;
  TOwnDebugTables* cache_;
};

struct TProcedureName {
  std::string ClassName;
  std::string Name;
};

// "Class.Proc", ".Proc" (the class of the previous qualified name) or "Proc".
TProcedureName SplitProcedureName(std::string name, const std::string& lastClass) {
  TProcedureName result;
  if (!name.empty() && name[0] == '.') {
    result.ClassName = lastClass;
    result.Name = name.substr(1);
  } else if (const size_t dot = name.find('.'); dot != std::string::npos) {
    result.ClassName = name.substr(0, dot);
    result.Name = name.substr(dot + 1);
  } else {
    result.Name = std::move(name);
  }
  MendProcedureName(result.Name);
  return result;
}

struct TUnitHeader {
  std::string Name;
  int32_t FirstLine;
  uint32_t CodeStart;
  uint32_t CodeSize;
  size_t TagsEnd;
};

struct TRowMatch {
  int32_t Line = 0;
  TProcedureName Procedure;
  bool HasProcedureStart = false;
  int32_t ProcedureFirstLine = 0;
  uint32_t ProcedureStart = 0;
};

class TUnitWalk {
 public:
  TUnitWalk(TCursor& cursor, const TOwnRecordsReader& reader, const TNameDecoder& names, const TUnitHeader& unit)
      : c_(cursor), r_(reader), decoder_(names), unit_(unit) {}

  // Walks the unit's rows until one holds the offset.
  bool Find(uint32_t offset, TRowMatch& match) {
    int32_t line = unit_.FirstLine;
    uint32_t code = unit_.CodeStart;
    int current = -1;  // index of the current procedure's name
    bool startedProcedure = false;
    int32_t pendingFirstLine = 0;
    uint32_t pendingStart = 0;
    while (c_.Position() < unit_.TagsEnd && code <= offset) {
      if (startedProcedure) Enter(pendingFirstLine, pendingStart);
      const TLineStep step = ReadStep();
      const int32_t nextLine = WrappingSum(line, step.LineDelta);
      const uint32_t nextCode = code + step.CodeDelta;
      startedProcedure = step.NewProcedure;
      if (step.NewProcedure) {
        pendingFirstLine = nextLine;
        pendingStart = Address(nextCode);
        names_.push_back(ReadRawName(c_, r_.Version));
        if (current < 0) current = static_cast<int>(names_.size()) - 1;
      }
      if (code <= offset && nextCode > code && offset <= nextCode - 1) return Matched(line, current, match);
      if (step.NewProcedure) current = static_cast<int>(names_.size()) - 1;
      line = nextLine;
      code = nextCode;
    }
    if (c_.Position() >= unit_.TagsEnd && code <= offset && offset <= unit_.CodeStart + unit_.CodeSize - 1) {
      if (startedProcedure) Enter(pendingFirstLine, pendingStart);
      return Matched(line, current, match);
    }
    return false;
  }

 private:
  uint32_t Address(uint32_t code) const { return r_.ModuleHandle + 4096 + code; }

  TLineStep ReadStep() {
    const size_t at = c_.Position();
    // At most 8 bytes; a step cut short by the tables' end raises.
    uint8_t bytes[8] = {};
    const size_t available = std::min<size_t>(8, unit_.TagsEnd > at ? unit_.TagsEnd - at : 0);
    std::memcpy(bytes, c_.Take(std::max<size_t>(available, 1)), std::max<size_t>(available, 1));
    size_t used = 0;
    const TLineStep step = DecodeLineStep(bytes, std::max<size_t>(available, 1), r_.Version, used);
    c_.SetPosition(at + used);
    return step;
  }

  void Enter(int32_t firstLine, uint32_t start) {
    hasStart_ = true;
    firstLine_ = firstLine;
    start_ = start;
  }

  // The class that a name beginning with "." takes: that of the nearest earlier name
  // with a class of its own.
  std::string ClassBefore(int index) const {
    for (int i = index - 1; i >= 0; --i) {
      const std::string name = decoder_.Decode(names_[i]);
      const size_t dot = name.find('.');
      if (dot != std::string::npos && dot > 0) return name.substr(0, dot);
    }
    return {};
  }

  bool Matched(int32_t line, int current, TRowMatch& match) const {
    match.Line = line;
    if (current >= 0) {
      const std::string name = decoder_.Decode(names_[current]);
      match.Procedure = SplitProcedureName(name, !name.empty() && name[0] == '.' ? ClassBefore(current) : "");
    }
    match.HasProcedureStart = hasStart_;
    match.ProcedureFirstLine = firstLine_;
    match.ProcedureStart = start_;
    return true;
  }

  TCursor& c_;
  const TOwnRecordsReader& r_;
  const TNameDecoder& decoder_;
  const TUnitHeader& unit_;
  std::vector<TRawName> names_;
  bool hasStart_ = false;
  int32_t firstLine_ = 0;
  uint32_t start_ = 0;
};

int32_t LineOffset(const TRowMatch& match, const TOwnRecordsReader& reader) {
  if (!match.HasProcedureStart) return 0;
  int32_t firstLine = match.ProcedureFirstLine;
  const std::string& name = match.Procedure.Name;
  const bool framed = reader.StartsWithFrame && reader.StartsWithFrame(match.ProcedureStart);
  if (name == "Finalization" || (name != "Initialization" && !framed)) firstLine = WrappingSum(firstLine, -1);
  return std::max(0, WrappingDifference(match.Line, firstLine));
}

// The unit's header with its name undecoded.
struct TRawUnit {
  TRawName Name;
  int32_t FirstLine;
  uint32_t CodeStart;
  uint32_t CodeSize;
  size_t TagsEnd;
};

TRawUnit ReadRawUnit(TCursor& cursor, uint16_t version) {
  TRawUnit unit;
  unit.Name = ReadRawName(cursor, version);
  unit.FirstLine = cursor.Value<int32_t>();
  unit.CodeStart = cursor.Value<uint32_t>();
  unit.CodeSize = cursor.Value<uint32_t>();
  const uint32_t tagLength = cursor.Value<uint32_t>();
  unit.TagsEnd = cursor.Position() + tagLength;
  return unit;
}

std::string UnitName(const TRawName& raw, const TOwnRecordsReader& reader, const TNameDecoder& names) {
  std::string name = names.Decode(raw);
  if (!reader.DataReadable && !name.empty()) name.insert(1, "p");
  if (reader.DataReadable && name.find('.') == std::string::npos) name += ".src";
  return name;
}

void SkipVersionBlock(TCursor& cursor, uint16_t version) {
  if (version >= 405 && version <= 499) cursor.Take(cursor.Value<uint32_t>());
}

// Walks the unit at the cursor when it holds the offset. True when the lookup ends here:
// with `found` for a located address, without it for a unit the component hides.
bool LookupInUnit(TCursor& cursor, const TOwnRecordsReader& reader, const TNameDecoder& names, uint32_t offset,
                  TVeltrixStackEntry& entry, bool& found) {
  const TRawUnit raw = ReadRawUnit(cursor, reader.Version);
  TUnitHeader unit{"", raw.FirstLine, raw.CodeStart, raw.CodeSize, raw.TagsEnd};
  TRowMatch match;
  if (raw.CodeSize == 0 || offset < raw.CodeStart || offset > raw.CodeStart + raw.CodeSize - 1 ||
      !TUnitWalk(cursor, reader, names, unit).Find(offset, match)) {
    cursor.SetPosition(raw.TagsEnd);
    return false;
  }
  unit.Name = UnitName(raw.Name, reader, names);
  if (reader.IsHiddenUnit && reader.IsHiddenUnit(unit.Name)) {
    entry.EntryKind = TStackEntryKind::ModuleOnly;
    entry.UnitName.clear();
    entry.ClassName.clear();
    entry.ProcedureName.clear();
    entry.LineNumber = entry.LineOffset = 0;
    return true;
  }
  entry.EntryKind = TStackEntryKind::LineKnown;
  entry.Address = reader.ModuleHandle + 4096 + offset;
  entry.UnitName = CutEntryName(unit.Name);
  entry.ClassName = CutEntryName(match.Procedure.ClassName);
  entry.ProcedureName = CutEntryName(match.Procedure.Name);
  entry.LineNumber = match.Line;
  entry.LineOffset = LineOffset(match, reader);
  found = true;
  return true;
}

}  // namespace

TLineStep DecodeLineStep(const uint8_t* bytes, size_t available, uint16_t version, size_t& used) {
  auto need = [&](size_t count) {
    if (count > available) throw EReadError("Stream read error");
    used = count;
  };
  TLineStep step;
  need(1);
  const uint8_t t = bytes[0];
  if (!(t & 1)) {
    step.LineDelta = (t >> 6) + 1;
    step.CodeDelta = ((t >> 1) & 0x1F) + 1;
    return step;
  }
  if (!(t & 2)) {
    step.NewProcedure = true;
    step.LineDelta = (t >> 5) + 1;
    step.CodeDelta = ((t >> 2) & 0x07) + 1;
    return step;
  }
  step.NewProcedure = (t & 4) != 0;
  if (!(t & 8)) {
    need(2);
    const uint16_t w = static_cast<uint16_t>(t | bytes[1] << 8);
    step.LineDelta = (w >> 11) + 1;
    step.CodeDelta = ((w >> 4) & 0x7F) + 1;
    return step;
  }
  need(4);
  const uint32_t d = t | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  if ((d >> 4) == 0xFFEFFFE && version >= 423) {
    need(8);
    step.LineDelta = static_cast<int16_t>((bytes[4] | bytes[5] << 8) + 1);
    step.CodeDelta = static_cast<uint16_t>((bytes[6] | bytes[7] << 8) + 1);
    return step;
  }
  step.LineDelta = static_cast<int16_t>(((d >> 4) & 0xFFFF) + 1);
  const uint32_t codeField = d >> 20;
  step.CodeDelta = codeField == 0xFFF ? 0 : codeField + 1;
  return step;
}

const std::vector<TOwnDebugTables::TUnitSpan>& TOwnDebugTables::Units(uint16_t version) {
  std::call_once(indexed_, [&] {
    TCursor cursor(Memory(), static_cast<size_t>(Size()));
    try {
      SkipVersionBlock(cursor, version);
      const uint32_t count = cursor.Value<uint32_t>();
      for (uint32_t i = 0; i < count; ++i) {
        const size_t position = cursor.Position();
        const TRawUnit unit = ReadRawUnit(cursor, version);
        cursor.SetPosition(unit.TagsEnd);
        units_.push_back({unit.CodeStart, unit.CodeSize, static_cast<int64_t>(position)});
      }
    } catch (const std::exception&) {
      // A damaged unit ends the index: the units before it are still found.
    }
    std::stable_sort(units_.begin(), units_.end(),
                     [](const TUnitSpan& a, const TUnitSpan& b) { return a.CodeStart < b.CodeStart; });
  });
  return units_;
}

bool LookupOwnDebugRecords(TCustomMemoryStream& records, const TOwnRecordsReader& reader, uint32_t address,
                           TVeltrixStackEntry& entry) {
  bool found = false;
  try {
    if (reader.Version >= 500 && reader.DataReadable && !CipherKeyMadeFrom(reader.Password))
      SetCipherKey(reader.Password);
    TCursor cursor(records.Memory(), static_cast<size_t>(records.Size()));
    const uint32_t offset = address - reader.ModuleHandle - 4096;
    auto* tables = dynamic_cast<TOwnDebugTables*>(&records);
    const TNameDecoder names(reader, records.Memory(), tables);
    if (tables) {
      const auto& units = tables->Units(reader.Version);
      auto after = std::upper_bound(units.begin(), units.end(), offset,
                                    [](uint32_t o, const TOwnDebugTables::TUnitSpan& u) { return o < u.CodeStart; });
      if (after == units.begin()) return false;
      cursor.SetPosition((after - 1)->Position);
      LookupInUnit(cursor, reader, names, offset, entry, found);
      return found;
    }
    SkipVersionBlock(cursor, reader.Version);
    const uint32_t units = cursor.Value<uint32_t>();
    for (uint32_t i = 0; i < units; ++i)
      if (LookupInUnit(cursor, reader, names, offset, entry, found)) return found;
  } catch (const std::exception&) {
  }
  return found;
}
