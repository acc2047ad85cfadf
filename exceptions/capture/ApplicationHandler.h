#pragma once

// The component's replacement of the application object's exception handler: an
// exception that escapes an event handler is reported through the dispatcher (channel 1)
// and, unless the component handled it, the handler that was there before (or the
// standard message) runs as well.
void InstallApplicationHandler();
void RemoveApplicationHandler();
