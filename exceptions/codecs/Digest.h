#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

using TDigest = std::array<uint8_t, 16>;

// The 128-bit digest from which cipher keys are made: the MD5 rounds and padding, except
// that the one 64-byte work buffer is zeroed only once per call. From 56 bytes of input
// on, the padding of the last block therefore carries the bytes of the block before it,
// and the result is no longer the standard MD5 digest. Stored enciphered data relies on
// exactly this rule.
TDigest ComputeDigest(const void* bytes, size_t length);
