#pragma once
#include <windows.h>

#include <string>

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;
using TColor = COLORREF;

constexpr TColor clDefault = 0x1FFFFFFF;  // the control's own colour
constexpr TColor clBlack = RGB(0, 0, 0);
constexpr TColor clRed = RGB(255, 0, 0);
constexpr TColor clBlue = RGB(0, 0, 255);
constexpr TColor clNavy = RGB(0, 0, 128);
constexpr TColor clFuchsia = RGB(255, 0, 255);
constexpr TColor clYellow = RGB(255, 255, 0);
constexpr TColor clPurple = RGB(128, 0, 128);
constexpr TColor clTeal = RGB(0, 128, 128);

// A logical font: face, size in points, style and text colour. The GDI font is made on
// first use and remade after a change.
class TFont {
 public:
  TFont() = default;
  TFont(std::string name, int size, TFontStyles style = 0, TColor color = clDefault)
      : name_(std::move(name)), size_(size), style_(style), color_(color) {}
  TFont(const TFont& other) : name_(other.name_), size_(other.size_), style_(other.style_), color_(other.color_) {}
  TFont& operator=(const TFont& other);
  ~TFont();

  const std::string& Name() const { return name_; }
  int Size() const { return size_; }
  TFontStyles Style() const { return style_; }
  TColor Color() const { return color_; }
  void SetName(std::string name);
  void SetSize(int size);
  void SetStyle(TFontStyles style);
  void SetColor(TColor color) { color_ = color; }

  // Height in pixels for the screen's resolution (negative: character height).
  int PixelHeight() const;
  HFONT Handle() const;

 private:
  void Release();
  std::string name_ = "MS Sans Serif";
  int size_ = 8;
  TFontStyles style_ = 0;
  TColor color_ = clDefault;
  mutable HFONT handle_ = nullptr;
};
