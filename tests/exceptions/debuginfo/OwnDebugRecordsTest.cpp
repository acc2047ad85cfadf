#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "codecs/Base64.h"
#include "codecs/BlockCipher.h"
#include "debuginfo/OwnDebugRecords.h"
#include "io/MemoryStream.h"
#include "rt/StandardErrors.h"

// The reader of the component's own line tables, on byte fixtures written by hand from
// the tag table (not by the build step that writes the real tables).

namespace {

constexpr uint32_t kModule = 0x400000;
constexpr uint32_t kCode = kModule + 4096;

class TFixture {
 public:
  TFixture& Bytes(std::initializer_list<uint8_t> bytes) {
    data_.insert(data_.end(), bytes);
    return *this;
  }
  TFixture& Dword(uint32_t value) {
    for (int i = 0; i < 4; ++i) data_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return *this;
  }
  // A stored name: plain (XOR-ed below version 500) or enciphered under the password.
  TFixture& Name(const std::string& text, uint16_t version, const std::string& password = "pw") {
    std::string bytes = text;
    if (version < 500) {
      for (char& c : bytes) c = static_cast<char>(c ^ 0xB3);
    } else {
      SetCipherKey(password);
      EncryptBuffer(bytes.data(), bytes.data(), bytes.size());
    }
    data_.push_back(static_cast<uint8_t>(bytes.size()));
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  size_t Size() const { return data_.size(); }
  std::vector<uint8_t> Data() const { return data_; }

 private:
  std::vector<uint8_t> data_;
};

// One unit "Calc": first line 10, code 0x100..0x13F, rows
//   0: line 10, 0x100..0x103 (before any procedure starts)
//   1: line 12, 0x104..0x10B, "TForm.Start" starts here
//   2: line 13, 0x10C..0x11B
//   3: line 18, 0x11C..0x11F, ".Stop" (class of the previous name) starts here
//   4: line 17, 0x120..0x13F (the last row: the line reached by the last step)
std::vector<uint8_t> CalcUnit(uint16_t version) {
  TFixture tags;
  tags.Bytes({0x2D}).Name("TForm.Start", version);  // 1 byte, new procedure: line +2, code +4
  tags.Bytes({0x0E});                               // 1 byte: line +1, code +8
  tags.Bytes({0xF7, 0x20}).Name(".Stop", version);  // 2 bytes, new procedure: line +5, code +16
  tags.Dword(0x003FFFEB);                           // 4 bytes: line field FFFE (-1), code +4
  TFixture records;
  if (version >= 405 && version <= 499) records.Dword(3).Bytes({1, 2, 3});
  records.Dword(1).Name("Calc", version).Dword(10).Dword(0x100).Dword(0x40).Dword(static_cast<uint32_t>(tags.Size()));
  std::vector<uint8_t> data = records.Data();
  const std::vector<uint8_t> tagBytes = tags.Data();
  data.insert(data.end(), tagBytes.begin(), tagBytes.end());
  return data;
}

struct TLookup {
  bool Found;
  TVeltrixStackEntry Entry;
};

void ExpectSame(const TLookup& viaIndex, const TLookup& result, uint32_t offset) {
  EXPECT_EQ(viaIndex.Found, result.Found) << "offset " << offset;
  EXPECT_EQ(viaIndex.Entry.EntryKind, result.Entry.EntryKind) << "offset " << offset;
  EXPECT_EQ(viaIndex.Entry.UnitName, result.Entry.UnitName) << "offset " << offset;
  EXPECT_EQ(viaIndex.Entry.ClassName, result.Entry.ClassName) << "offset " << offset;
  EXPECT_EQ(viaIndex.Entry.ProcedureName, result.Entry.ProcedureName) << "offset " << offset;
  EXPECT_EQ(viaIndex.Entry.LineNumber, result.Entry.LineNumber) << "offset " << offset;
  EXPECT_EQ(viaIndex.Entry.LineOffset, result.Entry.LineOffset) << "offset " << offset;
}

// Looks the address up reading the tables from their start, and through the index of
// their units, made for this lookup and, when given, one kept from earlier lookups with
// other readers: all must give the same answer.
TLookup Lookup(const std::vector<uint8_t>& data, uint32_t offset, TOwnRecordsReader reader,
               TOwnDebugTables* kept = nullptr) {
  TMemoryStream stream(data);
  TLookup result;
  result.Found = LookupOwnDebugRecords(stream, reader, kCode + offset, result.Entry);
  TOwnDebugTables indexed(data);
  for (TOwnDebugTables* tables : {&indexed, kept}) {
    if (!tables) continue;
    TLookup viaIndex;
    viaIndex.Found = LookupOwnDebugRecords(*tables, reader, kCode + offset, viaIndex.Entry);
    ExpectSame(viaIndex, result, offset);
  }
  return result;
}

// Tables of the given units, each a name, first line, code range and its tags.
struct TUnitFixture {
  std::string Name;
  uint32_t FirstLine, CodeStart, CodeSize;
  TFixture Tags;
};

std::vector<uint8_t> Tables(const std::vector<TUnitFixture>& units, uint16_t version = 6000) {
  TFixture records;
  records.Dword(static_cast<uint32_t>(units.size()));
  for (const TUnitFixture& unit : units) {
    records.Name(unit.Name, version).Dword(unit.FirstLine).Dword(unit.CodeStart).Dword(unit.CodeSize);
    records.Dword(static_cast<uint32_t>(unit.Tags.Size()));
    for (uint8_t byte : unit.Tags.Data()) records.Bytes({byte});
  }
  return records.Data();
}

// A step that moves neither line nor code and starts the named procedure.
TFixture& Opening(TFixture& tags, const std::string& procedure) {
  return tags.Dword(0xFFFFFFFF).Name(procedure, 6000);  // 4 bytes, new procedure: line +0, code +0
}

TOwnRecordsReader Reader(uint16_t version, bool framed = true) {
  TOwnRecordsReader reader;
  reader.ModuleHandle = kModule;
  reader.Version = version;
  reader.Password = "pw";
  reader.StartsWithFrame = [framed](uint32_t) { return framed; };
  return reader;
}

TEST(OwnDebugRecords, RowsProceduresAndLineOffsets) {
  const struct {
    uint32_t Offset;
    int Line;
    std::string Class, Procedure;
    int FramedOffset, UnframedOffset;
  } rows[] = {
      {0x100, 10, "TForm", "Start", 0, 0},  // no procedure in force yet: offset 0
      {0x103, 10, "TForm", "Start", 0, 0},
      {0x104, 12, "TForm", "Start", 0, 1},  // without a frame the first line counts one lower
      {0x11B, 13, "TForm", "Start", 1, 2},
      {0x11C, 18, "TForm", "Stop", 0, 1},
      {0x13F, 17, "TForm", "Stop", 0, 0},   // last row, above its procedure's first line: 0
  };
  for (uint16_t version : {450, 6000}) {
    for (const auto& row : rows) {
      for (bool framed : {true, false}) {
        const TLookup result = Lookup(CalcUnit(version), row.Offset, Reader(version, framed));
        const std::string why = "version " + std::to_string(version) + " offset " + std::to_string(row.Offset);
        ASSERT_TRUE(result.Found) << why;
        EXPECT_EQ(result.Entry.EntryKind, TStackEntryKind::LineKnown) << why;
        EXPECT_EQ(result.Entry.UnitName, "Calc.src") << why;
        EXPECT_EQ(result.Entry.ClassName, row.Class) << why;
        EXPECT_EQ(result.Entry.ProcedureName, row.Procedure) << why;
        EXPECT_EQ(result.Entry.LineNumber, row.Line) << why;
        EXPECT_EQ(result.Entry.LineOffset, framed ? row.FramedOffset : row.UnframedOffset) << why;
        EXPECT_EQ(result.Entry.Address, kCode + row.Offset) << why;
      }
    }
  }
}

TEST(OwnDebugRecords, OutsideEveryUnitOrDamaged) {
  EXPECT_FALSE(Lookup(CalcUnit(6000), 0xFF, Reader(6000)).Found);
  EXPECT_FALSE(Lookup(CalcUnit(6000), 0x140, Reader(6000)).Found);
  std::vector<uint8_t> cut = CalcUnit(6000);
  cut.resize(cut.size() - 6);
  EXPECT_FALSE(Lookup(cut, 0x11C, Reader(6000)).Found) << "a stream that ends early answers no";
  EXPECT_FALSE(Lookup({}, 0x100, Reader(6000)).Found);
}

TEST(OwnDebugRecords, NamesUnreadableWithoutThePassword) {
  TOwnRecordsReader reader = Reader(6000);
  reader.DataReadable = false;
  const TLookup result = Lookup(CalcUnit(6000), 0x11C, reader);
  ASSERT_TRUE(result.Found);
  std::string unit = "Calc";
  SetCipherKey("pw");
  EncryptBuffer(unit.data(), unit.data(), unit.size());
  EXPECT_EQ(result.Entry.UnitName, "?p" + Base64EncodeBuffer(unit.data(), unit.size()));
  EXPECT_EQ(result.Entry.ProcedureName.substr(0, 1), "?");
  EXPECT_EQ(result.Entry.LineNumber, 18);
}

TEST(OwnDebugRecords, AnEmptyPasswordIsAKeyOfItsOwn) {
  // Names enciphered under the empty password, read while the key is another one's.
  TFixture tags;
  tags.Bytes({0x01}).Name("Run", 6000, "");
  TFixture records;
  records.Dword(1).Name("Job", 6000, "").Dword(1).Dword(0).Dword(8).Dword(static_cast<uint32_t>(tags.Size()));
  std::vector<uint8_t> data = records.Data();
  const std::vector<uint8_t> tagBytes = tags.Data();
  data.insert(data.end(), tagBytes.begin(), tagBytes.end());
  SetCipherKey("another");
  TOwnRecordsReader reader = Reader(6000);
  reader.Password = "";
  const TLookup result = Lookup(data, 4, reader);
  ASSERT_TRUE(result.Found);
  EXPECT_EQ(result.Entry.UnitName, "Job.src");
  EXPECT_EQ(result.Entry.ProcedureName, "Run");
  EXPECT_TRUE(CipherKeyMadeFrom(""));
}

TEST(OwnDebugRecords, TheComponentsOwnUnitsShowTheModuleOnly) {
  TOwnRecordsReader reader = Reader(6000);
  reader.IsHiddenUnit = [](const std::string& unit) { return unit == "Calc.src"; };
  const TLookup result = Lookup(CalcUnit(6000), 0x104, reader);
  EXPECT_FALSE(result.Found);
  EXPECT_EQ(result.Entry.EntryKind, TStackEntryKind::ModuleOnly);
  EXPECT_EQ(result.Entry.ProcedureName, "");
  EXPECT_EQ(result.Entry.LineNumber, 0);
}

TEST(OwnDebugRecords, OneIndexAnswersEachReaderInTurn) {
  // What the index learnt for one reader (a hidden unit) must not answer for another.
  const std::vector<uint8_t> data = CalcUnit(6000);
  TOwnDebugTables kept(data);
  const auto calcHidden = [](const std::string& unit) { return unit == "Calc.src"; };
  const struct {
    bool Hides;
    const char* Password;
    bool Readable;
    TStackEntryKind Kind;
  } readers[] = {
      {true, "pw", true, TStackEntryKind::ModuleOnly},  {false, "pw", true, TStackEntryKind::LineKnown},
      {true, "pw", false, TStackEntryKind::LineKnown},  {true, "other", true, TStackEntryKind::LineKnown},
      {true, "pw", true, TStackEntryKind::ModuleOnly},
  };
  for (const auto& r : readers) {
    TOwnRecordsReader reader = Reader(6000);
    if (r.Hides) reader.IsHiddenUnit = calcHidden;
    reader.Password = r.Password;
    reader.DataReadable = r.Readable;
    EXPECT_EQ(Lookup(data, 0x104, reader, &kept).Entry.EntryKind, r.Kind) << r.Password << " " << r.Readable;
  }
}

TEST(OwnDebugRecords, QualifiedStoredNamesFromVersion502) {
  // Stored names above version 501: bit 7 of the length joins two names with a dot.
  SetCipherKey("pw");
  std::string first = "TView", second = "Paint";
  EncryptBuffer(first.data(), first.data(), first.size());
  EncryptBuffer(second.data(), second.data(), second.size());
  TFixture qualified;
  qualified.Bytes({0x01});  // 1 byte, new procedure: line +1, code +1
  qualified.Bytes({static_cast<uint8_t>(0x80 | first.size())});
  for (char c : first) qualified.Bytes({static_cast<uint8_t>(c)});
  qualified.Bytes({static_cast<uint8_t>(second.size())});
  for (char c : second) qualified.Bytes({static_cast<uint8_t>(c)});
  TFixture records;
  records.Dword(1).Name("View.cpp", 6000).Dword(1).Dword(0).Dword(8).Dword(static_cast<uint32_t>(qualified.Size()));
  std::vector<uint8_t> data = records.Data();
  const std::vector<uint8_t> tagBytes = qualified.Data();
  data.insert(data.end(), tagBytes.begin(), tagBytes.end());
  const TLookup result = Lookup(data, 5, Reader(6000));
  ASSERT_TRUE(result.Found);
  EXPECT_EQ(result.Entry.UnitName, "View.cpp") << "a unit name with a dot gets no \".src\"";
  EXPECT_EQ(result.Entry.ClassName, "TView");
  EXPECT_EQ(result.Entry.ProcedureName, "Paint");
  EXPECT_EQ(result.Entry.LineNumber, 2);
}

TEST(OwnDebugRecords, OverlappingUnitsAnswerInTheirOrder) {
  TUnitFixture big{"Big", 100, 0, 0x1000, {}};
  Opening(big.Tags, "Outer").Dword(0x0FF0002B);  // line +3, code +0x100
  TUnitFixture small{"Small", 7, 0x100, 0x10, {}};
  Opening(small.Tags, "Inner");
  const struct {
    bool SmallFirst;
    uint32_t Offset;
    std::string Unit, Procedure;
    int Line, LineOffset;
  } cases[] = {
      {false, 0x0FF, "Big.src", "Outer", 100, 0}, {false, 0x103, "Big.src", "Outer", 103, 3},
      {false, 0x110, "Big.src", "Outer", 103, 3}, {false, 0xFFF, "Big.src", "Outer", 103, 3},
      {true, 0x0FF, "Big.src", "Outer", 100, 0},  {true, 0x103, "Small.src", "Inner", 7, 0},
      {true, 0x10F, "Small.src", "Inner", 7, 0},  {true, 0x110, "Big.src", "Outer", 103, 3},
  };
  for (const auto& c : cases) {
    const TLookup result = Lookup(c.SmallFirst ? Tables({small, big}) : Tables({big, small}), c.Offset, Reader(6000));
    ASSERT_TRUE(result.Found) << c.Offset;
    EXPECT_EQ(result.Entry.UnitName, c.Unit) << c.Offset;
    EXPECT_EQ(result.Entry.ProcedureName, c.Procedure) << c.Offset;
    EXPECT_EQ(result.Entry.LineNumber, c.Line) << c.Offset;
    EXPECT_EQ(result.Entry.LineOffset, c.LineOffset) << c.Offset;
  }
}

TEST(OwnDebugRecords, AnEscapedCodeStepOf65536) {
  TUnitFixture far{"Far", 1, 0, 0x20000, {}};
  Opening(far.Tags, "Jump").Dword(0xFFEFFFEB).Bytes({0, 0, 0xFF, 0xFF});  // escape: line +1, code +0x10000
  far.Tags.Bytes({0x00});                                               // line +1, code +1
  const struct {
    uint32_t Offset;
    int Line, LineOffset;
  } cases[] = {{0xFFFF, 1, 0}, {0x10000, 2, 1}, {0x10001, 3, 2}};
  for (const auto& c : cases) {
    const TLookup result = Lookup(Tables({far}), c.Offset, Reader(6000));
    ASSERT_TRUE(result.Found) << c.Offset;
    EXPECT_EQ(result.Entry.LineNumber, c.Line) << c.Offset;
    EXPECT_EQ(result.Entry.LineOffset, c.LineOffset) << c.Offset;
  }
}

// Random tables of every kind of step, with overlapping, empty and wrapping units,
// names that take the previous class, and tables cut short: the index must answer as
// the reading from the start does, field by field, wherever it is asked.
TEST(OwnDebugRecords, TheIndexAnswersAsTheReadingFromTheStart) {
  std::mt19937 random(30);
  auto below = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  auto byte = [&](uint32_t keep, uint32_t set) { return static_cast<uint8_t>((below(256) & keep) | set); };
  const char* const procedures[] = {"TA.Run", ".Stop", "Free", "Initialization", "Finalization", "@Raw"};
  // One random step; true when it starts a procedure.
  auto step = [&](TFixture& tags) {
    const uint8_t named = below(3) == 0 ? 4 : 0;
    switch (below(5)) {
      case 0: tags.Bytes({byte(0xFE, 0)}); return false;
      case 1: tags.Bytes({byte(0xFC, 1)}); return true;
      case 2: tags.Bytes({byte(0xF0, 3 | named), byte(0xFF, 0)}); break;
      case 3: tags.Bytes({byte(0xF0, 11 | named), byte(0xFF, 0), byte(0xFF, 0), byte(0xFF, 0)}); break;
      default: tags.Dword(0xFFEFFFEBu | named).Dword(static_cast<uint32_t>(random())); break;
    }
    return named != 0;
  };
  for (int table = 0; table < 400; ++table) {
    std::vector<TUnitFixture> units;
    for (uint32_t u = 1 + below(4); u > 0; --u) {
      const uint32_t start = below(8) == 0 ? 0xFFFFFF00 : below(0x400);
      TUnitFixture unit{"U" + std::to_string(u), below(50), start, below(6) == 0 ? 0 : below(0x600), {}};
      for (uint32_t count = below(12); count > 0; --count)
        if (step(unit.Tags)) unit.Tags.Name(procedures[below(6)], 6000);
      units.push_back(unit);
    }
    std::vector<uint8_t> data = Tables(units);
    if (below(5) == 0) data.resize(below(static_cast<uint32_t>(data.size())));
    // The index keeps each procedure's frame test, which a module's code answers always
    // the same: one kept index for either answer.
    TOwnDebugTables kept[] = {TOwnDebugTables(data), TOwnDebugTables(data)};
    for (int probe = 0; probe < 40; ++probe) {
      const uint32_t offset = below(8) == 0 ? 0xFFFFFF00 + below(0x100) : below(0xA00);
      const bool framed = below(2) == 0;
      TOwnRecordsReader reader = Reader(6000, framed);
      if (below(4) == 0) reader.IsHiddenUnit = [](const std::string& unit) { return unit == "U1.src"; };
      if (below(8) == 0) reader.Password = "other";
      Lookup(data, offset, reader, &kept[framed]);
    }
  }
}

TLineStep Step(const std::vector<uint8_t>& bytes, uint16_t version, size_t& used) {
  return DecodeLineStep(bytes.data(), bytes.size(), version, used);
}

TEST(OwnDebugRecords, FourByteStepsAndTheEscape) {
  const struct {
    std::vector<uint8_t> Bytes;
    uint16_t Version;
    int32_t Line;
    uint32_t Code;
    bool Procedure;
    size_t Used = 0;  // 0: every byte given
  } steps[] = {
      {{0xFB, 0xFF, 0x0F, 0x00}, 6000, 0, 1, false},          // line field FFFF: +0
      {{0xEB, 0xFF, 0x0F, 0x00}, 6000, -1, 1, false},         // line field FFFE: -1
      {{0x0F, 0x00, 0xF0, 0xFF}, 6000, 1, 0, true},           // code field FFF: +0
      {{0xEB, 0xFF, 0xEF, 0xFF, 2, 0, 9, 0}, 423, 3, 10, false},  // escape: two u16 deltas follow
      {{0xEB, 0xFF, 0xEF, 0xFF, 0, 0, 0xFF, 0xFF}, 6000, 1, 0x10000, false},
      {{0xEB, 0xFF, 0xEF, 0xFF, 2, 0, 9, 0}, 422, -1, 0xFFF, false, 4},  // before 423: an ordinary step
      {{0xF7, 0xFF}, 6000, 32, 128, true},                    // 2 bytes, all fields at their maximum
      {{0xFE}, 6000, 4, 32, false},
      {{0xFD}, 6000, 8, 8, true},
  };
  for (const auto& s : steps) {
    size_t used = 0;
    const TLineStep step = Step(s.Bytes, s.Version, used);
    EXPECT_EQ(used, s.Used ? s.Used : s.Bytes.size()) << int(s.Bytes[0]) << " at " << s.Version;
    EXPECT_EQ(step.LineDelta, s.Line) << int(s.Bytes[0]) << " at " << s.Version;
    EXPECT_EQ(step.CodeDelta, s.Code) << int(s.Bytes[0]) << " at " << s.Version;
    EXPECT_EQ(step.NewProcedure, s.Procedure) << int(s.Bytes[0]) << " at " << s.Version;
  }
  size_t used = 0;
  EXPECT_THROW(Step({0xEB, 0xFF, 0xEF, 0xFF, 2, 0}, 423, used), EReadError) << "an escape cut short";
}

}  // namespace
