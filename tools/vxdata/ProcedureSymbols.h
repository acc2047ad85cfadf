#pragma once
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

// The program's procedures from its symbol table (nm -n), with their names demangled
// (c++filt) and split into class and procedure.
struct TProcedureSymbol {
  uint32_t Address = 0;
  std::string ClassName;  // everything before the last "::" outside template brackets
  std::string Name;
};

// The code symbols (types T and t) of `nm -n` output, in address order: address and
// raw name; the first name at an address wins.
std::vector<std::pair<uint32_t, std::string>> ReadCodeSymbols(std::istream& nmOutput);
// "ns::TClass::Method(int) const [clone .cold]" into "ns::TClass" and "Method"; a name
// the demangler left alone is a C name: "_WinMain@16.cold" gives "WinMain".
TProcedureSymbol SplitDemangledName(uint32_t address, const std::string& raw, const std::string& demangled);
