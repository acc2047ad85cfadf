// Resolving return addresses through the component's own tables beside addr2line's
// batch mode on the same addresses, as a ratio from one run. Run by hand:
//
//   OwnTablesBench BLOCK.vxdata PROGRAM.exe [COUNT]
//
// BLOCK is the option block the build step wrote for PROGRAM (the unstripped program);
// the addresses are its call instructions' return addresses minus one, repeated up to
// COUNT (100000).
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "debuginfo/OptionBlockReader.h"
#include "debuginfo/OwnDebugRecords.h"
#include "options/VeltrixModuleOptions.h"

namespace {

// Collects everything the command writes to standard output, 64 KiB per read. If popen fails the
// result is empty, and the command's exit status is ignored.
std::string Run(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[65536];
  size_t count;
  while (pipe && (count = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
  if (pipe) pclose(pipe);
  return output;
}

std::vector<uint32_t> ReturnAddresses(const std::string& program, size_t count) {
  // The quotes around the program name assume it contains no single quote.
  std::istringstream listing(Run("i686-w64-mingw32-objdump -d --no-show-raw-insn -j .text '" + program + "'"));
  const std::regex instruction(R"(^\s+([0-9a-f]+):\s+(\S+))");
  std::vector<uint32_t> returns;
  bool afterCall = false;
  std::string line;
  std::smatch match;
  while (std::getline(listing, line)) {
    if (!std::regex_search(line, match, instruction)) continue;
    // An instruction that follows a call starts at the call's return address. Subtracting one
    // lands on the call's last byte, which is still inside the calling procedure: a call at 401000
    // with the next instruction at 401005 gives 401004.
    if (afterCall) returns.push_back(static_cast<uint32_t>(std::stoul(match[1].str(), nullptr, 16)) - 1);
    // This is set after the push, so it marks the line that comes next. Lines that are not
    // instructions leave it unchanged.
    afterCall = match[2].str() == "call";
  }
  std::vector<uint32_t> addresses;
  // Repeats the return addresses in a cycle until there are count of them: three addresses and a
  // count of 7 give r0 r1 r2 r0 r1 r2 r0. If there are no return addresses, the guard ends the
  // loop with an empty result.
  for (size_t i = 0; !returns.empty() && addresses.size() < count; ++i) addresses.push_back(returns[i % returns.size()]);
  return addresses;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: OwnTablesBench BLOCK.vxdata PROGRAM.exe [COUNT]\n";
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::vector<uint8_t> block((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  TVeltrixModuleInfo record;
  // No module is loaded. 0x400000 is used as the handle, which is the base that objdump's listing
  // addresses are given at.
  record.Handle = 0x400000;
  record.Options = TVeltrixModuleOptions::Create(argv[2], false);
  if (!ReadResourceOptionData(block.data(), block.size(), record, TOptionBlockSources{}) || !record.OwnDebugRecords) {
    std::cerr << "no own tables in " << argv[1] << "\n";
    return 1;
  }
  // std::stoul throws if COUNT is not a number.
  const std::vector<uint32_t> addresses = ReturnAddresses(argv[2], argc > 3 ? std::stoul(argv[3]) : 100000);

  TOwnRecordsReader reader;
  reader.ModuleHandle = record.Handle;
  reader.Version = record.OptionDataVersion;
  reader.Password = record.Password;
  auto start = std::chrono::steady_clock::now();
  size_t located = 0;
  // Only the lookups are timed. Each entry is thrown away, and only the number of successful
  // lookups is kept.
  for (uint32_t address : addresses) {
    TVeltrixStackEntry entry;
    located += LookupOwnDebugRecords(*record.OwnDebugRecords, reader, address, entry);
  }
  const double own = Seconds(start);

  const std::string list = std::string(argv[1]) + ".addresses";
  {
    // The inner scope closes the stream, so the whole list is written before addr2line reads it.
    std::ofstream out(list);
    for (uint32_t address : addresses) out << std::hex << address << "\n";
  }
  start = std::chrono::steady_clock::now();
  // This time also covers starting the addr2line process and reading its output, unlike the own
  // tables' loop.
  const std::string answers = Run("i686-w64-mingw32-addr2line -f -e '" + std::string(argv[2]) + "' < '" + list + "'");
  const double peer = Seconds(start);
  std::remove(list.c_str());

  std::printf("%zu addresses (%zu located by the own tables)\n", addresses.size(), located);
  std::printf("own tables           %8.3f s  %6.2f us per address\n", own, own * 1e6 / addresses.size());
  std::printf("addr2line -f batch   %8.3f s  %6.2f us per address\n", peer, peer * 1e6 / addresses.size());
  std::printf("ratio (addr2line / own tables): %.1f\n", peer / own);
  // Exits with 1 when addr2line printed nothing, for example when the tool could not be run.
  return answers.empty() ? 1 : 0;
}
