#include "gif/ColorLookup.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

TFastColorLookup::TFastColorLookup(const TLogPalette& palette)
    : TColorLookup(static_cast<int>(std::min<size_t>(palette.size(), 256))),
      palette_(palette.begin(), palette.begin() + colors_) {
  unknown_ = colors_ ? Answer(0) ^ 0x100 : 0;
  answers_.assign(32768, unknown_);
  // Entries past the palette lie farther from every colour than any real entry.
  reds_.fill(kFar), greens_.fill(kFar), blues_.fill(kFar);
  for (int i = 0; i < colors_; ++i) {
    reds_[i] = palette_[i].Red, greens_[i] = palette_[i].Green, blues_[i] = palette_[i].Blue;
    uint32_t& answer = answers_[Key(palette_[i].Red, palette_[i].Green, palette_[i].Blue)];
    if (answer == unknown_) answer = Answer(i);
  }
}

void TFastColorLookup::LookupRow(const uint8_t* pixels, uint8_t* out, int width, int direction) {
  // Locals: the stores to out could alias the members, which the compiler would then read
  // again for every pixel.
  uint32_t* const answers = answers_.data();
  const uint32_t unknown = unknown_;
  int x = direction > 0 ? 0 : width - 1;
  for (int i = 0; i < width; ++i, x += direction) {
    const uint8_t* pixel = pixels + x * 3;
    uint32_t& answer = answers[Key(pixel[2], pixel[1], pixel[0])];
    if (answer == unknown) answer = Answer(Nearest(pixel[2], pixel[1], pixel[0]));
    out[x] = uint8_t(answer);
  }
}

int16_t TFastColorLookup::Nearest(uint8_t red, uint8_t green, uint8_t blue) const {
  // All 256 distances in 16-bit steps without branches, which the compiler turns into
  // vector instructions; then the first entry at the smallest distance.
  std::array<int16_t, 256> distances;
  int16_t best = INT16_MAX;
  for (int i = 0; i < 256; ++i) {
    const int16_t distance = static_cast<int16_t>(std::abs(int16_t(red - reds_[i])) + std::abs(int16_t(green - greens_[i])) +
                                                  std::abs(int16_t(blue - blues_[i])));
    distances[i] = distance;
    best = std::min(best, distance);
  }
  return static_cast<int16_t>(std::find(distances.begin(), distances.end(), best) - distances.begin());
}

uint8_t TNetscapeColorLookup::Lookup(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                                     uint8_t& outBlue) {
  const int r = (red + 3) / 51, g = (green + 3) / 51, b = (blue + 3) / 51;
  outRed = static_cast<uint8_t>(r * 51), outGreen = static_cast<uint8_t>(g * 51), outBlue = static_cast<uint8_t>(b * 51);
  return static_cast<uint8_t>(b + 6 * g + 36 * r);
}

uint8_t TGrayScaleLookup::Lookup(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                                 uint8_t& outBlue) {
  const uint8_t v = static_cast<uint8_t>((77 * red + 150 * green + 29 * blue) >> 8);
  outRed = outGreen = outBlue = v;
  return v;
}

uint8_t TMonochromeLookup::Lookup(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                                  uint8_t& outBlue) {
  const bool white = 77 * red + 150 * green + 29 * blue >= 32513;
  outRed = outGreen = outBlue = white ? 255 : 0;
  return white ? 1 : 0;
}
