#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Standard Base64: the alphabet A-Z a-z 0-9 + /, "=" padding, no line breaks.
std::string Base64EncodeString(std::string_view text);
std::string Base64EncodeBuffer(const void* bytes, size_t count);

// A text whose length is not a multiple of 4 decodes to an empty result. Characters
// outside the alphabet are not reported; they stand for zero bits.
std::string Base64DecodeString(std::string_view text);
