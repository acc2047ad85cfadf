/*
 * Turns nm and c++filt output into procedure symbols. ReadCodeSymbols collects code addresses and
 * raw names, and ReadNamespaceNames gathers namespace names from objdump's debug dump.
 * SplitDemangledName uses those names to cut each demangled name into class and procedure. It
 * strips clone suffixes and the parameter list, splits the rest at top-level "::", removes the
 * return type and drops the leading namespace parts. Names the demangler left unchanged go through
 * PlainSymbolName instead.
 */
#include "ProcedureSymbols.h"

#include <algorithm>
#include <sstream>

namespace {

constexpr const char* kAnonymous = "(anonymous namespace)";

// The name without its parameter list, qualifiers and clone suffixes.
std::string WithoutParameters(std::string name) {
  const size_t clone = name.find(" [clone");
  if (clone != std::string::npos) name.erase(clone);
  // The last ')' closes the parameter list, so whatever follows it (const, &) is dropped along
  // with the list.
  const size_t close = name.rfind(')');
  if (close == std::string::npos) return name;
  int depth = 0;
  // Walks back to the matching '(' so that parentheses inside the parameters are passed over:
  // "void f(int (*)(int)) const" gives "void f".
  for (size_t i = close + 1; i-- > 0;) {
    if (name[i] == ')') ++depth;
    if (name[i] == '(' && --depth == 0) return name.substr(0, i);
  }
  return name;
}

// The parts of a qualified name between the "::" outside brackets and parentheses.
std::vector<std::string> ScopeParts(const std::string& name) {
  std::vector<std::string> parts(1);
  int depth = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '<' || c == '(' || c == '{' || c == '[') ++depth;
    if ((c == '>' || c == ')' || c == '}' || c == ']') && depth > 0) --depth;
    // Only a "::" at depth 0 splits: "void ns::TClass<ns::T>::Method<int>" gives "void ns",
    // "TClass<ns::T>" and "Method<int>".
    if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      parts.emplace_back();
      ++i;
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// Where the name proper begins in a part: after the last blank outside brackets that
// stands before an operator's name (a return type ends there); npos without one.
size_t AfterReturnType(const std::string& part) {
  const size_t operatorAt = part.rfind("operator");
  // "operator" counts only as a whole word, at the start or after a blank. The scan stops before
  // it, so "void* operator new" gives 6, and "operator new" alone gives npos.
  const bool isOperator = operatorAt != std::string::npos && (operatorAt == 0 || part[operatorAt - 1] == ' ');
  const size_t limit = isOperator ? operatorAt : part.size();
  size_t after = std::string::npos;
  int depth = 0;
  for (size_t i = 0; i < limit; ++i) {
    const char c = part[i];
    if (c == '<' || c == '(' || c == '{' || c == '[') ++depth;
    if ((c == '>' || c == ')' || c == '}' || c == ']') && depth > 0) --depth;
    if (depth == 0 && c == ' ') after = i + 1;
  }
  return after;
}

bool IsLibraryNamespace(const std::string& part) {
  return part == "std" || part == "__gnu_cxx" || part == "__cxxabiv1" || part == "__gnu_debug";
}

bool IsNamespace(const std::string& part, const std::set<std::string>& namespaces) {
  return part == kAnonymous || namespaces.count(part) > 0;
}

std::string PlainSymbolName(std::string name) {
  if (!name.empty() && name[0] == '_') name.erase(0, 1);
  name.erase(std::min(name.find('.'), name.size()));
  const size_t at = name.rfind('@');
  if (at != std::string::npos && at > 0 && name.find_first_not_of("0123456789", at + 1) == std::string::npos)
    name.erase(at);
  return name;
}

}  // namespace

std::vector<std::pair<uint32_t, std::string>> ReadCodeSymbols(std::istream& nmOutput) {
  std::vector<std::pair<uint32_t, std::string>> symbols;
  std::string line;
  while (std::getline(nmOutput, line)) {
    std::istringstream fields(line);
    std::string address, type, name;
    // Skips lines with fewer than three fields, symbol types other than T and t, and names
    // starting with '.'.
    if (!(fields >> address >> type >> name) || (type != "T" && type != "t") || name[0] == '.') continue;
    const auto value = static_cast<uint32_t>(std::stoul(address, nullptr, 16));
    // Under nm -n, equal addresses are adjacent, so only the first name at an address is kept.
    if (!symbols.empty() && symbols.back().first == value) continue;
    symbols.emplace_back(value, name);
  }
  return symbols;
}

std::set<std::string> ReadNamespaceNames(std::istream& debugInfo) {
  std::set<std::string> names;
  bool inNamespace = false;
  std::string line;
  while (std::getline(debugInfo, line)) {
    if (line.find(">: Abbrev Number") != std::string::npos) {
      // Each entry header decides whether the next DW_AT_name belongs to a namespace. The flag is
      // cleared after one name, so only the entry's first name is taken.
      inNamespace = line.find("(DW_TAG_namespace)") != std::string::npos;
    } else if (inNamespace && line.find("DW_AT_name") != std::string::npos) {
      // "DW_AT_name : std" or "DW_AT_name : (indirect string, offset: 0x1f): std"
      const size_t colon = line.rfind(": ");
      if (colon != std::string::npos) names.insert(line.substr(colon + 2));
      inNamespace = false;
    }
  }
  return names;
}

TProcedureSymbol SplitDemangledName(uint32_t address, const std::string& raw, const std::string& demangled,
                                    const std::set<std::string>& namespaces) {
  TProcedureSymbol symbol;
  symbol.Address = address;
  if (demangled == raw) {
    symbol.Name = PlainSymbolName(raw);
    return symbol;
  }
  std::vector<std::string> parts = ScopeParts(WithoutParameters(demangled));
  // Searches from the last part back for one with a return type, then drops the parts before it
  // and the type itself. In the example above, "void ns" becomes "ns".
  for (size_t i = parts.size(); i-- > 0;) {
    const size_t after = AfterReturnType(parts[i]);
    if (after == std::string::npos) continue;
    parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(i));
    parts.front().erase(0, after);
    break;
  }
  symbol.Name = parts.back();
  parts.pop_back();
  // Judged on the outermost remaining scope only, so a std template instantiated for the program's
  // own types still counts as library code.
  symbol.Library = !parts.empty() && IsLibraryNamespace(parts.front());
  // Namespaces enclose classes and never the other way round: the class begins after
  // them, its template arguments as written.
  const auto namespaceEnd = std::find_if(parts.begin(), parts.end(),
                                         [&](const std::string& part) { return !IsNamespace(part, namespaces); });
  for (auto part = namespaceEnd; part != parts.end(); ++part)
    symbol.ClassName += (symbol.ClassName.empty() ? "" : "::") + *part;
  return symbol;
}
