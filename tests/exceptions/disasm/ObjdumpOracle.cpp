/*
 * Extracts the raw ".text" bytes from a PE executable, lists the Windows programs of a build, and
 * runs objdump over raw bytes to get one entry per instruction. ReadTextSection's output is meant
 * for RunObjdump. RunObjdump writes the bytes to a work file named after this process,
 * disassembles it as 32-bit Intel code, and turns each listing line into an offset, a length and
 * the text. Lengths come from the gap between consecutive offsets, so they depend on objdump
 * listing instructions in address order.
 */
#include "ObjdumpOracle.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

const std::string kObjdumpListing = "objdump -D -z -b binary -m i386 -M intel ";
// --no-show-raw-insn leaves only the instruction after ":\t", not its hex bytes; the listing
// command keeps them.
const std::string kObjdump = kObjdumpListing + "--no-show-raw-insn ";

// Little-endian read; reads past the end give 0, which the header checks below then reject. E.g.
// bytes 50 45 00 00 give 0x4550.
uint32_t Read32(const std::vector<uint8_t>& data, size_t at) {
  if (at + 4 > data.size()) return 0;
  return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
}

uint16_t Read16(const std::vector<uint8_t>& data, size_t at) {
  if (at + 2 > data.size()) return 0;
  return static_cast<uint16_t>(data[at] | data[at + 1] << 8);
}

}  // namespace

std::vector<uint8_t> ReadTextSection(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // 0x3C holds the PE header's file offset.
  const uint32_t header = Read32(image, 0x3C);
  if (image.size() < 2 || image[0] != 'M' || image[1] != 'Z' || Read32(image, header) != 0x4550) return {};
  const uint16_t sections = Read16(image, header + 6);
  // The table follows the 4-byte signature, the 20-byte file header and the optional header, whose
  // size sits at offset 20. E.g. header 0x80 with size 0xE0 puts the table at 0x178.
  const size_t table = header + 24 + Read16(image, header + 20);
  for (uint16_t i = 0; i < sections; ++i) {
    const size_t entry = table + i * 40;
    if (entry + 40 > image.size()) break;
    if (std::memcmp(&image[entry], ".text\0\0\0", 8) != 0) continue;
    const uint32_t virtualSize = Read32(image, entry + 8);
    const uint32_t rawSize = Read32(image, entry + 16);
    const uint32_t rawOffset = Read32(image, entry + 20);
    // The smaller size drops file-alignment padding.
    const size_t size = std::min<size_t>(virtualSize, rawSize);
    if (rawOffset + size > image.size()) return {};
    return {image.begin() + rawOffset, image.begin() + rawOffset + size};
  }
  return {};
}

std::vector<std::string> FindWindowsPrograms(const std::string& directory) {
  namespace fs = std::filesystem;
  std::vector<std::string> tests;
  std::vector<std::string> programs;
  std::error_code error;
  if (!fs::is_directory(directory, error)) return {};
  for (fs::recursive_directory_iterator it(directory, error), end; it != end; it.increment(error)) {
    if (error) break;
    const fs::path& path = it->path();
    if (path.extension() != ".exe" || path.string().find("CMakeFiles") != std::string::npos) continue;
    (path.filename() == "Quillory.exe" ? programs : tests).push_back(path.string());
  }
  // Only the tests are sorted, so Quillory.exe stays first.
  std::sort(tests.begin(), tests.end());
  programs.insert(programs.end(), tests.begin(), tests.end());
  return programs;
}

std::vector<ObjdumpLine> RunObjdump(const std::vector<uint8_t>& bytes, const std::string& workFileBase) {
  // Other checkouts may run the same test at the same time, in the same temporary folder.
  const std::string workFile = workFileBase + "." + std::to_string(getpid());
  {
    std::ofstream out(workFile, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Single quotes keep a path with spaces as one shell argument.
  FILE* pipe = popen((kObjdump + ("'" + workFile + "'")).c_str(), "r");
  if (!pipe) throw std::runtime_error("objdump cannot be started");
  std::vector<ObjdumpLine> lines;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    // "   1f4:\tmov    eax,DWORD PTR [ebp+0x8]"
    char* colon = std::strstr(buffer, ":\t");
    if (!colon) continue;
    char* end = nullptr;
    const unsigned long offset = std::strtoul(buffer, &end, 16);
    // Skips lines whose text before ":\t" is not wholly a hex offset. E.g. "   1f4:\t" gives
    // 0x1f4.
    if (end != colon) continue;
    std::string text(colon + 2);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    lines.push_back({offset, 0, text});
  }
  const int status = pclose(pipe);
  // Removed before the status check, so a failed run leaves no file behind.
  std::remove(workFile.c_str());
  if (status != 0) throw std::runtime_error("objdump failed");
  for (size_t i = 0; i < lines.size(); ++i)
    lines[i].Length = (i + 1 < lines.size() ? lines[i + 1].Offset : bytes.size()) - lines[i].Offset;
  return lines;
}

void ListWithObjdump(const std::string& file) {
  if (std::system((kObjdumpListing + ("'" + file + "' > /dev/null")).c_str()) != 0)
    throw std::runtime_error("objdump failed");
}
