#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The DNS servers of the system's network settings, then the fallback (a resolver on this
// computer). Servers reading "0.0.0.0" are left out.
std::vector<std::string> DnsServerAddresses();

// The mail exchanger of the domain of an e-mail address (the text after its first "@";
// the whole text when there is none), asked of each DNS server in turn, three tries each.
// Raises EVeltrixSocketError "Cannot resolve the \"%s\" MX record." when none answers.
std::string ResolveMXRecord(const std::string& address, uint32_t timeout);
