#include "delivery/CopyFileName.h"

TCopyFileNameProc CopyFileNameProc = nullptr;

std::string SentCopyFileName(const std::string& path) {
  if (CopyFileNameProc) return CopyFileNameProc(path);
  const size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
