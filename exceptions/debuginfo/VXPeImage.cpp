/*
 * Reads a module's PE headers through TVXModuleImage::Readable: the DOS header, the NT headers,
 * the debug directory entry and the section table, keeping each section's name, sizes and virtual
 * address. Sections are then looked up by name or by exact virtual address, the first match
 * winning.
 */
#include "debuginfo/VXPeImage.h"

#include <cstring>

#include "debuginfo/VXByteView.h"

namespace {
constexpr uint16_t kDosSignature = 0x5A4D;
constexpr uint32_t kPeSignature = 0x00004550;
constexpr uint32_t kDosHeaderSize = 64;
// The signature, the file header and a 32-bit optional header; the debug directory offset below
// assumes that 32-bit layout.
constexpr uint32_t kNtHeadersSize = 248;
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kDebugDirectoryEntry = 24 + 96 + 6 * 8;  // optional header's data directory 6
}  // namespace

TVXPeImage::TVXPeImage(const TVXModuleImage& image) { ReadHeaders(image); }

void TVXPeImage::ReadHeaders(const TVXModuleImage& image) {
  uint32_t base = image.Handle();
  const uint8_t* dos = image.Readable(base, kDosHeaderSize);
  if (!dos) return;
  TVXByteView dosView(dos, kDosHeaderSize);
  // Offset 60 holds the NT headers' offset from the base; a zero there or a wrong signature leaves
  // the image invalid.
  uint32_t newHeader = dosView.U32(60);
  if (dosView.U16(0) != kDosSignature || newHeader == 0) return;
  const uint8_t* nt = image.Readable(base + newHeader, kNtHeadersSize);
  if (!nt) return;
  TVXByteView ntView(nt, kNtHeadersSize);
  if (ntView.U32(0) != kPeSignature) return;
  debugDirectoryAddress_ = ntView.U32(kDebugDirectoryEntry);
  debugDirectorySize_ = ntView.U32(kDebugDirectoryEntry + 4);
  uint32_t count = ntView.U16(6);
  // Section headers follow the 4-byte signature, the 20-byte file header and the optional header,
  // whose size sits at offset 20.
  uint32_t table = base + newHeader + 24 + ntView.U16(20);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* header = image.Readable(table + i * kSectionHeaderSize, kSectionHeaderSize);
    // An unreadable header ends the list early, yet the image still counts as valid with the
    // sections read so far.
    if (!header) break;
    TVXByteView view(header, kSectionHeaderSize);
    TVXPeSection section;
    // A name that uses all 8 bytes has no terminator, hence strnlen.
    section.Name.assign(reinterpret_cast<const char*>(header), strnlen(reinterpret_cast<const char*>(header), 8));
    section.VirtualSize = view.U32(8);
    section.VirtualAddress = view.U32(12);
    section.RawSize = view.U32(16);
    sections_.push_back(section);
  }
  valid_ = true;
}

std::optional<TVXPeSection> TVXPeImage::FindSection(const std::string& name) const {
  for (const TVXPeSection& section : sections_)
    if (section.Name == name.substr(0, 8)) return section;
  return std::nullopt;
}

std::optional<TVXPeSection> TVXPeImage::FindSectionAt(uint32_t virtualAddress) const {
  for (const TVXPeSection& section : sections_)
    if (section.VirtualAddress == virtualAddress) return section;
  return std::nullopt;
}
