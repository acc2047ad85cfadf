#pragma once
#include "rt/Exception.h"
#include "ui/Component.h"

QUILLORY_EXCEPTION_CLASS(EPrinter, Exception)

// The platform's print dialog; a confirmed choice becomes the program's printer.
class TPrintDialog : public TComponent {
 public:
  using TComponent::TComponent;
  // True when the user confirmed the dialog.
  bool Execute();

 protected:
  virtual unsigned long Flags() const;
};

// The platform's printer set-up dialog.
class TPrinterSetupDialog : public TPrintDialog {
 public:
  using TPrintDialog::TPrintDialog;

 protected:
  unsigned long Flags() const override;
};
