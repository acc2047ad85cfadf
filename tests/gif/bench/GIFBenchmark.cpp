// GIFBenchmark: the codec's side of gif_benchmark.py. Reads requests from standard input,
// one per line, does the work once and prints the seconds it took:
//   decode FILE.gif           the file from memory into frames
//   encode FILE.gif OUT.gif   the file's frames (decoded beforehand) again with LZW, to memory;
//                             the first time also written to OUT.gif for checking
//   quantize FILE.bmp OUT.bmp          octree palette of 256 colours, nearest colour
//   quantize-dither FILE.bmp OUT.bmp   the same with Floyd-Steinberg
// Inputs are read once and kept; reading them is not timed.
#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <memory>
#include <sstream>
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

void WriteFile(const std::string& path, const TMemoryStream& stream) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(stream.Memory()), static_cast<std::streamsize>(stream.Length()));
}

// A read-only stream over bytes kept elsewhere, as a file mapped or read into memory.
class TMemoryView : public TCustomMemoryStream {
 public:
  explicit TMemoryView(const std::vector<uint8_t>& bytes) {
    SetPointer(const_cast<uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size()));
  }
};

template <class Work>
double Seconds(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class TBench {
 public:
  double Run(const std::string& operation, const std::string& input, const std::string& output) {
    if (operation == "decode") return Decode(input);
    if (operation == "encode") return Encode(input, output);
    if (operation == "quantize") return Quantize(input, output, TDitherMode::dmNearest);
    if (operation == "quantize-dither") return Quantize(input, output, TDitherMode::dmFloydSteinberg);
    throw std::runtime_error("unknown operation " + operation);
  }

 private:
  const std::vector<uint8_t>& Bytes(const std::string& path) {
    auto& bytes = files_[path];
    if (bytes.empty()) bytes = ReadFile(path);
    return bytes;
  }

  double Decode(const std::string& path) {
    const std::vector<uint8_t>& gif = Bytes(path);
    TGIFImage image;
    return Seconds([&] {
      TMemoryView stream(gif);
      image.LoadFromStream(stream);
    });
  }

  double Encode(const std::string& path, const std::string& output) {
    auto& image = images_[path];
    if (!image) {
      image = std::make_unique<TGIFImage>();
      TMemoryView stream(Bytes(path));
      image->LoadFromStream(stream);
    }
    TMemoryStream out;
    const double seconds = Seconds([&] { image->SaveToStream(out); });
    if (written_.insert(output).second) WriteFile(output, out);
    return seconds;
  }

  double Quantize(const std::string& path, const std::string& output, TDitherMode mode) {
    auto& picture = pictures_[path];
    if (!picture) {
      picture = std::make_unique<TBitmap>();
      TMemoryView stream(Bytes(path));
      picture->LoadFromStream(stream);
    }
    std::unique_ptr<TBitmap> reduced;
    const double seconds = Seconds([&] { reduced = ReduceBitmapColors(*picture, TColorReduction::rmQuantize, mode, {}, 8); });
    if (written_.insert(output).second) {
      TMemoryStream out;
      reduced->SaveToStream(out);
      WriteFile(output, out);
    }
    return seconds;
  }

  std::map<std::string, std::vector<uint8_t>> files_;
  std::map<std::string, std::unique_ptr<TGIFImage>> images_;
  std::map<std::string, std::unique_ptr<TBitmap>> pictures_;
  std::set<std::string> written_;
};

}  // namespace

int main() {
  TBench bench;
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream request(line);
    std::string operation, input, output;
    request >> operation >> input >> output;
    std::cout << bench.Run(operation, input, output) << std::endl;
  }
  return 0;
}
