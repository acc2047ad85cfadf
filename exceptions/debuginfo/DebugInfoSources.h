#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "capture/VXDebugInfoSource.h"

// Makes the debug-information source of a module of one kind (a detailed map file, TD32
// data, JDBG data); the source opens its data when it is made.
using TDebugInfoSourceFactory = std::function<std::unique_ptr<TVXDebugInfoSource>(uint32_t moduleHandle)>;

// The kinds a module's source is chosen from, in the order they are tried: the detailed
// map file, then TD32 data, then JDBG data.
const std::vector<TDebugInfoSourceFactory>& DebugInfoSourceKinds();

// Gives the module the first source, in the order of `kinds`, that has data. A reference
// that already holds a source is left alone (false); when no kind has data it is left
// empty (false).
bool CreateDebugInfoSource(uint32_t moduleHandle, std::unique_ptr<TVXDebugInfoSource>& source,
                           const std::vector<TDebugInfoSourceFactory>& kinds = DebugInfoSourceKinds());
