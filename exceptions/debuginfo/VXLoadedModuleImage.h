#pragma once
#include <cstdint>
#include <memory>

#include "debuginfo/VXModuleImage.h"

// The module loaded at `handle` in this process, read in place; every read is checked
// against the memory's state first.
std::unique_ptr<TVXModuleImage> LoadedModuleImage(uint32_t handle);
