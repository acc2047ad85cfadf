// Fuzz target for the DNS answer reader (libFuzzer): any reply must be read within its
// bytes, end, and give either nothing or a name of at most 255 bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "delivery/DnsMxQuery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  if (ParseMxAnswer(reply, size >= 2 ? static_cast<uint16_t>(data[0] << 8 | data[1]) : MxQueryId).size() > 255) abort();
  return 0;
}
