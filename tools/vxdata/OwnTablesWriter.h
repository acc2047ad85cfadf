#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "LineTable.h"
#include "ProcedureSymbols.h"

// Writes the component's own line and procedure tables in the format its reader takes
// (version 6000): per unit its name, first line, code range and tag-encoded line steps,
// procedure names enciphered under the password. Code offsets count from
// imageBase + 4096.
class TOwnTablesWriter {
 public:
  // `componentFiles`: the file names of the exception component's sources, whose code
  // the component hides by its unit's name.
  TOwnTablesWriter(uint32_t imageBase, const std::string& password, std::set<std::string> componentFiles = {});
  // One unit per procedure (and one for code before the first procedure of a sequence),
  // so that a lookup walks the rows of one procedure only. A procedure with rows of its
  // compilation unit's own file is that file's, and so is every procedure of a component
  // file's compilation unit but the C++ library's (a part split out of a procedure, one
  // made of inlined header code only): the component's own code is hidden wherever its
  // rows lie. Another procedure (a template of a header, say) is the file of its first
  // row. A unit keeps only its file's rows (code inlined from other files counts to the
  // row before it). Each procedure start marks the row at its address (a row is added
  // there when the line table has none).
  std::vector<uint8_t> Write(const std::vector<TLineSequence>& sequences,
                             const std::vector<TProcedureSymbol>& procedures);

  // One step of the given deltas (split into several when they do not fit one), with
  // the procedure's name after the step that starts it. Exposed for the tests.
  void Step(int32_t lineDelta, uint32_t codeDelta, const TProcedureSymbol* procedure, std::vector<uint8_t>& tags);

 private:
  struct TRow {
    uint32_t Address;
    int32_t Line;
    const TProcedureSymbol* Starts;
  };
  struct TUnitPlan {
    std::string FileName;
    uint32_t Start;
    uint32_t End;
    std::vector<TRow> Rows;
  };
  std::vector<TUnitPlan> PlanUnits(const TLineSequence& sequence, const std::vector<TProcedureSymbol>& procedures);
  void AddRows(const TLineSequence& sequence, const std::vector<TProcedureSymbol>& procedures, TUnitPlan& unit);
  void Unit(const TUnitPlan& unit, const std::vector<TProcedureSymbol>& procedures, std::vector<uint8_t>& out);
  void SingleStep(int32_t lineDelta, uint32_t codeDelta, bool newProcedure, std::vector<uint8_t>& tags);
  void StoredName(const std::string& text, std::vector<uint8_t>& out, uint8_t flags = 0);

  uint32_t codeBase_;
  std::string password_;
  std::set<std::string> componentFiles_;
};
