#pragma once
#include <windows.h>

#include <string>

// The fonts every component dialog uses. The faces follow the user's code page: text in a
// non-Western character set needs faces that carry it.
struct TDialogFonts {
  HFONT Caption = nullptr;
  HFONT Message = nullptr;
  HFONT MessageBoldUnderline = nullptr;
  HFONT MessageUnderline = nullptr;
  HFONT MessageBold = nullptr;
  HFONT FixedA = nullptr;
  HFONT FixedB = nullptr;
  std::string FixedFaceA;  // also named in the rich-text pages' font table
  int PointSize = 8;
};

TDialogFonts& DialogFonts();

// Faces and point size for the user's default ANSI code page.
void ChooseDialogFaces(std::string& captionFace, std::string& fixedFaceA, std::string& fixedFaceB, int& pointSize);

void CreateDialogFonts(HWND window);
void DestroyDialogFonts();
