#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gif/GIFImage.h"
#include "io/MemoryStream.h"
#include "rt/Exception.h"

// Builds GIF streams byte by byte for tests.
class GifBytes {
 public:
  // "GIF89a", the screen descriptor and a global table of `colors` grays (none for 0).
  GifBytes& Header(int width, int height, int colors);
  GifBytes& Raw(const std::vector<int>& bytes);
  GifBytes& Text(const std::string& text);
  GifBytes& Descriptor(int left, int top, int width, int height, int flags = 0);
  // A graphic control extension with transparency on the given index.
  GifBytes& Transparency(int index);
  // Image data: the minimum code size, then (code, bit count) pairs packed least
  // significant bit first into sub-blocks of at most `blockSize` bytes, then the terminator.
  GifBytes& ImageData(int minimumCodeSize, const std::vector<std::pair<int, int>>& codes, int blockSize = 255);
  // Image data that sends a clear code before every pixel, so no table is built.
  GifBytes& Pixels(int minimumCodeSize, const std::vector<int>& pixels);
  GifBytes& Trailer() { return Raw({';'}); }

  std::vector<uint8_t> bytes;
};

// The outcome of loading a stream: the picture, the warnings, and the error text (empty
// when the load succeeded).
struct LoadResult {
  std::unique_ptr<TGIFImage> image;
  std::vector<std::string> warnings;
  std::string error;
  int64_t position = 0;
};

LoadResult LoadGif(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> SaveGif(TGIFImage& image);
