#pragma once

// The component's replacements in the application object: an exception that escapes an
// event handler is reported through the dispatcher (channel 1) and, unless the component
// handled it, the handler that was there before (or the standard message) runs as well.
// A call of ShowException outside that handler is reported the same way first. Needs the
// code-hooking lists (HookInit); RemoveApplicationHandler puts both back.
void InstallApplicationHandler();
void RemoveApplicationHandler();
