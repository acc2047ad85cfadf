// Benchmark (target DisAsmBench, not part of the test run): instructions per second of
// TDisAsm over the .text of the project's Windows programs, beside objdump on the same
// bytes in the same run. objdump's time includes writing its listing (to /dev/null) and
// starting the process; ours builds each line as a string and keeps nothing.
//   DisAsmBench [program.exe ...]   (default: the programs of the MinGW build)

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "disasm/DisAsm.h"
#include "ObjdumpOracle.h"

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

size_t Sweep(TDisAsm& disasm, const std::vector<uint8_t>& bytes) {
  size_t count = 0;
  std::string text;
  for (size_t offset = 0; offset < bytes.size(); ++count) {
    int length = 0;
    disasm.Disassemble(bytes.data() + offset, bytes.size() - offset, length, text);
    offset += length;
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> programs(argv + 1, argv + argc);
  if (programs.empty()) programs = FindWindowsPrograms(QUILLORY_WIN32_BUILD_DIR);
  if (programs.size() > 3) programs.resize(3);
  std::printf("%-60s %12s %14s %14s %7s\n", "program", "instructions", "ours (ins/s)", "objdump (ins/s)", "ratio");
  for (const std::string& program : programs) {
    const std::vector<uint8_t> bytes = ReadTextSection(program);
    if (bytes.empty()) continue;
    const std::string work = "/tmp/disasm-bench-" + std::to_string(::getpid()) + ".bin";
    const size_t objdumpCount = RunObjdump(bytes, work).size();

    TDisAsm disasm;
    const int passes = 5;
    size_t ourCount = 0;
    auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < passes; ++pass) ourCount = Sweep(disasm, bytes);
    const double ours = static_cast<double>(ourCount) * passes / SecondsSince(start);

    start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < passes; ++pass) RunObjdumpQuietly(work);
    const double theirs = static_cast<double>(objdumpCount) * passes / SecondsSince(start);
    std::remove(work.c_str());
    std::printf("%-60s %12zu %14.0f %14.0f %6.2fx\n", program.c_str(), ourCount, ours, theirs, ours / theirs);
  }
  return 0;
}
