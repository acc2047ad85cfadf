#include "ProgramModules.h"

#include "gif/GIFImage.h"
#include "capture/LeakDetectorModule.h"
#include "handling/ExceptionLog.h"
#include "rt/RuntimeModule.h"

// Start-up order, first to last (finalisation runs the other way):
//  1. the run-time's basic modules, the core one first;
//  2. the leak detector, right after them, so that its memory manager sees almost every
//     allocation (the exception component moves its finaliser late);
//  3. general utilities, variants, run-time type information, class-library base;
//  4. the exception component's modules, its main module last among them;
//  5. the rest of the class library, with the calculator's helper modules and the about
//     box; then the GIF codec; then the grid and masked-edit modules, the two holiday
//     dialogs and, last, the main window's module.
void AddProgramModules(TModuleTable& modules) {
  modules.Add("Runtime", InitializeRuntime, FinalizeRuntime);
  AddLeakDetectorModule(modules);
  AddComponentModules(modules);
  modules.Add("GIFImage", RegisterGIFImageFormat, UnregisterGIFImageFormat);
}
