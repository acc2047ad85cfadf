/*
 * Maps the two low call-stack option bits onto entry-kind bits, with kind 4 always set.
 */
#include "debuginfo/ModuleOptionFlagSet.h"

#include "options/VeltrixModuleOptions.h"

uint8_t ModuleOptionFlagSet(const TVeltrixModuleOptions& options) {
  const uint8_t bits = options.CallStackOptions();
  return static_cast<uint8_t>(1u << 4 | (bits & 0x01 ? 1u << 2 : 0) | (bits & 0x02 ? 1u << 3 : 0));
}
