/*
 * Starts the program. It fills and runs the module initialisers; if one of them fails, it shows
 * the error and halts with exit code 1. It then registers the common control classes, adopts the
 * user's locale formats, installs the diagnostics and runs the main window until it closes.
 */
#include <windows.h>
#include <commctrl.h>

#include "DebugAgent.h"
#include "ProgramModules.h"
#include "QuilloryForm.h"
#include "rt/LocaleFormatSettings.h"
#include "ui/Application.h"

// Program entry: the module initialisers, then the application with its main window.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  AddProgramModules(ProgramModules());
  try {
    ProgramModules().Initialize();
  } catch (const EModuleError& e) {
    MessageBoxA(nullptr, e.what(), "Error", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    Halt(1);
  }
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
  FormatSettings() = UserDefaultFormatSettings();
  InstallDebugAgentDiagnostics();

  TFrmQuillory* FrmQuillory = nullptr;
  Application->Initialize();
  Application->Title = "Quillory";
  Application->CreateForm(FrmQuillory);
  Application->Run();
  Halt(0);
}
