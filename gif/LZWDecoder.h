#pragma once
#include "io/Stream.h"

class TGIFSubImage;

// Decodes one frame's image data (minimum code size, data sub-blocks, terminator) into
// the frame's pixel buffer, honouring the interlaced row order. The stream is left just
// after the image data's terminator whenever the data has one.
void DecodeImageData(TGIFSubImage& frame, TStream& stream);

// The most pixels that `dataBytes` bytes of image data can describe.
uint64_t MaxDecodablePixels(int64_t dataBytes);
