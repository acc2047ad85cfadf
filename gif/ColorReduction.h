#pragma once
#include <memory>

#include "graphics/Bitmap.h"

// Palettes of ReduceBitmapColors.
enum class TColorReduction : uint8_t {
  rmNone = 0,             // a 24-bit copy
  rmWindows20 = 1,        // the platform's 20 system colours
  rmWindows256 = 2,       // the platform's halftone palette
  rmWindowsGray = 3,      // 4 grays
  rmMonochrome = 4,       // black and white
  rmGrayScale = 5,        // 256 grays
  rmNetscape = 6,         // the 216-colour cube
  rmQuantize = 7,         // 2^bits colours found in the picture
  rmQuantizeWindows = 8,  // 236 colours found in the picture and the 20 system colours
  rmPalette = 9           // the caller's palette
};

// Error-diffusion modes of ReduceBitmapColors.
enum class TDitherMode : uint8_t {
  dmNearest = 0,
  dmFloydSteinberg = 1,
  dmStucki = 2,
  dmSierra = 3,
  dmJaJuNI = 4,
  dmSteveArche = 5,
  dmBurkes = 6
};

// A new 8-bit bitmap (24-bit for rmNone) with the picture's colours reduced to the
// method's palette and chosen by the dithering mode. The source is left as it is.
// Raises GIFException "Invalid reduction method" for an unknown method or mode or an
// empty palette; `bits` (for rmQuantize) is clamped to 1..8.
std::unique_ptr<TBitmap> ReduceBitmapColors(const TBitmap& source, TColorReduction method, TDitherMode mode,
                                            const TLogPalette& customPalette, int bits);
