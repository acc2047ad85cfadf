#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Helpers around the GNU disassembler, the oracle the x86 disassembler is checked
// against: 32-bit code from Windows executables, and objdump's listing of raw bytes.

struct ObjdumpLine {
  size_t Offset;
  size_t Length;
  std::string Text;  // Intel syntax, as objdump prints it
};

// The bytes of the ".text" section of a PE executable; empty when there is none.
std::vector<uint8_t> ReadTextSection(const std::string& path);

// The Windows executables of the MinGW build under directory, Quillory.exe first
// when it was built, then the test programs by name.
std::vector<std::string> FindWindowsPrograms(const std::string& directory);

// Disassembles bytes as 32-bit code starting at offset 0, through a file named workFile
// with this process's id appended (removed afterwards). Each instruction's length is the
// distance to the next one.
std::vector<ObjdumpLine> RunObjdump(const std::vector<uint8_t>& bytes, const std::string& workFile);

// Runs `objdump -D` on the file's bytes as 32-bit code, raw bytes shown, and throws the
// listing away; for timing.
void ListWithObjdump(const std::string& file);
