/*
 * Keeps the last delivery warning's code and text and the last connection transcript, and forwards
 * each warning to the installed handler when there is one. Transports report through
 * ReportDeliveryWarning directly or, from inside a catch block, through ReportDeliveryException,
 * which turns the caught exception into text.
 */
#include "delivery/DeliveryWarning.h"

#include <exception>

#include "delivery/VeltrixClientSocket.h"
#include "rt/Exception.h"
#include "rt/RemadeAfterExit.h"

TDeliveryWarningProc DeliveryWarningProc = nullptr;

namespace {

TDeliveryWarningCode lastCode = TDeliveryWarningCode::None;
std::string lastText, lastTranscript;
const TRemadeAfterExit lastTextRemade(lastText), lastTranscriptRemade(lastTranscript);

}  // namespace

void ReportDeliveryWarning(TDeliveryWarningCode code, const std::string& text, const std::string& details) {
  lastCode = code;
  lastText = text;
  // A warning without details keeps the earlier transcript, so the last failed connection's log
  // survives until ClearDeliveryWarning.
  if (!details.empty()) lastTranscript = details;
  if (DeliveryWarningProc) DeliveryWarningProc(code, text, details);
}

void ReportDeliveryException(TDeliveryWarningCode code, const std::string& tag) {
  try {
    // Rethrows the exception being handled so the handlers below can sort it; with no active
    // exception this terminates the program.
    throw;
  } catch (const EVeltrixSocketError& error) {
    ReportDeliveryWarning(code, "[" + tag + "] " + error.Message(),
                          error.Transcript().empty() ? "" : "Socket log:\r\n" + error.Transcript());
  } catch (const Exception& error) {
    ReportDeliveryWarning(code, "[" + tag + "] " + error.Message());
  } catch (...) {
    ReportDeliveryWarning(code, "General '" + tag + "' error.");
  }
}

void ClearDeliveryWarning() {
  lastCode = TDeliveryWarningCode::None;
  lastText.clear();
  lastTranscript.clear();
}

TDeliveryWarningCode LastDeliveryWarningCode() { return lastCode; }
const std::string& LastDeliveryWarningText() { return lastText; }
const std::string& LastDeliveryTranscript() { return lastTranscript; }
