#include "rt/RaisesInFlight.h"

#include <windows.h>

#include <atomic>

namespace {

constexpr DWORD kPollMs = 10;

std::atomic<int> raisesInFlight = 0;

// Raises of the thread in flight: a raise inside another (a destructor's, or a catch
// block's of the code that reports it) lands before the one it is in.
struct TThreadFlights {
  int Count = 0;
  // A thread that ends with raises in flight (an exception no handler takes) lands them.
  ~TThreadFlights() { raisesInFlight -= Count; }
};

TThreadFlights& ThreadFlights() {
  thread_local TThreadFlights flights;
  return flights;
}

}  // namespace

void BeginRaiseFlight() {
  ++ThreadFlights().Count;
  ++raisesInFlight;
}

void EndRaiseFlight() {
  TThreadFlights& flights = ThreadFlights();
  if (!flights.Count) return;
  --flights.Count;
  --raisesInFlight;
}

void WaitForOtherRaisesInFlight() {
  const int own = ThreadFlights().Count;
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
