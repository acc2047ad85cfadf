#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rt/Exception.h"

// Raised for any zlib failure; the message is zlib's own text for the result code.
QUILLORY_EXCEPTION_CLASS(EZLibError, Exception)

// Inflates a complete zlib stream. The output grows in steps of the input length rounded
// up to a multiple of 256. A stream that ends early, is damaged or needs a preset
// dictionary raises EZLibError.
std::vector<uint8_t> DecompressBuf(const void* input, size_t length);
