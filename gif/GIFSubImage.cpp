/*
 * Holds one frame as a 10-byte image descriptor, a local colour table, its extensions and one
 * colour-index byte per pixel. From these it derives a cached 8-bit rendering, an optional one-bit
 * transparency mask and a palette. Loading reads the extensions, then the descriptor, the table
 * and the compressed data; saving writes them back in the same order through an LZW or RLE
 * encoder. Bitmaps come in through Assign, which reduces deep colours to indexes. SetBounds,
 * ClearImage, ApplyMask, PaletteChanged and SetPalette drop the rendering through FreeBitmap, so
 * the next use renders again. The owning picture (image_) receives progress, warnings, size growth
 * and palette changes.
 */
#include "gif/GIFSubImage.h"

#include <algorithm>

#include "gif/ColorLookup.h"
#include "gif/ColorReduction.h"
#include "gif/Ditherer.h"
#include "gif/GIFEncoder.h"
#include "gif/GIFException.h"
#include "gif/GIFImage.h"
#include "gif/GIFUtils.h"
#include "gif/LZWDecoder.h"
#include "io/MemoryStream.h"

TGIFSubImage::TGIFSubImage(TGIFImage* image) : TGIFItem(image), colorMap_(this), extensions_(this) {}

TGIFSubImage::~TGIFSubImage() { extensions_.Clear(); }

TGIFVersion TGIFSubImage::Version() const {
  // A sorted-table flag or any extension block needs GIF89a; a frame with neither can be written
  // as GIF87a.
  return colorMap_.Sorted() || extensions_.Count() > 0 ? TGIFVersion::gv89a : TGIFVersion::gv87a;
}

const TGIFColorMap& TGIFSubImage::ActiveColorMap() const {
  // The global table is used only when the local one is empty and the picture has a non-empty
  // global table. A frame without a picture always uses its local table, even an empty one.
  if (colorMap_.Count() > 0 || !image_ || image_->Header().ColorMap().Count() == 0) return colorMap_;
  return image_->Header().ColorMap();
}

int TGIFSubImage::TransparentIndex() const {
  // Both the transparent flag and a linked graphic control extension are needed. Without either
  // the result is -1, which no pixel byte can equal.
  return transparent_ && graphicControl_ ? graphicControl_->TransparentColorIndex() : -1;
}

// The descriptor holds the separator at byte 0, then left, top, width and height as little-endian
// words at bytes 1, 3, 5 and 7, and the flags at byte 9.
void TGIFSubImage::SetBounds(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
  const bool resized = width != Width() || height != Height();
  PutWord(&descriptor_[1], left);
  PutWord(&descriptor_[3], top);
  PutWord(&descriptor_[5], width);
  PutWord(&descriptor_[7], height);
  // Only a size change discards the rendering and the pixels; moving the frame keeps both.
  if (resized) {
    FreeBitmap();
    pixels_.assign(size_t(width) * height, 0);
  }
  if (!image_) return;
  TGIFHeader& header = image_->Header();
  bool grew = false;
  // The sums are int, so they can pass 0xFFFF and are clamped. Example: header width 100, left 50
  // and width 80 give 130 with two warnings. A header still at width 0 takes 130 silently.
  if (header.Width() < left + width) {
    const bool hadWidth = header.Width() > 0;
    header.SetWidth(static_cast<uint16_t>(std::min(left + width, 0xFFFF)));
    if (hadWidth) Warning(this, 1, "Image width too small for contained frames"), grew = true;
  }
  if (header.Height() < top + height) {
    const bool hadHeight = header.Height() > 0;
    header.SetHeight(static_cast<uint16_t>(std::min(top + height, 0xFFFF)));
    if (hadHeight) Warning(this, 1, "Image height too small for contained frames"), grew = true;
  }
  if (grew) Warning(this, 1, "Image exceeds Logical Screen size");
}

uint8_t* TGIFSubImage::AllocatePixels(uint8_t fill) {
  pixels_.assign(size_t(Width()) * Height(), fill);
  return pixels_.data();
}

uint8_t* TGIFSubImage::Scanline(int y) {
  // The row check runs first, so a zero-height frame raises "Invalid pixel coordinates". Pixels
  // are allocated on demand: a buffer whose size no longer matches width x height is replaced by
  // zeros, and its old indexes are lost.
  if (y < 0 || y >= Height()) RaiseGIFError("Invalid pixel coordinates");
  if (Width() == 0) RaiseGIFError("Image is empty");
  if (pixels_.size() != size_t(Width()) * Height()) AllocatePixels(0);
  return pixels_.data() + size_t(y) * Width();
}

uint8_t TGIFSubImage::Pixel(int x, int y) {
  if (x < 0 || x >= Width()) RaiseGIFError("Invalid pixel coordinates");
  return Scanline(y)[x];
}

void TGIFSubImage::SetPixel(int x, int y, uint8_t value) {
  if (x < 0 || x >= Width()) RaiseGIFError("Invalid pixel coordinates");
  Scanline(y)[x] = value;
}

void TGIFSubImage::Clear() {
  extensions_.Clear();
  transparent_ = false;
  // This is reset together with the extensions, so TransparentIndex gives -1 until both are set
  // again.
  graphicControl_ = nullptr;
  ClearImage();
}

void TGIFSubImage::ClearImage() {
  colorMap_.Clear();
  pixels_.clear();
  // Left and top are kept; the zero size makes Empty true.
  PutWord(&descriptor_[5], 0);
  PutWord(&descriptor_[7], 0);
  FreeBitmap();
}

void TGIFSubImage::Assign(const TGIFSubImage& source) {
  if (&source == this) return;
  Clear();
  // An empty source leaves this frame cleared, but its extensions are still copied below.
  if (!source.Empty()) {
    descriptor_ = source.descriptor_;
    transparent_ = source.transparent_;
    pixels_ = source.pixels_;
    colorMap_.Assign(source.colorMap_);
  }
  // Extensions are copied by saving them and loading the bytes back. The image separator appended
  // after them is the byte the list reader stops before, as it would in a file.
  TMemoryStream copy;
  const_cast<TGIFSubImage&>(source).extensions_.SaveToStream(copy);
  WriteByte(copy, ',');
  copy.SetPosition(0);
  extensions_.LoadFromStream(copy);
  // The rendering is copied but the mask is not. Clear left needMask_ set, so a transparent copy
  // renders again when its mask is asked for.
  if (source.bitmap_) bitmap_ = std::make_unique<TBitmap>(), bitmap_->Assign(*source.bitmap_);
}

void TGIFSubImage::AssignTo(TBitmap& target) { target.Assign(Bitmap()); }

void TGIFSubImage::ApplyMask(const TBitmap& mask) {
  // The table is sorted before the count check, so it is reordered even when the frame then stays
  // opaque.
  colorMap_.SortByUse();
  if (colorMap_.Count() < 1 || colorMap_.Count() > 255) return;
  const int index = colorMap_.AppendColor(0);
  bool masked = false;
  // Only the overlap of frame and mask is examined; frame pixels outside the mask keep their
  // colour.
  for (int y = 0; y < Height() && y < mask.Height(); ++y) {
    uint8_t* row = Scanline(y);
    for (int x = 0; x < Width() && x < mask.Width(); ++x)
      if (mask.PixelColor(x, y) != 0) row[x] = static_cast<uint8_t>(index), masked = true;
  }
  // No pixel was masked, so the appended entry is removed and the table ends up as it was after
  // sorting.
  if (!masked) {
    colorMap_.DeleteColor(index);
    return;
  }
  // FreeBitmap drops the rendering, which still shows the old colours.
  auto control = std::make_unique<TGIFGraphicControlExtension>(this);
  control->SetTransparentColorIndex(static_cast<uint8_t>(index));
  control->SetTransparent(true);
  extensions_.Add(std::move(control));
  FreeBitmap();
}

void TGIFSubImage::Assign(const TBitmap& source) {
  Clear();
  if (source.Empty()) return;
  // Clear kept Left and Top, so the frame stays in place and takes only the bitmap's size; the new
  // size zeros the pixels.
  SetBounds(Left(), Top(), static_cast<uint16_t>(source.Width()), static_cast<uint16_t>(source.Height()));
  const int bits = BitsOfPixelFormat(source.PixelFormat());
  std::unique_ptr<TBitmap> reduced;
  // Other depths are reduced with the picture's method, dither mode and bit count. Without a
  // picture they use the Netscape palette, nearest colour and 8 bits.
  if (bits != 1 && bits != 4 && bits != 8) {
    const TColorReduction method = image_ ? TColorReduction(image_->ColorReduction) : TColorReduction::rmNetscape;
    const TDitherMode mode = image_ ? TDitherMode(image_->DitherMode) : TDitherMode::dmNearest;
    reduced = ReduceBitmapColors(source, method, mode, {}, image_ ? image_->ReductionBits : 8);
  }
  const TBitmap& bitmap = reduced ? *reduced : source;
  if (image_) image_->ReportProgress(TProgressStage::psStarting, 0, false, "Converting...");
  try {
    // A reduced bitmap can still be deeper than 8 bits; its colours are then collected into the
    // table.
    if (BitsOfPixelFormat(bitmap.PixelFormat()) <= 8)
      ImportRows(bitmap);
    else
      ImportTrueColorRows(bitmap);
  } catch (...) {
    // The picture always gets an ending report, with 0 on failure, before the exception passes on.
    if (image_) image_->ReportProgress(TProgressStage::psEnding, 0, false, "Converting...");
    throw;
  }
  if (image_) image_->ReportProgress(TProgressStage::psEnding, 100, image_->PaletteModified(), "Converting...");
}

void TGIFSubImage::ImportRows(const TBitmap& bitmap) {
  // The bitmap's palette becomes the local table, so its indexes are copied unchanged.
  colorMap_.TakePalette(bitmap.PaletteEntries());
  const int bits = BitsOfPixelFormat(bitmap.PixelFormat());
  for (int y = 0; y < Height(); ++y) {
    const uint8_t* in = bitmap.ScanLine(y);
    uint8_t* out = Scanline(y);
    for (int x = 0; x < Width(); ++x)
      out[x] = bits == 8 ? in[x] : bits == 4 ? (in[x / 2] >> (x % 2 ? 0 : 4)) & 15 : (in[x / 8] >> (7 - x % 8)) & 1;
    if (image_ && y % 32 == 0) image_->ReportProgress(TProgressStage::psRunning, y * 100 / Height(), false, "Converting...");
  }
}

void TGIFSubImage::ImportTrueColorRows(const TBitmap& bitmap) {
  // The last 8 distinct colours, searched from the most recent hit backwards.
  std::array<TColor, 8> recent{};
  std::array<uint8_t, 8> recentIndex{};
  int cached = 0, last = 0;
  // This gives 3 bytes per pixel for 24-bit and 4 for 32-bit, whose fourth byte is ignored. Bytes
  // run blue, green, red.
  const int step = BitsOfPixelFormat(bitmap.PixelFormat()) / 8;
  for (int y = 0; y < Height(); ++y) {
    const uint8_t* in = bitmap.ScanLine(y);
    uint8_t* out = Scanline(y);
    for (int x = 0; x < Width(); ++x, in += step) {
      const TColor color = RGBColor(in[2], in[1], in[0]);
      int hit = -1;
      // Slots not yet filled (slot >= cached) never match, so their zero entries cannot pass for
      // black. A run of one colour hits on the first comparison.
      for (int i = 0; i < 8 && hit < 0; ++i) {
        const int slot = (last - i + 8) % 8;
        if (slot < cached && recent[slot] == color) hit = slot;
      }
      if (hit < 0) {
        // Until eight colours are cached, each miss takes the next free slot; after that it
        // overwrites the slot after the last one used. The table is searched only on a miss.
        hit = cached < 8 ? cached++ : (last + 1) % 8;
        recent[hit] = color;
        recentIndex[hit] = static_cast<uint8_t>(colorMap_.AddUniqueColor(color));
      }
      last = hit;
      out[x] = recentIndex[hit];
    }
    if (image_ && y % 32 == 0) image_->ReportProgress(TProgressStage::psRunning, y * 100 / Height(), false, "Converting...");
  }
}

void TGIFSubImage::CheckDimensionsAgainstData(TStream& stream) const {
  // Width and height come from the descriptor, so a damaged file can claim more pixels than its
  // remaining bytes could decode. Such a frame is refused unless the picture accepts it through
  // ClaimPixelsWithoutData.
  const uint64_t pixels = uint64_t(Width()) * Height();
  const uint64_t decodable = MaxDecodablePixels(stream.Size() - stream.Position());
  if (pixels > decodable && !(image_ && image_->ClaimPixelsWithoutData(pixels)))
    RaiseGIFError("Image dimensions exceed the image data");
}

void TGIFSubImage::LoadFromStream(TStream& stream) {
  Clear();
  ContinueLoading(stream);
}

bool TGIFSubImage::ContinueLoading(TStream& stream) {
  extensions_.LoadFromStream(stream);
  // This peeks one byte and steps back, so the separator is read again as byte 0 of the
  // descriptor; -1 means the data ended after the extensions.
  const int next = ReadByte(stream);
  if (next < 0) return false;
  stream.Seek(-1, SeekOrigin::Current);
  // Only the image separator starts an image; any other byte is left to the frame list.
  if (next != ',') return false;
  ReadExact(stream, descriptor_.data(), 10);
  // A zero size is replaced by the picture's logical screen size; without a picture it stays zero.
  if (Width() == 0 || Height() == 0) {
    if (image_) {
      PutWord(&descriptor_[5], image_->Header().Width());
      PutWord(&descriptor_[7], image_->Header().Height());
    }
    Warning(this, 1, "Image exceeds Logical Screen size");
  }
  // Bit 0x80 marks a local table of 2 << n entries, where n is the low three bits; n = 3 gives 16
  // entries.
  if (descriptor_[9] & 0x80) colorMap_.LoadFromStream(stream, 2 << (descriptor_[9] & 7));
  // The check runs after the table is read, so it measures only the compressed data that remains.
  CheckDimensionsAgainstData(stream);
  DecodeImageData(*this, stream);
  if (TGIFImage::RenderOnLoad) Bitmap();
  return true;
}

void TGIFSubImage::SaveToStream(TStream& stream) {
  extensions_.SaveToStream(stream);
  // A frame with no image writes only its extensions.
  if (Empty()) return;
  const bool local = colorMap_.Count() > 0;
  // With a local table the flags are 0x80, plus 0x20 when sorted, plus bits per pixel minus 1 (7
  // for 8 bits). Without one, bits 0x40, 0x10 and 0x08 are kept and the rest are cleared.
  if (local)
    descriptor_[9] = static_cast<uint8_t>(0x80 | (colorMap_.Sorted() ? 0x20 : 0) | (std::max(ColorResolution(), 0) & 7));
  else
    descriptor_[9] &= 0x58;
  stream.WriteBuffer(descriptor_.data(), 10);
  colorMap_.SaveToStream(stream);
  // Pixels beyond the table (as damaged files hold them) are written back as they are,
  // with codes wide enough for them.
  const int largest = LargestByte(pixels_);
  // The code width covers both the table and the largest pixel index. Example: a 4-entry local
  // table (2 bits) holding a pixel of 9 gives BitsForColorCount(10) = 4 bits and 10 colours.
  const int bits = std::max(local ? BitsPerPixel() : (image_ ? image_->BitsPerPixel() : 8), BitsForColorCount(largest + 1));
  const int colors = std::max(local ? colorMap_.Count() : 1 << bits, largest + 1);
  std::unique_ptr<TGIFEncoder> encoder;
  // Only gcRLE selects run-length encoding; every other setting, and a frame without a picture,
  // uses LZW.
  if (image_ && image_->Compression == TGIFCompression::gcRLE)
    encoder = std::make_unique<TRLEEncoder>();
  else
    encoder = std::make_unique<TLZWEncoder>();
  // The encoder's warnings reach the picture through this frame, keeping the encoder's own sender.
  encoder->OnWarning = [this](const void* sender, int severity, const std::string& message) {
    Warning(sender, severity, message);
  };
  encoder->Encode(stream, bits, colors, pixels_.data(), Interlaced(), Height(), Width());
}

void TGIFSubImage::PaletteChanged() {
  palette_.reset();
  FreeBitmap();
}

TLogPalette TGIFSubImage::Palette() {
  // The rendering's own palette comes first; the cached one applies once no rendering holds a
  // palette.
  if (bitmap_ && !bitmap_->PaletteEntries().empty()) return bitmap_->PaletteEntries();
  if (palette_) return *palette_;
  if (image_ && image_->DitheringApplies())
    palette_ = CreateColorCubePalette();
  else if (colorMap_.Count() > 0)
    palette_ = colorMap_.MakePalette();
  else
    return image_ ? image_->Palette() : TLogPalette{};
  return *palette_;
}

void TGIFSubImage::SetPalette(const TLogPalette& palette) {
  palette_ = palette;
  // Nothing more happens while there is no rendering or its palette already matches; the picture
  // is told only when a shown rendering must change.
  if (!bitmap_ || bitmap_->PaletteEntries() == palette) return;
  FreeBitmap();
  if (image_) {
    image_->SetPaletteModified(true);
    image_->Changed();
  }
}

void TGIFSubImage::FreeBitmap() {
  bitmap_.reset();
  mask_.reset();
  // Setting needMask_ again makes the next rendering build the mask as well.
  needMask_ = true;
}

const TBitmap& TGIFSubImage::Bitmap() {
  if (bitmap_) return *bitmap_;
  if (image_) image_->ReportProgress(TProgressStage::psStarting, 0, false, "Rendering...");
  try {
    Render();
  } catch (const EAbort&) {
    FreeBitmap();
  } catch (...) {
    // Any other failure drops the partial rendering, reports 0 and passes the exception on.
    FreeBitmap();
    if (image_) image_->ReportProgress(TProgressStage::psEnding, 0, false, "Rendering...");
    throw;
  }
  if (image_) {
    const bool modified = image_->PaletteModified();
    image_->ReportProgress(TProgressStage::psEnding, bitmap_ ? 100 : 0, modified, "Rendering...");
    if (modified) image_->Changed();
  }
  if (!bitmap_) bitmap_ = std::make_unique<TBitmap>();
  return *bitmap_;
}

const TBitmap* TGIFSubImage::Mask() { return HasMask() ? mask_.get() : nullptr; }

bool TGIFSubImage::HasMask() {
  if (needMask_ && transparent_) {
    // A mask is only built while rendering. A transparent frame whose mask is still due therefore
    // discards its rendering and renders again; an opaque frame never renders here.
    FreeBitmap();
    Bitmap();
  }
  return mask_ != nullptr;
}

void TGIFSubImage::Render() {
  auto bitmap = std::make_unique<TBitmap>(Width(), Height(), TPixelFormat::pf8bit);
  bitmap->SetPalette(Palette());
  // needMask_ is cleared before rows are rendered, so a frame whose transparent index never occurs
  // is not re-rendered on each HasMask. A failed rendering sets it again through FreeBitmap.
  const bool buildMask = needMask_ && transparent_;
  needMask_ = false;
  std::unique_ptr<TBitmap> mask;
  if (buildMask && !Empty()) {
    mask = std::make_unique<TBitmap>(Width(), Height(), TPixelFormat::pf1bit);
    // Mask index 1 (white) marks transparent pixels, and index 0 (black) marks opaque ones.
    mask->SetPalette({{0, 0, 0, 0}, {255, 255, 255, 0}});
  }
  bool masked = false;
  if (!Empty()) RenderRows(*bitmap, mask.get(), masked);
  bitmap_ = std::move(bitmap);
  // The mask is kept only when some pixel was transparent; otherwise Mask stays null.
  if (masked) mask_ = std::move(mask);
}

void TGIFSubImage::RenderRows(TBitmap& bitmap, TBitmap* mask, bool& masked) {
  const int transparent = TransparentIndex();
  const bool dither = image_ && image_->DitheringApplies();
  const TGIFColorMap& table = ActiveColorMap();
  TNetscapeColorLookup cube;
  TFloydSteinbergDitherer ditherer(Width(), cube);
  for (int y = 0; y < Height(); ++y) {
    const uint8_t* in = pixels_.data() + size_t(y) * Width();
    uint8_t* out = bitmap.ScanLine(y);
    uint8_t* maskRow = mask ? mask->ScanLine(y) : nullptr;
    // Without dithering the indexes are copied whole, and the loop below only marks the mask.
    if (!dither) std::copy_n(in, Width(), out);
    for (int step = 0; step < Width(); ++step) {
      // While dithering, each step's column comes from the ditherer. Skip stands in for Dither on
      // a transparent pixel, so the ditherer gets one call per step.
      const int x = dither ? ditherer.Column() : step;
      if (in[x] == transparent) {
        // Mask rows hold one bit per pixel, the leftmost in the top bit: x = 10 sets bit 0x20 of
        // byte 1.
        if (maskRow) maskRow[x / 8] |= uint8_t(0x80 >> (x % 8)), masked = true;
        if (dither) ditherer.Skip();
      } else if (dither) {
        // An index beyond the table is dithered as entry 0; the result is an index into the colour
        // cube.
        const uint8_t* rgb = in[x] < table.Count() ? table.Triplet(in[x]) : table.Triplet(0);
        uint8_t r, g, b;
        out[x] = ditherer.Dither(rgb[0], rgb[1], rgb[2], r, g, b);
      }
    }
    if (dither) ditherer.NextLine();
    if (image_ && y % 32 == 0) image_->ReportProgress(TProgressStage::psRunning, MulDiv(y, 100, Height()), false, "Rendering...");
  }
}

void TGIFSubImage::Draw(TCanvas& canvas, const TRect& rect, bool tile, bool transparent) {
  ForEachPlace(rect, tile, [&](const TRect& place) { DrawAt(canvas, place, transparent); });
}

void TGIFSubImage::ForEachPlace(const TRect& rect, bool tile, const std::function<void(const TRect&)>& visit) const {
  const int32_t pictureWidth = image_ ? image_->Width() : Width();
  const int32_t pictureHeight = image_ ? image_->Height() : Height();
  if (!tile) {
    const int32_t width = rect.Right - rect.Left, height = rect.Bottom - rect.Top;
    // The frame's place in the picture is scaled to the rectangle. Example: a picture 200 wide, a
    // rectangle from 10 to 410 and a frame at 50 of width 100 give 110 to 310.
    visit({rect.Left + MulDiv(Left(), width, pictureWidth), rect.Top + MulDiv(Top(), height, pictureHeight),
           rect.Left + MulDiv(Left() + Width(), width, pictureWidth),
           rect.Top + MulDiv(Top() + Height(), height, pictureHeight)});
    return;
  }
  // A zero picture size would never advance the loops, so nothing is drawn. Cells start inside the
  // rectangle but may reach past its right and bottom edges; nothing here clips them.
  if (pictureWidth <= 0 || pictureHeight <= 0) return;
  for (int32_t top = rect.Top; top < rect.Bottom; top += pictureHeight)
    for (int32_t left = rect.Left; left < rect.Right; left += pictureWidth)
      visit({left + Left(), top + Top(), left + Left() + Width(), top + Top() + Height()});
}

void TGIFSubImage::DrawAt(TCanvas& canvas, const TRect& target, bool transparent) {
  if (Empty()) return;
  // HasMask runs before Bitmap because it may free and remake the rendering, which would leave an
  // earlier reference dangling.
  const bool masked = transparent && transparent_ && HasMask();
  const TBitmap& bitmap = Bitmap();
  if (masked)
    canvas.StretchDrawMasked(target, bitmap, *mask_);
  else
    canvas.StretchDraw(target, bitmap);
}
