#pragma once
#include <string>
#include <string_view>
#include <vector>

// Expected results written at build time by fixtures/make_codec_vectors.py.
struct TCodecCase {
  std::string First;
  std::string Second;
};

// The cases of one kind, with their fields as written ("-" stands for an empty field).
std::vector<TCodecCase> LoadCodecCases(std::string_view kind);

std::string FromHex(std::string_view hex);
std::string ToHex(const void* bytes, size_t count);
