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
// report here. Null: they are only kept as the last warning. The text is short enough
// for a message box; the details (a connection's transcript) are for the debug output.
using TDeliveryWarningProc = void (*)(TDeliveryWarningCode code, const std::string& text, const std::string& details);
extern TDeliveryWarningProc DeliveryWarningProc;

void ReportDeliveryWarning(TDeliveryWarningCode code, const std::string& text, const std::string& details = {});
// "[tag] message" for an exception that ended a transport ("General 'tag' error." for
// anything that is not an Exception), with a socket error's transcript as details; call
// inside a catch block.
void ReportDeliveryException(TDeliveryWarningCode code, const std::string& tag);
// Clears the last warning and the last transcript.
void ClearDeliveryWarning();

TDeliveryWarningCode LastDeliveryWarningCode();
const std::string& LastDeliveryWarningText();
// The transcript of the last connection that failed since the warnings were cleared.
const std::string& LastDeliveryTranscript();
