/*
 * Runs the platform print dialog on the shared printer's settings and stores back the settings
 * handles the dialog returns; the set-up dialog differs only in its flags.
 */
#include "ui/PrintDialog.h"

#include <windows.h>
#include <commdlg.h>

#include "ui/Application.h"
#include "ui/Printer.h"

bool TPrintDialog::Execute() {
  PRINTDLGA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = Application->Handle();
  dialog.hDevMode = Printer().DevMode();
  dialog.hDevNames = Printer().DevNames();
  dialog.Flags = Flags();
  dialog.nCopies = 1;
  bool confirmed = PrintDlgA(&dialog) != FALSE;
  // The handles are stored back whether or not the user confirmed.
  Printer().DevMode() = dialog.hDevMode;
  Printer().DevNames() = dialog.hDevNames;
  if (dialog.hDC) DeleteDC(dialog.hDC);
  return confirmed;
}

unsigned long TPrintDialog::Flags() const { return PD_NOPAGENUMS | PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE; }

unsigned long TPrinterSetupDialog::Flags() const { return PD_PRINTSETUP; }
