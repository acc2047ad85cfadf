// gifraw decode IN.gif OUTDIR|-
//   Prints "screen W H frames N" and one line per frame
//   "frame I LEFT TOP WIDTH HEIGHT TRANSPARENT_INDEX INTERLACED" and, unless OUTDIR is
//   "-", writes OUTDIR/frame-I.rgba (the frame's own pixels, transparent ones with alpha
//   0) and OUTDIR/frame-I.idx (its colour indexes). Warnings go to standard error as
//   "warning: TEXT"; a failure prints "error: CLASS: TEXT" and exits with 1.
// gifraw composite IN.gif OUTDIR RED GREEN BLUE
//   Paints the frames one after another, as the animation painter does with
//   transparency, on a canvas of the picture's size filled with the colour, and writes
//   OUTDIR/canvas-I.rgb (red, green, blue) after each frame: the frames as a viewer shows
//   them. Prints "frame I UNITS" for each, the hundredths of a second the animation
//   painter shows it for, then "screen W H frames N".
// gifraw optimize IN.gif OUT.gif
//   Loads and writes the picture's data with optimisation on writing (every pass: crop,
//   merge, clean-up, colour tables).
// gifraw resave IN.gif OUT.gif
//   Loads and writes the picture's data without optimising.
// gifraw encode OUT.gif lzw|rle WIDTH HEIGHT PALETTE.rgb [--interlace] FRAME.idx...
//   Writes a GIF whose global colour table is PALETTE.rgb (red, green, blue triplets)
//   with one full-size frame per index file.
// gifraw encode-rgba OUT.gif lzw|rle WIDTH HEIGHT METHOD MODE BITS FRAME.rgba...
//   Writes a GIF with one full-size frame per RGBA file (alpha is ignored); the
//   colours are reduced with the reduction method, dithering mode and bits given
//   (method 0 keeps them exactly, at most 256 per frame).
// gifraw reduce IN.bmp OUT.bmp METHOD MODE BITS
//   Reduces the colours of a bitmap (reduction method and dithering mode by number)
//   and writes the 8-bit result.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "gif/ColorReduction.h"
#include "gif/GIFCompositor.h"
#include "gif/GIFImage.h"
#include "gif/GIFPainter.h"
#include "graphics/BitmapCanvas.h"
#include "io/MemoryStream.h"
#include "rt/Exception.h"

namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Exception("Cannot open " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) throw Exception("Cannot write " + path);
}

void Warn(const void*, int, const std::string& message) { std::cerr << "warning: " << message << "\n"; }

int Decode(const std::string& input, const std::string& outDir) {
  TGIFImage image;
  image.OnWarning = Warn;
  TMemoryStream stream(ReadFile(input));
  image.LoadFromStream(stream);
  std::cout << "screen " << image.Width() << " " << image.Height() << " frames " << image.Images().Count() << "\n";
  for (int i = 0; i < image.Images().Count(); ++i) {
    TGIFSubImage& frame = image.Images()[i];
    const int transparent = frame.TransparentIndex();
    std::cout << "frame " << i << " " << frame.Left() << " " << frame.Top() << " " << frame.Width() << " "
              << frame.Height() << " " << transparent << " " << (frame.Interlaced() ? 1 : 0) << "\n";
    if (outDir == "-" || frame.Empty()) continue;
    const TGIFColorMap& table = frame.ActiveColorMap();
    std::vector<uint8_t> rgba;
    rgba.reserve(frame.Pixels().size() * 4);
    for (uint8_t index : frame.Pixels()) {
      const uint8_t* c = index < table.Count() ? table.Triplet(index) : nullptr;
      rgba.insert(rgba.end(), {c ? c[0] : uint8_t(0), c ? c[1] : uint8_t(0), c ? c[2] : uint8_t(0),
                               uint8_t(index == transparent ? 0 : 255)});
    }
    const std::string base = outDir + "/frame-" + std::to_string(i);
    WriteFile(base + ".rgba", rgba.data(), rgba.size());
    WriteFile(base + ".idx", frame.Pixels().data(), frame.Pixels().size());
  }
  return 0;
}

int Composite(char** argv) {
  TGIFImage image;
  image.OnWarning = Warn;
  TMemoryStream stream(ReadFile(argv[2]));
  image.LoadFromStream(stream);
  const TColor color = RGBColor(uint8_t(std::stoi(argv[4])), uint8_t(std::stoi(argv[5])), uint8_t(std::stoi(argv[6])));
  TBitmap screen(image.Width(), image.Height(), TPixelFormat::pf24bit);
  TBitmapCanvas canvas(screen);
  canvas.FillRect({0, 0, image.Width(), image.Height()}, color);
  TGIFCompositor compositor(image, DrawOptTransparent, {0, 0, image.Width(), image.Height()}, canvas);
  int previous = 1;
  for (int i = 0; i < image.Images().Count(); ++i) {
    const TGIFGraphicControlExtension* control = image.Images()[i].GraphicControlExtension();
    const int disposal = control ? int(control->Disposal()) : 1;
    compositor.Paint(i, disposal, previous);
    previous = disposal;
    std::cout << "frame " << i << " " << TGIFPainter::DelayUnits(image.Images()[i], true) << "\n";
    std::vector<uint8_t> rgb;
    for (int y = 0; y < screen.Height(); ++y)
      for (int x = 0; x < screen.Width(); ++x) {
        const TColor c = screen.PixelColor(x, y);
        rgb.insert(rgb.end(), {RedOf(c), GreenOf(c), BlueOf(c)});
      }
    WriteFile(std::string(argv[3]) + "/canvas-" + std::to_string(i) + ".rgb", rgb.data(), rgb.size());
  }
  std::cout << "screen " << image.Width() << " " << image.Height() << " frames " << image.Images().Count() << "\n";
  return 0;
}

int Resave(char** argv, bool optimize) {
  TGIFImage image;
  image.OnWarning = Warn;
  TMemoryStream in(ReadFile(argv[2]));
  image.LoadFromStream(in);
  TGIFImage::OptimizeOnWrite = optimize;
  TMemoryStream out;
  image.WriteData(out);
  WriteFile(argv[3], out.Memory(), out.Size());
  return 0;
}

int Encode(int argc, char** argv) {
  if (argc < 8) throw Exception("encode needs OUT.gif lzw|rle WIDTH HEIGHT PALETTE.rgb FRAME.idx...");
  TGIFImage image;
  image.OnWarning = Warn;
  image.Compression = std::string(argv[3]) == "rle" ? TGIFCompression::gcRLE : TGIFCompression::gcLZW;
  const int width = std::stoi(argv[4]);
  const int height = std::stoi(argv[5]);
  const std::vector<uint8_t> palette = ReadFile(argv[6]);
  for (size_t i = 0; i + 2 < palette.size(); i += 3)
    image.GlobalColorMap().AppendColor(RGBColor(palette[i], palette[i + 1], palette[i + 2]));
  image.Header().SetWidth(static_cast<uint16_t>(width));
  image.Header().SetHeight(static_cast<uint16_t>(height));
  bool interlace = false;
  for (int a = 7; a < argc; ++a) {
    if (std::string(argv[a]) == "--interlace") {
      interlace = true;
      continue;
    }
    const std::vector<uint8_t> pixels = ReadFile(argv[a]);
    if (pixels.size() != size_t(width) * height) throw Exception(std::string("Wrong size of ") + argv[a]);
    auto frame = std::make_unique<TGIFSubImage>(&image);
    frame->SetBounds(0, 0, static_cast<uint16_t>(width), static_cast<uint16_t>(height));
    frame->SetInterlaced(interlace);
    std::copy(pixels.begin(), pixels.end(), frame->Data());
    image.AddFrame(std::move(frame));
  }
  TMemoryStream out;
  image.SaveToStream(out);
  WriteFile(argv[2], out.Memory(), out.Size());
  return 0;
}

int EncodeRgba(int argc, char** argv) {
  if (argc < 10) throw Exception("encode-rgba needs OUT.gif lzw|rle WIDTH HEIGHT METHOD MODE BITS FRAME.rgba...");
  TGIFImage image;
  image.OnWarning = Warn;
  image.Compression = std::string(argv[3]) == "rle" ? TGIFCompression::gcRLE : TGIFCompression::gcLZW;
  const int width = std::stoi(argv[4]);
  const int height = std::stoi(argv[5]);
  image.ColorReduction = static_cast<uint8_t>(std::stoi(argv[6]));
  image.DitherMode = static_cast<uint8_t>(std::stoi(argv[7]));
  image.ReductionBits = std::stoi(argv[8]);
  image.Header().SetWidth(static_cast<uint16_t>(width));
  image.Header().SetHeight(static_cast<uint16_t>(height));
  for (int a = 9; a < argc; ++a) {
    const std::vector<uint8_t> rgba = ReadFile(argv[a]);
    if (rgba.size() != size_t(width) * height * 4) throw Exception(std::string("Wrong size of ") + argv[a]);
    TBitmap bitmap(width, height, TPixelFormat::pf24bit);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint8_t* in = &rgba[(size_t(y) * width + x) * 4];
        uint8_t* out = bitmap.ScanLine(y) + x * 3;
        out[0] = in[2], out[1] = in[1], out[2] = in[0];
      }
    image.AddFrame(bitmap);
  }
  TMemoryStream out;
  image.SaveToStream(out);
  WriteFile(argv[2], out.Memory(), out.Size());
  return 0;
}

int Reduce(char** argv) {
  TBitmap source;
  TMemoryStream in(ReadFile(argv[2]));
  source.LoadFromStream(in);
  const auto reduced = ReduceBitmapColors(source, static_cast<TColorReduction>(std::stoi(argv[4])),
                                          static_cast<TDitherMode>(std::stoi(argv[5])), {}, std::stoi(argv[6]));
  TMemoryStream out;
  reduced->SaveToStream(out);
  WriteFile(argv[3], out.Memory(), out.Size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "decode" && argc == 4) return Decode(argv[2], argv[3]);
    if (command == "composite" && argc == 7) return Composite(argv);
    if (command == "optimize" && argc == 4) return Resave(argv, true);
    if (command == "resave" && argc == 4) return Resave(argv, false);
    if (command == "encode") return Encode(argc, argv);
    if (command == "encode-rgba") return EncodeRgba(argc, argv);
    if (command == "reduce" && argc == 7) return Reduce(argv);
    std::cerr << "usage: gifraw decode IN.gif OUTDIR|-\n"
                 "       gifraw composite IN.gif OUTDIR RED GREEN BLUE\n"
                 "       gifraw optimize IN.gif OUT.gif\n"
                 "       gifraw resave IN.gif OUT.gif\n"
                 "       gifraw encode OUT.gif lzw|rle WIDTH HEIGHT PALETTE.rgb [--interlace] FRAME.idx...\n"
                 "       gifraw encode-rgba OUT.gif lzw|rle WIDTH HEIGHT METHOD MODE BITS FRAME.rgba...\n"
                 "       gifraw reduce IN.bmp OUT.bmp METHOD MODE BITS\n";
    return 2;
  } catch (const Exception& e) {
    std::cout.flush();
    std::cerr << "error: " << e.ClassName() << ": " << e.Message() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 1;
  }
}
