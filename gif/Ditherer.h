#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "gif/ColorLookup.h"

// Maps the pixels of a picture to palette indexes through a colour lookup, walking the
// rows in serpentine order (left to right, then right to left). The base engine takes
// the nearest colour and spreads no error.
class TDitherEngine {
 public:
  TDitherEngine(int width, TColorLookup& lookup) : lookup_(lookup), width_(width) {}
  virtual ~TDitherEngine() = default;

  // The index for the pixel at the current column; then the column moves on.
  virtual uint8_t Dither(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                         uint8_t& outBlue);
  // Passes over the pixel at the current column, spreading no error.
  void Skip() { column_ += direction_; }
  // Call after each row: the direction reverses.
  virtual void NextLine();

  int Direction() const { return direction_; }
  int Column() const { return column_; }

 protected:
  TColorLookup& lookup_;
  int width_;
  int direction_ = 1;
  int column_ = 0;
};

// One cell of an error-diffusion kernel: a weight for a pixel `row` rows below the
// current one and `offset` columns along the direction of travel.
struct TKernelCell {
  int row;
  int offset;
  int weight;
};

// Spreads each pixel's colour error to pixels not yet visited by a kernel whose weights
// add up to the divisor.
class TErrorDiffusionDitherer : public TDitherEngine {
 public:
  TErrorDiffusionDitherer(int width, TColorLookup& lookup, std::vector<TKernelCell> kernel, int divisor);
  uint8_t Dither(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                 uint8_t& outBlue) override;
  void NextLine() override;

 private:
  void PointRows();

  // Error rows per channel: rows_[channel][row][cell], column c at cell c + margin_;
  // line_[channel][row] points at the row's cell of column 0.
  std::array<std::vector<std::vector<int32_t>>, 3> rows_;
  std::array<std::vector<int32_t*>, 3> line_;
  std::vector<TKernelCell> kernel_;
  int divisor_;
  int margin_;
};

// Floyd-Steinberg: 7/16 ahead, 3/16, 5/16 and 1/16 on the next row.
class TFloydSteinbergDitherer : public TErrorDiffusionDitherer {
 public:
  TFloydSteinbergDitherer(int width, TColorLookup& lookup);
};

class TStuckiDitherer : public TErrorDiffusionDitherer {
 public:
  TStuckiDitherer(int width, TColorLookup& lookup);
};

class TSierraDitherer : public TErrorDiffusionDitherer {
 public:
  TSierraDitherer(int width, TColorLookup& lookup);
};

// Jarvis, Judice and Ninke.
class TJaJuNiDitherer : public TErrorDiffusionDitherer {
 public:
  TJaJuNiDitherer(int width, TColorLookup& lookup);
};

// Stevenson and Arce.
class TSteveArcheDitherer : public TErrorDiffusionDitherer {
 public:
  TSteveArcheDitherer(int width, TColorLookup& lookup);
};

class TBurkesDitherer : public TErrorDiffusionDitherer {
 public:
  TBurkesDitherer(int width, TColorLookup& lookup);
};
