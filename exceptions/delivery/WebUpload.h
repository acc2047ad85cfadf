#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Uploads of the report archive to a web server (a multipart form post) or an FTP server,
// straight through the internet library.

// Result codes: 0 success; -1 no internet library; for HTTP an unexpected status code, or
// 0x7FFFFFFF when the status is not a number; otherwise the failed call's error code.
constexpr int UploadNoLibrary = -1;
constexpr int UploadBadStatus = 0x7FFFFFFF;

// The proxy for the next uploads: a host of "" (the text then begins with ":") means none.
void SetUploadProxy(const std::string& host, uint16_t port);
void SetUploadProxyLogin(const std::string& user, const std::string& password);

// Progress: kind 0 start, 1 connected, 2 data written (done of total bytes).
using TUploadProgress = std::function<void(int kind, int64_t total, int64_t done)>;

struct TUploadTarget {
  std::string Host;
  std::string Path;  // the form's path (HTTP) or the folder (FTP)
  uint16_t Port = 0;
  std::string User;
  std::string Password;
  bool Https = false;
};

// Both load the internet library for the call only, and fail (error code 2, with the
// text "Cannot read the attachment ...") when a file cannot be read: an upload without
// a file it was given is no report.

// Posts every file as "vx_upload_file_<i>" under names[i], after the fields (lines
// name=value). Any 2xx status is success; others come back with the status text.
int HttpUploadFiles(const TUploadTarget& target, std::string& errorText, const TUploadProgress& progress,
                    const std::vector<std::string>& fields, const std::vector<std::string>& names,
                    const std::vector<std::string>& paths);

// Stores every file as names[i] in the folder, in passive mode.
int FtpUploadFiles(const TUploadTarget& target, std::string& errorText, const TUploadProgress& progress,
                   const std::vector<std::string>& names, const std::vector<std::string>& paths);
