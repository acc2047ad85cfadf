// Fuzz target for the GIF decoder. With clang's libFuzzer:
//   cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DQUILLORY_FUZZ=ON
//   build/fuzz/tests/gif/fuzz/GIFDecoderFuzz -max_total_time=60 tests/gif/fuzz/seeds
// Without libFuzzer (QUILLORY_SANITIZE=ON builds) the same target runs as a bounded
// mutation loop: GIFDecoderFuzz SEED.gif... [-runs=N]
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "gif/GIFCompositor.h"
#include "gif/GIFImage.h"
#include "graphics/BitmapCanvas.h"
#include "io/MemoryStream.h"
#include "rt/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TGIFImage image;
  image.OnWarning = [](const void*, int, const std::string&) {};
  TMemoryStream stream(std::vector<uint8_t>(data, data + size));
  try {
    image.LoadFromStream(stream);
    // Encoding tens of megapixels (a tiny file may describe them) takes seconds under the
    // sanitizers and finds nothing that smaller frames do not.
    uint64_t pixels = 0;
    for (int i = 0; i < image.Images().Count(); ++i) pixels += image.Images()[i].Pixels().size();
    TMemoryStream out;
    if (!image.Empty() && pixels <= 1 << 22) image.SaveToStream(out);
    // Small pictures are also composed frame by frame and written optimised.
    if (!image.Empty() && int64_t(image.Width()) * image.Height() <= 1 << 16) {
      TBitmap screen(image.Width(), image.Height(), TPixelFormat::pf24bit);
      TBitmapCanvas canvas(screen);
      TGIFCompositor compositor(image, DrawOptTransparent, {0, 0, image.Width(), image.Height()}, canvas);
      for (int i = 0; i < image.Images().Count() && i < 64; ++i) compositor.Paint(i, i % 4, (i + 3) % 4);
      TGIFImage::OptimizeOnWrite = true;
      TMemoryStream optimized;
      image.WriteData(optimized);
    }
  } catch (const Exception&) {
  }
  return 0;
}

#ifndef QUILLORY_LIBFUZZER
int main(int argc, char** argv) {
  std::vector<std::vector<uint8_t>> seeds;
  long runs = 20000;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-runs=", 6) == 0) {
      runs = std::stol(argv[i] + 6);
      continue;
    }
    std::ifstream in(argv[i], std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (seeds.empty()) {
    std::cerr << "usage: GIFDecoderFuzz SEED.gif... [-runs=N]\n";
    return 2;
  }
  std::mt19937 random(12345);
  for (long run = 0; run < runs; ++run) {
    std::vector<uint8_t> data = seeds[random() % seeds.size()];
    for (int edits = 1 + random() % 8; edits > 0 && !data.empty(); --edits) {
      const size_t at = random() % data.size();
      switch (random() % 4) {
        case 0: data[at] ^= uint8_t(1 << (random() % 8)); break;
        case 1: data[at] = uint8_t(random()); break;
        case 2: data.resize(at); break;
        case 3: data.insert(data.begin() + at, uint8_t(random())); break;
      }
    }
    LLVMFuzzerTestOneInput(data.data(), data.size());
  }
  std::cout << runs << " inputs decoded\n";
  return 0;
}
#endif
