/*
 * Copies the screen's halftone palette into a logical palette. The screen DC is held only while
 * the GDI palette is created, and that palette is deleted once its entries are copied out.
 */
#include <windows.h>

#include "gif/ColorQuantizer.h"
#include "rt/StandardErrors.h"

TLogPalette CreateHalftoneScreenPalette() {
  HDC screen = GetDC(nullptr);
  if (!screen) throw EOutOfResources("Out of system resources");
  HPALETTE halftone = CreateHalftonePalette(screen);
  ReleaseDC(nullptr, screen);
  if (!halftone) throw EOutOfResources("Out of system resources");
  PALETTEENTRY entries[256];
  const UINT count = GetPaletteEntries(halftone, 0, 256, entries);
  DeleteObject(halftone);
  TLogPalette palette;
  for (UINT i = 0; i < count; ++i) palette.push_back({entries[i].peRed, entries[i].peGreen, entries[i].peBlue, entries[i].peFlags});
  return palette;
}
