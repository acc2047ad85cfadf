#include "RaiseProbes.h"

#include <cstdint>
#include <cstdio>

#include "rt/RaiseHook.h"

EProbe::EProbe(const std::string& message) : Exception(message) {
  std::printf("object %08X %s\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)), message.c_str());
  std::fflush(stdout);
}

// noipa: each raise keeps a frame and a call of its own.
[[gnu::noipa]] void RaiseHandledProbe() {
  try {
    throw EProbe("handled");
  } catch (const EProbe&) {
  }
}

[[gnu::noipa]] void RaiseReportedProbe() { throw EProbe("reported"); }

[[gnu::noipa]] void RaiseOuterProbe() { throw EProbe("outer"); }

[[gnu::noipa]] void RaiseInnerProbe() { throw EProbe("inner"); }

namespace {

// The call instruction that raised the exception being handled, as the run-time noted it.
void PrintRaisingCall(const char* what) {
  std::printf("%s raised at %08X\n", what, static_cast<unsigned>(ExceptAddr() - 5));
  std::fflush(stdout);
}

}  // namespace

[[gnu::noipa]] void RethrowAfterInnerCatch() {
  try {
    RaiseOuterProbe();
  } catch (const EProbe&) {
    PrintRaisingCall("outer");
    try {
      RaiseInnerProbe();
    } catch (const EProbe&) {
    }
    throw;
  }
}

[[gnu::noipa]] void RethrowOnly() {
  try {
    RaiseOuterProbe();
  } catch (const EProbe&) {
    PrintRaisingCall("outer");
    throw;
  }
}
