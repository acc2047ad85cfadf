/*
 * Wraps the system calls that the handling and the report use to name the module, computer, user
 * and system, and to find, snapshot and bring forward the process's windows. Top-level windows are
 * walked with EnumWindows, and a lambda is passed by address in the callback argument. The two
 * message strings sit behind one mutex; the custom one, when set, wins over the last one.
 */
#include "capture/EngineSystem.h"

#include <algorithm>
#include <mutex>

#include "options/FileAccess.h"
#include "options/LocaleInfo.h"
#include "options/RegistryAccess.h"
#include "rt/Format.h"
#include "rt/RemadeAfterExit.h"

namespace {

std::mutex messageLock;
std::string customExceptMessage, lastExceptMessage;
const TRemadeAfterExit customExceptMessageRemade(customExceptMessage), lastExceptMessageRemade(lastExceptMessage);
// SnapshotWindows fills it and IsNewWindow reads it; it holds only this process's windows.
std::vector<HWND> windowSnapshot;
const TRemadeAfterExit windowSnapshotRemade(windowSnapshot);

template <class Visit>
BOOL CALLBACK VisitWindow(HWND window, LPARAM argument) {
  (*reinterpret_cast<Visit*>(argument))(window);
  // Returning TRUE lets the walk cover every top-level window, so a caller that wants the first
  // match must skip the rest itself.
  return TRUE;
}

template <class Visit>
void ForEachTopLevelWindow(Visit visit) {
  EnumWindows(VisitWindow<Visit>, reinterpret_cast<LPARAM>(&visit));
}

DWORD WindowProcess(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process;
}

bool IsToolWindow(HWND window) { return GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW; }

bool CountsAsMainWindow(HWND window) {
  HWND owner = GetWindow(window, GW_OWNER);
  // An owner that is a tool window is looked past to its own owner, so a window owned by an
  // unowned tool window still counts.
  if (owner && IsToolWindow(owner)) owner = GetWindow(owner, GW_OWNER);
  if (owner && owner != GetDesktopWindow()) return false;
  return !IsToolWindow(window) || (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_APPWINDOW);
}

OSVERSIONINFOA VersionInfo() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  GetVersionExA(&info);
  return info;
}

std::string Trimmed(const char* text) {
  std::string result(text);
  result.erase(0, result.find_first_not_of(' '));
  result.erase(result.find_last_not_of(' ') + 1);
  return result;
}

}  // namespace

std::string ModuleFileName(HMODULE module) {
  char buffer[MAX_PATH];
  const DWORD length = GetModuleFileNameA(module, buffer, sizeof buffer);
  // A length equal to the buffer size means the path was cut short, so it counts as failure.
  if (length == 0 || length >= sizeof buffer) return {};
  std::string name(buffer, length);
  const size_t question = name.find('?');
  if (question != std::string::npos) {
    const size_t colon = name.find(':', question);
    if (colon != std::string::npos && colon > 0) name.erase(0, colon - 1);
  }
  return GetLongFileName(name);
}

bool HasModuleFileName(HMODULE module) { return !ModuleFileName(module).empty(); }

std::string ComputerNameText() {
  // With a 16-byte buffer a longer name makes the call fail and the result empty; on success size
  // holds the length without the terminator.
  char buffer[16];
  DWORD size = sizeof buffer;
  return GetComputerNameA(buffer, &size) ? std::string(buffer, size) : std::string();
}

std::string CurrentUserName() {
  char buffer[256];
  DWORD size = sizeof buffer;
  // Here size counts the terminator on success, so the string is read up to the terminator
  // instead.
  return GetUserNameA(buffer, &size) ? std::string(buffer) : std::string();
}

std::string RegisteredOwnerName() {
  std::string owner =
      ReadRegistryString(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\MICROSOFT\\WINDOWS NT\\CURRENTVERSION", "RegisteredOwner");
  if (owner.empty())
    owner = ReadRegistryString(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION", "RegisteredOwner");
  if (owner.empty())
    owner = ReadRegistryString(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\MICROSOFT\\MS SETUP (ACME)\\USER INFO", "DefName");
  return owner;
}

bool IsEarlyWindows9x() {
  const OSVERSIONINFOA info = VersionInfo();
  // The same bound below which WindowsVersionName names the 9x system 95.
  return info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && info.dwMinorVersion < 10;
}

std::string WindowsVersionName() {
  const OSVERSIONINFOA info = VersionInfo();
  const std::string servicePack = Trimmed(info.szCSDVersion);
  std::string edition;
  if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
    // In the 9x family the minor version and the service-pack letter choose the edition; a minor
    // version above 90, NT 5 past minor 2 and majors other than 4, 5 and 6 leave it empty.
    if (info.dwMinorVersion < 10)
      edition = servicePack == "B" ? "95 OSR 2" : "95";
    else if (info.dwMinorVersion < 90)
      edition = servicePack == "A" ? "98 SE" : "98";
    else if (info.dwMinorVersion == 90)
      edition = "ME";
  } else if (info.dwMajorVersion == 4) {
    edition = "NT 4.0";
  } else if (info.dwMajorVersion == 5) {
    edition = info.dwMinorVersion == 0 ? "2000" : info.dwMinorVersion == 1 ? "XP" : info.dwMinorVersion == 2 ? "2003" : "";
  } else if (info.dwMajorVersion == 6) {
    edition = "Vista";
  }
  return "Microsoft Windows " + edition;
}

std::string InternetDateText(TDateTime value) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int year, month, day, hour, minute, second, millisecond;
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, millisecond);
  // The offset is in minutes: -330 gives magnitude 330 and the zone -0530 (330 / 60 = 5, 330 % 60
  // = 30). kDays is indexed by DayOfWeek less one, so 1 picks Sun.
  const int offset = GetUtcOffsetMinutes();
  const int magnitude = offset < 0 ? -offset : offset;
  return Format("%s, %d %s %d %.2d:%.2d:%.2d %s%.2d%.2d",
                {kDays[DayOfWeek(value) - 1], day, kMonths[month - 1], year, hour, minute, second,
                 offset < 0 ? "-" : "+", magnitude / 60, magnitude % 60});
}

bool DebuggerPresent() {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (auto isDebuggerPresent =
          reinterpret_cast<BOOL(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(kernel, "IsDebuggerPresent"))))
    return isDebuggerPresent();
  return reinterpret_cast<uintptr_t>(GetProcAddress(kernel, "GetProcAddress")) < reinterpret_cast<uintptr_t>(kernel);
}

HWND FindProcessMainWindow(DWORD processID) {
  HWND found = nullptr;
  ForEachTopLevelWindow([&](HWND window) {
    // The walk does not stop at a match, so found is tested first and the first qualifying window
    // in enumeration order wins.
    if (!found && WindowProcess(window) == processID && IsWindowVisible(window) && CountsAsMainWindow(window))
      found = window;
  });
  return found;
}

RECT ProcessWindowsRect(DWORD processID) {
  RECT united{-1, -1, -1, -1};
  bool any = false;
  ForEachTopLevelWindow([&](HWND window) {
    RECT rect;
    if (WindowProcess(window) != processID || !IsWindowVisible(window) || !GetWindowRect(window, &rect) ||
        rect.right - rect.left <= 0)
      return;
    // The first window replaces the -1 sentinel instead of being unioned with it, so the sentinel
    // comes back only when no window qualifies.
    if (any)
      UnionRect(&united, &united, &rect);
    else
      united = rect;
    any = true;
  });
  return united;
}

bool IsOwnProcessWindow(HWND window) { return WindowProcess(window) == GetCurrentProcessId(); }

void SnapshotWindows() {
  windowSnapshot.clear();
  ForEachTopLevelWindow([](HWND window) {
    if (IsOwnProcessWindow(window)) windowSnapshot.push_back(window);
  });
}

bool IsNewWindow(HWND window) {
  return std::find(windowSnapshot.begin(), windowSnapshot.end(), window) == windowSnapshot.end();
}

void CopyTextToClipboard(const std::string& text) {
  if (text.empty() || !OpenClipboard(nullptr)) return;
  // One byte more than the text holds the terminator, which is copied with it.
  if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1)) {
    if (void* data = GlobalLock(block)) {
      std::copy(text.c_str(), text.c_str() + text.size() + 1, static_cast<char*>(data));
      GlobalUnlock(block);
    }
    EmptyClipboard();
    // On success the clipboard takes the block; it is freed here only when the hand-over fails.
    if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
  }
  CloseClipboard();
}

void PumpOneMessage() {
  try {
    MSG message;
    if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) && message.message != WM_QUIT) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  } catch (...) {
  }
}

void BringApplicationToFront() {
  HWND main = FindProcessMainWindow(GetCurrentProcessId());
  if (!main) return;
  // A minimised window gets a posted restore and one pumped message, so the restore can be handled
  // before the window is shown and made foreground.
  if (IsIconic(main)) {
    PostMessageA(main, WM_SYSCOMMAND, SC_RESTORE, 0);
    PumpOneMessage();
    ShowWindow(main, SW_SHOW);
    SetForegroundWindow(main);
    return;
  }
  // Otherwise the window's last active pop-up, or the window itself, is brought forward when it is
  // not already in front.
  HWND popup = GetLastActivePopup(main);
  if (GetForegroundWindow() != popup) SetForegroundWindow(popup);
}

void OverrideExceptionMessage(const std::string& text) {
  std::lock_guard<std::mutex> guard(messageLock);
  customExceptMessage = text;
}

void SetLastExceptionMessage(const std::string& text) {
  std::lock_guard<std::mutex> guard(messageLock);
  lastExceptMessage = text;
}

std::string ExceptionMessageToShow() {
  std::lock_guard<std::mutex> guard(messageLock);
  // An empty custom message counts as unset.
  return customExceptMessage.empty() ? lastExceptMessage : customExceptMessage;
}
