#include <windows.h>
#include <commctrl.h>

#include "DebugAgent.h"
#include "QuilloryForm.h"
#include "rt/LocaleFormatSettings.h"
#include "ui/Application.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
  FormatSettings() = UserDefaultFormatSettings();
  InstallDebugAgentDiagnostics();

  TFrmQuillory* FrmQuillory = nullptr;
  Application->Initialize();
  Application->Title = "Quillory";
  Application->CreateForm(FrmQuillory);
  Application->Run();
  return 0;
}
