#pragma once
#include <cstdint>
#include <string_view>

// CRC-16 with the polynomial 0x1021, most significant bit first, initial value 0, no
// reflection and no final exclusive-or. The bug identifier of a report is derived from it.
uint16_t ComputeCrc16(std::string_view text);
