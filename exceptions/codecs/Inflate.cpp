#include "codecs/Inflate.h"

#include <zlib.h>

#include <cstdint>
#include <new>

namespace {

// zlib's working memory comes from the program's heap like every other allocation.
voidpf AllocateFromHeap(voidpf, uInt items, uInt size) {
  if (size != 0 && items > SIZE_MAX / size) return Z_NULL;
  return ::operator new(size_t{items} * size, std::nothrow);
}

void FreeToHeap(voidpf, voidpf address) { ::operator delete(address); }

void RaiseOnError(int result) {
  if (result < 0) throw EZLibError(zError(result));
}

// Runs inflate without flushing for as long as it makes progress, growing the output by
// one step each time; returns the first result other than Z_OK.
int InflateGrowing(z_stream& stream, std::vector<uint8_t>& output, size_t step) {
  int result;
  while ((result = inflate(&stream, Z_NO_FLUSH)) == Z_OK) {
    output.resize(output.size() + step);
    stream.next_out = output.data() + stream.total_out;
    stream.avail_out = static_cast<uInt>(step);
  }
  return result;
}

}  // namespace

std::vector<uint8_t> DecompressBuf(const void* input, size_t length) {
  const size_t step = (length + 255) / 256 * 256;
  std::vector<uint8_t> output(step);

  z_stream stream{};
  stream.zalloc = AllocateFromHeap;
  stream.zfree = FreeToHeap;
  stream.next_in = static_cast<Bytef*>(const_cast<void*>(input));
  stream.avail_in = static_cast<uInt>(length);
  stream.next_out = output.data();
  stream.avail_out = static_cast<uInt>(step);
  RaiseOnError(inflateInit(&stream));

  int result;
  try {
    result = InflateGrowing(stream, output, step);
  } catch (...) {
    inflateEnd(&stream);
    throw;
  }
  const int endResult = inflateEnd(&stream);
  // Only the end of the stream is success: a stream that asks for a preset dictionary
  // has not been inflated at all.
  if (result != Z_STREAM_END) throw EZLibError(zError(result));
  RaiseOnError(endResult);

  output.resize(stream.total_out);
  output.shrink_to_fit();
  return output;
}
