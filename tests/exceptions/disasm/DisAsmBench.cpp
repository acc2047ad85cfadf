// Benchmark (target DisAsmBench, not part of the test run): a listing of a code section,
// each line its offset, raw bytes and instruction, written by TDisAsm and by `objdump -D`
// on the same bytes, both to /dev/null; interleaved pairs in one run, medians compared.
// objdump's time includes starting its process (a few ms beside whole seconds).
//   DisAsmBench [module.dll|program.exe ...]   (default: large Wine DLLs and Quillory.exe)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../../support/TempPath.h"
#include "ObjdumpOracle.h"
#include "disasm/DisAsm.h"

namespace {

const char kWineDlls[] = "/usr/lib/i386-linux-gnu/wine/i386-windows/";
constexpr int kPairs = 5;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const char kDigits[] = "0123456789abcdef";

void AppendByteHex(std::string& line, uint8_t byte) {
  line += kDigits[byte >> 4];
  line += kDigits[byte & 15];
}

// The offset right-aligned in 8 columns, as objdump writes it.
void AppendOffset(std::string& line, size_t offset) {
  char field[8];
  int at = 8;
  do {
    field[--at] = kDigits[offset & 15];
    offset >>= 4;
  } while (offset && at > 0);
  line.append(static_cast<size_t>(at), ' ');
  line.append(field + at, static_cast<size_t>(8 - at));
  line += ":\t";
}

// objdump's line without its wrapping of long byte runs: "  1f4:\t8b 45 08 \tmov ...".
size_t WriteListing(const std::vector<uint8_t>& bytes, FILE* sink) {
  TDisAsm disasm;
  std::string text, listing;
  size_t count = 0;
  for (size_t at = 0; at < bytes.size(); ++count) {
    int length = 0;
    disasm.Disassemble(bytes.data() + at, bytes.size() - at, length, text);
    const size_t taken = static_cast<size_t>(std::max(length, 1));
    AppendOffset(listing, at);
    for (size_t i = 0; i < taken; ++i) {
      AppendByteHex(listing, bytes[at + i]);
      listing += ' ';
    }
    listing += '\t';
    listing += text;
    listing += '\n';
    if (listing.size() > (1 << 16)) {
      std::fwrite(listing.data(), 1, listing.size(), sink);
      listing.clear();
    }
    at += taken;
  }
  std::fwrite(listing.data(), 1, listing.size(), sink);
  return count;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::vector<std::string> DefaultModules() {
  std::vector<std::string> modules;
  for (const char* name : {"wined3d.dll", "user32.dll", "kernelbase.dll"}) modules.push_back(std::string(kWineDlls) + name);
  const std::vector<std::string> programs = FindWindowsPrograms(QUILLORY_WIN32_BUILD_DIR);
  if (!programs.empty()) modules.push_back(programs.front());
  return modules;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> modules(argv + 1, argv + argc);
  if (modules.empty()) modules = DefaultModules();
  FILE* sink = std::fopen("/dev/null", "w");
  const std::string work = UniqueTempPath("disasm-bench.bin").string();
  std::printf("%-52s %9s %12s %10s %10s %7s\n", "module (.text)", "bytes", "instructions", "ours s", "objdump s",
              "ratio");
  for (const std::string& module : modules) {
    const std::vector<uint8_t> bytes = ReadTextSection(module);
    if (bytes.empty()) continue;
    std::ofstream(work, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    std::vector<double> ours, theirs;
    size_t count = 0;
    for (int pair = 0; pair < kPairs; ++pair) {
      auto start = std::chrono::steady_clock::now();
      count = WriteListing(bytes, sink);
      ours.push_back(SecondsSince(start));
      start = std::chrono::steady_clock::now();
      ListWithObjdump(work);
      theirs.push_back(SecondsSince(start));
    }
    std::printf("%-52s %9zu %12zu %10.4f %10.4f %6.2fx\n", module.c_str(), bytes.size(), count, Median(ours),
                Median(theirs), Median(theirs) / Median(ours));
  }
  std::remove(work.c_str());
  std::fclose(sink);
  return 0;
}
