// Writes the hand-made fixtures of the three formats as the fuzzers' first inputs:
// DebugReaderSeeds <map folder> <jdbg folder> <td32 folder>
#include <fstream>

#include "ReaderFixtures.h"

namespace {
void Write(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }
std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  Write(std::string(argv[1]) + "/full.map", FullMap());
  Write(std::string(argv[1]) + "/lines-only.map", std::string(kSegments) + kLineNumbers);
  Write(std::string(argv[2]) + "/fixture.jdbg", Text(JdbgFixture()));
  Write(std::string(argv[3]) + "/fixture.tds", Text(TD32Fixture()));
  return 0;
}
