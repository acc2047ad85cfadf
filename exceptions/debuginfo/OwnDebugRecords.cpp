#include "debuginfo/OwnDebugRecords.h"

#include <algorithm>
#include <atomic>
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
  TRawName Name;
  int32_t FirstLine;
  uint32_t CodeStart;
  uint32_t CodeSize;
  size_t TagsEnd;
};

TUnitHeader ReadUnitHeader(TCursor& cursor, uint16_t version) {
  TUnitHeader unit;
  unit.Name = ReadRawName(cursor, version);
  unit.FirstLine = cursor.Value<int32_t>();
  unit.CodeStart = cursor.Value<uint32_t>();
  unit.CodeSize = cursor.Value<uint32_t>();
  const uint32_t tagLength = cursor.Value<uint32_t>();
  unit.TagsEnd = cursor.Position() + tagLength;
  return unit;
}

// The unit's last code offset; false for a unit that holds no offset (no size, or a
// range that runs past the 32-bit offsets and so wraps below its start).
bool UnitEnd(const TUnitHeader& unit, uint32_t& end) {
  const uint64_t last = uint64_t{unit.CodeStart} + unit.CodeSize - 1;
  end = static_cast<uint32_t>(last);
  return unit.CodeSize != 0 && last <= UINT32_MAX;
}

// A procedure named by the unit's tags: where its name lies and where it starts.
struct TNamedProcedure {
  TRawName Name;
  int32_t FirstLine;
  uint32_t Start;
};

// One row of a unit as the walk tests it: its line, its code range [Code, Next) (for the
// row after the last step, up to the unit's end), the procedure whose name is current
// and the one whose start is in force (-1: none).
struct TRow {
  int32_t Line;
  uint32_t Code;
  uint32_t Next;
  int32_t Current;
  int32_t InForce;
};

// The row holding an address: its line and the start of the procedure in force.
struct TRowMatch {
  int32_t Line = 0;
  bool HasProcedureStart = false;
  int32_t ProcedureFirstLine = 0;
  uint32_t ProcedureStart = 0;
};

// The class that a name beginning with "." takes: that of the nearest earlier name with
// a class of its own.
std::string ClassBefore(const std::vector<TNamedProcedure>& procedures, int index, const TNameDecoder& decoder) {
  for (int i = index - 1; i >= 0; --i) {
    const std::string name = decoder.Decode(procedures[i].Name);
    const size_t dot = name.find('.');
    if (dot != std::string::npos && dot > 0) return name.substr(0, dot);
  }
  return {};
}

// The name of the procedure at `current` (-1: none).
TProcedureName ProcedureNameOf(int32_t current, const std::vector<TNamedProcedure>& procedures,
                               const TNameDecoder& decoder) {
  if (current < 0) return {};
  const std::string name = decoder.Decode(procedures[current].Name);
  return SplitProcedureName(name, !name.empty() && name[0] == '.' ? ClassBefore(procedures, current, decoder) : "");
}

TRowMatch MatchOf(int32_t line, int32_t inForce, const std::vector<TNamedProcedure>& procedures) {
  TRowMatch match;
  match.Line = line;
  if (inForce >= 0) {
    match.HasProcedureStart = true;
    match.ProcedureFirstLine = procedures[inForce].FirstLine;
    match.ProcedureStart = procedures[inForce].Start;
  }
  return match;
}

// Reads a unit's tags from the cursor (just after the unit's header) row by row.
class TUnitWalk {
 public:
  TUnitWalk(TCursor& cursor, const TOwnRecordsReader& reader, const TUnitHeader& unit)
      : c_(cursor), r_(reader), unit_(unit) {}

  // Hands each row to `visit` until it answers true. The row after the last step is
  // handed over only when the tags ran out; its range ends at the unit's last byte.
  template <class Visit>
  void Walk(Visit visit) {
    TRow row{unit_.FirstLine, unit_.CodeStart, 0, -1, -1};
    bool startedProcedure = false;
    while (c_.Position() < unit_.TagsEnd) {
      if (startedProcedure) row.InForce = static_cast<int32_t>(procedures_.size()) - 1;
      const TLineStep step = ReadStep();
      const int32_t nextLine = WrappingSum(row.Line, step.LineDelta);
      row.Next = row.Code + step.CodeDelta;
      startedProcedure = step.NewProcedure;
      if (step.NewProcedure) {
        procedures_.push_back({ReadRawName(c_, r_.Version), nextLine, Address(row.Next)});
        if (row.Current < 0) row.Current = static_cast<int32_t>(procedures_.size()) - 1;
      }
      if (visit(row, false)) return;
      if (step.NewProcedure) row.Current = static_cast<int32_t>(procedures_.size()) - 1;
      row.Line = nextLine;
      row.Code = row.Next;
    }
    if (startedProcedure) row.InForce = static_cast<int32_t>(procedures_.size()) - 1;
    row.Next = unit_.CodeStart + unit_.CodeSize;
    visit(row, true);
  }

  // The row that holds the offset: the walk goes on while the rows start at or before it.
  bool Find(uint32_t offset, const TNameDecoder& decoder, TRowMatch& match, TProcedureName& procedure) {
    bool found = false;
    Walk([&](const TRow& row, bool last) {
      const bool holds = row.Code <= offset && (last ? offset <= row.Next - 1 : row.Next > row.Code && offset <= row.Next - 1);
      if (holds) {
        match = MatchOf(row.Line, row.InForce, procedures_);
        procedure = ProcedureNameOf(row.Current, procedures_, decoder);
        found = true;
      }
      return holds || row.Next > offset;
    });
    return found;
  }

  std::vector<TNamedProcedure>& Procedures() { return procedures_; }

 private:
  uint32_t Address(uint32_t code) const { return r_.ModuleHandle + 4096 + code; }

  TLineStep ReadStep() {
    const size_t at = c_.Position();
    // At most 8 bytes; a step cut short by the tables' end raises.
    uint8_t bytes[8] = {};
    const size_t available = std::min<size_t>(8, unit_.TagsEnd - at);
    std::memcpy(bytes, c_.Take(available), available);
    size_t used = 0;
    const TLineStep step = DecodeLineStep(bytes, available, r_.Version, used);
    c_.SetPosition(at + used);
    return step;
  }

  TCursor& c_;
  const TOwnRecordsReader& r_;
  const TUnitHeader& unit_;
  std::vector<TNamedProcedure> procedures_;
};

// `framed`: whether the procedure in force begins with a frame set-up or a push of EBX.
int32_t LineOffset(const TRowMatch& match, const std::string& name, bool framed) {
  if (!match.HasProcedureStart) return 0;
  int32_t firstLine = match.ProcedureFirstLine;
  if (name == "Finalization" || (name != "Initialization" && !framed)) firstLine = WrappingSum(firstLine, -1);
  return std::max(0, WrappingDifference(match.Line, firstLine));
}

bool StartsWithFrame(const TRowMatch& match, const TOwnRecordsReader& reader) {
  return match.HasProcedureStart && reader.StartsWithFrame && reader.StartsWithFrame(match.ProcedureStart);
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

bool IsHidden(const std::string& unitName, const TOwnRecordsReader& reader) {
  return reader.IsHiddenUnit && reader.IsHiddenUnit(unitName);
}

// Fills the entry from the matched row of the unit; a unit the component hides leaves
// the module only. True for a located address.
bool Answer(const std::string& unitName, bool hidden, const TRowMatch& match, const TProcedureName& procedure,
            bool framed, const TOwnRecordsReader& reader, uint32_t offset, TVeltrixStackEntry& entry) {
  if (hidden) {
    entry.EntryKind = TStackEntryKind::ModuleOnly;
    entry.UnitName.clear();
    entry.ClassName.clear();
    entry.ProcedureName.clear();
    entry.LineNumber = entry.LineOffset = 0;
    return false;
  }
  entry.EntryKind = TStackEntryKind::LineKnown;
  entry.Address = reader.ModuleHandle + 4096 + offset;
  entry.UnitName.assign(unitName, 0, kMaxEntryNameLength);
  entry.ClassName.assign(procedure.ClassName, 0, kMaxEntryNameLength);
  entry.ProcedureName.assign(procedure.Name, 0, kMaxEntryNameLength);
  entry.LineNumber = match.Line;
  entry.LineOffset = LineOffset(match, procedure.Name, framed);
  return true;
}

// Reads the unit at the cursor and walks it when it holds the offset. True when the
// lookup ends here: with `found` for a located address, without it for a unit the
// component hides.
bool LookupInUnit(TCursor& cursor, const TOwnRecordsReader& reader, const TNameDecoder& names, uint32_t offset,
                  TVeltrixStackEntry& entry, bool& found) {
  const TUnitHeader unit = ReadUnitHeader(cursor, reader.Version);
  uint32_t end = 0;
  TRowMatch match;
  TProcedureName procedure;
  if (!UnitEnd(unit, end) || offset < unit.CodeStart || offset > end ||
      !TUnitWalk(cursor, reader, unit).Find(offset, names, match, procedure)) {
    cursor.SetPosition(unit.TagsEnd);
    return false;
  }
  const std::string unitName = UnitName(unit.Name, reader, names);
  found = Answer(unitName, IsHidden(unitName, reader), match, procedure, StartsWithFrame(match, reader), reader, offset,
                 entry);
  return true;
}

// The names of a unit's procedures in one pass: a name beginning with "." takes the class
// of the nearest earlier name with a class of its own.
std::vector<TProcedureName> ProcedureNames(const std::vector<TNamedProcedure>& procedures, const TNameDecoder& decoder) {
  std::vector<TProcedureName> names;
  names.reserve(procedures.size());
  std::string lastClass;
  for (const TNamedProcedure& procedure : procedures) {
    std::string name = decoder.Decode(procedure.Name);
    const size_t dot = name.find('.');
    const bool takesClass = !name.empty() && name[0] == '.';
    names.push_back(SplitProcedureName(name, takesClass ? lastClass : std::string()));
    if (dot != std::string::npos && dot > 0) lastClass = name.substr(0, dot);
  }
  return names;
}

// A unit's names as a lookup gives them, for the password they were deciphered with.
struct TUnitNames {
  std::string Password;
  bool Readable;
  std::string Unit;
  bool (*HiddenBy)(const std::string&);  // the test that gave `Hidden`
  bool Hidden;
  std::vector<TProcedureName> Procedures;
};

// A unit's rows, decoded once. Units whose code offsets wrap or whose tags are damaged
// keep no rows: the walk answers for them, reading only as far as it needs.
struct TUnitRows {
  bool Walked = false;
  std::vector<TRow> Rows;  // in code order; the last one is the row after the last step
  std::vector<uint32_t> Ends;  // each row's end, apart: the search then reads far less memory
  std::vector<TNamedProcedure> Procedures;
  // Per procedure whether its code begins with a frame set-up, once asked (-1: not yet):
  // the question reads the module's memory, which costs more than the rest of a lookup.
  std::unique_ptr<std::atomic<int8_t>[]> Framed;

  bool StartsWithFrame(int32_t procedure, const TRowMatch& match, const TOwnRecordsReader& reader) const {
    if (procedure < 0) return false;
    int8_t known = Framed[procedure].load(std::memory_order_relaxed);
    if (known < 0) Framed[procedure].store(known = ::StartsWithFrame(match, reader), std::memory_order_relaxed);
    return known;
  }
};

// The rows are gathered in `scratch`, kept from unit to unit, and then copied at their
// size: every step of a growing vector would be one more allocation per unit.
TUnitRows DecodeUnitRows(TCursor& cursor, const TOwnRecordsReader& reader, const TUnitHeader& unit,
                         std::vector<TRow>& scratch) {
  TUnitRows rows;
  scratch.clear();
  try {
    TUnitWalk walk(cursor, reader, unit);
    walk.Walk([&](const TRow& row, bool) {
      rows.Walked = !scratch.empty() && row.Code < scratch.back().Code;
      if (!rows.Walked) scratch.push_back(row);
      return rows.Walked;
    });
    rows.Procedures = std::move(walk.Procedures());
  } catch (const std::exception&) {
    rows.Walked = true;
  }
  if (rows.Walked) return rows;
  rows.Rows.assign(scratch.begin(), scratch.end());
  rows.Ends.reserve(scratch.size());
  for (const TRow& row : scratch) rows.Ends.push_back(row.Next);
  rows.Framed = std::make_unique<std::atomic<int8_t>[]>(rows.Procedures.size());
  for (size_t i = 0; i < rows.Procedures.size(); ++i) rows.Framed[i] = -1;
  return rows;
}

}  // namespace

// The units in the tables' order and, by code start, with the furthest end reached so
// far, so that every unit holding an offset is found; each unit's rows once decoded.
class TOwnTablesIndex {
 public:
  TOwnTablesIndex(const uint8_t* tables, size_t size, uint16_t version) {
    TCursor cursor(tables, size);
    try {
      SkipVersionBlock(cursor, version);
      const uint32_t count = cursor.Value<uint32_t>();
      for (uint32_t i = 0; i < count; ++i) {
        const size_t position = cursor.Position();
        const TUnitHeader unit = ReadUnitHeader(cursor, version);
        units_.push_back({unit, position});
        // A unit whose tags run past the end is the last one the tables' reading reaches.
        cursor.SetPosition(unit.TagsEnd);
      }
    } catch (const std::exception&) {
      // A damaged unit ends the tables: the units before it are still found.
    }
    for (size_t i = 0; i < units_.size(); ++i) {
      uint32_t end = 0;
      if (UnitEnd(units_[i].Header, end)) byStart_.push_back({units_[i].Header.CodeStart, end, i});
    }
    std::sort(byStart_.begin(), byStart_.end(), [](const TSpan& a, const TSpan& b) { return a.Start < b.Start; });
    uint32_t reach = 0;
    for (TSpan& span : byStart_) span.Reach = reach = std::max(reach, span.End);
    rows_ = std::make_unique<std::atomic<const TUnitRows*>[]>(units_.size());
    names_ = std::make_unique<std::atomic<const TUnitNames*>[]>(units_.size());
  }

  // Hands the units that hold the offset to `visit`, in the tables' order, until it
  // answers true; true then.
  template <class Visit>
  bool ForUnitsHolding(uint32_t offset, Visit visit) const {
    auto after = std::upper_bound(byStart_.begin(), byStart_.end(), offset,
                                  [](uint32_t o, const TSpan& s) { return o < s.Start; });
    if (after == byStart_.begin()) return false;
    if (after - 1 == byStart_.begin() || (after - 2)->Reach < offset)  // no unit before reaches the offset
      return (after - 1)->End >= offset && visit((after - 1)->Unit);
    std::vector<size_t> found;
    for (auto span = after; span != byStart_.begin() && (span - 1)->Reach >= offset; --span)
      if ((span - 1)->End >= offset) found.push_back((span - 1)->Unit);
    std::sort(found.begin(), found.end());
    return std::any_of(found.begin(), found.end(), visit);
  }

  const TUnitHeader& Header(size_t unit) const { return units_[unit].Header; }

  // The unit's names, deciphered on its first lookup; null when the reader's password is
  // another one than they were deciphered with.
  const TUnitNames* Names(size_t unit, const TUnitRows& rows, const TOwnRecordsReader& reader,
                          const TNameDecoder& decoder) {
    const TUnitNames* made = names_[unit].load(std::memory_order_acquire);
    if (!made) {
      std::lock_guard<std::mutex> guard(rowsLock_);
      made = names_[unit].load(std::memory_order_relaxed);
      if (!made) {
        auto names = std::make_unique<TUnitNames>();
        names->Password = reader.Password;
        names->Readable = reader.DataReadable;
        names->Unit = UnitName(units_[unit].Header.Name, reader, decoder);
        names->HiddenBy = reader.IsHiddenUnit;
        names->Hidden = IsHidden(names->Unit, reader);
        // A hidden unit answers with no names: its procedures are not deciphered.
        if (!names->Hidden) names->Procedures = ProcedureNames(rows.Procedures, decoder);
        namesMade_.push_back(std::move(names));
        names_[unit].store(made = namesMade_.back().get(), std::memory_order_release);
      }
    }
    return made->Password == reader.Password && made->Readable == reader.DataReadable ? made : nullptr;
  }
  size_t Position(size_t unit) const { return units_[unit].Position; }

  const TUnitRows& Rows(size_t unit, TCursor& cursor, const TOwnRecordsReader& reader) {
    if (const TUnitRows* decoded = rows_[unit].load(std::memory_order_acquire)) return *decoded;
    std::lock_guard<std::mutex> guard(rowsLock_);
    if (!rows_[unit].load(std::memory_order_relaxed)) {
      cursor.SetPosition(units_[unit].Position);
      const TUnitHeader header = ReadUnitHeader(cursor, reader.Version);
      decoded_.push_back(std::make_unique<TUnitRows>(DecodeUnitRows(cursor, reader, header, scratch_)));
      rows_[unit].store(decoded_.back().get(), std::memory_order_release);
    }
    return *rows_[unit].load(std::memory_order_relaxed);
  }

 private:
  struct TPlacedUnit {
    TUnitHeader Header;
    size_t Position;
  };
  struct TSpan {
    uint32_t Start, End;
    size_t Unit;
    uint32_t Reach = 0;  // the furthest end of this and every span before it
  };
  std::vector<TPlacedUnit> units_;
  std::vector<TSpan> byStart_;
  std::mutex rowsLock_;
  std::vector<std::unique_ptr<TUnitRows>> decoded_;
  std::vector<TRow> scratch_;  // the rows of the unit being decoded
  std::unique_ptr<std::atomic<const TUnitRows*>[]> rows_;  // per unit, once decoded
  std::vector<std::unique_ptr<TUnitNames>> namesMade_;
  std::unique_ptr<std::atomic<const TUnitNames*>[]> names_;
};

namespace {

// The lookup through the index: the first unit in the tables' order whose rows hold the
// offset answers.
bool LookupIndexed(TOwnDebugTables& tables, const TOwnRecordsReader& reader, const TNameDecoder& names,
                   uint32_t offset, TVeltrixStackEntry& entry) {
  TOwnTablesIndex& index = tables.Index(reader.Version);
  TCursor cursor(tables.Memory(), static_cast<size_t>(tables.Size()));
  bool found = false;
  index.ForUnitsHolding(offset, [&](size_t unit) {
    const TUnitRows& rows = index.Rows(unit, cursor, reader);
    if (rows.Walked) {
      cursor.SetPosition(index.Position(unit));
      return LookupInUnit(cursor, reader, names, offset, entry, found);
    }
    // The unit's names are kept deciphered apart from the tables' cache of single names:
    // a unit holds them all, and the cache would keep each one a second time.
    const TUnitNames* known = index.Names(unit, rows, reader, TNameDecoder(reader, nullptr, nullptr));
    // A hidden unit answers the module only, whichever of its rows holds the offset: most
    // of the component's own frames are such.
    if (known && (known->HiddenBy == reader.IsHiddenUnit ? known->Hidden : IsHidden(known->Unit, reader)))
      return !Answer({}, true, {}, {}, false, reader, offset, entry);
    // Code offsets only grow here: the row holding the offset is the first that ends
    // after it, or else the row after the last step.
    const auto end = std::upper_bound(rows.Ends.begin(), rows.Ends.end() - 1, offset);
    const TRow& row = rows.Rows[static_cast<size_t>(end - rows.Ends.begin())];
    const TRowMatch match = MatchOf(row.Line, row.InForce, rows.Procedures);
    if (known && !known->Hidden) {
      const TProcedureName none;
      const TProcedureName& procedure = row.Current >= 0 ? known->Procedures[row.Current] : none;
      const bool framed = rows.StartsWithFrame(row.InForce, match, reader);
      found = Answer(known->Unit, false, match, procedure, framed, reader, offset, entry);
      return true;
    }
    const TProcedureName procedure = ProcedureNameOf(row.Current, rows.Procedures, names);
    const bool framed = rows.StartsWithFrame(row.InForce, match, reader);
    const std::string unitName = UnitName(index.Header(unit).Name, reader, names);
    found = Answer(unitName, IsHidden(unitName, reader), match, procedure, framed, reader, offset, entry);
    return true;
  });
  return found;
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
    step.CodeDelta = static_cast<uint32_t>(bytes[6] | bytes[7] << 8) + 1;
    return step;
  }
  step.LineDelta = static_cast<int16_t>(((d >> 4) & 0xFFFF) + 1);
  const uint32_t codeField = d >> 20;
  step.CodeDelta = codeField == 0xFFF ? 0 : codeField + 1;
  return step;
}

TOwnDebugTables::TOwnDebugTables(std::vector<uint8_t> block, size_t offset, size_t length) : block_(std::move(block)) {
  SetPointer(block_.data() + offset, static_cast<int64_t>(length));
}

TOwnDebugTables::TOwnDebugTables(std::vector<uint8_t> tables) : block_(std::move(tables)) {
  SetPointer(block_.data(), static_cast<int64_t>(block_.size()));
}

TOwnTablesIndex& TOwnDebugTables::Index(uint16_t version) {
  std::call_once(indexed_, [&] {
    index_ = std::make_shared<TOwnTablesIndex>(Memory(), static_cast<size_t>(Size()), version);
  });
  return *index_;
}

bool LookupOwnDebugRecords(TCustomMemoryStream& records, const TOwnRecordsReader& reader, uint32_t address,
                           TVeltrixStackEntry& entry) {
  bool found = false;
  try {
    if (reader.Version >= 500 && reader.DataReadable && !CipherKeyMadeFrom(reader.Password))
      SetCipherKey(reader.Password);
    const uint32_t offset = address - reader.ModuleHandle - 4096;
    auto* tables = dynamic_cast<TOwnDebugTables*>(&records);
    const TNameDecoder names(reader, records.Memory(), tables);
    if (tables) return LookupIndexed(*tables, reader, names, offset, entry);
    TCursor cursor(records.Memory(), static_cast<size_t>(records.Size()));
    SkipVersionBlock(cursor, reader.Version);
    const uint32_t units = cursor.Value<uint32_t>();
    for (uint32_t i = 0; i < units; ++i)
      if (LookupInUnit(cursor, reader, names, offset, entry, found)) return found;
  } catch (const std::exception&) {
  }
  return found;
}
