/*
 * Converts the colour table to and from Windows GDI forms: it fills the table from a logical
 * palette or from the DIB colour table selected into a device context, and builds a logical
 * palette from its colours.
 */
#include <windows.h>

#include <vector>

#include "gif/CheckGdiResult.h"
#include "gif/GIFColorMap.h"

void TGIFColorMap::TakeSystemPalette(HPALETTE palette) {
  PALETTEENTRY entries[256];
  // GetPaletteEntries returns how many entries it copied, 0 on failure, which leaves the table
  // empty.
  const UINT count = GetPaletteEntries(palette, 0, 256, entries);
  TLogPalette taken;
  for (UINT i = 0; i < count; ++i) taken.push_back({entries[i].peRed, entries[i].peGreen, entries[i].peBlue, 0});
  TakePalette(taken);
}

void TGIFColorMap::TakeDIBColorTable(HDC dc) {
  RGBQUAD quads[256];
  const UINT count = GetDIBColorTable(dc, 0, 256, quads);
  TakeQuadTable(reinterpret_cast<const uint8_t*>(quads), static_cast<int>(count));
}

HPALETTE TGIFColorMap::MakeSystemPalette() const {
  if (Count() == 0) return nullptr;
  // LOGPALETTE already declares one entry, so this block holds Count entries with one to spare.
  std::vector<uint8_t> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * Count());
  auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<WORD>(Count());
  for (int i = 0; i < Count(); ++i) palette->palPalEntry[i] = {Triplet(i)[0], Triplet(i)[1], Triplet(i)[2], PC_NOCOLLAPSE};
  return CheckGdiResult(CreatePalette(palette));
}
