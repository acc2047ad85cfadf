#pragma once
#include <string>
#include <string_view>

// The parts of a multipart/form-data body. Names and file names are cleaned of control
// characters, so that a part's header lines cannot be extended from outside.

// 27 hyphens and three groups of four upper-case hex digits, from a random source.
std::string MultipartBoundary();
std::string MultipartContentType(std::string_view boundary);

std::string MultipartField(std::string_view boundary, std::string_view name, std::string_view value);
// A file part; `fileName` empty with empty content stands for a missing file.
std::string MultipartFile(std::string_view boundary, std::string_view name, std::string_view fileName,
                          std::string_view content);
std::string MultipartEnd(std::string_view boundary);
