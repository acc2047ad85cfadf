#include "DebugAgent.h"

#include <vector>

#include "Diagnostics.h"

namespace {

const char kUnknownName[] = "Unkown";
constexpr size_t kMaxSenderLength = 18;
constexpr DWORD kNameBufferSize = 255;

// Milliseconds for which the absence of a debug-server window is taken as known.
constexpr DWORD kAbsenceKeptMs = 100;

bool IsNtPlatform() { return (GetVersion() & 0x80000000u) == 0; }

// Looking for the window is a round trip to the window system. While none runs, the
// answer is kept for a moment, so that a burst of diagnostics (an Ask over the whole
// calendar runs the week-mask test millions of times) costs next to nothing; a window
// that appears is seen within that moment. While one runs, it is looked up for each
// diagnostic as before.
class TDebugServerProbe {
 public:
  bool operator()() {
    const DWORD now = GetTickCount();
    if (knownAbsent_ && now - checkedAt_ < kAbsenceKeptMs) return false;
    knownAbsent_ = FindDebugServerWindow() == nullptr;
    checkedAt_ = now;
    return !knownAbsent_;
  }

 private:
  bool knownAbsent_ = false;
  DWORD checkedAt_ = 0;
};

}  // namespace

HWND FindDebugServerWindow() {
  if (IsNtPlatform()) return FindWindowExA(nullptr, nullptr, nullptr, "Debug Server");
  return FindWindowA(nullptr, "Debug Server");
}

std::string GetComputerNameText() {
  char buffer[kNameBufferSize];
  DWORD size = sizeof buffer;
  return GetComputerNameA(buffer, &size) ? std::string(buffer, size) : kUnknownName;
}

std::string GetUserNameText() {
  char buffer[kNameBufferSize];
  DWORD size = sizeof buffer;
  return GetUserNameA(buffer, &size) ? std::string(buffer) : kUnknownName;
}

std::string DebugAgentMessageText(const std::string& sender, const std::string& text) {
  return GetComputerNameText() + "\t" + GetUserNameText() + "\t" + sender.substr(0, kMaxSenderLength) + "\t" + text;
}

bool SendDebugAgentMessage(const std::string& sender, uint32_t level, const std::string& text) {
  const HWND server = FindDebugServerWindow();
  if (!server) return false;
  const std::string message = DebugAgentMessageText(sender, text);
  std::vector<char> buffer(message.begin(), message.end());
  buffer.push_back('\0');
  COPYDATASTRUCT data{};
  data.dwData = 0;
  data.cbData = static_cast<DWORD>(buffer.size());
  data.lpData = buffer.data();
  SendMessageA(server, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  return true;
}

void InstallDebugAgentDiagnostics() {
  SetDiagnosticSender(
      [](const std::string& sender, const std::string& text) {
        SendDebugAgentMessage(sender, DebugAgentLevel, text);
      },
      TDebugServerProbe());
}
