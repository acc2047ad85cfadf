/*
 * Tests how names found for an address are placed into a call-stack entry: SplitExportName for
 * export names, FillFromDebugLocation for debug-info locations, FindFunctionByAddress over a list
 * of start and size ranges, and the text helpers of ModuleTexts. ExpectEntry compares the kind and
 * the three name fields, labeling failures with the given text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "debuginfo/LocationNames.h"
#include "debuginfo/ModuleTexts.h"

// How names found for an address are placed into a call-stack entry.

namespace {

struct TExpected {
  TStackEntryKind Kind;
  std::string Unit;
  std::string Class;
  std::string Procedure;
};

void ExpectEntry(const TVeltrixStackEntry& entry, const TExpected& expected, const std::string& why) {
  EXPECT_EQ(entry.EntryKind, expected.Kind) << why;
  EXPECT_EQ(entry.UnitName, expected.Unit) << why;
  EXPECT_EQ(entry.ClassName, expected.Class) << why;
  EXPECT_EQ(entry.ProcedureName, expected.Procedure) << why;
}

// Names starting with "@" split into unit (with ".src" appended), class and procedure; a dotted
// name with an "@" suffix splits on its dots; a plain name becomes procedure-only; every other
// form leaves the entry ModuleOnly with empty names.
TEST(SplitExportName, DecoratedPlainAndForeignNames) {
  using K = TStackEntryKind;
  const struct {
    std::string Name;
    TExpected Expected;
  } cases[] = {
      {"@Unit@TClass@Method$qqrv", {K::UnitKnown, "Unit.src", "TClass", "Method"}},
      {"@Unit@Proc$qqrv", {K::UnitKnown, "Unit.src", "", "Proc"}},
      {"@Unit@@Init$qqrv", {K::UnitKnown, "Unit.src", "", "_Init"}},  // "@@": the second "@" becomes "_"
      {"@Unit@Proc@$qqrv", {K::UnitKnown, "Unit.src", "", "Proc"}},   // a trailing "@" is dropped
      {"@$xp$Thing", {K::ModuleOnly, "", "", ""}},                     // "$" second: left as it is
      {"@NoDollar", {K::ModuleOnly, "", "", ""}},
      {"@", {K::ModuleOnly, "", "", ""}},
      {"Unit.Proc@12", {K::UnitKnown, "Unit.src", "", "Proc"}},
      {"A.B.C.D", {K::ModuleOnly, "", "", ""}},  // four parts: not a qualified name
      {"CreateFileA", {K::ProcedureOnly, "", "", "CreateFileA"}},
      {"@Foo", {K::ModuleOnly, "", "", ""}},
      {"?Method@TClass@@QAEXXZ", {K::ModuleOnly, "", "", ""}},
  };
  for (const auto& c : cases) {
    TVeltrixStackEntry entry;
    // Preset to ModuleOnly so the cases that leave the entry untouched read as ModuleOnly.
    entry.EntryKind = TStackEntryKind::ModuleOnly;
    SplitExportName(c.Name, entry);
    ExpectEntry(entry, c.Expected, c.Name);
  }
}

// The second call reuses the entry: the 80-character middle part lands in ClassName and is cut to
// 64.
TEST(SplitExportName, NamesAreCutTo64Characters) {
  TVeltrixStackEntry entry;
  SplitExportName(std::string(100, 'x'), entry);
  EXPECT_EQ(entry.ProcedureName, std::string(64, 'x'));
  SplitExportName("U." + std::string(80, 'c') + ".p", entry);
  EXPECT_EQ(entry.ClassName.size(), 64u);
}

TEST(FillFromDebugLocation, ClassAndProcedureFromQualifiedNames) {
  using K = TStackEntryKind;
  const struct {
    std::string Unit, Source, Procedure;
    int Line;
    TExpected Expected;
  } cases[] = {
      {"Unit.src", "", "Unit.Proc", 12, {K::LineKnown, "Unit.src", "", "Proc"}},
      {"unit.src", "", "UNIT.Proc", 12, {K::LineKnown, "unit.src", "", "Proc"}},  // unit part without case
      {"Unit.src", "", "Other.Proc", 12, {K::LineKnown, "Unit.src", "Other", "Proc"}},
      {"Unit.src", "", "Unit.TClass.Method", 0, {K::UnitKnown, "Unit.src", "TClass", "Method"}},
      {"", "C:\\src\\Form.pas", "@Start", 0, {K::UnitKnown, "Form.pas", "", "_Start"}},
      {"", "", "Proc", 0, {K::ProcedureOnly, "", "", "Proc"}},
  };
  for (const auto& c : cases) {
    TVXLocationInfo location;
    location.Address = 0x401234;
    location.UnitName = c.Unit;
    location.SourceName = c.Source;
    location.ProcedureName = c.Procedure;
    location.LineNumber = c.Line;
    location.LineOffset = 3;
    TVeltrixStackEntry entry;
    FillFromDebugLocation(location, entry);
    ExpectEntry(entry, c.Expected, c.Procedure);
    EXPECT_EQ(entry.LineNumber, c.Line);
    // Line number and address are copied unchanged whichever kind the entry gets.
    EXPECT_EQ(entry.Address, 0x401234u);
  }
}

// Ranges include start + size: 0x1010 ends the first range and starts the second, and the lower
// index wins; 0x2000 with size 4 covers 0x2004 but not 0x2005; 0x3100 is the last address of
// 0x3000 + 0x100.
TEST(FindFunctionByAddress, RangesIncludeBothEnds) {
  TVeltrixFunctionsList functions;
  for (auto [start, size] : {std::pair{0x1000u, 0x10u}, {0x1010u, 0x10u}, {0x2000u, 4u}, {0x3000u, 0x100u}})
    functions.Add(std::make_unique<TVeltrixFunctionInfo>(TVeltrixFunctionInfo{"f", start, size}));
  EXPECT_EQ(FindFunctionByAddress(functions, 0x1005), 0);
  EXPECT_EQ(FindFunctionByAddress(functions, 0x1010), 0) << "start + size still belongs to the first; overlap: lowest";
  EXPECT_EQ(FindFunctionByAddress(functions, 0x1011), 1);
  EXPECT_EQ(FindFunctionByAddress(functions, 0x2004), 2);
  EXPECT_EQ(FindFunctionByAddress(functions, 0x2005), -1);
  EXPECT_EQ(FindFunctionByAddress(functions, 0x0FFF), -1);
  EXPECT_EQ(FindFunctionByAddress(functions, 0x3100), 3);
  // An empty list gives -1.
  EXPECT_EQ(FindFunctionByAddress(TVeltrixFunctionsList(), 0x1000), -1);
}

TEST(ModuleTexts, SizesVersionsAndNames) {
  EXPECT_EQ(FormatSizeKb(1536), "2 Kb");
  EXPECT_EQ(FormatSizeKb(0), "??? Kb");
  EXPECT_EQ(FormatSizeKb(1024 * 1000), "1000 Kb");
  EXPECT_EQ(ShortVersionText("1.2.3.4"), "1.2.x");
  EXPECT_EQ(ShortVersionText("1.2"), "1.2");
  EXPECT_EQ(ShortVersionText(""), "");
  EXPECT_EQ(PriorityClassName(32768), "Above-Normal");
  EXPECT_EQ(PriorityClassName(7), "");
  EXPECT_EQ(ThreadPriorityText(0), "??");
  EXPECT_EQ(ThreadPriorityText(-2), "-2");
  EXPECT_EQ(ModuleFolderText("C:\\Program\\Bin\\a.exe"), "C:\\Program\\Bin");
  EXPECT_EQ(ModuleFolderText("C:\\a.exe"), "C:\\");
  EXPECT_EQ(ModuleFolderText("\\??\\C:\\Windows\\b.dll"), "C:\\Windows");
}

}  // namespace
