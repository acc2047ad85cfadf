#pragma once
#include <windows.h>

// The printer the program prints on: the one last chosen in a print dialog, else the
// system's default printer.
class TPrinter {
 public:
  ~TPrinter();
  // The printer's device settings, as the print dialogs read and replace them.
  HGLOBAL& DevMode() { return devMode_; }
  HGLOBAL& DevNames() { return devNames_; }
  // A device context for printing; the caller deletes it. Raises EPrinter when there
  // is no printer.
  HDC CreatePrinterDC();

 private:
  HGLOBAL devMode_ = nullptr;
  HGLOBAL devNames_ = nullptr;
};

TPrinter& Printer();
