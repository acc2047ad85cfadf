// Writes a few valid current-layout option streams (with the fuzz target's version byte
// in front) into the folder named on the command line, as the fuzzer's starting corpus.
#include <fstream>
#include <string>

#include "options/OptionsStream.h"
#include "io/MemoryStream.h"

namespace {

void WriteSeed(const std::string& folder, const std::string& name, const TVeltrixModuleOptions& options) {
  TMemoryStream stream;
  options.SaveToStream(stream);
  std::ofstream file(folder + "/" + name, std::ios::binary);
  const char currentVersionSelector = 14;
  file.put(currentVersionSelector);
  file.write(reinterpret_cast<const char*>(stream.Memory()), static_cast<std::streamsize>(stream.Size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  auto options = TVeltrixModuleOptions::Create("", false);
  WriteSeed(argv[1], "defaults", *options);
  options->ExceptionsFilters().Add({true, "EAbort", "Stopped %_ExceptMsg%", 1, 2, 1, 2});
  options->SetSMTPHost("mail.example");
  options->SetCustomizedText(4, "two\r\nlines");
  WriteSeed(argv[1], "with-filter", *options);
  return 0;
}
