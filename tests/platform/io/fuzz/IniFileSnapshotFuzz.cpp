// Fuzz target for the INI file reader (libFuzzer): any file, as another program may have
// written it, is read back byte for byte when nothing changed, and a key written is read
// back as written, whatever else the file holds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "io/IniFileSnapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TIniFileSnapshot snapshot(text);
  if (snapshot.Text() != text) std::abort();
  const std::vector<std::string> sections = snapshot.Sections();
  const std::string section = sections.empty() ? "Holiday 1" : sections.back();
  for (const auto& entry : snapshot.SectionEntries(section)) snapshot.ReadString(section, entry.name, "");
  const bool heldBefore = snapshot.SectionExists("Holiday 99");
  snapshot.WriteString(section, "HolidayName", "Harbour Day");
  snapshot.WriteString("Holiday 99", "DayOfMonth", "5");
  TIniFileSnapshot reread(snapshot.Text());
  if (reread.ReadString("Holiday 99", "DayOfMonth", "") != "5") std::abort();
  snapshot.EraseSection("Holiday 99");
  TIniFileSnapshot erased(snapshot.Text());
  if (!heldBefore && erased.ReadString("Holiday 99", "DayOfMonth", "gone") != "gone") std::abort();
  return 0;
}
