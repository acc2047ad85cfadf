/*
 * Reads and writes the extension blocks that come before a frame or end the stream.
 * FindExtensionClass looks at the label, and for application and plain text extensions also at
 * their first block. It then rewinds, so the chosen class's LoadFromStream reads the whole block
 * from the introducer on. TGIFExtensionList drives this: on each "!" it picks the factory, steps
 * back one byte, builds the extension for its frame and loads it. Blocks whose fixed part is
 * malformed load as TGIFUnknownExtension, which keeps their sub-blocks as read and warns. The
 * graphic control extension links itself to its frame and keeps the frame's transparency in step
 * with its flag bit.
 */
#include "gif/GIFExtension.h"

#include <algorithm>
#include <cstring>

#include "gif/GIFException.h"
#include "gif/GIFImage.h"
#include "gif/GIFSubImage.h"
#include "gif/GIFUtils.h"

namespace {

struct LabelEntry {
  uint8_t Label;
  TGIFExtensionFactory Create;
};

struct IdentifierEntry {
  std::string Identifier;
  TGIFExtensionFactory Create;
};

// Each factory builds a T attached to the frame it is given.
template <class T>
TGIFExtensionFactory Factory() {
  return [](TGIFSubImage* frame) -> std::unique_ptr<TGIFExtension> { return std::make_unique<T>(frame); };
}

// Searched from the last entry, so a later registration for the same key wins.
const std::vector<LabelEntry>& ExtensionRegistry() {
  static const std::vector<LabelEntry> registry = {
      {TGIFTextExtension::kLabel, Factory<TGIFTextExtension>()},
      {TGIFGraphicControlExtension::kLabel, Factory<TGIFGraphicControlExtension>()},
      {TGIFCommentExtension::kLabel, Factory<TGIFCommentExtension>()},
      {TGIFApplicationExtension::kLabel, Factory<TGIFApplicationExtension>()}};
  return registry;
}

const std::vector<IdentifierEntry>& AppExtensionRegistry() {
  static const std::vector<IdentifierEntry> registry = {{"NETSCAPE2.0", Factory<TGIFAppExtNSLoop>()},
                                                        {"ANIMEXTS1.0", Factory<TGIFAppExtNSLoop>()}};
  return registry;
}

// An extension whose fixed block is malformed: kept as read, with a warning.
TGIFExtensionFactory RawFactory(uint8_t label, const std::string& warning) {
  return [label, warning](TGIFSubImage* frame) -> std::unique_ptr<TGIFExtension> {
    return std::make_unique<TGIFUnknownExtension>(frame, label, warning);
  };
}

// Whether the loop extension's sub-blocks, from the stream's position, are long enough
// for what they say they hold.
bool LoopBlocksAreWellFormed(TStream& stream) {
  // Each sub-block starts with its size, then a byte whose low three bits give its kind. Kind 1
  // needs at least 3 bytes and kind 2 at least 5. Example: size 3 with kind 1 passes, size 2 with
  // kind 1 fails. A size of 0 or the end of the data ends the scan. The seek skips the rest of the
  // sub-block after its kind byte.
  for (int size = ReadByte(stream); size > 0; size = ReadByte(stream)) {
    const int kind = ReadByte(stream) & 7;
    if ((kind == 1 && size < 3) || (kind == 2 && size < 5)) return false;
    stream.Seek(size - 1, SeekOrigin::Current);
  }
  return true;
}

// The class for an application extension: decided by its block size and identifier.
TGIFExtensionFactory FindApplicationClass(TStream& stream) {
  const int size = ReadByte(stream);
  if (size < 0) return nullptr;
  // A 10-byte block has no identifier to look up. It becomes an unknown application extension, or
  // null when the data ends within it.
  if (size == 10) {
    uint8_t skipped[10];
    return stream.Read(skipped, 10) == 10 ? Factory<TGIFUnknownAppExtension>() : nullptr;
  }
  if (size != 11) return RawFactory(TGIFApplicationExtension::kLabel, "Unsupported Application Extension block size");
  char identifier[11];
  // A short identifier read falls back to the plain application class rather than null.
  if (stream.Read(identifier, 11) != 11) return Factory<TGIFApplicationExtension>();
  const std::string key(identifier, 11);
  const auto& registry = AppExtensionRegistry();
  // Only registered identifiers have their sub-blocks checked. A malformed loop block makes the
  // extension a raw one with a warning, so TGIFAppExtNSLoop::LoadData, which raises on the same
  // sizes, is never reached for it.
  for (auto entry = registry.rbegin(); entry != registry.rend(); ++entry)
    if (entry->Identifier == key)
      return LoopBlocksAreWellFormed(stream) ? entry->Create : RawFactory(TGIFApplicationExtension::kLabel, "Invalid GIF data");
  return Factory<TGIFUnknownAppExtension>();
}

// A plain text extension whose grid block has another size than the format's.
TGIFExtensionFactory CheckTextBlock(TStream& stream, TGIFExtensionFactory found) {
  const int size = ReadByte(stream);
  // The end of the data keeps the text class. 12 is the grid block's size byte, which
  // TGIFTextExtension::Grid also starts with.
  return size < 0 || size == 12 ? found : RawFactory(TGIFTextExtension::kLabel, "Invalid GIF data");
}

void SkipSubBlocks(TStream& stream) {
  // Consumes sub-blocks through the zero terminator, or up to the end of the data.
  for (int size = ReadByte(stream); size > 0; size = ReadByte(stream)) stream.Seek(size, SeekOrigin::Current);
}

}  // namespace

TGIFExtensionFactory FindExtensionClass(TStream& stream) {
  // Whatever was read, the start is restored at the end, so the caller still sees the stream just
  // after the introducer.
  const int64_t start = stream.Position();
  TGIFExtensionFactory found;
  const int label = ReadByte(stream);
  if (label >= 0) {
    const auto& registry = ExtensionRegistry();
    for (auto entry = registry.rbegin(); entry != registry.rend() && !found; ++entry)
      if (entry->Label == label) found = entry->Create;
    // Only a found label goes on to the block checks. Each check may replace or clear the factory.
    if (found && label == TGIFApplicationExtension::kLabel) found = FindApplicationClass(stream);
    if (found && label == TGIFTextExtension::kLabel) found = CheckTextBlock(stream, found);
    // An unregistered label, such as 0x42, gets a TGIFUnknownExtension with that label and no
    // warning.
    if (!found)
      found = [label](TGIFSubImage* frame) -> std::unique_ptr<TGIFExtension> {
        return std::make_unique<TGIFUnknownExtension>(frame, static_cast<uint8_t>(label));
      };
  }
  stream.SetPosition(start);
  return found;
}

// An extension without a frame belongs to no picture, so TGIFItem::Warning drops its warnings.
TGIFExtension::TGIFExtension(TGIFSubImage* frame) : TGIFItem(frame ? frame->Image() : nullptr), frame_(frame) {}

void TGIFExtension::SaveToStream(TStream& stream) {
  const uint8_t head[2] = {'!', Label()};
  stream.WriteBuffer(head, 2);
}

void TGIFExtension::LoadFromStream(TStream& stream) {
  uint8_t head[2];
  ReadExact(stream, head, 2);
  if (head[0] != '!') RaiseGIFError("Invalid extension introducer");
  // The label byte matches as long as the class came from FindExtensionClass over the same bytes.
  if (head[1] != Label()) RaiseGIFError("Internal error: Extension Instance does not match Extension Label");
}

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage* frame) : TGIFExtension(frame) {
  // Only the frame's first graphic control extension becomes the frame's own. Later ones load but
  // are not linked.
  if (frame_ && !frame_->GraphicControlExtension()) frame_->SetGraphicControlExtension(this);
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  // An extension that is not linked leaves the frame alone, so deleting a second one keeps the
  // first one's settings.
  if (!frame_ || frame_->GraphicControlExtension() != this) return;
  if (Transparent()) frame_->SetTransparent(false);
  frame_->SetGraphicControlExtension(nullptr);
}

void TGIFGraphicControlExtension::SetTransparent(bool value) {
  // Bit 0 of the packed byte is the transparency flag. The frame is told as well.
  data_[1] = static_cast<uint8_t>(value ? data_[1] | 1 : data_[1] & ~1);
  if (frame_) frame_->SetTransparent(value);
}

void TGIFGraphicControlExtension::SetTransparentColorIndex(uint8_t index) {
  if (frame_) {
    const TGIFColorMap& table = frame_->ActiveColorMap();
    // An empty table accepts any index. Example: with a 16-entry table, index 20 warns and becomes
    // 0.
    if (table.Count() > 0 && index >= table.Count()) {
      Warning(this, 1, "Invalid color index");
      index = 0;
    }
  }
  data_[4] = index;
}

void TGIFGraphicControlExtension::SaveToStream(TStream& stream) {
  TGIFExtension::SaveToStream(stream);
  // data_ is written whole: the size byte 4, the packed byte, the delay, the transparent index and
  // the zero terminator.
  stream.WriteBuffer(data_.data(), 6);
}

// Other decoders take what a block of another size holds of the four fields, and skip
// what follows it up to the terminator.
void TGIFGraphicControlExtension::LoadFromStream(TStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  const int size = ReadByte(stream);
  // The buffer is zeroed and holds the largest size one byte can give. A short block therefore
  // leaves the missing fields zero: a block of size 2 gives only the packed byte and the low delay
  // byte.
  uint8_t block[255] = {};
  const bool complete = size >= 0 && stream.Read(block, size) == size;
  // data_[0] and data_[5] keep their defaults, so saving always writes a 4-byte block.
  std::copy_n(block, 4, data_.begin() + 1);
  if (!complete) {
    Warning(this, 1, "Premature end of data");
    return;
  }
  if (size != 4) Warning(this, 1, "Invalid GIF data");
  // Skips the sub-blocks after the fixed block, and the terminator with them.
  SkipSubBlocks(stream);
  // Only a set flag is passed on. A cleared flag leaves the frame's transparency as it was.
  if (Transparent() && frame_) frame_->SetTransparent(true);
}

void TGIFTextExtension::SaveToStream(TStream& stream) {
  TGIFExtension::SaveToStream(stream);
  // Grid holds the size byte as well as the 12 grid bytes, so 13 bytes go out.
  stream.WriteBuffer(Grid.data(), 13);
  WriteSubBlockStrings(stream, Text);
}

void TGIFTextExtension::LoadFromStream(TStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  ReadExact(stream, Grid.data(), 13);
  ReadSubBlockStrings(stream, Text);
}

void TGIFCommentExtension::SaveToStream(TStream& stream) {
  TGIFExtension::SaveToStream(stream);
  WriteSubBlockStrings(stream, Text);
}

void TGIFCommentExtension::LoadFromStream(TStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  ReadSubBlockStrings(stream, Text);
}

void TGIFApplicationExtension::SetIdentifier(const std::string& text) {
  identifier_.fill(0);
  // Longer text is cut to 11 bytes; shorter text is padded with zeros.
  std::copy_n(text.begin(), std::min<size_t>(11, text.size()), identifier_.begin());
}

void TGIFApplicationExtension::SaveToStream(TStream& stream) {
  TGIFExtension::SaveToStream(stream);
  // Always written as an 11-byte block, whatever size was read.
  WriteByte(stream, 11);
  stream.WriteBuffer(identifier_.data(), 11);
  SaveData(stream);
}

void TGIFApplicationExtension::LoadFromStream(TStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  const int size = ReadByte(stream);
  if (size == 10)
    identifier_.fill(0);
  else if (size < 11)
    RaiseGIFError("Unsupported Application Extension block size");
  ReadExact(stream, identifier_.data(), 11);
  // A block of more than 11 bytes keeps its first 11 as the identifier and skips the rest.
  stream.Seek(size - 11, SeekOrigin::Current);
  LoadData(stream);
}

namespace {

void WriteBlocks(TStream& stream, const std::vector<std::vector<uint8_t>>& blocks) {
  for (const auto& block : blocks) {
    // Each block goes out as its length byte and then its bytes; a single zero ends the run.
    WriteByte(stream, static_cast<uint8_t>(block.size()));
    stream.WriteBuffer(block.data(), static_cast<int32_t>(block.size()));
  }
  WriteByte(stream, 0);
}

void ReadBlocks(TStream& stream, std::vector<std::vector<uint8_t>>& blocks) {
  // Earlier contents are dropped. A zero size or the end of the data ends the run.
  blocks.clear();
  for (int size = ReadByte(stream); size > 0; size = ReadByte(stream)) {
    std::vector<uint8_t> block(size);
    ReadExact(stream, block.data(), size);
    blocks.push_back(std::move(block));
  }
}

}  // namespace

void TGIFUnknownAppExtension::SaveData(TStream& stream) { WriteBlocks(stream, Blocks); }

void TGIFUnknownAppExtension::LoadData(TStream& stream) { ReadBlocks(stream, Blocks); }

void TGIFUnknownExtension::SaveToStream(TStream& stream) {
  TGIFExtension::SaveToStream(stream);
  WriteBlocks(stream, Blocks);
}

void TGIFUnknownExtension::LoadFromStream(TStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  if (!warning_.empty()) Warning(this, 1, warning_);
  ReadBlocks(stream, Blocks);
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage* frame) : TGIFApplicationExtension(frame) { SetIdentifier("NETSCAPE2.0"); }

void TGIFAppExtNSLoop::SaveData(TStream& stream) {
  // A 3-byte sub-block of kind 1 that carries the 16-bit loop count.
  uint8_t loop[4] = {3, 1};
  PutWord(loop + 2, Loops);
  stream.WriteBuffer(loop, 4);
  // The buffer size sub-block, kind 2 with a 32-bit value written low byte first, goes out only
  // when it is non-zero.
  if (BufferSize != 0) {
    const uint8_t buffer[6] = {5, 2, uint8_t(BufferSize), uint8_t(BufferSize >> 8), uint8_t(BufferSize >> 16), uint8_t(BufferSize >> 24)};
    stream.WriteBuffer(buffer, 6);
  }
  WriteByte(stream, 0);
}

void TGIFAppExtNSLoop::LoadData(TStream& stream) {
  for (int size = ReadByte(stream); size > 0; size = ReadByte(stream)) {
    uint8_t block[255];
    ReadExact(stream, block, size);
    // The kind is the low three bits of the first byte. Other kinds are read and ignored.
    const int kind = block[0] & 7;
    if (kind == 1) {
      if (size < 3) RaiseGIFError("Invalid GIF data");
      Loops = ReadWord(block + 1);
    } else if (kind == 2) {
      if (size < 5) RaiseGIFError("Invalid GIF data");
      // The top byte is widened before the shift by 24, so the shift stays within an unsigned
      // type.
      BufferSize = block[1] | block[2] << 8 | block[3] << 16 | uint32_t(block[4]) << 24;
    }
  }
}

int TGIFExtensionList::Add(std::unique_ptr<TGIFExtension> extension) {
  items_.push_back(std::move(extension));
  return Count() - 1;
}

void TGIFExtensionList::Delete(int index) {
  // The item leaves the vector first and is destroyed when the function returns, so its destructor
  // runs after the list no longer holds it.
  std::unique_ptr<TGIFExtension> item = std::move(items_[index]);
  items_.erase(items_.begin() + index);
}

void TGIFExtensionList::SaveToStream(TStream& stream) {
  for (auto& item : items_) item->SaveToStream(stream);
}

void TGIFExtensionList::LoadFromStream(TStream& stream) {
  int byte = ReadByte(stream);
  // An empty stream leaves the list as it is.
  if (byte < 0) return;
  // Anything but an introducer ends the list; the frame and the frame list decide what
  // the byte is.
  while (byte == '!') {
    TGIFExtensionFactory create = FindExtensionClass(stream);
    if (!create) RaiseGIFError("Premature end of data");
    // Steps back over the "!" so the extension reads its own introducer and label.
    stream.Seek(-1, SeekOrigin::Current);
    std::unique_ptr<TGIFExtension> extension = create(frame_);
    extension->LoadFromStream(stream);
    Add(std::move(extension));
    byte = ReadByte(stream);
    // The end of the data ends the list without putting anything back.
    if (byte < 0) return;
  }
  // Puts back the byte that ended the list, for the caller to read.
  stream.Seek(-1, SeekOrigin::Current);
}
