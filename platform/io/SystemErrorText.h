#pragma once
#include <cstdint>
#include <string>

// The system's own text for an error code, without the trailing line break.
std::string SystemErrorText(uint32_t code);
