#include "rt/RaisesInFlight.h"

#include <windows.h>

#include <atomic>

namespace {

constexpr DWORD kPollMs = 10;

std::atomic<int> raisesInFlight = 0;

// Raises of the thread in flight: a raise inside another (a destructor's, or a catch
// block's of the code that reports it) lands before the one it is in.
thread_local int threadRaisesInFlight = 0;

}  // namespace

void BeginRaiseFlight() {
  ++threadRaisesInFlight;
  ++raisesInFlight;
}

void EndRaiseFlight() {
  if (!threadRaisesInFlight) return;
  --threadRaisesInFlight;
  --raisesInFlight;
}

void LandThreadRaises() {
  raisesInFlight -= threadRaisesInFlight;
  threadRaisesInFlight = 0;
}

void WaitForOtherRaisesInFlight() {
  const int own = threadRaisesInFlight;
  while (raisesInFlight > own) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kPollMs, QS_SENDMESSAGE);
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

// Every catch block begins through the C++ library's __cxa_begin_catch; the program is
// linked with --wrap for it (see the quillory_runtime link target). An exception no
// handler takes passes it too, on its way to std::terminate, whose run-time handler puts
// the raise in flight again.
extern "C" {
void* __real___cxa_begin_catch(void* header);

void* __wrap___cxa_begin_catch(void* header) {
  EndRaiseFlight();
  return __real___cxa_begin_catch(header);
}
}
