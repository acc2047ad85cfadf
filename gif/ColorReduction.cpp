#include "gif/ColorReduction.h"

#include <algorithm>

#include "gif/ColorLookup.h"
#include "gif/ColorQuantizer.h"
#include "gif/DIB.h"
#include "gif/Ditherer.h"
#include "gif/GIFException.h"
#include "gif/GIFUtils.h"

namespace {

struct PaletteChoice {
  TLogPalette palette;
  std::unique_ptr<TColorLookup> lookup;
};

PaletteChoice ChoosePalette(TColorReduction method, const TBitmap& source24, const TLogPalette& custom, int bits) {
  PaletteChoice choice;
  switch (method) {
    case TColorReduction::rmWindows20: choice.palette = SystemPaletteColors(); break;
    case TColorReduction::rmWindows256: choice.palette = CreateHalftoneScreenPalette(); break;
    case TColorReduction::rmWindowsGray: choice.palette = CreateGray4Palette(); break;
    case TColorReduction::rmMonochrome:
      choice.palette = CreateBlackWhitePalette();
      choice.lookup = std::make_unique<TMonochromeLookup>();
      break;
    case TColorReduction::rmGrayScale:
      choice.palette = CreateGray256Palette();
      choice.lookup = std::make_unique<TGrayScaleLookup>();
      break;
    case TColorReduction::rmNetscape:
      choice.palette = CreateColorCubePalette();
      choice.lookup = std::make_unique<TNetscapeColorLookup>();
      break;
    case TColorReduction::rmQuantize: choice.palette = BuildOctreePalette(source24, 1 << std::clamp(bits, 1, 8), 8, false); break;
    case TColorReduction::rmQuantizeWindows: choice.palette = BuildOctreePalette(source24, 256, 8, true); break;
    case TColorReduction::rmPalette: choice.palette = custom; break;
    default: RaiseGIFError("Invalid reduction method");
  }
  if (!choice.lookup) choice.lookup = std::make_unique<TFastColorLookup>(choice.palette);
  return choice;
}

std::unique_ptr<TDitherEngine> CreateDitherer(TDitherMode mode, int width, TColorLookup& lookup) {
  switch (mode) {
    case TDitherMode::dmNearest: return std::make_unique<TDitherEngine>(width, lookup);
    case TDitherMode::dmFloydSteinberg: return std::make_unique<TFloydSteinbergDitherer>(width, lookup);
    case TDitherMode::dmStucki: return std::make_unique<TStuckiDitherer>(width, lookup);
    case TDitherMode::dmSierra: return std::make_unique<TSierraDitherer>(width, lookup);
    case TDitherMode::dmJaJuNI: return std::make_unique<TJaJuNiDitherer>(width, lookup);
    case TDitherMode::dmSteveArche: return std::make_unique<TSteveArcheDitherer>(width, lookup);
    case TDitherMode::dmBurkes: return std::make_unique<TBurkesDitherer>(width, lookup);
  }
  RaiseGIFError("Invalid reduction method");
}

// Row loops for the usual cases without a virtual call per pixel: nearest colour and
// Floyd-Steinberg through a lookup of a known class. They walk the rows in the ditherers'
// serpentine order with the same arithmetic, so the lookups' cached answers and the
// results are the same as through the ditherer classes.
template <int Direction, class Lookup>
void NearestRow(const uint8_t* in, uint8_t* out, int width, Lookup& lookup) {
  // Every pixel asks: the look-ups do not depend on each other and overlap, where a test
  // for the previous pixel's answer would be mispredicted on photographs.
  uint8_t r, g, b;
  for (int i = 0; i < width; ++i) {
    const int x = Direction > 0 ? i : width - 1 - i;
    const uint8_t* pixel = in + x * 3;
    out[x] = lookup.Lookup(pixel[2], pixel[1], pixel[0], r, g, b);
  }
}

void NearestRows(TDIBReader& reader, TDIBWriter& writer, int width, int height, TFastColorLookup& lookup) {
  for (int y = 0; y < height; ++y) lookup.LookupRow(reader.ScanLine(y), writer.ScanLine(y), width, y % 2 == 0 ? 1 : -1);
}

template <class Lookup>
void NearestRows(TDIBReader& reader, TDIBWriter& writer, int width, int height, Lookup& lookup) {
  for (int y = 0; y < height; ++y) {
    if (y % 2 == 0)
      NearestRow<1>(reader.ScanLine(y), writer.ScanLine(y), width, lookup);
    else
      NearestRow<-1>(reader.ScanLine(y), writer.ScanLine(y), width, lookup);
  }
}

// A lookup's answer in one word, as TFastColorLookup::PackedLookup gives it.
template <class Lookup>
uint32_t PackedLookup(Lookup& lookup, uint8_t red, uint8_t green, uint8_t blue) {
  uint8_t r, g, b;
  const uint8_t index = lookup.Lookup(red, green, blue, r, g, b);
  return index | r << 8 | g << 16 | uint32_t(b) << 24;
}

uint32_t PackedLookup(TFastColorLookup& lookup, uint8_t red, uint8_t green, uint8_t blue) {
  return lookup.PackedLookup(red, green, blue);
}

// A channel corrected by its error, within 0-255. On photographs the error seldom leaves
// that range: a branch, predicted, keeps the clamp off the chain from pixel to pixel.
int Clamped(int value) {
  if (unsigned(value) > 255u) [[unlikely]]
    return value < 0 ? 0 : 255;
  return value;
}

// One row of Floyd-Steinberg in one direction (+1 or -1), errors in sixteenths. The
// error carried to the next pixel and the partial sums of the two columns below that still
// take shares stay in locals; each column of the next row is stored once, complete. The
// answer stays packed in one word: the loop is short of registers.
// A pixel whose key repeats the previous one's has the same answer. Skipping its lookup
// pays where keys repeat (flat areas of screenshots); on photographs the test is
// mispredicted and costs more than the lookup. Returns how many keys repeated, when
// skipping.
template <int Direction, bool SkipRepeats, class Lookup>
int FloydSteinbergRow(const uint8_t* in, uint8_t* out, int width, const int32_t* current, int32_t* next,
                      Lookup& lookup) {
  int carried[3] = {0, 0, 0}, behind[3] = {0, 0, 0}, below[3] = {0, 0, 0};
  uint32_t last = UINT32_MAX, answer = 0;
  int repeats = 0;
  int x = Direction > 0 ? 0 : width - 1;
  for (int i = 0; i < width; ++i, x += Direction) {
    const int32_t* here = current + (x + 1) * 3;
    const uint8_t* pixel = in + x * 3;
    const int corrected[3] = {Clamped(pixel[2] + (here[0] + carried[0] + 8) / 16),
                              Clamped(pixel[1] + (here[1] + carried[1] + 8) / 16),
                              Clamped(pixel[0] + (here[2] + carried[2] + 8) / 16)};
    const uint32_t key = (uint32_t(corrected[0]) << 16 | corrected[1] << 8 | corrected[2]) & Lookup::kSameAnswerMask;
    if (!SkipRepeats || key != last)
      answer = PackedLookup(lookup, uint8_t(corrected[0]), uint8_t(corrected[1]), uint8_t(corrected[2]));
    else
      ++repeats;
    last = key;
    out[x] = uint8_t(answer);
    int32_t* column = next + (x + 1 - Direction) * 3;  // the column behind, now complete
#pragma GCC unroll 3  // keeps the three channels' sums in registers
    for (int c = 0; c < 3; ++c) {
      const int error = corrected[c] - int(answer >> (8 * c + 8) & 0xFF);
      carried[c] = 7 * error;
      column[c] = behind[c] + 3 * error;
      behind[c] = below[c] + 5 * error;
      below[c] = error;
    }
  }
  int32_t* column = next + (x + 1 - Direction) * 3;  // the last pixel's column, then the margin
  for (int c = 0; c < 3; ++c) column[c] = behind[c], column[c + 3 * Direction] = below[c];
  return repeats;
}

template <class Lookup>
void FloydSteinbergRows(TDIBReader& reader, TDIBWriter& writer, int width, int height, Lookup& lookup) {
  // Errors of the current and the next row, three channels per column, one column of
  // margin on each side.
  std::vector<int32_t> current(size_t(width + 2) * 3, 0), next(size_t(width + 2) * 3, 0);
  // A row skips repeated keys when at least half of the keys repeated in the last row
  // that skipped; every 16th row skips, to look again.
  bool skip = true;
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = reader.ScanLine(y);
    uint8_t* out = writer.ScanLine(y);
    skip = skip || y % 16 == 0;
    int repeats;
    if (y % 2 == 0)
      repeats = skip ? FloydSteinbergRow<1, true>(in, out, width, current.data(), next.data(), lookup)
                     : FloydSteinbergRow<1, false>(in, out, width, current.data(), next.data(), lookup);
    else
      repeats = skip ? FloydSteinbergRow<-1, true>(in, out, width, current.data(), next.data(), lookup)
                     : FloydSteinbergRow<-1, false>(in, out, width, current.data(), next.data(), lookup);
    if (skip) skip = repeats * 2 >= width;
    current.swap(next);
    std::fill(next.begin(), next.end(), 0);
  }
}

// False when the mode has no row loop of its own.
template <class Lookup>
bool ReduceRows(TDitherMode mode, TDIBReader& reader, TDIBWriter& writer, int width, int height, Lookup& lookup) {
  if (mode == TDitherMode::dmNearest)
    NearestRows(reader, writer, width, height, lookup);
  else if (mode == TDitherMode::dmFloydSteinberg)
    FloydSteinbergRows(reader, writer, width, height, lookup);
  else
    return false;
  return true;
}

bool ReduceRowsOfKnownLookup(TDitherMode mode, TDIBReader& reader, TDIBWriter& writer, int width, int height,
                             TColorLookup& lookup) {
  if (auto* fast = dynamic_cast<TFastColorLookup*>(&lookup)) return ReduceRows(mode, reader, writer, width, height, *fast);
  if (auto* cube = dynamic_cast<TNetscapeColorLookup*>(&lookup)) return ReduceRows(mode, reader, writer, width, height, *cube);
  return false;
}

}  // namespace

std::unique_ptr<TBitmap> ReduceBitmapColors(const TBitmap& source, TColorReduction method, TDitherMode mode,
                                            const TLogPalette& customPalette, int bits) {
  auto result = std::make_unique<TBitmap>();
  if (method == TColorReduction::rmNone) {
    result->Assign(source);
    result->SetPixelFormat(TPixelFormat::pf24bit);
    return result;
  }
  if (uint8_t(mode) > uint8_t(TDitherMode::dmBurkes) || uint8_t(method) > uint8_t(TColorReduction::rmPalette))
    RaiseGIFError("Invalid reduction method");
  TDIBReader reader(source, TPixelFormat::pf24bit);
  PaletteChoice choice = ChoosePalette(method, reader.Bitmap(), customPalette, bits);
  if (choice.lookup->Colors() == 0) RaiseGIFError("Invalid reduction method");
  std::unique_ptr<TDitherEngine> ditherer = CreateDitherer(mode, source.Width(), *choice.lookup);
  TDIBWriter writer(*result, choice.palette, source.Height(), source.Width(), TPixelFormat::pf8bit);
  if (ReduceRowsOfKnownLookup(mode, reader, writer, source.Width(), source.Height(), *choice.lookup)) return result;
  for (int32_t y = 0; y < source.Height(); ++y) {
    const uint8_t* in = reader.ScanLine(y);
    uint8_t* out = writer.ScanLine(y);
    uint8_t r, g, b;
    for (int x = ditherer->Column(); x >= 0 && x < source.Width(); x = ditherer->Column())
      out[x] = ditherer->Dither(in[x * 3 + 2], in[x * 3 + 1], in[x * 3], r, g, b);
    ditherer->NextLine();
  }
  return result;
}
