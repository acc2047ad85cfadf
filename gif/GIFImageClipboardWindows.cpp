/*
 * Moves a picture between the Windows clipboard and this object. Saving returns a 24-bit bitmap
 * handle copied from the rendered picture, with a palette made from the global colour table. It
 * also stores the GIF stream itself in a global memory block under "GIF Image". Loading reads such
 * a stream back, or makes a bitmap handle the only frame.
 */
#include <windows.h>

#include <cstring>

#include "gif/CheckGdiResult.h"
#include "gif/GIFException.h"
#include "gif/GIFImage.h"
#include "io/MemoryStream.h"

namespace {

// A bitmap handle of the platform holding a copy of the bitmap.
HBITMAP MakeBitmapHandle(const TBitmap& bitmap) {
  TBitmap colors;
  colors.Assign(bitmap);
  // Converting a copy to 24 bits makes its rows match the 24-bit section described below, whatever
  // format the source has.
  colors.SetPixelFormat(TPixelFormat::pf24bit);
  BITMAPINFO info{};
  // A negative height makes the section top-down, so row y of the section receives scan line y.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), colors.Width(), -colors.Height(), 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* pixels = nullptr;
  HBITMAP handle = CheckGdiResult(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0));
  for (int32_t y = 0; y < colors.Height(); ++y)
    std::memcpy(static_cast<uint8_t*>(pixels) + size_t(y) * colors.RowSize(), colors.ScanLine(y), colors.RowSize());
  return handle;
}

// The pixels of a bitmap handle as a 24-bit bitmap.
TBitmap BitmapFromHandle(HBITMAP handle) {
  BITMAP header;
  if (!GetObjectA(handle, sizeof header, &header)) RaiseGIFError("Unsupported clipboard format");
  TBitmap bitmap(header.bmWidth, header.bmHeight, TPixelFormat::pf24bit);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), bitmap.Width(), -bitmap.Height(), 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<uint8_t> rows(size_t(bitmap.RowSize()) * bitmap.Height());
  HDC screen = GetDC(nullptr);
  // Reads the rows top-down as 24-bit pixels; a line count other than the height means the read
  // failed, which raises.
  const int read = GetDIBits(screen, handle, 0, bitmap.Height(), rows.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (read != bitmap.Height()) RaiseGdiError();
  for (int32_t y = 0; y < bitmap.Height(); ++y) std::memcpy(bitmap.ScanLine(y), &rows[size_t(y) * bitmap.RowSize()], bitmap.RowSize());
  return bitmap;
}

}  // namespace

void TGIFImage::SaveToClipboardFormat(uint16_t& format, uintptr_t& data, uintptr_t& palette) {
  if (Empty()) return;
  format = CF_BITMAP;
  data = reinterpret_cast<uintptr_t>(MakeBitmapHandle(Bitmap()));
  palette = reinterpret_cast<uintptr_t>(GlobalColorMap().MakeSystemPalette());
  TMemoryStream stream;
  SaveToStream(stream);
  // Once SetClipboardData succeeds the clipboard owns the block, so it is freed only when storing
  // it failed.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, stream.Size());
  if (block) {
    std::memcpy(GlobalLock(block), stream.Memory(), stream.Size());
    GlobalUnlock(block);
  }
  if (!block || !SetClipboardData(ClipboardFormat, block)) {
    if (block) GlobalFree(block);
    RaiseGIFError("Failed to store GIF on clipboard");
  }
}

void TGIFImage::LoadFromClipboardFormat(uint16_t format, uintptr_t data, uintptr_t) {
  HANDLE handle = data ? reinterpret_cast<HANDLE>(data) : GetClipboardData(format);
  // ClipboardFormat stays 0 until registration, so no format passes as a GIF stream before then.
  if (handle && ClipboardFormat != 0 && format == ClipboardFormat) {
    const void* bytes = GlobalLock(handle);
    TMemoryStream stream(std::vector<uint8_t>(static_cast<const uint8_t*>(bytes),
                                              static_cast<const uint8_t*>(bytes) + GlobalSize(handle)));
    GlobalUnlock(handle);
    LoadFromStream(stream);
    return;
  }
  if (!handle || format != CF_BITMAP) RaiseGIFError("Unsupported clipboard format");
  const TBitmap bitmap = BitmapFromHandle(static_cast<HBITMAP>(handle));
  // The bitmap is read before Clear, so a failed read leaves the current frames untouched.
  Clear();
  AddFrame(bitmap);
}
