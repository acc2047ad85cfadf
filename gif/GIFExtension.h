#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gif/GIFItem.h"

class TGIFSubImage;

enum class TGIFExtensionKind { Base, GraphicControl, Text, Comment, Application, UnknownApp, NSLoop, Unknown };

// An extension block ("!", a label, data sub-blocks) that precedes a frame.
class TGIFExtension : public TGIFItem {
 public:
  explicit TGIFExtension(TGIFSubImage* frame);
  TGIFVersion Version() const override { return TGIFVersion::gv89a; }
  virtual uint8_t Label() const = 0;
  virtual TGIFExtensionKind Kind() const = 0;
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  TGIFSubImage* Frame() const { return frame_; }

 protected:
  TGIFSubImage* frame_;
};

// Disposal methods of the graphic control extension.
enum class TGIFDisposal : uint8_t { dmNone = 0, dmNoDisposal = 1, dmBackground = 2, dmPrevious = 3 };

class TGIFGraphicControlExtension : public TGIFExtension {
 public:
  static constexpr uint8_t kLabel = 0xF9;
  explicit TGIFGraphicControlExtension(TGIFSubImage* frame);
  ~TGIFGraphicControlExtension() override;
  uint8_t Label() const override { return kLabel; }
  TGIFExtensionKind Kind() const override { return TGIFExtensionKind::GraphicControl; }
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;

  bool Transparent() const { return data_[1] & 1; }
  void SetTransparent(bool value);
  bool UserInput() const { return data_[1] & 2; }
  TGIFDisposal Disposal() const { return static_cast<TGIFDisposal>((data_[1] >> 2) & 7); }
  void SetDisposal(TGIFDisposal value) { data_[1] = static_cast<uint8_t>((data_[1] & ~0x1C) | (uint8_t(value) & 7) << 2); }
  uint16_t Delay() const { return static_cast<uint16_t>(data_[2] | data_[3] << 8); }
  void SetDelay(uint16_t value) { data_[2] = uint8_t(value), data_[3] = uint8_t(value >> 8); }
  uint8_t TransparentColorIndex() const { return data_[4]; }
  void SetTransparentColorIndex(uint8_t index);

 private:
  std::array<uint8_t, 6> data_{4, 0, 0, 0, 0, 0};
};

class TGIFTextExtension : public TGIFExtension {
 public:
  static constexpr uint8_t kLabel = 0x01;
  using TGIFExtension::TGIFExtension;
  uint8_t Label() const override { return kLabel; }
  TGIFExtensionKind Kind() const override { return TGIFExtensionKind::Text; }
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  std::array<uint8_t, 13> Grid{12};
  std::vector<std::string> Text;
};

class TGIFCommentExtension : public TGIFExtension {
 public:
  static constexpr uint8_t kLabel = 0xFE;
  using TGIFExtension::TGIFExtension;
  uint8_t Label() const override { return kLabel; }
  TGIFExtensionKind Kind() const override { return TGIFExtensionKind::Comment; }
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  std::vector<std::string> Text;
};

class TGIFApplicationExtension : public TGIFExtension {
 public:
  static constexpr uint8_t kLabel = 0xFF;
  using TGIFExtension::TGIFExtension;
  uint8_t Label() const override { return kLabel; }
  TGIFExtensionKind Kind() const override { return TGIFExtensionKind::Application; }
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  std::string Identifier() const { return std::string(identifier_.begin(), identifier_.end()); }
  void SetIdentifier(const std::string& text);

 protected:
  virtual void SaveData(TStream&) {}
  virtual void LoadData(TStream&) {}
  std::array<uint8_t, 11> identifier_{};
};

// An application extension nobody here understands: its sub-blocks are kept as read.
class TGIFUnknownAppExtension : public TGIFApplicationExtension {
 public:
  using TGIFApplicationExtension::TGIFApplicationExtension;
  TGIFExtensionKind Kind() const override { return TGIFExtensionKind::UnknownApp; }
  std::vector<std::vector<uint8_t>> Blocks;

 protected:
  void SaveData(TStream& stream) override;
  void LoadData(TStream& stream) override;
};

// The loop extension of animations.
class TGIFAppExtNSLoop : public TGIFApplicationExtension {
 public:
  explicit TGIFAppExtNSLoop(TGIFSubImage* frame);
  TGIFExtensionKind Kind() const override { return TGIFExtensionKind::NSLoop; }
  uint16_t Loops = 0;
  uint32_t BufferSize = 0;

 protected:
  void SaveData(TStream& stream) override;
  void LoadData(TStream& stream) override;
};

// An extension whose label nobody here knows, or a known one whose fixed block is
// malformed: its sub-blocks describe their own sizes, so it is kept as read and written
// back unchanged. Loading reports the warning, when one is given.
class TGIFUnknownExtension : public TGIFExtension {
 public:
  TGIFUnknownExtension(TGIFSubImage* frame, uint8_t label, std::string warning = {})
      : TGIFExtension(frame), label_(label), warning_(std::move(warning)) {}
  uint8_t Label() const override { return label_; }
  TGIFExtensionKind Kind() const override { return TGIFExtensionKind::Unknown; }
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  std::vector<std::vector<uint8_t>> Blocks;

 private:
  uint8_t label_;
  std::string warning_;
};

using TGIFExtensionFactory = std::function<std::unique_ptr<TGIFExtension>(TGIFSubImage*)>;

// Chooses the class for the extension at the stream's position (just after "!") by its
// label and, for application extensions, its identifier (an unknown label gets the class
// that keeps its sub-blocks); null at the end of the data. The stream position is left
// unchanged.
TGIFExtensionFactory FindExtensionClass(TStream& stream);

// The extensions that precede one frame, in stream order.
class TGIFExtensionList {
 public:
  explicit TGIFExtensionList(TGIFSubImage* frame) : frame_(frame) {}
  int Count() const { return static_cast<int>(items_.size()); }
  TGIFExtension& operator[](int index) const { return *items_[index]; }
  int Add(std::unique_ptr<TGIFExtension> extension);
  void Delete(int index);
  void Clear() { while (!items_.empty()) Delete(0); }
  void SaveToStream(TStream& stream);
  void LoadFromStream(TStream& stream);

 private:
  TGIFSubImage* frame_;
  std::vector<std::unique_ptr<TGIFExtension>> items_;
};
