// The component's build step: reads a linked program's symbols and line table through
// binutils, and writes the option block (options, own line and procedure tables) that
// the second link puts into the "VXDATA" resource.
//
//   vxdata-builder --program P.exe --output block.bin --tools PREFIX [--password TEXT]
//                  [--options FILE] [--flags N] [--component DIR]
//   vxdata-builder --same-code FIRST.exe SECOND.exe --tools PREFIX
//
// PREFIX is the binutils prefix ("i686-w64-mingw32-"). DIR is the exception component's
// folder: the code of its sources (DIR/*/*.cpp and .h, and those made from templates
// DIR/*/*.in) is hidden wherever its rows lie. The second form fails when the code
// section of the two programs differs: the tables describe the first link.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "LineTable.h"
#include "OptionBlockWriter.h"
#include "OwnTablesWriter.h"
#include "ProcedureSymbols.h"
#include "options/VeltrixModuleOptions.h"

namespace {

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Run(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string output;
  char buffer[65536];
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
  if (pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
  return output;
}

struct TArguments {
  std::string Program, Output, Tools, Password, Options, Component;
  std::vector<std::string> SameCode;
  int Flags = 0;
};

TArguments ParseArguments(int argc, char** argv) {
  TArguments a;
  for (int i = 1; i < argc; ++i) {
    const std::string key = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(key + " needs a value");
      return argv[++i];
    };
    if (key == "--program") a.Program = value();
    else if (key == "--output") a.Output = value();
    else if (key == "--tools") a.Tools = value();
    else if (key == "--password") a.Password = value();
    else if (key == "--options") a.Options = value();
    else if (key == "--flags") a.Flags = std::stoi(value());
    else if (key == "--component") a.Component = value();
    else if (key == "--same-code") { a.SameCode.push_back(value()); a.SameCode.push_back(value()); }
    else throw std::runtime_error("unknown argument " + key);
  }
  return a;
}

struct TCodeSection {
  uint32_t ImageBase = 0;
  uint32_t Address = 0;
  uint32_t Size = 0;
};

TCodeSection CodeSection(const TArguments& a, const std::string& program) {
  TCodeSection code;
  std::istringstream headers(Run(a.Tools + "objdump -p -h " + Quoted(program)));
  std::string line;
  while (std::getline(headers, line)) {
    std::istringstream fields(line);
    std::string first, second, size, vma;
    fields >> first >> second;
    if (first == "ImageBase") code.ImageBase = static_cast<uint32_t>(std::stoul(second, nullptr, 16));
    if (second == ".text" && fields >> size >> vma) {
      code.Size = static_cast<uint32_t>(std::stoul(size, nullptr, 16));
      code.Address = static_cast<uint32_t>(std::stoul(vma, nullptr, 16));
    }
  }
  if (code.Address != code.ImageBase + 4096)
    throw std::runtime_error(program + ": the code section does not start at the image base + 4096");
  return code;
}

std::string CodeBytes(const TArguments& a, const std::string& program) {
  const std::string copy = a.Output.empty() ? program + ".text" : a.Output + ".text";
  Run(a.Tools + "objcopy -O binary --only-section=.text " + Quoted(program) + " " + Quoted(copy));
  std::ifstream file(copy, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::remove(copy.c_str());
  return bytes;
}

int CheckSameCode(const TArguments& a) {
  const TCodeSection first = CodeSection(a, a.SameCode[0]);
  const TCodeSection second = CodeSection(a, a.SameCode[1]);
  if (first.Address != second.Address || first.Size != second.Size ||
      CodeBytes(a, a.SameCode[0]) != CodeBytes(a, a.SameCode[1])) {
    std::cerr << "vxdata-builder: the code of " << a.SameCode[1] << " moved against " << a.SameCode[0] << "\n";
    return 1;
  }
  return 0;
}

// Rows of inlined code get the line of the procedure they stand in.
void ResolveInlinedRows(const TArguments& a, uint32_t codeStart, std::vector<TLineSequence>& sequences) {
  const std::string list = a.Output + ".inlined";
  {
    std::ofstream file(list);
    for (uint32_t address : RowAddresses(sequences, codeStart)) file << std::hex << address << "\n";
  }
  std::istringstream places(Run(a.Tools + "addr2line -a -i -e " + Quoted(a.Program) + " < " + Quoted(list)));
  std::remove(list.c_str());
  MoveInlinedRowsToTheirUnit(sequences, ReadOutermostPlaces(places));
}

// The namespaces the program's debug information declares; only their entries are read.
std::set<std::string> Namespaces(const TArguments& a) {
  std::istringstream entries(Run(a.Tools + "objdump --dwarf=info " + Quoted(a.Program) +
                                 " | grep -F -A3 '(DW_TAG_namespace)'; [ $? -le 1 ]"));
  return ReadNamespaceNames(entries);
}

std::set<std::string> ComponentFiles(const TArguments& a) {
  std::set<std::string> files;
  if (a.Component.empty()) return files;
  for (const auto& folder : std::filesystem::directory_iterator(a.Component)) {
    if (!folder.is_directory()) continue;
    for (const auto& file : std::filesystem::directory_iterator(folder.path())) {
      // A source made from a template (X.cpp.in) is compiled under the name it is made as.
      std::filesystem::path name = file.path().filename();
      if (name.extension() == ".in") name = name.stem();
      if (name.extension() == ".cpp" || name.extension() == ".h") files.insert(name.string());
    }
  }
  return files;
}

std::vector<TProcedureSymbol> Procedures(const TArguments& a, const std::vector<std::pair<uint32_t, std::string>>& raw) {
  const std::string names = a.Output + ".names";
  {
    std::ofstream file(names);
    for (const auto& symbol : raw) file << symbol.second << "\n";
  }
  std::istringstream demangled(Run(a.Tools + "c++filt < " + Quoted(names)));
  std::remove(names.c_str());
  const std::set<std::string> namespaces = Namespaces(a);
  std::vector<TProcedureSymbol> procedures;
  std::string line;
  for (const auto& symbol : raw) {
    if (!std::getline(demangled, line)) throw std::runtime_error("c++filt gave fewer names than it was given");
    procedures.push_back(SplitDemangledName(symbol.first, symbol.second, line, namespaces));
  }
  return procedures;
}

// Days since 30 December 1899, as the option block stores its date-time.
double Now() {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch()).count();
  return 25569.0 + static_cast<double>(seconds) / 86400.0;
}

int BuildBlock(const TArguments& a) {
  const TCodeSection code = CodeSection(a, a.Program);
  std::istringstream nmOutput(Run(a.Tools + "nm -n --defined-only " + Quoted(a.Program)));
  const auto symbols = ReadCodeSymbols(nmOutput);
  std::istringstream lines(Run(a.Tools + "objdump --dwarf=decodedline " + Quoted(a.Program)));
  std::vector<TLineSequence> sequences = ReadLineSequences(lines);
  ResolveInlinedRows(a, code.Address, sequences);
  const std::vector<uint8_t> tables =
      TOwnTablesWriter(code.ImageBase, a.Password, ComponentFiles(a)).Write(sequences, Procedures(a, symbols));
  auto options = TVeltrixModuleOptions::Create(a.Program, false);
  if (!a.Options.empty()) options->LoadFromFile(a.Options);
  const std::vector<uint8_t> block =
      WriteOptionBlock(*options, tables, a.Password, Now(), static_cast<uint8_t>(a.Flags));
  std::ofstream out(a.Output, std::ios::binary);
  out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
  return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const TArguments arguments = ParseArguments(argc, argv);
    if (arguments.SameCode.size() == 2) return CheckSameCode(arguments);
    if (arguments.Program.empty() || arguments.Output.empty()) throw std::runtime_error("--program and --output are needed");
    return BuildBlock(arguments);
  } catch (const std::exception& error) {
    std::cerr << "vxdata-builder: " << error.what() << "\n";
    return 1;
  }
}
