#pragma once
#include <cstdint>

class TVeltrixModuleOptions;

// The entry kinds a report shows for a module, bit k for kind k: kind 4 always, kind 2
// with `CallStackOptions` bit 01, kind 3 with bit 02.
uint8_t ModuleOptionFlagSet(const TVeltrixModuleOptions& options);

// Whether a set from ModuleOptionFlagSet holds the kind.
inline bool ShowsEntryKind(uint8_t shownKinds, unsigned kind) { return kind <= 7 && (shownKinds >> kind & 1); }
