// Fuzz target for the options stream reader (libFuzzer). The first input byte picks the
// layout version, the rest is the stream. Whatever the bytes, reading must end either
// normally or with the stream's read error, within the input, and a stream read in full
// in the current layout must be written back the same way it reads.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "options/OptionsStream.h"
#include "io/MemoryStream.h"
#include "rt/StandardErrors.h"

namespace {

constexpr uint16_t Versions[] = {400, 401, 403, 419, 420, 421, 422, 440, 450, 451, 499, 500, 501, 5999, 6000, 6001};

std::vector<uint8_t> Saved(const TVeltrixModuleOptions& options) {
  TMemoryStream stream;
  options.SaveToStream(stream);
  return stream.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint16_t version = Versions[data[0] % std::size(Versions)];
  TMemoryStream stream(std::vector<uint8_t>(data + 1, data + size));
  auto options = TVeltrixModuleOptions::Create("", false);
  OptionsStreamVersion = version;
  bool complete = true;
  try {
    options->LoadFromStream(stream);
  } catch (const EReadError&) {
    complete = false;
  }
  if (options->UpdateCount() != 0 || stream.Position() > stream.Size()) std::abort();
  if (complete && version >= CurrentOptionsStreamVersion) {
    const std::vector<uint8_t> written = Saved(*options);
    TMemoryStream again(written);
    auto reread = TVeltrixModuleOptions::Create("", false);
    reread->LoadFromStream(again);
    if (Saved(*reread) != written) std::abort();
  }
  return 0;
}
