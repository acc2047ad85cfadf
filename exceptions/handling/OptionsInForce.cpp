/*
 * Picks the options one handling runs under: those of the module that holds the exception's
 * address, then of the module that handed it over, then of the fallback. The development
 * environment gets adapted texts. The running options are returned as they are; any other module's
 * options are copied into a single file-level copy, which the next choice replaces.
 */
#include "handling/OptionsInForce.h"

#include <memory>

#include "capture/ComponentState.h"
#include "capture/ForwardingMode.h"
#include "debuginfo/ModuleOptionData.h"
#include "debuginfo/ModuleRegistry.h"
#include "options/OptionBits.h"
#include "options/VeltrixModuleOptions.h"

namespace {

constexpr uint16_t kDialogOptionCleared = 0x40;
constexpr TCustomizedTextIndex kErrorText = 26, kRestartText = 27;

std::unique_ptr<TVeltrixModuleOptions> copiedOptions;

// A module counts only when it is non-null and carries an option block. The component's own module
// answers with the running options, which hold the run-time changes, without checking for a block.
const TVeltrixModuleOptions* OptionsOfModule(HMODULE module) {
  if (!module) return nullptr;
  if (module == ComponentModuleHandle()) return RunningModuleOptions;
  if (!ModuleHasOptionData(module)) return nullptr;
  const TVeltrixModuleInfo* record = ModuleRecordByHandle(module);
  return record ? record->Options.get() : nullptr;
}

}  // namespace

TVeltrixModuleOptions& ChooseOptionsInForce(uintptr_t exceptionAddress, HMODULE handingModule) {
  const HMODULE component = ComponentModuleHandle();
  const HMODULE fallback = handingModule == component ? GetModuleHandleA(nullptr) : component;
  const TVeltrixModuleOptions* chosen = OptionsOfModule(ModuleOfAddress(static_cast<uint32_t>(exceptionAddress)));
  if (!chosen) chosen = OptionsOfModule(handingModule);
  // A module without usable options, or options with the main-module bit set, fall back. When the
  // fallback has no options, the options found so far stay in force.
  if (!chosen || (chosen->BehaviourOptions() & boUseMainModuleOptions)) {
    if (const TVeltrixModuleOptions* fallbackOptions = OptionsOfModule(fallback)) chosen = fallbackOptions;
  }
  if (!chosen || chosen == RunningModuleOptions) return *RunningModuleOptions;
  // Replacing the copy frees the previous one, so a reference returned by an earlier call is no
  // longer valid after this line.
  copiedOptions = TVeltrixModuleOptions::Create("", false);
  copiedOptions->Assign(chosen);
  return *copiedOptions;
}

void AdaptToDevelopmentEnvironment(TVeltrixModuleOptions& options) {
  // Only this DialogOptions bit is cleared; the other bits stay as they were.
  options.SetDialogOptions(options.DialogOptions() & ~kDialogOptionCleared);
  options.SetCustomizedText(kErrorText, "The IDE has raised an exception.\r\n ");
  options.SetCustomizedText(kRestartText, "Restart the IDE");
}
