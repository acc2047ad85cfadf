// Lookups per second of each debug-data reader on the benchmark library (5,000
// procedures of its own) beside addr2line's batch mode on the same addresses.
// Usage: DebugReadersBench <folder with ReaderBenchLibrary.dll, its debug data and lookups>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "BufferModuleImage.h"
#include "DebugDataLookups.h"
#include "debuginfo/VXDebugInfoJedy.h"
#include "debuginfo/VXDebugInfoMap.h"
#include "debuginfo/VXDebugInfoTD32.h"

namespace {
using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point since) { return std::chrono::duration<double>(TClock::now() - since).count(); }

// Lookups per second over all addresses, repeated for at least a second.
double LookupRate(const TVXDebugInfoSource& source, const std::vector<TExpectedLookup>& lookups) {
  size_t done = 0, found = 0;
  TClock::time_point start = TClock::now();
  do {
    for (const TExpectedLookup& lookup : lookups) {
      TVXLocationInfo location;
      found += source.LocateAddress(lookup.Address, location);
    }
    done += lookups.size();
  } while (Seconds(start) < 1.0);
  if (found != done) std::printf("  (%zu of %zu lookups found nothing)\n", done - found, done);
  return done / Seconds(start);
}

double Addr2lineRate(const std::string& folder, const std::vector<TExpectedLookup>& lookups) {
  const std::string input = folder + "/bench-addresses.txt";
  {
    std::ofstream out(input);
    for (const TExpectedLookup& lookup : lookups) out << std::hex << "0x" << lookup.Address << "\n";
  }
  const std::string command =
      "i686-w64-mingw32-addr2line -f -e " + folder + "/ReaderBenchLibrary.dll < " + input + " > /dev/null";
  TClock::time_point start = TClock::now();
  if (std::system(command.c_str()) != 0) return 0;
  return lookups.size() / Seconds(start);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: DebugReadersBench <bench data folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::string module = folder + "/ReaderBenchLibrary.dll";
  std::vector<TExpectedLookup> lookups = ReadLookups(folder + "/ReaderBenchLibrary.lookups");
  std::vector<uint8_t> file = ReadFileBytes(module);
  if (lookups.empty() || file.empty()) {
    std::fprintf(stderr, "no benchmark data in %s\n", folder.c_str());
    return 1;
  }
  std::vector<uint8_t> image = LayOutPeFile(file);
  uint32_t base = ImageBaseOf(file);
  double addr2line = Addr2lineRate(folder, lookups);
  std::printf("%zu addresses (every line row and a point inside it); addr2line -f batch: %.0f lookups/s\n",
              lookups.size(), addr2line);
  struct {
    const char* Kind;
    std::function<std::unique_ptr<TVXDebugInfoSource>(std::unique_ptr<TVXModuleImage>)> Make;
  } kinds[] = {
      {"map file", [](auto image) { return std::make_unique<TVXDebugInfoMap>(std::move(image)); }},
      {"JDBG file", [](auto image) { return std::make_unique<TVXDebugInfoJedy>(std::move(image)); }},
      {"TD32 file", [](auto image) { return std::make_unique<TVXDebugInfoTD32>(std::move(image)); }},
  };
  std::printf("%-10s %12s %14s %10s\n", "reader", "open (ms)", "lookups/s", "x addr2line");
  for (const auto& kind : kinds) {
    TClock::time_point start = TClock::now();
    auto source = kind.Make(std::make_unique<TBufferModuleImage>(base, image, module));
    double open = Seconds(start) * 1000;
    double rate = LookupRate(*source, lookups);
    std::printf("%-10s %12.1f %14.0f %10.1f\n", kind.Kind, open, rate, rate / addr2line);
  }
  return 0;
}
