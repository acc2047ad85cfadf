#pragma once
#include <atomic>
#include <cstdint>
#include <string>

// Failures of the component's own work that it must not show to end users: a dialog, a
// log write or a delivery that failed. The last one is kept for the dialogs and the
// delivery; each goes to the debug output.

enum class TVeltrixLogErrorCode : uint8_t {
  eeNone,
  eeShowError,
  eeLogError,
  eeEmailMAPIError,
  eeEmailShellError,
  eeEmailSMTPError,
  eeWebHTTPError,
  eeWebHTTPSError,
  eeWebFTPError,
  eeWebTrakerError,
};

const char* LogErrorCodeName(TVeltrixLogErrorCode code);

struct TInternalWarning {
  TVeltrixLogErrorCode Code = TVeltrixLogErrorCode::eeNone;
  std::string Text;
};

// Set by the send-progress dialog while it shows: a delivery warning (SMTP and later
// codes) is then also shown in a message box.
extern std::atomic<bool> SendProgressDialogShowing;

// Keeps the warning and writes "[WARNING] - Code: <name> - Address: <current exception
// address> - Message: "<text>"" to the debug output, followed on further lines by the
// details (a failed connection's transcript, too long for the box and the kept text).
void ReportInternalWarning(TVeltrixLogErrorCode code, const std::string& text, const std::string& details = {});
// A warning about the exception being caught now: "[<place>] <message>" for the layer's
// exceptions, "General '<place>' error." for anything else.
void ReportInternalException(TVeltrixLogErrorCode code, const std::string& place);
void ClearInternalWarning();
TInternalWarning StoredInternalWarning();
