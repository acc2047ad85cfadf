#pragma once

#include "delivery/ReportDelivery.h"

class TVeltrixModuleOptions;

// What the handling hands over when a report is to be sent.
struct TDeliveryStart {
  TVeltrixModuleOptions* Options = nullptr;  // the options in force
  TDeliveryReport Report;                    // the texts of the report being handled
  bool HandlingInline = false;               // the handling runs in the raising thread
};

// Sends the report: in a TSendThread when the options send in the background and the
// handling runs on a handler thread, else at once, with the send-progress dialog of the
// dialogs layer showing while it sends. Returns true when the delivery goes on in the
// background: the sender then applies the error limit, frees the last call-stack list and
// carries out a pending terminate action itself; otherwise all that is left to the
// handling.
bool StartDelivery(TDeliveryStart start);
