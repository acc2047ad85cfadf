#pragma once
#include <cstdint>
#include <string>

// Warnings of the delivery carry the codes of the component's internal warnings.
enum class TDeliveryWarningCode : uint8_t {
  None = 0,
  EmailMAPI = 3,
  EmailShell = 4,
  EmailSMTP = 5,
  WebHTTP = 6,
  WebHTTPS = 7,
  WebFTP = 8,
  WebTracker = 9,
};

// Where delivery warnings go: the handling installs the component's internal-warning
// report here. Null: they are only kept as the last warning.
using TDeliveryWarningProc = void (*)(TDeliveryWarningCode code, const std::string& text);
extern TDeliveryWarningProc DeliveryWarningProc;

void ReportDeliveryWarning(TDeliveryWarningCode code, const std::string& text);
// "[tag] message" for an exception that ended a transport ("General 'tag' error." for
// anything that is not an Exception); call inside a catch block.
void ReportDeliveryException(TDeliveryWarningCode code, const std::string& tag);
void ClearDeliveryWarning();

TDeliveryWarningCode LastDeliveryWarningCode();
const std::string& LastDeliveryWarningText();
