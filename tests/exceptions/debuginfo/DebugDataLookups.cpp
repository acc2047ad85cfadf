/*
 * Checks a debug-info source against lookups recorded from addr2line. ReadLookups parses one
 * tab-separated line per address into a TExpectedLookup; CompareLookups moves each address from
 * the image base the file asks for to the module's actual handle, asks the source to locate it,
 * and returns one text line for each address it fails to find or answers differently. Procedure
 * names count as equal verbatim or after PlainName reduces both to the bare procedure name.
 */
#include "DebugDataLookups.h"

#include <cxxabi.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace {
// With no separator, npos + 1 wraps to 0 and the whole path comes back.
std::string BaseName(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

std::string Demangled(const std::string& name) {
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, which the unique_ptr frees; on any failure status is
  // nonzero and the name is returned unchanged.
  std::unique_ptr<char, decltype(&std::free)> text(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), &std::free);
  return status == 0 && text ? std::string(text.get()) : name;
}

// The procedure's own name: demangled, without parameters, qualification or the
// argument size of a standard-call name ("Name@12") or the suffix of a compiler's clone
// ("Name.part.0").
std::string PlainName(const std::string& name) {
  // Cuts at the first '@' or '.', so "Name@12" and "Name.part.0" become "Name"; "_ZN3foo3barEv"
  // demangles to "foo::bar()", which the steps below reduce to "bar".
  std::string text = Demangled(name.substr(0, name.find_first_of("@.")));
  // 23 is the length of "(anonymous namespace)::".
  for (size_t at; (at = text.find("(anonymous namespace)::")) != std::string::npos;) text.erase(at, 23);
  text = text.substr(0, text.find('('));
  size_t colons = text.rfind("::");
  return colons == std::string::npos ? text : text.substr(colons + 2);
}

// The readers hold the symbol table's (linkage) names; addr2line gives a linkage name or,
// for procedures without one, the plain name.
bool SameProcedure(const std::string& reader, const std::string& addr2line) {
  return reader == addr2line || PlainName(reader) == PlainName(addr2line);
}
}  // namespace

std::vector<TExpectedLookup> ReadLookups(const std::string& path) {
  std::vector<TExpectedLookup> lookups;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    TExpectedLookup lookup;
    std::string address, number;
    std::getline(fields, address, '\t');
    std::getline(fields, lookup.Procedure, '\t');
    std::getline(fields, lookup.File, '\t');
    std::getline(fields, number, '\t');
    std::getline(fields, lookup.Unit, '\t');
    // The address field is hex and the line decimal; an empty or malformed field, such as a blank
    // line, makes stoul or stoi throw.
    lookup.Address = static_cast<uint32_t>(std::stoul(address, nullptr, 16));
    lookup.Line = std::stoi(number);
    lookups.push_back(lookup);
  }
  return lookups;
}

std::vector<std::string> CompareLookups(const TVXDebugInfoSource& source, const std::vector<TExpectedLookup>& lookups,
                                        uint32_t imageBase, uint32_t handle) {
  std::vector<std::string> disagreements;
  for (const TExpectedLookup& expected : lookups) {
    TVXLocationInfo location;
    std::ostringstream text;
    text << std::hex << expected.Address << std::dec << " addr2line " << expected.Procedure << " " << expected.File << ":"
         << expected.Line << " [" << expected.Unit << "]";
    // Rebases the address, e.g. 0x10001234 with image base 0x10000000 and a handle of 0x00A00000
    // becomes 0x00A01234.
    if (!source.LocateAddress(expected.Address - imageBase + handle, location)) {
      disagreements.push_back(text.str() + ", reader: not found");
      continue;
    }
    // Only the base name of the reader's source file is compared with the expected file.
    bool same = SameProcedure(location.ProcedureName, expected.Procedure) && location.LineNumber == expected.Line &&
                BaseName(location.SourceName) == expected.File && location.UnitName == expected.Unit;
    if (!same)
      disagreements.push_back(text.str() + ", reader: " + location.ProcedureName + " " + location.SourceName + ":" +
                              std::to_string(location.LineNumber) + " [" + location.UnitName + "]");
  }
  return disagreements;
}
