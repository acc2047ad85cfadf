#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The identifier every MX query carries.
constexpr uint16_t MxQueryId = 0x4141;

// A recursive DNS query for the MX records of `domain` (class IN). Empty when the domain
// cannot be written as a name: an empty label inside it, or a label of more than 63 bytes.
std::string BuildMxQuery(std::string_view domain, uint16_t id = MxQueryId);

// The mail exchanger with the lowest preference among the MX records of a reply to the
// query `id`; empty when the reply is not one to that query, reports an error (such as a
// name that does not exist), or holds no readable MX record. Records of other types are
// skipped; names are read with bounded compression and never outside the reply.
std::string ParseMxAnswer(std::string_view reply, uint16_t id = MxQueryId);
