#pragma once
#include <cstdint>

#include "gif/ColorReduction.h"

class TGIFImage;

// Passes of OptimizeImage.
enum TGIFOptimizeOption : uint8_t {
  OptimizeCropBorders = 0x01,   // crop transparent borders, drop frames that become empty
  OptimizeMergePixels = 0x02,   // pixels the previous frame already shows become transparent
  OptimizeCleanup = 0x04,       // drop what changes nothing: transparency, disposal, extensions
  OptimizeColorMaps = 0x08,     // sort every colour table by use
  OptimizeReduceColors = 0x10,  // asks for colour reduction (see OptimizeImage)
};

// Shrinks the picture in place before it is saved, keeping how it looks: every frame as a
// viewer composes it stays the same, with the same timing and loops. Painters are stopped
// and the painter list stays locked meanwhile; progress is "Optimizing...". Without
// OptimizeCleanup, OptimizeReduceColors with the given-palette method raises "Invalid
// reduction method" (after the other passes); no colours are reduced otherwise.
void OptimizeImage(TGIFImage& image, uint8_t options, TColorReduction method, int bits, TDitherMode mode);
