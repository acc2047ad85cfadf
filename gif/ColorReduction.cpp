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
  TBitmap source24;
  source24.Assign(source);
  TDIBReader reader(source24, TPixelFormat::pf24bit);
  PaletteChoice choice = ChoosePalette(method, source24, customPalette, bits);
  if (choice.lookup->Colors() == 0) RaiseGIFError("Invalid reduction method");
  std::unique_ptr<TDitherEngine> ditherer = CreateDitherer(mode, source.Width(), *choice.lookup);
  TDIBWriter writer(*result, choice.palette, source.Height(), source.Width(), TPixelFormat::pf8bit);
  for (int32_t y = 0; y < source.Height(); ++y) {
    const uint8_t* in = reader.ScanLine(y);
    uint8_t* out = writer.ScanLine(y);
    uint8_t r, g, b;
    for (int x = ditherer->Column(); x >= 0 && x < source.Width(); x = ditherer->Column())
      out[x] = ditherer->Dither(in[x * 3 + 2], in[x * 3 + 1], in[x * 3], r, g, b);
    ditherer->NextLine();
  }
  writer.Commit();
  return result;
}
