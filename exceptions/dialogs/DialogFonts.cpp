/*
 * Manages one process-wide set of dialog fonts. CreateDialogFonts frees any earlier set and picks
 * faces and a point size from the default code page. It then builds the caption and message fonts
 * from the system's non-client metrics, and the two fixed fonts from the chosen faces.
 * DestroyDialogFonts deletes and nulls every handle.
 */
#include "dialogs/DialogFonts.h"

#include <cstddef>

#include "options/LocaleInfo.h"
#include "rt/RemadeAfterExit.h"

namespace {

// The record without the padded-border field, which older systems refuse.
constexpr UINT kNonClientMetricsSize = 340;
// The build fails if the header's layout puts the end of lfMessageFont anywhere other than byte
// 340.
static_assert(offsetof(NONCLIENTMETRICSA, lfMessageFont) + sizeof(LOGFONTA) == kNonClientMetricsSize);

// The record is taken by value, so the caller's font description stays unchanged and only the
// weight and underline differ.
HFONT FontWith(LOGFONTA font, LONG weight, BYTE underline) {
  font.lfWeight = weight;
  font.lfUnderline = underline;
  return CreateFontIndirectA(&font);
}

HFONT FixedFont(HWND window, int pointSize, const std::string& face) {
  HDC dc = GetDC(window);
  // A negative height asks for that character height rather than cell height: 8 points at 96 dpi
  // gives -MulDiv(8, 96, 72) = -11.
  const int height = -MulDiv(pointSize, GetDeviceCaps(dc, LOGPIXELSY), 72);
  ReleaseDC(window, dc);
  return CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DRAFT_QUALITY, FIXED_PITCH | FF_MODERN, face.c_str());
}

// Made at start-up: a handling never registers a destructor with atexit (exit may hold
// that lock).
TDialogFonts dialogFonts;
const TRemadeAfterExit dialogFontsRemade(dialogFonts);

}  // namespace

TDialogFonts& DialogFonts() { return dialogFonts; }

void ChooseDialogFaces(std::string& captionFace, std::string& fixedFaceA, std::string& fixedFaceB, int& pointSize) {
  if (GetDefaultCharset() != ANSI_CHARSET) {
    captionFace = "MS Sans Serif", fixedFaceA = fixedFaceB = "Courier New", pointSize = 10;
  } else {
    captionFace = "Verdana", fixedFaceA = "Lucida Console", fixedFaceB = "Tahoma", pointSize = 8;
  }
}

void CreateDialogFonts(HWND window) {
  DestroyDialogFonts();
  TDialogFonts& fonts = DialogFonts();
  std::string captionFace, fixedFaceB;
  ChooseDialogFaces(captionFace, fonts.FixedFaceA, fixedFaceB, fonts.PointSize);
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = kNonClientMetricsSize;
  // If this call fails the zeroed record stays, and a height of 0 lets GDI pick its default size.
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, kNonClientMetricsSize, &metrics, 0);
  fonts.Caption = CreateFontA(metrics.lfCaptionFont.lfHeight, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET,
                              OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, VARIABLE_PITCH | FF_SWISS,
                              captionFace.c_str());
  const LOGFONTA& message = metrics.lfMessageFont;
  fonts.Message = CreateFontIndirectA(&message);
  fonts.MessageBoldUnderline = FontWith(message, FW_BOLD, 1);
  fonts.MessageUnderline = FontWith(message, message.lfWeight, 1);
  fonts.MessageBold = FontWith(message, FW_BOLD, 0);
  fonts.FixedA = FixedFont(window, fonts.PointSize, fonts.FixedFaceA);
  fonts.FixedB = FixedFont(window, fonts.PointSize, fixedFaceB);
}

void DestroyDialogFonts() {
  TDialogFonts& fonts = DialogFonts();
  // Only non-null handles are deleted and each is nulled, so a repeated call, or one before any
  // create, does nothing; FixedFaceA and PointSize are kept.
  for (HFONT* font : {&fonts.Caption, &fonts.Message, &fonts.MessageBoldUnderline, &fonts.MessageUnderline,
                      &fonts.MessageBold, &fonts.FixedA, &fonts.FixedB}) {
    if (*font) DeleteObject(*font);
    *font = nullptr;
  }
}
