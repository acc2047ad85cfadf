#include "ProcedureSymbols.h"

#include <algorithm>
#include <sstream>

namespace {

// The name without its parameter list, qualifiers and clone suffixes.
std::string WithoutParameters(std::string name) {
  const size_t clone = name.find(" [clone");
  if (clone != std::string::npos) name.erase(clone);
  const size_t close = name.rfind(')');
  if (close == std::string::npos) return name;
  int depth = 0;
  for (size_t i = close + 1; i-- > 0;) {
    if (name[i] == ')') ++depth;
    if (name[i] == '(' && --depth == 0) return name.substr(0, i);
  }
  return name;
}

// The position of the last "::" outside template brackets and parentheses.
size_t LastScopeSeparator(const std::string& name) {
  int depth = 0;
  size_t last = std::string::npos;
  for (size_t i = 0; i + 1 < name.size(); ++i) {
    const char c = name[i];
    if (c == '<' || c == '(') ++depth;
    if ((c == '>' || c == ')') && depth > 0) --depth;
    if (depth == 0 && c == ':' && name[i + 1] == ':') last = i++;
  }
  return last;
}

}  // namespace

std::vector<std::pair<uint32_t, std::string>> ReadCodeSymbols(std::istream& nmOutput) {
  std::vector<std::pair<uint32_t, std::string>> symbols;
  std::string line;
  while (std::getline(nmOutput, line)) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (!(fields >> address >> type >> name) || (type != "T" && type != "t") || name[0] == '.') continue;
    const auto value = static_cast<uint32_t>(std::stoul(address, nullptr, 16));
    if (!symbols.empty() && symbols.back().first == value) continue;
    symbols.emplace_back(value, name);
  }
  return symbols;
}

std::string PlainSymbolName(std::string name) {
  if (!name.empty() && name[0] == '_') name.erase(0, 1);
  name.erase(std::min(name.find('.'), name.size()));
  const size_t at = name.rfind('@');
  if (at != std::string::npos && at > 0 && name.find_first_not_of("0123456789", at + 1) == std::string::npos)
    name.erase(at);
  return name;
}

TProcedureSymbol SplitDemangledName(uint32_t address, const std::string& raw, const std::string& demangled) {
  TProcedureSymbol symbol;
  symbol.Address = address;
  const std::string name = demangled == raw ? PlainSymbolName(raw) : WithoutParameters(demangled);
  const size_t separator = LastScopeSeparator(name);
  if (separator == std::string::npos) {
    symbol.Name = name;
  } else {
    symbol.ClassName = name.substr(0, separator);
    symbol.Name = name.substr(separator + 2);
  }
  return symbol;
}
