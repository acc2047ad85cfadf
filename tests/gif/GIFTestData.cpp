/*
 * Builds GIF streams byte by byte for tests and runs them through TGIFImage in memory. Each
 * builder call appends to the public bytes vector and returns the builder, so a stream is written
 * by chaining calls in file order, ending with Trailer. Pixels turns indices into codes for
 * ImageData, which packs them into sub-blocks. LoadGif and SaveGif run bytes through the picture's
 * loader and saver.
 */
#include "GIFTestData.h"

GifBytes& GifBytes::Header(int width, int height, int colors) {
  Text("GIF89a");
  int sizeField = 0;
  while (colors > (2 << sizeField)) ++sizeField;
  Raw({width & 255, width >> 8, height & 255, height >> 8, colors ? 0x80 | sizeField : 0, 0, 0});
  for (int i = 0; colors && i < (2 << sizeField); ++i) Raw({i * 3 % 256, i * 3 % 256, i * 3 % 256});
  return *this;
}

GifBytes& GifBytes::Raw(const std::vector<int>& values) {
  for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
  return *this;
}

GifBytes& GifBytes::Text(const std::string& text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
  return *this;
}

GifBytes& GifBytes::Descriptor(int left, int top, int width, int height, int flags) {
  return Raw({',', left & 255, left >> 8, top & 255, top >> 8, width & 255, width >> 8, height & 255, height >> 8, flags});
}

GifBytes& GifBytes::Transparency(int index) { return Raw({'!', 0xF9, 4, 1, 0, 0, index, 0}); }

GifBytes& GifBytes::ImageData(int minimumCodeSize, const std::vector<std::pair<int, int>>& codes, int blockSize) {
  std::vector<uint8_t> packed;
  uint32_t bucket = 0;
  int count = 0;
  for (auto [code, bits] : codes) {
    bucket |= uint32_t(code) << count;
    count += bits;
    for (; count >= 8; count -= 8, bucket >>= 8) packed.push_back(static_cast<uint8_t>(bucket));
  }
  if (count > 0) packed.push_back(static_cast<uint8_t>(bucket));
  Raw({minimumCodeSize});
  for (size_t i = 0; i < packed.size(); i += blockSize) {
    const size_t n = std::min<size_t>(blockSize, packed.size() - i);
    bytes.push_back(static_cast<uint8_t>(n));
    bytes.insert(bytes.end(), packed.begin() + i, packed.begin() + i + n);
  }
  return Raw({0});
}

GifBytes& GifBytes::Pixels(int minimumCodeSize, const std::vector<int>& pixels) {
  const int clear = 1 << minimumCodeSize, bits = minimumCodeSize + 1;
  std::vector<std::pair<int, int>> codes;
  for (int p : pixels) codes.push_back({clear, bits}), codes.push_back({p, bits});
  codes.push_back({clear + 1, bits});
  return ImageData(minimumCodeSize, codes);
}

LoadResult LoadGif(const std::vector<uint8_t>& bytes) {
  LoadResult result;
  result.image = std::make_unique<TGIFImage>();
  // The handler captures result by reference, so it is cleared before the return moves result out
  // of this frame.
  result.image->OnWarning = [&result](const void*, int, const std::string& message) { result.warnings.push_back(message); };
  TMemoryStream stream(bytes);
  try {
    result.image->LoadFromStream(stream);
  } catch (const Exception& e) {
    result.error = e.Message();
  }
  // Read even after an error, so tests see where loading stopped.
  result.position = stream.Position();
  result.image->OnWarning = nullptr;
  return result;
}

std::vector<uint8_t> SaveGif(TGIFImage& image) {
  TMemoryStream stream;
  image.SaveToStream(stream);
  return stream.Bytes();
}
