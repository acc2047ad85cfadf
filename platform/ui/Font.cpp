/*
 * Keeps a GDI font made on demand. Handle builds an HFONT from name, size and style the first time
 * it is asked for and caches it. Each setter of those three releases the cache so the next Handle
 * call rebuilds it. Colour is not part of the GDI font, so changing it keeps the handle.
 */
#include "ui/Font.h"

TFont& TFont::operator=(const TFont& other) {
  if (this != &other) {
    // Only the description is copied; the old handle is released and a new one made on demand, so
    // two objects never share one HFONT.
    Release();
    name_ = other.name_;
    size_ = other.size_;
    style_ = other.style_;
    color_ = other.color_;
  }
  return *this;
}

TFont::~TFont() { Release(); }

void TFont::Release() {
  if (handle_) DeleteObject(handle_);
  handle_ = nullptr;
}

void TFont::SetName(std::string name) {
  name_ = std::move(name);
  Release();
}

void TFont::SetSize(int size) {
  size_ = size;
  Release();
}

void TFont::SetStyle(TFontStyles style) {
  style_ = style;
  Release();
}

int TFont::PixelHeight() const {
  HDC screen = GetDC(nullptr);
  // Points to pixels: at 96 dots per inch an 8-point font gives -MulDiv(8, 96, 72) = -11 after
  // rounding. The minus sign asks GDI to match the character height rather than the cell height.
  int height = -MulDiv(size_, GetDeviceCaps(screen, LOGPIXELSY), 72);
  ReleaseDC(nullptr, screen);
  return height;
}

HFONT TFont::Handle() const {
  if (!handle_) {
    LOGFONTA font{};
    font.lfHeight = PixelHeight();
    font.lfWeight = (style_ & fsBold) ? FW_BOLD : FW_NORMAL;
    font.lfItalic = (style_ & fsItalic) != 0;
    font.lfUnderline = (style_ & fsUnderline) != 0;
    font.lfStrikeOut = (style_ & fsStrikeOut) != 0;
    font.lfCharSet = DEFAULT_CHARSET;
    // Names longer than LF_FACESIZE - 1 characters are cut to fit.
    lstrcpynA(font.lfFaceName, name_.c_str(), LF_FACESIZE);
    handle_ = CreateFontIndirectA(&font);
  }
  return handle_;
}
