// GIFBenchmark ANIMATION.gif PICTURE.bmp OUTDIR
// Prints, one per line, "NAME SECONDS UNITS" for: decoding the animation, encoding it
// again with LZW and with run-length codes, and reducing the picture's colours with
// the octree palette (nearest colour and Floyd-Steinberg). UNITS is the pixel count.
// The reduced pictures go to OUTDIR/quantize.bmp and OUTDIR/quantize-dither.bmp.
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "gif/ColorReduction.h"
#include "gif/GIFImage.h"
#include "io/MemoryStream.h"

namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The best of three runs, in seconds.
double Time(const std::function<void()>& work) {
  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

uint64_t PixelCount(const TGIFImage& image) {
  uint64_t pixels = 0;
  for (int i = 0; i < image.Images().Count(); ++i) pixels += image.Images()[i].Pixels().size();
  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: GIFBenchmark ANIMATION.gif PICTURE.bmp OUTDIR\n";
    return 2;
  }
  const std::vector<uint8_t> gif = ReadFile(argv[1]);
  TGIFImage image;
  const double decode = Time([&] {
    TMemoryStream stream(gif);
    image.LoadFromStream(stream);
  });
  const uint64_t pixels = PixelCount(image);
  std::cout << "decode " << decode << " " << pixels << "\n";
  for (TGIFCompression compression : {TGIFCompression::gcLZW, TGIFCompression::gcRLE}) {
    image.Compression = compression;
    const double encode = Time([&] {
      TMemoryStream out;
      image.SaveToStream(out);
    });
    std::cout << (compression == TGIFCompression::gcLZW ? "encode-lzw " : "encode-rle ") << encode << " " << pixels << "\n";
  }
  TBitmap picture;
  TMemoryStream bitmapStream(ReadFile(argv[2]));
  picture.LoadFromStream(bitmapStream);
  const uint64_t picturePixels = uint64_t(picture.Width()) * picture.Height();
  for (TDitherMode mode : {TDitherMode::dmNearest, TDitherMode::dmFloydSteinberg}) {
    std::unique_ptr<TBitmap> reduced;
    const double reduce = Time([&] { reduced = ReduceBitmapColors(picture, TColorReduction::rmQuantize, mode, {}, 8); });
    const std::string name = mode == TDitherMode::dmNearest ? "quantize" : "quantize-dither";
    std::cout << name << " " << reduce << " " << picturePixels << "\n";
    TMemoryStream out;
    reduced->SaveToStream(out);
    std::ofstream(std::string(argv[3]) + "/" + name + ".bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(out.Memory()), static_cast<std::streamsize>(out.Bytes().size()));
  }
  return 0;
}
