#pragma once
#include <cstdint>
#include <vector>

// One entry of a logical palette, in the platform's order: red, green, blue, flags.
struct TPaletteEntry {
  uint8_t Red = 0;
  uint8_t Green = 0;
  uint8_t Blue = 0;
  uint8_t Flags = 0;
  bool operator==(const TPaletteEntry&) const = default;
};

// Palette entry flag that keeps an entry from being mapped onto an existing system colour.
constexpr uint8_t kPaletteNoCollapse = 0x04;

// A logical palette held by value: the portable form of a palette handle. An empty
// palette stands for "no palette".
using TLogPalette = std::vector<TPaletteEntry>;

// Colour value 0x00BBGGRR.
using TColor = uint32_t;
constexpr TColor RGBColor(uint8_t r, uint8_t g, uint8_t b) { return r | (g << 8) | (uint32_t(b) << 16); }
constexpr uint8_t RedOf(TColor c) { return c & 0xFF; }
constexpr uint8_t GreenOf(TColor c) { return (c >> 8) & 0xFF; }
constexpr uint8_t BlueOf(TColor c) { return (c >> 16) & 0xFF; }
