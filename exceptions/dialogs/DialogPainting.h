#pragma once
#include <windows.h>

#include <string>

// The styled look's caption and frame, for WM_NCPAINT and WM_NCACTIVATE. Returns false,
// drawing nothing, when the options ask for the plain look.
bool PaintStyledCaption(UINT message, WPARAM activeFlag, const std::string& caption, HWND window);

// Copies the bitmap to (x, y); the colour of its top-left pixel is transparent.
void DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y, int width, int height);

// Text extents in a font: MeasureTextHeight is the height of the text wrapped at word
// breaks to `width` (an empty line is one blank line).
int MeasureTextHeight(HWND window, HFONT font, const std::string& text, int width);
int MeasureTextWidth(HWND window, HFONT font, const std::string& text);
