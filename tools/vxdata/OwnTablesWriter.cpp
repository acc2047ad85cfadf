/*
 * Encodes line sequences into compact per-unit debug tables. Write counts units into a leading
 * dword, PlanUnits cuts each sequence at procedure starts, AddRows picks the unit file's rows and
 * marks procedure starts, and Unit writes a record whose rows become delta steps through Step and
 * SingleStep. Procedures must be sorted by Address and sequence rows must ascend, since every
 * lookup is a binary search.
 */
#include "OwnTablesWriter.h"

#include <algorithm>
#include <limits>

#include "codecs/BlockCipher.h"

namespace {

// Longer names are cut, so a length byte stays below 0x80 and leaves that bit for flags.
constexpr size_t kMaxName = 64;
// Largest code delta one step carries; the escape form stores code minus one in 16 bits.
constexpr uint32_t kMaxCodeStep = 65535;

void PutDword(uint32_t value, std::vector<uint8_t>& out) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutWord(uint16_t value, std::vector<uint8_t>& out) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// The procedure in force at an address: the last one starting at or before it.
const TProcedureSymbol* ProcedureAt(uint32_t address, const std::vector<TProcedureSymbol>& procedures) {
  auto after = std::upper_bound(procedures.begin(), procedures.end(), address,
                                [](uint32_t a, const TProcedureSymbol& p) { return a < p.Address; });
  return after == procedures.begin() ? nullptr : &*(after - 1);
}

}  // namespace

TOwnTablesWriter::TOwnTablesWriter(uint32_t imageBase, const std::string& password,
                                   std::set<std::string> componentFiles)
    : codeBase_(imageBase + 4096), password_(password), componentFiles_(std::move(componentFiles)) {
  SetCipherKey(password_);
}

std::vector<uint8_t> TOwnTablesWriter::Write(const std::vector<TLineSequence>& sequences,
                                             const std::vector<TProcedureSymbol>& procedures) {
  std::vector<uint8_t> out;
  uint32_t units = 0;
  // Placeholder for the unit count, patched little-endian once all units are written.
  PutDword(0, out);
  for (const TLineSequence& sequence : sequences) {
    if (sequence.Rows.empty() || sequence.Rows.front().Address < codeBase_) continue;
    for (const TUnitPlan& unit : PlanUnits(sequence, procedures)) {
      Unit(unit, procedures, out);
      ++units;
    }
  }
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(units >> (8 * i));
  return out;
}

std::vector<TOwnTablesWriter::TUnitPlan> TOwnTablesWriter::PlanUnits(const TLineSequence& sequence,
                                                                     const std::vector<TProcedureSymbol>& procedures) {
  const std::vector<TLineRow>& rows = sequence.Rows;
  // Cut points are the sequence's first row plus every procedure start after it and before End;
  // each unit runs to the next cut.
  std::vector<uint32_t> starts{rows.front().Address};
  for (auto p = std::upper_bound(procedures.begin(), procedures.end(), starts.front(),
                                 [](uint32_t a, const TProcedureSymbol& q) { return a < q.Address; });
       p != procedures.end() && p->Address < sequence.End; ++p)
    starts.push_back(p->Address);
  std::vector<TUnitPlan> units;
  for (size_t i = 0; i < starts.size(); ++i) {
    const uint32_t end = i + 1 < starts.size() ? starts[i + 1] : sequence.End;
    auto first = std::upper_bound(rows.begin(), rows.end(), starts[i],
                                  [](uint32_t a, const TLineRow& r) { return a < r.Address; }) - 1;
    const TProcedureSymbol* procedure = ProcedureAt(starts[i], procedures);
    // A component unit keeps its own file unless its procedure is missing or a library one.
    // Otherwise it takes the file of the row in force, which any row in range naming the unit file
    // overrides.
    std::string file = componentFiles_.count(sequence.UnitFile) && procedure && !procedure->Library
                           ? sequence.UnitFile
                           : first->FileName;
    for (auto row = first; row != rows.end() && row->Address < end; ++row)
      if (row->FileName == sequence.UnitFile) file = sequence.UnitFile;
    units.push_back({file, starts[i], end, {}});
  }
  for (TUnitPlan& unit : units) AddRows(sequence, procedures, unit);
  return units;
}

void TOwnTablesWriter::AddRows(const TLineSequence& sequence, const std::vector<TProcedureSymbol>& procedures,
                               TUnitPlan& unit) {
  int32_t lineBefore = 0;
  for (const TLineRow& row : sequence.Rows) {
    if (row.FileName != unit.FileName) continue;
    if (row.Address < unit.Start) lineBefore = row.Line;
    if (row.Address >= unit.Start && row.Address < unit.End) unit.Rows.push_back({row.Address, row.Line, nullptr});
  }
  // A gap at the start is filled with the unit file's last line before it; failing that, the first
  // row's line, or 0.
  if (unit.Rows.empty() || unit.Rows.front().Address != unit.Start) {
    const int32_t line = lineBefore ? lineBefore : unit.Rows.empty() ? 0 : unit.Rows.front().Line;
    unit.Rows.insert(unit.Rows.begin(), TRow{unit.Start, line, nullptr});
  }
  auto first = std::lower_bound(procedures.begin(), procedures.end(), unit.Start,
                                [](const TProcedureSymbol& p, uint32_t a) { return p.Address < a; });
  for (auto p = first; p != procedures.end() && p->Address < unit.End; ++p) {
    auto at = std::lower_bound(unit.Rows.begin(), unit.Rows.end(), p->Address,
                               [](const TRow& r, uint32_t a) { return r.Address < a; });
    if (at != unit.Rows.end() && at->Address == p->Address) {
      at->Starts = &*p;
    } else {
      // A procedure start without its own row gets one copying the previous row's line; at is
      // never begin here, since a row always sits at unit.Start.
      unit.Rows.insert(at, TRow{p->Address, (at - 1)->Line, &*p});
    }
  }
}

void TOwnTablesWriter::Unit(const TUnitPlan& unit, const std::vector<TProcedureSymbol>& procedures,
                            std::vector<uint8_t>& out) {
  const std::vector<TRow>& rows = unit.Rows;
  std::vector<uint8_t> tags;
  // The first row's procedure is named by a step that moves neither line nor code: a
  // procedure becomes known only through the step before its row.
  const TProcedureSymbol* opening = rows.front().Starts ? rows.front().Starts : ProcedureAt(unit.Start, procedures);
  if (opening) Step(0, 0, opening, tags);
  for (size_t i = 1; i < rows.size(); ++i)
    Step(rows[i].Line - rows[i - 1].Line, rows[i].Address - rows[i - 1].Address, rows[i].Starts, tags);
  StoredName(unit.FileName, out);
  // Record: name, first line, start offset from the code base, length in bytes, tag byte count,
  // then the tags.
  PutDword(static_cast<uint32_t>(rows.front().Line), out);
  PutDword(unit.Start - codeBase_, out);
  PutDword(unit.End - unit.Start, out);
  PutDword(static_cast<uint32_t>(tags.size()), out);
  out.insert(out.end(), tags.begin(), tags.end());
}

void TOwnTablesWriter::Step(int32_t lineDelta, uint32_t codeDelta, const TProcedureSymbol* procedure,
                            std::vector<uint8_t>& tags) {
  // Rows in between keep the line; code gaps beyond one step and line jumps beyond 16
  // bits go in several steps.
  while (codeDelta > kMaxCodeStep) {
    SingleStep(0, kMaxCodeStep, false, tags);
    codeDelta -= kMaxCodeStep;
  }
  constexpr int32_t kLineStep = std::numeric_limits<int16_t>::max();
  while (lineDelta > kLineStep || lineDelta < -kLineStep) {
    const int32_t part = lineDelta > 0 ? kLineStep : -kLineStep;
    SingleStep(part, 0, false, tags);
    lineDelta -= part;
  }
  // Only this final step carries the procedure flag and its names; the split-off steps move line
  // or code alone.
  SingleStep(lineDelta, codeDelta, procedure != nullptr, tags);
  if (!procedure) return;
  if (procedure->ClassName.empty()) {
    StoredName(procedure->Name, tags);
  } else {
    StoredName(procedure->ClassName, tags, 0x80);
    StoredName(procedure->Name, tags);
  }
}

void TOwnTablesWriter::SingleStep(int32_t line, uint32_t code, bool newProcedure, std::vector<uint8_t>& tags) {
  const uint8_t procedureBit = newProcedure ? 4 : 0;
  if (!newProcedure && line >= 1 && line <= 4 && code >= 1 && code <= 32) {
    tags.push_back(static_cast<uint8_t>((line - 1) << 6 | (code - 1) << 1));
    return;
  }
  if (newProcedure && line >= 1 && line <= 8 && code >= 1 && code <= 8) {
    // One byte with low bits 01 for a procedure start: line and code 1..8.
    tags.push_back(static_cast<uint8_t>((line - 1) << 5 | (code - 1) << 2 | 1));
    return;
  }
  if (line >= 1 && line <= 32 && code >= 1 && code <= 128) {
    PutWord(static_cast<uint16_t>((line - 1) << 11 | (code - 1) << 4 | procedureBit | 3), tags);
    return;
  }
  const uint32_t lineField = static_cast<uint16_t>(line - 1);
  // Four bytes with bit 3 set hold line minus one in 16 bits and code minus one in 12, with code 0
  // stored as 0xFFF; the opening step (0, 0) with a procedure gives 0xFFFFFFFF.
  const uint32_t codeField = code == 0 ? 0xFFF : code - 1;
  const uint32_t word = codeField << 20 | lineField << 4 | 8 | procedureBit | 3;
  // The value with code field 0xFFE and line field 0xFFFE is reserved for the escape, so that pair
  // and codes over 0xFFF take the escape form.
  if (code <= 0xFFF && (word >> 4) != 0xFFEFFFE) {
    PutDword(word, tags);
    return;
  }
  // The escape: two 16-bit deltas follow (code 0 cannot be written here; it never is,
  // the zero steps above fit the 4-byte form).
  PutDword(0xFFEFFFEu << 4 | 8 | procedureBit | 3, tags);
  PutWord(static_cast<uint16_t>(line - 1), tags);
  PutWord(static_cast<uint16_t>(code - 1), tags);
}

void TOwnTablesWriter::StoredName(const std::string& text, std::vector<uint8_t>& out, uint8_t flags) {
  // The length byte carries the flags; 0x80 marks a class name, which the procedure name follows.
  std::string bytes = text.substr(0, kMaxName);
  EncryptBuffer(bytes.data(), bytes.data(), bytes.size());
  out.push_back(static_cast<uint8_t>(bytes.size() | flags));
  out.insert(out.end(), bytes.begin(), bytes.end());
}
