/*
 * Answers the system values of a report's general part with Win32 calls, each wrapped so that a
 * failing call yields an empty text rather than an error. Small helpers in the anonymous namespace
 * fill a structure or read a registry value. The public functions hand the raw numbers to the
 * formatting functions of SystemValueTexts, which hold the layout. Network adapters come from
 * TIpHelper, which loads iphlpapi.dll for one call and frees it when the temporary goes away. No
 * state is shared between calls, so every function asks the system anew.
 */
#include "reports/SystemInformation.h"

#include <windows.h>

#include <iphlpapi.h>
#include <winspool.h>

#include <memory>

#include "capture/EngineText.h"
#include "options/LocaleInfo.h"
#include "options/RegistryAccess.h"
#include "options/TextHelpers.h"
#include "reports/SystemValueTexts.h"
#include "rt/Format.h"

namespace {

bool MemoryStatus(MEMORYSTATUSEX& status) {
  // dwLength must be set before the call, or GlobalMemoryStatusEx rejects the structure.
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status);
}

bool DiskSpace(const std::string& fileOnDisk, ULARGE_INTEGER& total, ULARGE_INTEGER& free) {
  // Only a path that starts with a drive letter and colon has a root to ask: "D:\app\x.exe" gives
  // "D:\". A UNC or relative path returns false, and the caller's text stays empty.
  if (fileOnDisk.size() < 2 || fileOnDisk[1] != ':') return false;
  const std::string root = fileOnDisk.substr(0, 2) + "\\";
  return GetDiskFreeSpaceExA(root.c_str(), &free, &total, nullptr);
}

int ScreenCaps(int index) {
  HDC screen = GetDC(nullptr);
  const int value = GetDeviceCaps(screen, index);
  ReleaseDC(nullptr, screen);
  return value;
}

OSVERSIONINFOA VersionInfo() {
  // Zero-initialised so that a failing GetVersionExA leaves zero numbers and an empty service pack
  // text.
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  GetVersionExA(&info);
  return info;
}

std::string HklmString(const char* key, const char* value) { return ReadRegistryString(HKEY_LOCAL_MACHINE, key, value); }

uint32_t HklmDword(const std::string& key, const char* value) {
  HKEY handle;
  // A leading backslash is dropped because RegOpenKeyExA takes a path relative to
  // HKEY_LOCAL_MACHINE, so "\SYSTEM\x" opens "SYSTEM\x".
  const std::string path = key.rfind('\\', 0) == 0 ? key.substr(1) : key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return 0;
  DWORD type = 0, data = 0, size = sizeof data;
  // Only a value of exactly four bytes counts; any other size or a missing value gives 0.
  const bool read = RegQueryValueExA(handle, value, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) == ERROR_SUCCESS &&
                    size == 4;
  RegCloseKey(handle);
  return read ? data : 0;
}

// Adapter information through iphlpapi.dll, loaded when asked for.
class TIpHelper {
 public:
  // The library is loaded per instance and freed in the destructor; the entry points stay null
  // when it or they are missing.
  TIpHelper() : library_(LoadLibraryA("iphlpapi.dll")) {
    if (!library_) return;
    getAdaptersInfo_ = reinterpret_cast<decltype(getAdaptersInfo_)>(
        reinterpret_cast<void*>(GetProcAddress(library_, "GetAdaptersInfo")));
    getPerAdapterInfo_ = reinterpret_cast<decltype(getPerAdapterInfo_)>(
        reinterpret_cast<void*>(GetProcAddress(library_, "GetPerAdapterInfo")));
  }
  ~TIpHelper() {
    if (library_) FreeLibrary(library_);
  }
  TIpHelper(const TIpHelper&) = delete;
  TIpHelper& operator=(const TIpHelper&) = delete;

  std::vector<TNetworkAdapter> Adapters() const {
    std::vector<TNetworkAdapter> adapters;
    if (!getAdaptersInfo_ || !getPerAdapterInfo_) return adapters;
    ULONG size = 0;
    // The first call with no buffer only asks for the size. Any answer other than
    // ERROR_BUFFER_OVERFLOW, as when there is no adapter, ends with an empty list.
    if (getAdaptersInfo_(nullptr, &size) != ERROR_BUFFER_OVERFLOW) return adapters;
    auto buffer = std::make_unique<uint8_t[]>(size);
    auto* info = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.get());
    if (getAdaptersInfo_(info, &size) != ERROR_SUCCESS) return adapters;
    // The buffer holds a linked list of adapters; only the first address and the first gateway of
    // each are kept.
    for (; info; info = info->Next) {
      TNetworkAdapter adapter;
      adapter.Address = info->IpAddressList.IpAddress.String;
      adapter.Mask = info->IpAddressList.IpMask.String;
      adapter.Gateway = info->GatewayList.IpAddress.String;
      adapter.Dhcp = info->DhcpEnabled != 0;
      adapter.DnsServers = DnsServers(info->Index);
      adapters.push_back(std::move(adapter));
    }
    return adapters;
  }

 private:
  std::vector<std::string> DnsServers(DWORD index) const {
    std::vector<std::string> servers;
    ULONG size = 0;
    // Same two-call pattern as Adapters: the size first, then the data, with an empty list on
    // either failure.
    if (getPerAdapterInfo_(index, nullptr, &size) != ERROR_BUFFER_OVERFLOW) return servers;
    auto buffer = std::make_unique<uint8_t[]>(size);
    auto* info = reinterpret_cast<IP_PER_ADAPTER_INFO*>(buffer.get());
    if (getPerAdapterInfo_(index, info, &size) != ERROR_SUCCESS) return servers;
    // Walks the list from the embedded first entry and skips entries with an empty address.
    for (const IP_ADDR_STRING* server = &info->DnsServerList; server; server = server->Next)
      if (server->IpAddress.String[0]) servers.push_back(server->IpAddress.String);
    return servers;
  }

  HMODULE library_;
  DWORD(WINAPI* getAdaptersInfo_)(IP_ADAPTER_INFO*, ULONG*) = nullptr;
  DWORD(WINAPI* getPerAdapterInfo_)(ULONG, IP_PER_ADAPTER_INFO*, ULONG*) = nullptr;
};

}  // namespace

// Tries three registry places in turn and returns the first non-empty name, or empty when none has
// one.
std::string RegisteredCompanyName() {
  std::string company = HklmString("\\SOFTWARE\\MICROSOFT\\WINDOWS NT\\CURRENTVERSION", "RegisteredOrganization");
  if (company.empty()) company = HklmString("\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION", "RegisteredOrganization");
  if (company.empty()) company = HklmString("\\SOFTWARE\\MICROSOFT\\MS SETUP (ACME)\\USER INFO", "DefCompany");
  return company;
}

std::string ProcessPrivilegesText() {
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  // The first call only reports the needed size. The buffer is at least one byte so it is never
  // zero-sized, and a size of zero skips the second call.
  GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
  auto buffer = std::make_unique<uint8_t[]>(size ? size : 1);
  std::string text;
  if (size && GetTokenInformation(token, TokenPrivileges, buffer.get(), size, &size)) {
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.get());
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
      LUID luid = privileges->Privileges[i].Luid;
      char name[256];
      DWORD length = sizeof name;
      // A name that does not fit the 256-byte buffer fails the lookup, and that privilege is left
      // out.
      if (LookupPrivilegeNameA(nullptr, &luid, name, &length))
        text += PrivilegeLine(name, privileges->Privileges[i].Attributes & SE_PRIVILEGE_ENABLED);
    }
  }
  CloseHandle(token);
  return text;
}

std::string ForegroundWindowClass() {
  char name[257] = {};
  // With no foreground window, GetClassNameA fails and the result is empty.
  return GetClassNameA(GetForegroundWindow(), name, 256) > 0 ? name : "";
}

std::string ForegroundWindowText() {
  char text[257] = {};
  HWND window = GetForegroundWindow();
  if (!window) return {};
  // Calls DefWindowProcA directly instead of sending WM_GETTEXT to the window's procedure; control
  // characters are collapsed afterwards.
  DefWindowProcA(window, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
  return CollapseControlChars(text);
}

std::string TotalMemoryText() {
  MEMORYSTATUSEX status;
  return MemoryStatus(status) ? MemoryMbText(status.ullTotalPhys) : "";
}

std::string FreeMemoryText() {
  MEMORYSTATUSEX status;
  return MemoryStatus(status) ? MemoryMbText(status.ullAvailPhys) : "";
}

std::string TotalDiskText(const std::string& fileOnDisk) {
  ULARGE_INTEGER total, free;
  return DiskSpace(fileOnDisk, total, free) ? DiskGbText(total.QuadPart) : "";
}

std::string FreeDiskText(const std::string& fileOnDisk) {
  ULARGE_INTEGER total, free;
  return DiskSpace(fileOnDisk, total, free) ? DiskGbText(free.QuadPart) : "";
}

// GetTickCount64 milliseconds as days, so 172800000 ms gives 2.0.
std::string SystemUpTimeText() { return ElapsedTimeText(MillisecondsToDays(GetTickCount64())); }

std::string ProcessorNameText() {
  const char* key = "\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
  return ProcessorText(Trim(HklmString(key, "ProcessorNameString")), Trim(HklmString(key, "VendorIdentifier")),
                       Trim(HklmString(key, "Identifier")));
}

std::string DisplayModeNow() { return DisplayModeText(ScreenCaps(HORZRES), ScreenCaps(VERTRES), ScreenCaps(BITSPIXEL)); }

std::string DisplayDpiText() { return std::to_string(ScreenCaps(LOGPIXELSY)); }

// The first display device: its description, and from the registry the driver version
// and the video memory.
std::string VideoCardText() {
  DISPLAY_DEVICEA device{};
  device.cb = sizeof device;
  if (!EnumDisplayDevicesA(nullptr, 0, &device, 0)) return {};
  const std::string videoKey = HklmString("HARDWARE\\DEVICEMAP\\VIDEO", "\\Device\\Video0");
  const std::string key = videoKey.size() > 18 ? videoKey.substr(18) : std::string();  // after "\Registry\Machine\"
  // HklmDword returns 0 when the value is missing, so memory then shows as 0 MB. memory >> 20
  // turns bytes into megabytes: 268435456 gives 256.
  const uint32_t memory = key.empty() ? 0 : HklmDword(key, "HardwareInformation.MemorySize");
  const std::string driver = key.empty() ? std::string() : HklmString(key.c_str(), "DriverVersion");
  return Format("%s (driver %s - RAM %d MB)", {device.DeviceString, driver, memory >> 20});
}

std::string DefaultPrinterText() {
  char name[512];
  DWORD size = sizeof name;
  if (!GetDefaultPrinterA(name, &size)) return {};
  HANDLE printer;
  if (!OpenPrinterA(name, &printer, nullptr)) return {};
  DWORD needed = 0;
  GetPrinterDriverA(printer, nullptr, 2, nullptr, 0, &needed);
  std::string text;
  auto buffer = std::make_unique<uint8_t[]>(needed ? needed : 1);
  // Level 2 driver info, sized by the first call. The text is the driver's name followed by the
  // product version of its driver file.
  if (needed && GetPrinterDriverA(printer, nullptr, 2, buffer.get(), needed, &needed)) {
    const auto* driver = reinterpret_cast<const DRIVER_INFO_2A*>(buffer.get());
    text = std::string(driver->pName) + " (driver " + FileProductVersion(driver->pDriverPath) + ")";
  }
  ClosePrinter(printer);
  return text;
}

std::string SystemBuildText() {
  const OSVERSIONINFOA info = VersionInfo();
  // On VER_PLATFORM_WIN32_WINDOWS the high word of dwBuildNumber holds other data, so only the low
  // word is the build: 0x040A0B6E gives 2926.
  return std::to_string(info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? info.dwBuildNumber & 0xFFFF
                                                                        : info.dwBuildNumber);
}

std::string ServicePackText() { return Trim(VersionInfo().szCSDVersion); }

std::string SystemLanguageText() {
  char name[128] = {};
  return GetLocaleInfoA(MAKELCID(GetSystemDefaultLangID(), SORT_DEFAULT), LOCALE_SENGLANGUAGE, name, sizeof name) > 0
             ? name
             : "";
}

std::string DefaultCharsetText() { return std::to_string(GetDefaultCharset()); }

// The TIpHelper temporary keeps iphlpapi.dll loaded only for this call.
std::vector<std::string> NetworkItemTexts() { return NetworkTexts(TIpHelper().Adapters()); }

std::string FileProductVersion(const std::string& fileName) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(fileName.c_str(), &handle);
  if (size == 0) return {};
  auto data = std::make_unique<uint8_t[]>(size);
  if (!GetFileVersionInfoA(fileName.c_str(), 0, size, data.get())) return {};
  WORD* translation = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(data.get(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) ||
      length < 4)
    return {};
  // The first translation pair, language then code page, picks the string table: 0x0409 and 0x04B0
  // give "\StringFileInfo\040904b0\ProductVersion".
  const std::string path = Format("\\StringFileInfo\\%.4x%.4x\\ProductVersion", {translation[0], translation[1]});
  char* value = nullptr;
  // A length of 1 or less holds at most the terminator, so an empty version gives an empty text.
  if (!VerQueryValueA(data.get(), path.c_str(), reinterpret_cast<void**>(&value), &length) || length <= 1) return {};
  return value;
}
