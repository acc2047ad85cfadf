#pragma once
#include <string>

// The name under which a file is sent: its file-name part, decorated as a sent copy when
// the handling installs the report layer's decoration here.
using TCopyFileNameProc = std::string (*)(const std::string& path);
extern TCopyFileNameProc CopyFileNameProc;

std::string SentCopyFileName(const std::string& path);
