#pragma once

// A raise is in flight from the moment a fault is turned into an exception, or a C++
// exception is raised, until a catch block takes it or its thread ends: an exception no
// handler takes stays in flight while it is reported and its thread, or the process, ends.
void BeginRaiseFlight();
void EndRaiseFlight();
// The calling thread ends with its raises in flight (EndUnhandled).
void LandThreadRaises();

// Returns once no other thread has a raise in flight, so that an exception raised just
// before the program ends is reported, or ends the process, as at any other time. Window
// messages sent to the calling thread meanwhile are answered (a report may ask its
// windows).
void WaitForOtherRaisesInFlight();
