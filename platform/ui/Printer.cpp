/*
 * One program-wide printer: the print dialogs replace its settings handles, and CreatePrinterDC
 * makes a device context from them, first falling back on the system default.
 */
#include "ui/Printer.h"

#include <commdlg.h>

#include "ui/PrintDialog.h"

TPrinter& Printer() {
  static TPrinter printer;
  return printer;
}

TPrinter::~TPrinter() {
  if (devMode_) GlobalFree(devMode_);
  if (devNames_) GlobalFree(devNames_);
}

HDC TPrinter::CreatePrinterDC() {
  // With none chosen yet, PD_RETURNDEFAULT fetches the default's settings without a dialog, and
  // they are kept.
  if (!devNames_) {
    PRINTDLGA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.Flags = PD_RETURNDEFAULT;
    if (!PrintDlgA(&dialog)) throw EPrinter("There is no default printer currently selected");
    devMode_ = dialog.hDevMode;
    devNames_ = dialog.hDevNames;
  }
  auto* names = static_cast<DEVNAMES*>(GlobalLock(devNames_));
  auto* mode = devMode_ ? static_cast<DEVMODEA*>(GlobalLock(devMode_)) : nullptr;
  const char* base = reinterpret_cast<const char*>(names);
  // DEVNAMES gives the names as offsets from its own start.
  HDC dc = CreateDCA(base + names->wDriverOffset, base + names->wDeviceOffset, nullptr, mode);
  if (mode) GlobalUnlock(devMode_);
  GlobalUnlock(devNames_);
  if (!dc) throw EPrinter("Printer selected is not valid");
  return dc;
}
