/*
 * Maps pixels to palette indexes in serpentine order. For each pixel of a row the caller calls
 * Dither (or Skip) once, following Column, and then calls NextLine once per row. The base engine
 * only looks up the colour and steps the column. The error-diffusion engine keeps, for each
 * channel, one error row per kernel row. It adds the current row's error to the pixel before the
 * lookup and spreads the new error through the kernel. NextLine retires the finished row and
 * reverses the direction.
 */
#include "gif/Ditherer.h"

#include <algorithm>

uint8_t TDitherEngine::Dither(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                              uint8_t& outBlue) {
  const uint8_t index = lookup_.Lookup(red, green, blue, outRed, outGreen, outBlue);
  column_ += direction_;
  return index;
}

void TDitherEngine::NextLine() {
  direction_ = -direction_;
  // After the flip, a rightward row starts at 0 and a leftward row at width - 1; e.g. width 5
  // starts at column 4.
  column_ = direction_ > 0 ? 0 : width_ - 1;
}

TErrorDiffusionDitherer::TErrorDiffusionDitherer(int width, TColorLookup& lookup, std::vector<TKernelCell> kernel,
                                                 int divisor)
    : TDitherEngine(width, lookup), kernel_(std::move(kernel)), divisor_(divisor), margin_(0) {
  int rowCount = 0;
  for (const TKernelCell& cell : kernel_) {
    // Stevenson and Arce's kernel gives margin 3 and four rows, so each row has width + 6 cells.
    // Offsets that run past either edge then land in padding, with no bounds test.
    margin_ = std::max(margin_, std::abs(cell.offset));
    rowCount = std::max(rowCount, cell.row + 1);
  }
  for (auto& channel : rows_) channel.assign(rowCount, std::vector<int32_t>(width + 2 * margin_, 0));
  PointRows();
}

// This must run again after every rotation, since line_ would otherwise keep the old row order.
void TErrorDiffusionDitherer::PointRows() {
  for (int c = 0; c < 3; ++c) {
    line_[c].clear();
    for (auto& row : rows_[c]) line_[c].push_back(row.data() + margin_);
  }
}

uint8_t TErrorDiffusionDitherer::Dither(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                                        uint8_t& outBlue) {
  const int column = column_;
  const uint8_t in[3] = {red, green, blue};
  int corrected[3];
  for (int c = 0; c < 3; ++c)
    corrected[c] = std::clamp(in[c] + (line_[c][0][column] + divisor_ / 2) / divisor_, 0, 255);
  const uint8_t index = lookup_.Lookup(uint8_t(corrected[0]), uint8_t(corrected[1]), uint8_t(corrected[2]), outRed,
                                       outGreen, outBlue);
  const int chosen[3] = {outRed, outGreen, outBlue};
  for (int c = 0; c < 3; ++c) {
    const int error = corrected[c] - chosen[c];
    if (error == 0) continue;
    int32_t* const* rows = line_[c].data();
    // The offset follows the direction of travel, so on a leftward row offset 1 lands at column -
    // 1.
    for (const TKernelCell& k : kernel_) rows[k.row][column + k.offset * direction_] += k.weight * error;
  }
  column_ += direction_;
  return index;
}

void TErrorDiffusionDitherer::NextLine() {
  for (auto& channel : rows_) {
    // The finished row is zeroed before it is rotated to the end, where it becomes the farthest
    // row and is empty.
    std::fill(channel[0].begin(), channel[0].end(), 0);
    std::rotate(channel.begin(), channel.begin() + 1, channel.end());
  }
  PointRows();
  TDitherEngine::NextLine();
}

// Each cell is {row, offset, weight}. In every kernel the weights add up to the divisor, e.g. 7 +
// 3 + 5 + 1 = 16.
TFloydSteinbergDitherer::TFloydSteinbergDitherer(int width, TColorLookup& lookup)
    : TErrorDiffusionDitherer(width, lookup, {{0, 1, 7}, {1, -1, 3}, {1, 0, 5}, {1, 1, 1}}, 16) {}

TStuckiDitherer::TStuckiDitherer(int width, TColorLookup& lookup)
    : TErrorDiffusionDitherer(width, lookup,
                              {{0, 1, 8}, {0, 2, 4},
                               {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2},
                               {2, -2, 1}, {2, -1, 2}, {2, 0, 4}, {2, 1, 2}, {2, 2, 1}},
                              42) {}

TSierraDitherer::TSierraDitherer(int width, TColorLookup& lookup)
    : TErrorDiffusionDitherer(width, lookup,
                              {{0, 1, 5}, {0, 2, 3},
                               {1, -2, 2}, {1, -1, 4}, {1, 0, 5}, {1, 1, 4}, {1, 2, 2},
                               {2, -1, 2}, {2, 0, 3}, {2, 1, 2}},
                              32) {}

TJaJuNiDitherer::TJaJuNiDitherer(int width, TColorLookup& lookup)
    : TErrorDiffusionDitherer(width, lookup,
                              {{0, 1, 7}, {0, 2, 5},
                               {1, -2, 3}, {1, -1, 5}, {1, 0, 7}, {1, 1, 5}, {1, 2, 3},
                               {2, -2, 1}, {2, -1, 3}, {2, 0, 5}, {2, 1, 3}, {2, 2, 1}},
                              48) {}

TSteveArcheDitherer::TSteveArcheDitherer(int width, TColorLookup& lookup)
    : TErrorDiffusionDitherer(width, lookup,
                              {{0, 2, 32},
                               {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16},
                               {2, -2, 12}, {2, 0, 26}, {2, 2, 12},
                               {3, -3, 5}, {3, -1, 12}, {3, 1, 12}, {3, 3, 5}},
                              200) {}

TBurkesDitherer::TBurkesDitherer(int width, TColorLookup& lookup)
    : TErrorDiffusionDitherer(width, lookup,
                              {{0, 1, 8}, {0, 2, 4},
                               {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}},
                              32) {}
