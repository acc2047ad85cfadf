#pragma once
#include <cstdint>
#include <istream>
#include <set>
#include <string>
#include <vector>

// The program's procedures from its symbol table (nm -n), with their names demangled
// (c++filt) and split into class and procedure.
struct TProcedureSymbol {
  uint32_t Address = 0;
  std::string ClassName;  // the enclosing class (an outer class's name before a nested one's); none for a free function
  std::string Name;
  bool Library = false;  // code of the C++ library's namespaces, wherever it was instantiated
};

// The code symbols (types T and t) of `nm -n` output, in address order: address and
// raw name; the first name at an address wins.
std::vector<std::pair<uint32_t, std::string>> ReadCodeSymbols(std::istream& nmOutput);

// The names of the namespaces the program's debug information declares (the
// DW_TAG_namespace entries of `objdump --dwarf=info`): the scopes of a qualified name
// that are no class.
std::set<std::string> ReadNamespaceNames(std::istream& debugInfo);

// "void ns::TClass<ns::T>::Method<int>(int) const [clone .cold]" into "TClass<ns::T>" and
// "Method<int>" when ns is a namespace: the return type, the parameters and the
// namespaces around the class, named or anonymous, are no part of it; its template
// arguments are kept as written. A name the demangler left alone is a C name:
// "_WinMain@16.cold" gives "WinMain".
TProcedureSymbol SplitDemangledName(uint32_t address, const std::string& raw, const std::string& demangled,
                                    const std::set<std::string>& namespaces);
