#include "debuginfo/OwnDebugRecords.h"

#include <algorithm>
#include <vector>

#include "codecs/Base64.h"
#include "codecs/BlockCipher.h"
#include "debuginfo/LocationNames.h"
#include "io/Stream.h"

namespace {

constexpr uint8_t kNameKey = 0xB3;

template <class T>
T ReadValue(TStream& stream) {
  T value;
  stream.ReadBuffer(&value, sizeof value);
  return value;
}

class TRecordsWalk {
 public:
  TRecordsWalk(TStream& stream, const TOwnRecordsReader& reader) : s_(stream), r_(reader) {}

  std::string StoredName() {
    const uint8_t length = ReadValue<uint8_t>(s_);
    const bool qualified = r_.Version > 501 && (length & 0x80);
    std::string name = NameBytes(qualified ? length & 0x7F : length);
    if (qualified) name += "." + StoredName();
    return name;
  }

 private:
  std::string NameBytes(uint8_t length) {
    std::string bytes(length, '\0');
    s_.ReadBuffer(bytes.data(), length);
    if (r_.Version < 500) {
      for (char& c : bytes) c = static_cast<char>(c ^ kNameKey);
    } else if (r_.DataReadable) {
      DecryptBuffer(bytes.data(), bytes.data(), bytes.size());
    } else if (!bytes.empty()) {
      bytes = "?" + Base64EncodeBuffer(bytes.data(), bytes.size());
    }
    return bytes;
  }

  TStream& s_;
  const TOwnRecordsReader& r_;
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
  int64_t TagsEnd;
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
  TUnitWalk(TStream& stream, TRecordsWalk& names, const TOwnRecordsReader& reader, const TUnitHeader& unit)
      : s_(stream), names_(names), r_(reader), unit_(unit) {}

  // Walks the unit's rows until one holds the offset.
  bool Find(uint32_t offset, TRowMatch& match) {
    int32_t line = unit_.FirstLine;
    uint32_t code = unit_.CodeStart;
    TProcedureName current;
    TProcedureName pending;
    std::string lastClass;
    bool startedProcedure = false;
    int32_t pendingFirstLine = 0;
    uint32_t pendingStart = 0;
    while (s_.Position() < unit_.TagsEnd && code <= offset) {
      if (startedProcedure) Enter(pendingFirstLine, pendingStart);
      const TLineStep step = ReadLineStep(s_, r_.Version);
      const int32_t nextLine = line + step.LineDelta;
      const uint32_t nextCode = code + step.CodeDelta;
      startedProcedure = step.NewProcedure;
      if (step.NewProcedure) {
        pendingFirstLine = nextLine;
        pendingStart = Address(nextCode);
        pending = SplitProcedureName(names_.StoredName(), lastClass);
        if (!pending.ClassName.empty()) lastClass = pending.ClassName;
        if (current.Name.empty()) current = pending;
      }
      if (code <= offset && offset <= nextCode - 1 && nextCode > code) return Matched(line, current, match);
      if (step.NewProcedure) current = pending;
      line = nextLine;
      code = nextCode;
    }
    if (s_.Position() >= unit_.TagsEnd && code <= offset && offset <= unit_.CodeStart + unit_.CodeSize - 1) {
      if (startedProcedure) Enter(pendingFirstLine, pendingStart);
      return Matched(line, current, match);
    }
    return false;
  }

 private:
  uint32_t Address(uint32_t code) const { return r_.ModuleHandle + 4096 + code; }

  void Enter(int32_t firstLine, uint32_t start) {
    hasStart_ = true;
    firstLine_ = firstLine;
    start_ = start;
  }

  bool Matched(int32_t line, const TProcedureName& procedure, TRowMatch& match) const {
    match.Line = line;
    match.Procedure = procedure;
    match.HasProcedureStart = hasStart_;
    match.ProcedureFirstLine = firstLine_;
    match.ProcedureStart = start_;
    return true;
  }

  TStream& s_;
  TRecordsWalk& names_;
  const TOwnRecordsReader& r_;
  const TUnitHeader& unit_;
  bool hasStart_ = false;
  int32_t firstLine_ = 0;
  uint32_t start_ = 0;
};

int32_t LineOffset(const TRowMatch& match, const TOwnRecordsReader& reader) {
  if (!match.HasProcedureStart) return 0;
  int32_t firstLine = match.ProcedureFirstLine;
  const std::string& name = match.Procedure.Name;
  const bool framed = reader.StartsWithFrame && reader.StartsWithFrame(match.ProcedureStart);
  if (name == "Finalization" || (name != "Initialization" && !framed)) --firstLine;
  return std::max(0, match.Line - firstLine);
}

bool ReadUnitHeader(TStream& stream, TRecordsWalk& names, const TOwnRecordsReader& reader, TUnitHeader& unit) {
  unit.Name = names.StoredName();
  if (!reader.DataReadable && !unit.Name.empty()) unit.Name.insert(1, "p");
  if (reader.DataReadable && unit.Name.find('.') == std::string::npos) unit.Name += ".src";
  unit.FirstLine = ReadValue<int32_t>(stream);
  unit.CodeStart = ReadValue<uint32_t>(stream);
  unit.CodeSize = ReadValue<uint32_t>(stream);
  const uint32_t tagLength = ReadValue<uint32_t>(stream);
  unit.TagsEnd = stream.Position() + tagLength;
  return true;
}

}  // namespace

TLineStep ReadLineStep(TStream& tags, uint16_t version) {
  TLineStep step;
  const uint8_t t = ReadValue<uint8_t>(tags);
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
    const uint16_t w = static_cast<uint16_t>(t | ReadValue<uint8_t>(tags) << 8);
    step.LineDelta = (w >> 11) + 1;
    step.CodeDelta = ((w >> 4) & 0x7F) + 1;
    return step;
  }
  uint8_t rest[3];
  tags.ReadBuffer(rest, 3);
  const uint32_t d = t | rest[0] << 8 | rest[1] << 16 | static_cast<uint32_t>(rest[2]) << 24;
  if ((d >> 4) == 0xFFEFFFE && version >= 423) {
    step.LineDelta = static_cast<int16_t>(ReadValue<uint16_t>(tags) + 1);
    step.CodeDelta = static_cast<uint16_t>(ReadValue<uint16_t>(tags) + 1);
    return step;
  }
  step.LineDelta = static_cast<int16_t>(((d >> 4) & 0xFFFF) + 1);
  const uint32_t codeField = d >> 20;
  step.CodeDelta = codeField == 0xFFF ? 0 : codeField + 1;
  return step;
}

bool LookupOwnDebugRecords(TStream& records, const TOwnRecordsReader& reader, uint32_t address,
                           TVeltrixStackEntry& entry) {
  try {
    records.SetPosition(0);
    if (reader.Version >= 405 && reader.Version <= 499) records.Seek(ReadValue<uint32_t>(records), SeekOrigin::Current);
    if (reader.Version >= 500 && reader.DataReadable) SetCipherKey(reader.Password);
    TRecordsWalk names(records, reader);
    const uint32_t offset = address - reader.ModuleHandle - 4096;
    const uint32_t units = ReadValue<uint32_t>(records);
    for (uint32_t i = 0; i < units; ++i) {
      TUnitHeader unit;
      ReadUnitHeader(records, names, reader, unit);
      if (offset < unit.CodeStart || offset > unit.CodeStart + unit.CodeSize - 1 || unit.CodeSize == 0) {
        records.SetPosition(unit.TagsEnd);
        continue;
      }
      TRowMatch match;
      if (!TUnitWalk(records, names, reader, unit).Find(offset, match)) return false;
      if (reader.IsHiddenUnit && reader.IsHiddenUnit(unit.Name)) {
        entry.EntryKind = TStackEntryKind::ModuleOnly;
        entry.UnitName.clear();
        entry.ClassName.clear();
        entry.ProcedureName.clear();
        entry.LineNumber = entry.LineOffset = 0;
        return false;
      }
      entry.EntryKind = TStackEntryKind::LineKnown;
      entry.Address = address;
      entry.UnitName = CutEntryName(unit.Name);
      entry.ClassName = CutEntryName(match.Procedure.ClassName);
      entry.ProcedureName = CutEntryName(match.Procedure.Name);
      entry.LineNumber = match.Line;
      entry.LineOffset = LineOffset(match, reader);
      return true;
    }
  } catch (const std::exception&) {
  }
  return false;
}
