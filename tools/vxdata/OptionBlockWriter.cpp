/*
 * Builds the option block byte by byte: a fixed header, a zero directory count, the zlib-packed
 * options stream with its length, a four-byte check enciphered with the password, then the
 * zlib-packed own tables running to the end of the block. Integers and the date go in the
 * machine's own byte order.
 */
#include "OptionBlockWriter.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

#include "codecs/BlockCipher.h"
#include "io/MemoryStream.h"
#include "options/OptionsStream.h"
#include "options/VeltrixModuleOptions.h"

namespace {

constexpr uint32_t kMagic = 0x000FAB10;

template <class T>
void Put(T value, std::vector<uint8_t>& out) {
  uint8_t bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.insert(out.end(), bytes, bytes + sizeof value);
}

std::vector<uint8_t> Compressed(const std::vector<uint8_t>& data) {
  // compressBound sizes the buffer for the worst case; compress2 sets size to the bytes actually
  // used, which the resize keeps.
  uLongf size = compressBound(data.size());
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, data.data(), data.size(), Z_BEST_COMPRESSION) != Z_OK)
    throw std::runtime_error("zlib could not compress the option block");
  out.resize(size);
  return out;
}

}  // namespace

std::vector<uint8_t> WriteOptionBlock(const TVeltrixModuleOptions& options, const std::vector<uint8_t>& ownTables, const std::string& password,
                                      double dateTime, uint8_t flags) {
  std::vector<uint8_t> block;
  Put<uint32_t>(kMagic, block);
  Put<uint16_t>(CurrentOptionsStreamVersion, block);
  Put<double>(dateTime, block);
  block.push_back(flags);
  block.push_back(0);
  // An empty directory: the component finds none of its routines through the block.
  Put<uint32_t>(0, block);
  TMemoryStream stream;
  TOptionsStreamWriter(options, stream).Write();
  const std::vector<uint8_t> packedOptions = Compressed(stream.Bytes());
  Put<uint32_t>(static_cast<uint32_t>(packedOptions.size()), block);
  block.insert(block.end(), packedOptions.begin(), packedOptions.end());
  uint8_t check[4];
  // The check is the magic's four bytes in memory order, enciphered under the key set from the
  // password.
  std::memcpy(check, &kMagic, sizeof check);
  SetCipherKey(password);
  EncryptBuffer(check, check, sizeof check);
  block.insert(block.end(), check, check + sizeof check);
  std::vector<uint8_t> tables;
  // The tables get a length prefix inside the compressed data; the packed tables carry none
  // outside it.
  Put<uint32_t>(static_cast<uint32_t>(ownTables.size()), tables);
  tables.insert(tables.end(), ownTables.begin(), ownTables.end());
  const std::vector<uint8_t> packedTables = Compressed(tables);
  block.insert(block.end(), packedTables.begin(), packedTables.end());
  return block;
}
