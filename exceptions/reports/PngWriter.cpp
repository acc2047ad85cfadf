/*
 * Builds a whole PNG file in memory from an 8-bit palette picture. TPngStream collects the bytes
 * and frames each chunk with its big-endian length and CRC. TDataChunks passes the rows through
 * zlib and hands each filled output buffer to the stream as an IDAT chunk, with a shorter last
 * chunk written by Finish. EncodePng writes the signature, IHDR, PLTE, the data chunks and IEND,
 * in that order.
 */
#include "reports/PngWriter.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace {

class TPngStream {
 public:
  void Bytes(const void* data, size_t count) { text_.append(static_cast<const char*>(data), count); }
  // ToBigEndian orders the bytes in memory most significant first, so the bytes come out in the
  // same order on any host.
  void Dword(uint32_t value) {
    const uint32_t bigEndian = ToBigEndian(value);
    Bytes(&bigEndian, 4);
  }
  // The length counts only the data, not the type or the CRC. The CRC covers the type followed by
  // the data. For IEND the length is 0 and the CRC covers just the four type letters.
  void Chunk(const char type[4], const void* data, size_t count) {
    Dword(static_cast<uint32_t>(count));
    Bytes(type, 4);
    Bytes(data, count);
    uint32_t crc = UpdateCrc32(0xFFFFFFFF, type, 4);
    crc = UpdateCrc32(crc, data, count);
    Dword(~crc);
  }
  std::string& Text() { return text_; }

 private:
  std::string text_;
};

// The image rows as a zlib stream; every filled output buffer becomes one IDAT chunk.
class TDataChunks {
 public:
  // The output buffer is exactly one chunk long, so every time it fills it becomes one full-size
  // IDAT chunk. A failed deflateInit throws before ResetOutput runs.
  explicit TDataChunks(TPngStream& png) : png_(png), buffer_(kPngDataChunkSize, '\0') {
    if (deflateInit(&stream_, 9) != Z_OK) throw std::runtime_error("PNG: deflateInit failed");
    ResetOutput();
  }
  ~TDataChunks() { deflateEnd(&stream_); }
  TDataChunks(const TDataChunks&) = delete;
  TDataChunks& operator=(const TDataChunks&) = delete;

  // Deflate is called until zlib has taken all the input. A call may fill the buffer and emit a
  // chunk in the middle of a row.
  void Write(const uint8_t* data, size_t count) {
    stream_.next_in = const_cast<Bytef*>(data);
    stream_.avail_in = static_cast<uInt>(count);
    while (stream_.avail_in > 0) Deflate(Z_NO_FLUSH);
  }
  // Z_FINISH is repeated until zlib reports the stream's end, and every full buffer along the way
  // becomes a chunk. Only bytes still left in the buffer form the last chunk. If the stream ended
  // by filling the buffer exactly, the buffer was reset and no empty chunk is written.
  void Finish() {
    while (Deflate(Z_FINISH) != Z_STREAM_END) {
    }
    if (stream_.avail_out < kPngDataChunkSize) png_.Chunk("IDAT", buffer_.data(), kPngDataChunkSize - stream_.avail_out);
  }

 private:
  int Deflate(int flush) {
    const int result = deflate(&stream_, flush);
    // zlib's Z_BUF_ERROR only means that no progress was possible on this call, so it is not
    // treated as a failure.
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) throw std::runtime_error("PNG: deflate failed");
    // A full buffer is flushed and reset at once, so the next deflate call always has room to
    // write.
    if (stream_.avail_out == 0) {
      png_.Chunk("IDAT", buffer_.data(), kPngDataChunkSize);
      ResetOutput();
    }
    return result;
  }
  void ResetOutput() {
    stream_.next_out = reinterpret_cast<Bytef*>(buffer_.data());
    stream_.avail_out = static_cast<uInt>(kPngDataChunkSize);
  }

  TPngStream& png_;
  std::string buffer_;
  z_stream stream_{};
};

}  // namespace

// Example: 13 becomes the bytes 00 00 00 0D in memory, which is how IHDR's width and height and
// every chunk length must appear.
uint32_t ToBigEndian(uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  uint32_t result;
  std::memcpy(&result, bytes, 4);
  return result;
}

uint32_t UpdateCrc32(uint32_t crc, const void* bytes, size_t count) {
  // zlib's crc32 inverts on entry and exit; undo both to keep the running value.
  return ~static_cast<uint32_t>(crc32(~crc & 0xFFFFFFFFul, static_cast<const Bytef*>(bytes), static_cast<uInt>(count)));
}

std::string EncodePng(const TIndexedPicture& picture) {
  TPngStream png;
  png.Bytes("\x89PNG\r\n\x1A\n", 8);

  // IHDR holds the width, the height, the bit depth and the colour type. Compression, filter
  // method and interlace stay 0, the only methods PNG defines plus no interlacing.
  uint8_t header[13] = {};
  const uint32_t width = ToBigEndian(picture.Width), height = ToBigEndian(picture.Height);
  std::memcpy(header, &width, 4);
  std::memcpy(header + 4, &height, 4);
  header[8] = 8;  // bit depth
  header[9] = 3;  // palette colours
  png.Chunk("IHDR", header, sizeof header);

  // Every one of the 256 entries is written, whether or not the picture uses it.
  uint8_t palette[768];
  for (size_t i = 0; i < 256; ++i) {
    palette[i * 3] = picture.Palette[i].Red;
    palette[i * 3 + 1] = picture.Palette[i].Green;
    palette[i * 3 + 2] = picture.Palette[i].Blue;
  }
  png.Chunk("PLTE", palette, sizeof palette);

  {
    // The scope makes Finish write the last IDAT chunk, and the destructor end zlib, before IEND
    // is appended.
    TDataChunks data(png);
    const uint8_t filterNone = 0;
    for (uint32_t row = 0; row < picture.Height; ++row) {
      // Rows are written top row first. For a bottom-up picture of height 3, output row 0 reads
      // stored row 2.
      const uint32_t stored = picture.BottomUp ? picture.Height - 1 - row : row;
      // Each row starts with filter type 0 (None).
      data.Write(&filterNone, 1);
      // Only Width bytes are taken from each row, so the stride's padding never reaches the file.
      data.Write(picture.Pixels + stored * picture.Stride, picture.Width);
    }
    data.Finish();
  }
  png.Chunk("IEND", "", 0);  // zlib's crc32 answers 0 for a null buffer
  return std::move(png.Text());
}
