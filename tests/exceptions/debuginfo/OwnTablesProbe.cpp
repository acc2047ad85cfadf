// Prints what the component's own tables say about code addresses, for the oracle test
// that holds them against addr2line (own_tables_oracle.py) and for the benchmark.
//
//   OwnTablesProbe stack                      a fault's call stack in this program
//   OwnTablesProbe resolve PROGRAM ADDRESSES  each address (hex, one a line) in PROGRAM
//   OwnTablesProbe bench PROGRAM ADDRESSES    the time to resolve them all (bench/own_tables_bench.py)
//
// Every entry is printed as "address<TAB>kind<TAB>unit<TAB>class<TAB>procedure<TAB>line<TAB>offset".
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "capture/ComponentState.h"
#include "capture/Dispatcher.h"
#include "capture/ReplacedFunctions.h"
#include "debuginfo/AddressLocation.h"
#include "debuginfo/CallStackBuilder.h"
#include "debuginfo/ModuleRegistry.h"
#include "debuginfo/OptionBlockReader.h"
#include "debuginfo/OwnDebugRecords.h"
#include "debuginfo/ProcedurePrologue.h"
#include "options/GuardedCall.h"
#include "options/VeltrixModuleOptions.h"
#include "rt/RuntimeModule.h"
#include "rt/StandardErrors.h"

namespace {

void AppendNumber(int value, std::string& out) {
  char digits[16];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// The entry's line, made without the run-time's formatting: printing would be most of the
// work when the benchmark resolves many addresses.
void Append(const TVeltrixStackEntry& entry, std::string& out) {
  static const char kDigits[] = "0123456789abcdef";
  for (int shift = 28; shift >= 0; shift -= 4) out += kDigits[(entry.Address >> shift) & 15];
  out += '\t';
  AppendNumber(static_cast<int>(entry.EntryKind), out);
  for (const std::string* name : {&entry.UnitName, &entry.ClassName, &entry.ProcedureName}) {
    out += '\t';
    out += *name;
  }
  out += '\t';
  AppendNumber(entry.LineNumber, out);
  out += '\t';
  AppendNumber(entry.LineOffset, out);
  out += '\n';
}

void Print(const TVeltrixStackEntry& entry) {
  std::string line;
  Append(entry, line);
  std::fputs(line.c_str(), stdout);
}

[[gnu::noinline]] void Fault() { *static_cast<volatile int*>(nullptr) = 1; }

struct TProbeShape {
  [[gnu::noinline]] static void Inner() {
    Fault();
    asm volatile("");
  }
};

[[gnu::noinline]] void Outer() {
  // Through a routine of the component itself: its frame must show the module only.
  GuardedCall(&TProbeShape::Inner, "probe");
  asm volatile("");
}

bool NoHandling(const THandlingRequest&) { return true; }

int Stack() {
  InitializeRuntime();
  auto options = TVeltrixModuleOptions::Create("", false);
  options->SetActive(true);
  RunningModuleOptions = options.get();
  ProcessExceptionProc = NoHandling;
  CreateModulesRegistry();
  InstallCapture();
  EarlyCallStackBuilder = BuildThreadCallStack;
  try {
    Outer();
  } catch (const Exception&) {  // the guarded step turns the fault into its own failure
  }
  RemoveCapture();
  if (!CurrentCallStack) return 1;
  for (int i = 0; i < CurrentCallStack->Count(); ++i) Print(*CurrentCallStack->Items(i));
  return 0;
}

// The whole file in one read: a character at a time through the stream costs tens of
// milliseconds for the program file under Wine.
std::string ReadWholeFile(const char* fileName) {
  std::ifstream file(fileName, std::ios::binary | std::ios::ate);
  std::string bytes(file ? static_cast<size_t>(file.tellg()) : 0, '\0');
  file.seekg(0);
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(file.gcount()));
  return bytes;
}

// Hexadecimal addresses, one a line.
std::vector<uint32_t> ReadAddresses(const char* fileName) {
  const std::string text = ReadWholeFile(fileName);
  std::vector<uint32_t> addresses;
  for (const char* at = text.data(); at < text.data() + text.size(); ++at) {
    uint32_t address = 0;
    const auto [end, error] = std::from_chars(at, text.data() + text.size(), address, 16);
    if (error == std::errc()) addresses.push_back(address);
    at = end;
  }
  return addresses;
}

// The program's code as its file holds it, by address at the image base 0x400000: the
// prologue tests of the reader look at it where the running module's code would be.
class TFileCode {
 public:
  explicit TFileCode(const char* program) : bytes_(ReadWholeFile(program)) {}
  const uint8_t* At(uint32_t address) const {
    const uint32_t header = Value<uint32_t>(0x3C), sections = Value<uint16_t>(header + 6);
    const uint32_t table = header + 24 + Value<uint16_t>(header + 20), rva = address - 0x400000;
    for (uint32_t i = 0; i < sections; ++i) {
      const uint32_t section = table + 40 * i, start = Value<uint32_t>(section + 12);
      if (rva >= start && rva - start + 3 <= Value<uint32_t>(section + 16))
        return reinterpret_cast<const uint8_t*>(bytes_.data()) + Value<uint32_t>(section + 20) + (rva - start);
    }
    return nullptr;
  }

 private:
  template <class T>
  T Value(uint32_t offset) const {
    T value{};
    if (offset + sizeof value <= bytes_.size()) std::memcpy(&value, bytes_.data() + offset, sizeof value);
    return value;
  }
  std::string bytes_;
};

// The program's tables as its module record would hold them; the image base stands for
// the module handle.
bool LoadTables(const char* program, TVeltrixModuleInfo& record) {
  HMODULE file = LoadLibraryExA(program, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  HRSRC resource = file ? FindResourceA(file, "VXDATA", MAKEINTRESOURCEA(10)) : nullptr;
  HGLOBAL loaded = resource ? LoadResource(file, resource) : nullptr;
  if (!loaded) return false;
  record.Handle = 0x400000;
  record.Options = TVeltrixModuleOptions::Create(program, false);
  return ReadResourceOptionData(static_cast<const uint8_t*>(LockResource(loaded)), SizeofResource(file, resource),
                                record, TOptionBlockSources{});
}

int Resolve(const char* program, const char* addressFile, bool timed) {
  TVeltrixModuleInfo record;
  if (!LoadTables(program, record) || !record.OwnDebugRecords) return 1;
  TOwnRecordsReader reader;
  reader.ModuleHandle = record.Handle;
  reader.Version = record.OptionDataVersion;
  reader.DataReadable = record.DataReadable;
  reader.Password = record.Password;
  reader.IsHiddenUnit = IsComponentUnit;
  const TFileCode code(program);
  reader.StartsWithFrame = [&code](uint32_t start) {
    const uint8_t* bytes = code.At(start);
    return bytes && (HasFramePrologue(bytes) || StartsWithPushBx(bytes));
  };
  const std::vector<uint32_t> addresses = ReadAddresses(addressFile);
  const auto start = std::chrono::steady_clock::now();
  int located = 0;
  std::string answers;
  for (uint32_t address : addresses) {
    TVeltrixStackEntry entry;
    entry.ModuleInfo = &record;
    entry.Address = address;
    if (LookupOwnDebugRecords(*record.OwnDebugRecords, reader, address, entry)) ++located;
    if (!timed) Append(entry, answers);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // In one block and without the text mode's line-end translation, which under Wine
  // writes to a character device (such as /dev/null) in many small pieces.
  _setmode(_fileno(stdout), _O_BINARY);
  std::fwrite(answers.data(), 1, answers.size(), stdout);
  if (timed) std::printf("%zu addresses, %d located, %.3f s\n", addresses.size(), located, seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "stack") return Stack();
  if ((mode == "resolve" || mode == "bench") && argc == 4) return Resolve(argv[2], argv[3], mode == "bench");
  std::fprintf(stderr, "usage: OwnTablesProbe stack | resolve PROGRAM ADDRESSES | bench PROGRAM ADDRESSES\n");
  return 2;
}
