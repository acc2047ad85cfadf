/*
 * Uses the installed decoration when one is set, else the path's plain file name.
 */
#include "delivery/CopyFileName.h"

#include "options/FileNameParts.h"

TCopyFileNameProc CopyFileNameProc = nullptr;

std::string SentCopyFileName(const std::string& path) {
  return CopyFileNameProc ? CopyFileNameProc(path) : ExtractFileName(path);
}
