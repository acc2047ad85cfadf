#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// A 64-bit block cipher with a 128-bit key, used in cipher-block chaining; a last partial
// block is xored with the encryption of the chaining value. One key serves the whole
// process: callers remember the password it was made from and set it again only when the
// password changes.
using TCipherBlock = std::array<uint8_t, 8>;

// The key becomes the digest of the password, read as four big-endian 32-bit words.
void SetCipherKey(std::string_view password);
// Whether a key is set and was made from this password (an empty password too).
bool CipherKeyMadeFrom(std::string_view password);

// Blocks are read and written as two big-endian 32-bit words.
TCipherBlock EncryptBlock(const TCipherBlock& block);
TCipherBlock DecryptBlock(const TCipherBlock& block);

// Source and destination may be the same buffer.
void EncryptBuffer(const void* source, void* destination, size_t length);
void DecryptBuffer(const void* source, void* destination, size_t length);
