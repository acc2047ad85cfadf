/*
 * Checks the build step's writers against the component's readers. Line steps are encoded and
 * decoded again, and demangled names are split into class and procedure. The file reads objdump
 * and addr2line-style text into line sequences, writes tables from them and looks addresses up
 * through `LookupOwnDebugRecords`. It also builds option blocks that are read back with the right
 * password, a wrong one, no password request, or damaged bytes. A hand-built block appended to a
 * file is checked as well. Every writer call uses `kBase` as the module base, and every reader is
 * given the same base, so the addresses in the tests lie just above it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "LineTable.h"
#include "OptionBlockWriter.h"
#include "OwnTablesWriter.h"
#include "ProcedureSymbols.h"
#include "codecs/BlockCipher.h"
#include "debuginfo/OptionBlockReader.h"
#include "debuginfo/OwnDebugRecords.h"
#include "options/VeltrixModuleOptions.h"

// The build step's writer against the component's reader: every step it encodes decodes
// to the same deltas, and a whole option block reads back with its options, password
// check and tables.

namespace {

// Module base handed to every writer and reader here; table addresses such as 0x401000 must lie
// above it.
constexpr uint32_t kBase = 0x400000;

// Each line delta is paired with each code delta, with and without a procedure start. The decode
// loop sums however many steps one `Step` call emitted, so the writer may split a large delta
// across several steps and the test still passes as long as the sums match.
TEST(OwnTablesWriter, StepsDecodeToTheirDeltas) {
  TOwnTablesWriter writer(kBase, "pw");
  // Values straddle both signs and go past the 16-bit range (40000, -70000), so any width or sign
  // handling in the encoding is exercised.
  for (int32_t line : {0, 1, 4, 5, 8, 9, 32, 33, -1, -2, 32767, -32767, 40000, -70000}) {
    // Values come in pairs one apart (8/9, 4095/4096, 65535/65536) so each side of a width
    // boundary is tried.
    for (uint32_t code : {0u, 1u, 8u, 9u, 32u, 33u, 128u, 129u, 4095u, 4096u, 65535u, 65536u, 200000u}) {
      for (bool procedure : {false, true}) {
        // A one-character name, so the bytes after the starting step are a length byte of 1 and
        // then 'P'.
        TProcedureSymbol symbol{0, "", "P"};
        std::vector<uint8_t> tags;
        writer.Step(line, code, procedure ? &symbol : nullptr, tags);
        int64_t lines = 0, codes = 0;
        bool started = false;
        size_t at = 0;
        while (at < tags.size()) {
          size_t used = 0;
          // `used` returns how many bytes the step took; 6000 is the table version the decoder is
          // told to read.
          const TLineStep step = DecodeLineStep(tags.data() + at, tags.size() - at, 6000, used);
          lines += step.LineDelta;
          codes += step.CodeDelta;
          at += used;
          if (step.NewProcedure) {
            started = true;
            // `tags[at]` is the name's length byte, so `at` skips that byte plus the name; for "P"
            // that is 2 bytes. The name must then end the buffer, so the procedure-starting step
            // has to be the last one emitted.
            at += 1 + tags[at];  // the name after the step that starts the procedure
            EXPECT_EQ(at, tags.size()) << "the name comes last";
          }
        }
        // The message shows the failing line/code pair, since one test covers 364 combinations.
        EXPECT_EQ(lines, line) << line << "/" << code;
        EXPECT_EQ(codes, code) << line << "/" << code;
        EXPECT_EQ(started, procedure) << line << "/" << code;
      }
    }
  }
}

// Namespaces as `objdump --dwarf=info` lists them (after grep -A3): a named one, an
// anonymous one, and a using-directive that only refers to a namespace.
const char* kNamespaceEntries = R"(
 <1><2d80>: Abbrev Number: 116 (DW_TAG_namespace)
    <2d81>   DW_AT_name        : std
    <2d85>   DW_AT_decl_file   : 24
--
 <2><32cd>: Abbrev Number: 75 (DW_TAG_namespace)
    <32ce>   DW_AT_name        : (indirect string, offset: 0x1f2): __exception_ptr
--
 <2><3410>: Abbrev Number: 76 (DW_TAG_namespace)
    <3411>   DW_AT_name        : (indirect string, offset: 0x2a0): __cxx11
    <3415>   DW_AT_export_symbols: 1
--
 <1><40aa>: Abbrev Number: 80 (DW_TAG_namespace)
    <40ab>   DW_AT_sibling     : <0x4100>
 <2><40af>: Abbrev Number: 12 (DW_TAG_subprogram)
    <40b0>   DW_AT_name        : AddMonthsExact
--
    <2459968>   DW_AT_import      : <0x2459914>	[Abbrev Number: 56 (DW_TAG_namespace)]
 <1><245996c>: Abbrev Number: 9 (DW_TAG_typedef)
    <245996d>   DW_AT_name        : _Unwind_Word
--
 <1><5000>: Abbrev Number: 116 (DW_TAG_namespace)
    <5001>   DW_AT_name        : ns
)";

// `ReadNamespaceNames` keeps only entries with a name: the nameless one with just a sibling, and
// the `DW_AT_import` line, add nothing, which leaves four names. The set then tells
// `SplitDemangledName` which qualifiers are namespaces to drop and which are classes to keep.
TEST(ProcedureSymbols, DemangledNamesIntoClassAndProcedure) {
  std::istringstream entries(kNamespaceEntries);
  const std::set<std::string> namespaces = ReadNamespaceNames(entries);
  EXPECT_EQ(namespaces, (std::set<std::string>{"__cxx11", "__exception_ptr", "ns", "std"}));
  // Each row gives the raw symbol, its demangled form, the expected class and name, and whether it
  // should count as library code.
  const struct {
    std::string Raw, Demangled, Class, Name;
    bool Library = false;
  } names[] = {
      {"__ZN3Foo3BarEv", "Foo::Bar()", "Foo", "Bar"},
      {"__ZNK2ns5TView5PaintERKSt6vectorIiSaIiEE", "ns::TView::Paint(std::vector<int, std::allocator<int> > const&) const",
       "TView", "Paint"},
      {"x", "std::map<int, std::less<int> >::find(int const&) [clone .cold]", "map<int, std::less<int> >", "find", true},
      {"y", "Build(int)::{lambda()#1}::operator()() const", "Build(int)::{lambda()#1}", "operator()"},
      {"_WinMain@16.cold", "_WinMain@16.cold", "", "WinMain"},
      {"_main", "_main", "", "main"},
      // Return types, namespaces and anonymous namespaces are no class.
      {"a", "void std::__introsort_loop<int*, int>(int*, int*, int)", "", "__introsort_loop<int*, int>", true},
      {"b", "double* std::__copy_move_a<false, double*>(double*, double*)", "", "__copy_move_a<false, double*>", true},
      {"c", "std::__exception_ptr::exception_ptr std::make_exception_ptr<EFoo>(EFoo)", "", "make_exception_ptr<EFoo>",
       true},
      {"d", "std::__exception_ptr::exception_ptr::_M_addref()", "exception_ptr", "_M_addref", true},
      {"e", "(anonymous namespace)::AddMonthsExact(TDate, int)", "", "AddMonthsExact"},
      {"f", "(anonymous namespace)::TRowPainter::Paint(int) const", "TRowPainter", "Paint"},
      // A library template's class loses its namespaces as the program's do, and keeps
      // its arguments whole; an outer class stays before a nested one.
      {"k",
       "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >::operator=(char const*)",
       "basic_string<char, std::char_traits<char>, std::allocator<char> >", "operator=", true},
      {"l", "ns::(anonymous namespace)::TGrid<ns::TCell>::TRow::Fill(int)", "TGrid<ns::TCell>::TRow", "Fill"},
      {"m", "ns::Build(int)::TLocal::Run()", "Build(int)::TLocal", "Run"},
      {"g", "unsigned int (anonymous namespace)::Count<int>(int)", "", "Count<int>"},
      {"h", "ns::Helper()", "", "Helper"},
      {"i", "operator new(unsigned int)", "", "operator new"},
      {"j", "TMoney::operator unsigned int() const", "TMoney", "operator unsigned int"},
  };
  for (const auto& n : names) {
    // All rows share one address, so only the names decide the split. As the expected values show,
    // a leading underscore, a "@16" suffix and ".cold" are dropped when the raw name is not
    // demangled.
    const TProcedureSymbol symbol = SplitDemangledName(0x401000, n.Raw, n.Demangled, namespaces);
    EXPECT_EQ(symbol.ClassName, n.Class) << n.Demangled;
    EXPECT_EQ(symbol.Name, n.Name) << n.Demangled;
    EXPECT_EQ(symbol.Library, n.Library) << n.Demangled;
  }
}

// A component's compilation unit (Hook.cpp) whose procedure Install has a part split
// out that holds header rows only, next to a library template instantiated there, and a
// calculator's unit (Form.cpp) with such a part.
const char* kSplitParts = R"(
Hook.cpp:
File name                            Line number    Starting address    View    Stmt
Hook.cpp                                      40            0x402000               x
Hook.cpp                                       -            0x402010

../../exceptions/capture/Hook.cpp:
basic_string.h                               300            0x402100               x
basic_string.h                                 -            0x402108
vector.tcc                                   450            0x402200               x
vector.tcc                                     -            0x402210

Form.cpp:
File name                            Line number    Starting address    View    Stmt
basic_string.h                               300            0x402300               x
basic_string.h                                 -            0x402308
)";

// Only Hook.cpp and Hook.h are passed as the component's own files. The part of Install at
// 0x402100 has only basic_string.h rows but must still report Hook.cpp. The library template and
// TForm::Paint report the file of their rows.
TEST(OwnTablesWriter, TheComponentsOwnProceduresKeepItsUnitWhateverTheirRows) {
  std::istringstream text(kSplitParts);
  const std::vector<TProcedureSymbol> procedures{{0x402000, "", "Install"},
                                                 {0x402100, "", "Install"},
                                                 {0x402200, "std::vector<int>", "_M_realloc_insert", true},
                                                 {0x402300, "TForm", "Paint"}};
  // The writer's bytes are wrapped in a `TMemoryStream` because `LookupOwnDebugRecords` reads the
  // tables from a stream.
  TMemoryStream tables(TOwnTablesWriter(kBase, "pw", {"Hook.cpp", "Hook.h"}).Write(ReadLineSequences(text), procedures));
  // The reader uses the base, version 6000 and password "pw" the writer used; a different password
  // would not decipher the names.
  TOwnRecordsReader reader{kBase, 6000, true, "pw", nullptr, nullptr};
  const struct {
    uint32_t Address;
    std::string Unit, Procedure;
  } rows[] = {
      {0x402004, "Hook.cpp", "Install"},
      {0x402104, "Hook.cpp", "Install"},                 // split out, made of header rows: still the component's
      {0x402204, "vector.tcc", "_M_realloc_insert"},     // the library's template: where its rows lie
      {0x402304, "basic_string.h", "Paint"},             // not the component's: where its rows lie
  };
  // Each address lies 4 bytes past a procedure start and before that part's end row, so it falls
  // inside exactly one row range.
  for (const auto& row : rows) {
    TVeltrixStackEntry entry;
    ASSERT_TRUE(LookupOwnDebugRecords(tables, reader, row.Address, entry)) << std::hex << row.Address;
    EXPECT_EQ(entry.UnitName, row.Unit) << std::hex << row.Address;
    EXPECT_EQ(entry.ProcedureName, row.Procedure) << std::hex << row.Address;
  }
}

// A decoded line table as objdump prints it: two compilation units, inlined header rows,
// a repeated address and the end of each sequence.
const char* kDecodedLines = R"(
Form.cpp:
File name                            Line number    Starting address    View    Stmt
Form.cpp                                      10            0x401000               x
basic_string.h                               200            0x401004               x
Form.cpp                                      11            0x401008               x
Form.cpp                                      12            0x401008       1       x
Form.cpp                                      20            0x401010               x
Form.cpp                                       -            0x401020

CU: ./lib/Long.cpp:
File name                            Line number    Starting address    View    Stmt
vector.h                                      30            0x401020               x
vector.h                                       -            0x401030
)";

TEST(OwnTablesWriter, TablesOfADecodedLineTableReadBack) {
  std::istringstream text(kDecodedLines);
  const std::vector<TLineSequence> sequences = ReadLineSequences(text);
  ASSERT_EQ(sequences.size(), 2u);
  EXPECT_EQ(sequences[0].UnitFile, "Form.cpp");
  EXPECT_EQ(sequences[1].UnitFile, "Long.cpp");
  ASSERT_EQ(sequences[0].Rows.size(), 4u) << "one row per address, the last one";
  EXPECT_EQ(sequences[0].Rows[2].Line, 12);

  // Procedure starts: Create covers 0x401000–0x40100F, Helper 0x401010–0x40101F and push_back from
  // 0x401020.
  const std::vector<TProcedureSymbol> procedures{{0x401000, "TForm", "Create"}, {0x401010, "", "Helper"},
                                                 {0x401020, "std::vector<int>", "push_back"}};
  TMemoryStream tables(TOwnTablesWriter(kBase, "pw").Write(sequences, procedures));
  TOwnRecordsReader reader;
  reader.ModuleHandle = kBase;
  reader.Version = 6000;
  reader.Password = "pw";
  // Set to true for every address, so no address's lookup depends on a frame check.
  reader.StartsWithFrame = [](uint32_t) { return true; };
  const struct {
    uint32_t Address;
    std::string Unit, Class, Procedure;
    int Line, Offset;
  } rows[] = {
      {0x401000, "Form.cpp", "TForm", "Create", 10, 0},
      {0x401006, "Form.cpp", "TForm", "Create", 10, 0},  // inlined header code: the row before it
      {0x40100F, "Form.cpp", "TForm", "Create", 12, 2},
      {0x401010, "Form.cpp", "", "Helper", 20, 0},
      {0x40101F, "Form.cpp", "", "Helper", 20, 0},
      {0x401025, "vector.h", "std::vector<int>", "push_back", 30, 0},  // a header's template: its own file
  };
  for (const auto& row : rows) {
    TVeltrixStackEntry entry;
    ASSERT_TRUE(LookupOwnDebugRecords(tables, reader, row.Address, entry)) << std::hex << row.Address;
    EXPECT_EQ(entry.UnitName, row.Unit) << std::hex << row.Address;
    EXPECT_EQ(entry.ClassName, row.Class) << std::hex << row.Address;
    EXPECT_EQ(entry.ProcedureName, row.Procedure) << std::hex << row.Address;
    EXPECT_EQ(entry.LineNumber, row.Line) << std::hex << row.Address;
    EXPECT_EQ(entry.LineOffset, row.Offset) << std::hex << row.Address;
  }
  TVeltrixStackEntry outside;
  // 0x401030 is where the last sequence ends, so it is covered by no row and the lookup must fail.
  EXPECT_FALSE(LookupOwnDebugRecords(tables, reader, 0x401030, outside));
}

TEST(LineTable, InlinedRowsTakeTheLineOfTheProcedureTheyStandIn) {
  std::istringstream output(R"(0x00402004
/usr/include/c++/bits/basic_string.h:795
/src/build/../../exceptions/capture/Hook.cpp:41 (discriminator 2)
0x00402008
/src/build/../../exceptions/capture/Hook.h:12
/usr/include/c++/bits/vector.tcc:450
0x0040200c
??:0
0x00402010
/src/build/../../exceptions/capture/Hook.cpp:?
)");
  const std::vector<TOutermostPlace> places = ReadOutermostPlaces(output);
  ASSERT_EQ(places.size(), 4u);
  EXPECT_EQ(places[0].FileName, "Hook.cpp");
  EXPECT_EQ(places[0].Line, 41);
  EXPECT_EQ(places[1].FileName, "vector.tcc");
  EXPECT_EQ(places[2].Line, 0);
  EXPECT_EQ(places[3].Line, 0);
  // One Hook.cpp sequence ending at 0x402014: a header row at 0x402004 inlined into Hook.cpp, a
  // Hook.h row at 0x402008 whose outermost place is vector.tcc, and two own rows.
  std::vector<TLineSequence> sequences{{"Hook.cpp", 0x402014,
                                        {{0x402000, 40, "Hook.cpp"},
                                         {0x402004, 795, "basic_string.h"},
                                         {0x402008, 12, "Hook.h"},
                                         {0x40200c, 7, "Hook.cpp"},
                                         {0x402010, 9, "Hook.cpp"}}}};
  EXPECT_EQ(RowAddresses(sequences, 0x401000), (std::vector<uint32_t>{0x402000, 0x402004, 0x402008, 0x40200c, 0x402010}));
  // A base above every row address yields no addresses.
  EXPECT_TRUE(RowAddresses(sequences, 0x403000).empty());
  MoveInlinedRowsToTheirUnit(sequences, places);
  const TLineRow expected[] = {{0x402000, 40, "Hook.cpp"}, {0x402004, 41, "Hook.cpp"}, {0x402008, 12, "Hook.h"},
                               {0x40200c, 7, "Hook.cpp"}, {0x402010, 9, "Hook.cpp"}};
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(sequences[0].Rows[i].Line, expected[i].Line) << i;
    EXPECT_EQ(sequences[0].Rows[i].FileName, expected[i].FileName) << i;
  }
}

// `Block` writes options with an SMTP host set, plus tables from `kDecodedLines` enciphered with
// the same password. `Read` parses a block into a record at `kBase` whose options start as
// defaults, and reports success through `ok`.
class OptionBlock : public testing::Test {
 protected:
  std::vector<uint8_t> Block(const std::string& password) {
    auto options = TVeltrixModuleOptions::Create("Program.exe", false);
    options->SetSMTPHost("mail.example");
    std::istringstream text(kDecodedLines);
    const std::vector<uint8_t> tables =
        TOwnTablesWriter(kBase, password).Write(ReadLineSequences(text), {{0x401000, "TForm", "Create"}});
    return WriteOptionBlock(*options, tables, password, 46000.5, 1);
  }
  TVeltrixModuleInfo Read(const std::vector<uint8_t>& block, TOptionBlockSources sources, bool& ok) {
    TVeltrixModuleInfo record;
    record.Handle = kBase;
    // Fresh default options, so an SMTP host read back can only have come from the block.
    record.Options = TVeltrixModuleOptions::Create("Program.exe", false);
    ok = ReadResourceOptionData(block.data(), block.size(), record, sources);
    return record;
  }
};

// The module's handler gives the right password. The record then carries the block's version,
// date-time and options, the password itself, and tables in which 0x401008 resolves to Create.
TEST_F(OptionBlock, ReadsBackWithThePassword) {
  TOptionBlockSources sources;
  sources.FromModule = [](TVeltrixModuleInfo&, std::string& password) {
    password = "secret";
    return true;
  };
  bool ok = false;
  TVeltrixModuleInfo record = Read(Block("secret"), sources, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(record.OptionDataVersion, 6000);
  EXPECT_EQ(record.OptionDataDateTime, 46000.5);
  EXPECT_EQ(record.Options->SMTPHost(), "mail.example");
  EXPECT_TRUE(record.DataReadable);
  EXPECT_EQ(record.Password, "secret");
  ASSERT_NE(record.OwnDebugRecords, nullptr);
  TOwnRecordsReader reader{kBase, 6000, true, "secret", nullptr, nullptr};
  TVeltrixStackEntry entry;
  ASSERT_TRUE(LookupOwnDebugRecords(*record.OwnDebugRecords, reader, 0x401008, entry));
  EXPECT_EQ(entry.ProcedureName, "Create");
}

// The options are not enciphered, so a wrong password still reads them but leaves `DataReadable`
// false. On the second read the module's handler is asked again (hence 2 in all), and the
// component's handler supplies the right one.
TEST_F(OptionBlock, AWrongPasswordLeavesTheNamesEnciphered) {
  int asked = 0;
  TOptionBlockSources sources;
  sources.FromModule = [&](TVeltrixModuleInfo&, std::string& password) {
    ++asked;
    password = "wrong";
    return true;
  };
  bool ok = false;
  TVeltrixModuleInfo record = Read(Block("secret"), sources, ok);
  ASSERT_TRUE(ok) << "the options are read all the same";
  EXPECT_FALSE(record.DataReadable);
  sources.FromComponent = [&](TVeltrixModuleInfo&, std::string& password) {
    password = "secret";
    return true;
  };
  record = Read(Block("secret"), sources, ok);
  EXPECT_TRUE(record.DataReadable) << "the component's handlers are asked when the module's password fails";
  EXPECT_EQ(asked, 2);
}

// `Refreshing` marks a read for options only; a handler that throws would fail the test if a
// password were requested. No tables are loaded, so `OwnDebugRecords` stays null.
TEST_F(OptionBlock, AnEnumerationReadsTheOptionsOnly) {
  TOptionBlockSources sources;
  sources.Refreshing = true;
  sources.FromModule = [](TVeltrixModuleInfo&, std::string&) -> bool { throw std::logic_error("password asked"); };
  bool ok = false;
  TVeltrixModuleInfo record = Read(Block("secret"), sources, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(record.Options->SMTPHost(), "mail.example");
  EXPECT_EQ(record.OwnDebugRecords, nullptr);
}

// Half a block and a block whose first byte is flipped must both be refused. The version sits at
// bytes 4–5, low byte first.
TEST_F(OptionBlock, DamagedBlocksAreRefused) {
  std::vector<uint8_t> block = Block("");
  bool ok = true;
  Read(std::vector<uint8_t>(block.begin(), block.begin() + block.size() / 2), {}, ok);
  EXPECT_FALSE(ok) << "cut in half";
  std::vector<uint8_t> wrongMagic = block;
  wrongMagic[0] ^= 1;
  Read(wrongMagic, {}, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(ResourceOptionDataVersion(block.data(), block.size()), 6000);
  std::vector<uint8_t> older = block;
  // Writing 601 little-endian into bytes 4–5; the reader maps this value to 6001.
  older[4] = 601 & 0xFF;
  older[5] = 601 >> 8;
  EXPECT_EQ(ResourceOptionDataVersion(older.data(), older.size()), 6001) << "600 to 602 stand for 6000 to 6002";
}

// The file is 100 filler bytes, the block, then a trailer of the 4-byte length and the 4-byte
// magic, both little-endian. The reader finds the block by counting the length back from the
// trailer.
TEST(AppendedOptionData, TheLengthIsBoundedByTheFile) {
  // Version, date-time, an options stream of defaults, then tables of length 0.
  std::vector<uint8_t> block{0x70, 0x17};  // 6000
  // 2 version bytes plus 8 zero bytes for the date-time make the first 10 bytes.
  block.resize(10, 0);
  TMemoryStream options;
  TVeltrixModuleOptions::Create("x", false)->SaveToStream(options);
  block.insert(block.end(), options.Memory(), options.Memory() + options.Size());
  // A zero table length: no tables follow.
  block.insert(block.end(), {0, 0, 0, 0});
  std::vector<uint8_t> file(100 + block.size(), 0xCC);
  std::copy(block.begin(), block.end(), file.begin() + 100);
  const uint32_t length = static_cast<uint32_t>(block.size());
  const uint32_t magic = 0x000FAB10;
  for (uint32_t value : {length, magic})
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(value >> (8 * i)));
  TVeltrixModuleInfo record;
  record.Options = TVeltrixModuleOptions::Create("x", false);
  EXPECT_TRUE(ReadAppendedOptionData(file.data(), file.size(), record, false));
  EXPECT_EQ(AppendedOptionDataVersion(file.data(), file.size()), 6000);
  // A length equal to the whole file is more than the bytes before the 8-byte trailer, so both the
  // read and the version query must refuse it (version 0).
  const uint32_t tooLong = static_cast<uint32_t>(file.size());
  // The length field is the first half of the trailer, at `file.size() - 8`.
  for (int i = 0; i < 4; ++i) file[file.size() - 8 + i] = static_cast<uint8_t>(tooLong >> (8 * i));
  EXPECT_FALSE(ReadAppendedOptionData(file.data(), file.size(), record, false));
  EXPECT_EQ(AppendedOptionDataVersion(file.data(), file.size()), 0);
}

}  // namespace
