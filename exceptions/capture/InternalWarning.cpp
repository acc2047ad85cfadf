/*
 * Stores the last internal warning under a mutex and echoes each warning as a formatted line to
 * the debug output, adding a message box for delivery codes while the send-progress dialog is up.
 * ReportInternalException builds the text from whatever is being caught.
 */
#include "capture/InternalWarning.h"

#include <windows.h>

#include <array>
#include <mutex>

#include "capture/CurrentException.h"
#include "rt/Format.h"
#include "rt/NumberText.h"
#include "rt/RemadeAfterExit.h"
#include "rt/ThrownObject.h"

std::atomic<bool> SendProgressDialogShowing = false;

namespace {

std::mutex warningLock;
TInternalWarning storedWarning;
const TRemadeAfterExit storedWarningRemade(storedWarning);

}  // namespace

const char* LogErrorCodeName(TVeltrixLogErrorCode code) {
  static constexpr std::array<const char*, 10> kNames = {
      "eeNone",         "eeShowError",    "eeLogError",      "eeEmailMAPIError", "eeEmailShellError",
      "eeEmailSMTPError", "eeWebHTTPError", "eeWebHTTPSError", "eeWebFTPError",    "eeWebTrakerError"};
  const auto index = static_cast<size_t>(code);
  // Codes past the table's end give an empty name.
  return index < kNames.size() ? kNames[index] : "";
}

void ReportInternalWarning(TVeltrixLogErrorCode code, const std::string& text, const std::string& details) {
  {
    std::lock_guard<std::mutex> guard(warningLock);
    // Only the stored copy is guarded; the formatting, the debug output and the box run outside
    // the lock.
    storedWarning = {code, text};
  }
  std::string line = Format("[WARNING] - Code: %s - Address: %s - Message: \"%s\"",
                            {LogErrorCodeName(code), IntToHex(CurrentException().Address, 8), text});
  if (!details.empty()) line += "\r\n" + details;
  OutputDebugStringA(line.c_str());
  // These are SMTP and the later codes: the web deliveries and the tracker.
  if (SendProgressDialogShowing && code >= TVeltrixLogErrorCode::eeEmailSMTPError)
    MessageBoxA(nullptr, text.c_str(), "Error.", MB_OK | MB_ICONERROR | MB_TOPMOST);
}

void ReportInternalException(TVeltrixLogErrorCode code, const std::string& place) {
  const TThrownObject caught = CaughtObject();
  // This is null when the caught object is not an Exception, which gives the general message.
  const Exception* object = caught.AsException();
  ReportInternalWarning(code, object ? Format("[%s] %s", {place, object->Message()})
                                     : Format("General '%s' error.", {place}));
}

void ClearInternalWarning() {
  std::lock_guard<std::mutex> guard(warningLock);
  storedWarning = {};
}

TInternalWarning StoredInternalWarning() {
  std::lock_guard<std::mutex> guard(warningLock);
  return storedWarning;
}
