/*
 * Finds a domain's mail exchanger by sending one prebuilt DNS MX query to each DNS server in turn
 * over a TVeltrixClientSocket. The server list is read from the system's network parameters
 * through IPHLPAPI.DLL, which is loaded at run time, and the local fallback is added last. Each
 * server gets three tries with a growing wait, and a socket error only moves on to the next try.
 */
#include "delivery/MxResolver.h"

#include <iphlpapi.h>

#include <cstdio>
#include <memory>

#include "delivery/DnsMxQuery.h"
#include "delivery/VeltrixClientSocket.h"
#include "rt/StandardErrors.h"

namespace {

constexpr char FallbackDnsServer[] = "127.0.0.1";
constexpr uint16_t DnsPort = 53;
constexpr int TriesPerServer = 3;

using TGetNetworkParams = DWORD(WINAPI*)(PFIXED_INFO, PULONG);

std::string TrimmedAddress(const char* text) {
  std::string address(text);
  while (!address.empty() && address.back() == ' ') address.pop_back();
  while (!address.empty() && address.front() == ' ') address.erase(0, 1);
  return address;
}

void AddSystemDnsServers(std::vector<std::string>& servers) {
  // When the library or its function cannot be found, the list ends up holding only the fallback.
  const HMODULE library = LoadLibraryA("IPHLPAPI.DLL");
  if (!library) return;
  if (const auto getNetworkParams = reinterpret_cast<TGetNetworkParams>(reinterpret_cast<void*>(GetProcAddress(library, "GetNetworkParams")))) {
    ULONG size = 0;
    // The first call passes no buffer and only learns the size it needs; any other result skips
    // the system servers.
    if (getNetworkParams(nullptr, &size) == ERROR_BUFFER_OVERFLOW) {
      std::unique_ptr<char[]> buffer(new char[size]);
      auto* info = reinterpret_cast<FIXED_INFO*>(buffer.get());
      if (getNetworkParams(info, &size) == ERROR_SUCCESS) {
        // The entries form a linked list inside the same buffer, so the buffer has to outlive this
        // loop.
        for (const IP_ADDR_STRING* entry = &info->DnsServerList; entry; entry = entry->Next) {
          const std::string address = TrimmedAddress(entry->IpAddress.String);
          if (!address.empty() && address != "0.0.0.0") servers.push_back(address);
        }
      }
    }
  }
  FreeLibrary(library);
}

// One try: the name, or empty when the server did not answer usefully.
std::string AskServer(const std::string& server, const std::string& query, uint32_t wait) {
  TVeltrixClientSocket socket(server, wait, false, DnsPort);
  socket.Connect();
  if (socket.SendText(query) != query.size()) return {};
  return ParseMxAnswer(socket.ReadWithTimeout());
}

}  // namespace

std::vector<std::string> DnsServerAddresses() {
  std::vector<std::string> servers;
  AddSystemDnsServers(servers);
  servers.push_back(FallbackDnsServer);
  return servers;
}

std::string ResolveMXRecord(const std::string& address, uint32_t timeout) {
  const size_t at = address.find('@');
  const std::string domain = at == std::string::npos ? address : address.substr(at + 1);
  const std::string query = BuildMxQuery(domain);
  // For example, a timeout of 3000 gives a baseWait of 1050, so the three tries wait 1050, 1150
  // and 1250.
  const uint32_t baseWait = (timeout + 150) / 3;
  // An empty query asks no server and goes straight to the error.
  if (!query.empty()) {
    for (const std::string& server : DnsServerAddresses()) {
      for (int attempt = 0; attempt < TriesPerServer; ++attempt) {
        try {
          if (std::string name = AskServer(server, query, baseWait + 100 * attempt); !name.empty()) return name;
        } catch (const EVeltrixSocketError&) {
          // A server that refuses or breaks off is no answer: the next try goes on.
        }
      }
    }
  }
  char message[512];
  // The domain is cut to 400 characters so that the message fits the 512-byte buffer.
  std::snprintf(message, sizeof message, "Cannot resolve the \"%s\" MX record.", domain.substr(0, 400).c_str());
  throw EVeltrixSocketError(message);
}
