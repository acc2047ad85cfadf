#include "delivery/DeliveryWarning.h"

#include <exception>

#include "rt/Exception.h"
#include "rt/RemadeAfterExit.h"

TDeliveryWarningProc DeliveryWarningProc = nullptr;

namespace {

TDeliveryWarningCode lastCode = TDeliveryWarningCode::None;
std::string lastText;
const TRemadeAfterExit lastTextRemade(lastText);

}  // namespace

void ReportDeliveryWarning(TDeliveryWarningCode code, const std::string& text) {
  lastCode = code;
  lastText = text;
  if (DeliveryWarningProc) DeliveryWarningProc(code, text);
}

void ReportDeliveryException(TDeliveryWarningCode code, const std::string& tag) {
  try {
    throw;
  } catch (const Exception& error) {
    ReportDeliveryWarning(code, "[" + tag + "] " + error.Message());
  } catch (...) {
    ReportDeliveryWarning(code, "General '" + tag + "' error.");
  }
}

void ClearDeliveryWarning() {
  lastCode = TDeliveryWarningCode::None;
  lastText.clear();
}

TDeliveryWarningCode LastDeliveryWarningCode() { return lastCode; }
const std::string& LastDeliveryWarningText() { return lastText; }
