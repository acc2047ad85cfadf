/*
 * Builds a multipart/form-data body piece by piece: a random boundary, the Content-Type header
 * naming it, one part per field or file, and the closing line. Every part starts with "--" and the
 * boundary, so one boundary must be passed to every call, and MultipartEnd comes last.
 */
#include "delivery/MultipartBody.h"

#include <cstdio>
#include <random>

#include "delivery/MimeMessage.h"

std::string MultipartBoundary() {
  // Seeded once from the system's random source and kept across calls, so each call draws fresh
  // values.
  static std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<unsigned> below65535(0, 65534);
  char groups[16];
  // Each value prints as exactly four hex digits, for example 0x1A2B, 0x0003 and 0xFFFE give
  // "1A2B0003FFFE", which fits the buffer.
  std::snprintf(groups, sizeof groups, "%04X%04X%04X", below65535(generator), below65535(generator), below65535(generator));
  return std::string(27, '-') + groups;
}

std::string MultipartContentType(std::string_view boundary) {
  return "Content-Type: multipart/form-data; boundary=" + std::string(boundary);
}

std::string MultipartField(std::string_view boundary, std::string_view name, std::string_view value) {
  return "--" + std::string(boundary) + "\r\nContent-Disposition: form-data; name=\"" + CleanHeaderValue(name) +
         "\";\r\n\r\n" + std::string(value) + "\r\n";
}

std::string MultipartFile(std::string_view boundary, std::string_view name, std::string_view fileName,
                          std::string_view content) {
  return "--" + std::string(boundary) + "\r\nContent-Disposition: form-data; name=\"" + CleanHeaderValue(name) +
         "\"; filename=\"" + CleanHeaderValue(fileName) + "\";\r\nContent-Type: application/octet-stream\r\n\r\n" +
         std::string(content) + "\r\n";
}

std::string MultipartEnd(std::string_view boundary) { return "--" + std::string(boundary) + "--\r\n"; }
