#pragma once
#include <windows.h>

#include <string>

// The styled look's caption and frame, for WM_NCPAINT and WM_NCACTIVATE. Returns false,
// drawing nothing, when the options ask for the plain look.
bool PaintStyledCaption(UINT message, WPARAM activeFlag, const std::string& caption, HWND window);

// The same as the dialog procedure's answer to WM_NCPAINT and WM_NCACTIVATE: TRUE, with
// the default painting skipped, when the styled caption was painted.
INT_PTR StyledCaptionAnswer(HWND dialog, UINT message, WPARAM activeFlag, const std::string& caption);

// Copies the bitmap to (x, y); the colour of its top-left pixel is transparent.
void DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y, int width, int height);

// Text extents in a font: MeasureTextHeight is the height of the text wrapped to `width`
// at word breaks, and within words wider than that (an empty line is one blank line).
int MeasureTextHeight(HWND window, HFONT font, const std::string& text, int width);
int MeasureTextWidth(HWND window, HFONT font, const std::string& text);
