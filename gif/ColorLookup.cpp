#include "gif/ColorLookup.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

TFastColorLookup::TFastColorLookup(const TLogPalette& palette)
    : TColorLookup(static_cast<int>(std::min<size_t>(palette.size(), 256))) {
  // Entries past the palette lie farther from every colour than any real entry.
  reds_.fill(kFar), greens_.fill(kFar), blues_.fill(kFar);
  entries_.fill(0);
  for (int i = 0; i < colors_; ++i) {
    const TPaletteEntry& entry = palette[i];
    reds_[i] = entry.Red, greens_[i] = entry.Green, blues_[i] = entry.Blue;
    entries_[i] = uint32_t(i) | entry.Red << 8 | entry.Green << 16 | uint32_t(entry.Blue) << 24;
  }
  cubes_.resize(512);
  unknown_ = colors_ ? entries_[0] ^ 0x100 : 0;
  answers_.assign(32768, unknown_);
  // A palette colour answers its own key, the first entry of that colour winning.
  for (int i = 0; i < colors_; ++i) {
    uint32_t& answer = answers_[Key(palette[i].Red, palette[i].Green, palette[i].Blue)];
    if (answer == unknown_) answer = entries_[i];
  }
}

void TFastColorLookup::LookupRow(const uint8_t* pixels, uint8_t* out, int width, int direction) {
  if (width <= 0) return;
  // Locals: the stores to out could alias the members, which the compiler would then read
  // again for every pixel.
  const uint32_t* const answers = answers_.data();
  const uint32_t unknown = unknown_;
  const auto index = [&](int key, const uint8_t* pixel) {
    const uint32_t answer = answers[key];
    return uint8_t(answer != unknown ? answer : Learn(key, pixel[2], pixel[1], pixel[0]));
  };
  // A pixel's key, as Key makes it, from one word read from its first byte (blue, green,
  // red, then the next pixel's blue), which the compiler makes a single load in place of
  // three; the row's last pixel is read byte by byte, its word reaching past the row.
  const auto wordKey = [](const uint8_t* p) {
    const uint32_t word = p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
    return int(word >> 19 & 0x1F) | int(word >> 6 & 0x3E0) | int(word << 7 & 0x7C00);
  };
  const int last = width - 1;
  const uint8_t* end = pixels + last * 3;
  if (direction < 0) out[last] = index(Key(end[2], end[1], end[0]), end);
  const int first = direction > 0 ? 0 : last - 1;
  const uint8_t* pixel = pixels + first * 3;
  uint8_t* at = out + first;
  for (int i = 0; i < last; ++i, pixel += 3 * direction, at += direction) *at = index(wordKey(pixel), pixel);
  if (direction > 0) out[last] = index(Key(end[2], end[1], end[0]), end);
}

const TFastColorLookup::Cube& TFastColorLookup::CubeOf(uint8_t red, uint8_t green, uint8_t blue) {
  Cube& cube = cubes_[red >> 5 | (green >> 5) << 3 | (blue >> 5) << 6];
  if (cube.first >= 0) return cube;
  // Each entry's distance to the nearest point of the cube and to its farthest; the
  // smallest farthest bounds the distance of any colour of the cube to its nearest entry.
  // Plain 16-bit steps, which the compiler turns into vector instructions.
  const int16_t low[3] = {int16_t(red & 0xE0), int16_t(green & 0xE0), int16_t(blue & 0xE0)};
  const std::array<int16_t, 256>* channels[3] = {&reds_, &greens_, &blues_};
  std::array<int16_t, 256> gaps{}, reaches{};
  for (int c = 0; c < 3; ++c) {
    const int16_t high = int16_t(low[c] + 31);
    for (int i = 0; i < 256; ++i) {
      const int16_t value = (*channels[c])[i];
      gaps[i] = int16_t(gaps[i] + std::max<int16_t>(int16_t(low[c] - value), 0) + std::max<int16_t>(int16_t(value - high), 0));
      reaches[i] = int16_t(reaches[i] + std::max<int16_t>(int16_t(value - low[c]), int16_t(high - value)));
    }
  }
  const int16_t bound = *std::min_element(reaches.begin(), reaches.end());
  const int found = int(std::count_if(gaps.begin(), gaps.begin() + colors_, [&](int16_t gap) { return gap <= bound; }));
  cube.first = int(candidates_.size());
  cube.count = (found + kBlock - 1) / kBlock * kBlock;
  candidates_.resize(candidates_.size() + 4 * size_t(cube.count), kFar);
  int16_t* const candidate = candidates_.data() + cube.first;
  for (int i = 0, j = 0; i < colors_; ++i)
    if (gaps[i] <= bound) {
      candidate[j] = reds_[i], candidate[cube.count + j] = greens_[i], candidate[2 * cube.count + j] = blues_[i];
      candidate[3 * cube.count + j++] = int16_t(i);
    }
  return cube;
}

uint8_t TFastColorLookup::Nearest(uint8_t red, uint8_t green, uint8_t blue) {
  const Cube& cube = CubeOf(red, green, blue);
  const int count = cube.count;
  const int16_t* const reds = candidates_.data() + cube.first;
  const int16_t *const greens = reds + count, *const blues = greens + count, *const indexes = blues + count;
  // The candidates' distances a block at a time without branches, which the compiler turns
  // into vector instructions; then the first candidate at the smallest distance.
  std::array<int16_t, 256> distances;
  int16_t best = INT16_MAX;
  for (int block = 0; block < count; block += kBlock)
    for (int i = block; i < block + kBlock; ++i) {
      const int16_t distance = static_cast<int16_t>(std::abs(int16_t(red - reds[i])) + std::abs(int16_t(green - greens[i])) +
                                                    std::abs(int16_t(blue - blues[i])));
      distances[i] = distance;
      best = std::min(best, distance);
    }
  const int first = int(std::find(distances.begin(), distances.begin() + count, best) - distances.begin());
  return first < count ? uint8_t(indexes[first]) : 0;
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
