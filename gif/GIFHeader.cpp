/*
 * Reads and writes the GIF signature, the logical screen descriptor and the global colour table.
 * The 7 descriptor bytes are kept as read: width, height, packed flags, background index and
 * aspect ratio. Before each save, PrepareFlags rebuilds the flags byte from the table and, when a
 * picture is attached, from its frames.
 */
#include "gif/GIFHeader.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "gif/GIFException.h"
#include "gif/GIFImage.h"
#include "gif/GIFUtils.h"

namespace {
bool IsSignature(const uint8_t* bytes) {
  // Only the first three bytes are checked, ignoring case. The version bytes are not checked.
  return std::toupper(bytes[0]) == 'G' && std::toupper(bytes[1]) == 'I' && std::toupper(bytes[2]) == 'F';
}
}  // namespace

TGIFVersion TGIFHeader::Version() const {
  return colorMap_.Sorted() || AspectRatio() != 0 ? TGIFVersion::gv89a : TGIFVersion::gv87a;
}

uint16_t TGIFHeader::Width() const { return ReadWord(&descriptor_[0]); }
uint16_t TGIFHeader::Height() const { return ReadWord(&descriptor_[2]); }
void TGIFHeader::SetWidth(uint16_t value) { PutWord(&descriptor_[0], value); }
void TGIFHeader::SetHeight(uint16_t value) { PutWord(&descriptor_[2], value); }

void TGIFHeader::Clear() {
  colorMap_.Clear();
  descriptor_.fill(0);
}

void TGIFHeader::Assign(const TGIFHeader& source) {
  colorMap_.Assign(source.colorMap_);
  descriptor_ = source.descriptor_;
}

void TGIFHeader::Assign(const TGIFColorMap& colorMap) {
  Clear();
  colorMap_.Assign(colorMap);
}

void TGIFHeader::LoadFromStream(TStream& stream) {
  const int64_t start = stream.Position();
  uint8_t signature[6];
  ReadExact(stream, signature, 6);
  if (!IsSignature(signature)) {
    // If the start has no signature, a second try is made 4 bytes later.
    stream.SetPosition(start + 4);
    ReadExact(stream, signature, 6);
    if (!IsSignature(signature)) RaiseGIFError("Invalid GIF signature");
  }
  ReadExact(stream, descriptor_.data(), 7);
  // Bit 7 of the flags says a global table follows. The low three bits give its size as 2 << n: 7
  // gives 256 entries and 0 gives 2.
  if (Flags() & 0x80)
    colorMap_.LoadFromStream(stream, 2 << (Flags() & 7));
  else
    colorMap_.Clear();
}

void TGIFHeader::PrepareFlags() {
  uint8_t flags = 0;
  if (colorMap_.Count() > 0) {
    flags = 0x80;
    if (colorMap_.Sorted()) flags |= 0x08;
  }
  const int resolution = image_ ? image_->ColorResolution() : ColorResolution();
  // Bits 4 to 6 hold the resolution and bits 0 to 2 the bits per pixel minus one, so 8 bits gives
  // 7. Negative values become 0.
  flags |= static_cast<uint8_t>((std::max(resolution, 0) & 7) << 4);
  const int bits = colorMap_.Count() > 0 ? BitsPerPixel() : (image_ ? image_->BitsPerPixel() : 0);
  flags |= static_cast<uint8_t>(std::max(bits - 1, 0) & 7);
  descriptor_[4] = flags;
}

void TGIFHeader::SaveToStream(TStream& stream) {
  // With a picture attached, the version is computed over all its frames; otherwise the header's
  // own is used.
  const TGIFVersion version = image_ ? image_->Version() : Version();
  if (version == TGIFVersion::gvUnknown) RaiseGIFError("Unsupported GIF version");
  stream.WriteText(version == TGIFVersion::gv89a ? "GIF89a" : "GIF87a");
  PrepareFlags();
  stream.WriteBuffer(descriptor_.data(), 7);
  if (Flags() & 0x80) colorMap_.SaveToStream(stream);
}

void TGIFTrailer::SaveToStream(TStream& stream) { WriteByte(stream, ';'); }

void TGIFTrailer::LoadFromStream(TStream& stream) {
  const int byte = ReadByte(stream);
  // The end of the data also counts as an end; only some other byte warns.
  if (byte >= 0 && byte != ';') Warning(this, 1, "Invalid Image trailer");
}
