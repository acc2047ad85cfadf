/*
 * Registers TGIFImage for "GIF" files with a factory that makes empty pictures, and unregisters it
 * by class name.
 */
#include "gif/GIFImage.h"
#include "graphics/GraphicFormats.h"

void RegisterGIFImageFormat() {
  TGraphicFormats::RegisterFileFormat("GIF", "GIF Image", "TGIFImage", [] { return std::make_unique<TGIFImage>(); });
}

void UnregisterGIFImageFormat() { TGraphicFormats::UnregisterGraphicClass("TGIFImage"); }
