#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "rt/Exception.h"

QUILLORY_EXCEPTION_CLASS(EVerInfoError, Exception)
QUILLORY_EXCEPTION_CLASS(ENoVerInfoError, Exception)
QUILLORY_EXCEPTION_CLASS(eNoFixeVerInfo, Exception)

// The version resource of an executable file: its fixed information, the strings of its
// first translation and the build flags it declares.
class TVerInfoRes {
 public:
  // ENoVerInfoError when the file has no version information, EVerInfoError when it
  // cannot be read or names no translation, eNoFixeVerInfo without fixed information.
  explicit TVerInfoRes(const std::string& fileName);

  const std::string& FileName() const { return fileName_; }
  // "Pre-release", "Private build", "Special build", "Debug", those that are set.
  const std::vector<std::string>& BuildFlags() const { return buildFlags_; }
  // A string of the first translation ("LegalCopyright", "ProductName", ...); empty when
  // the file has none of that name.
  std::string GetStringValue(const std::string& name) const;
  // "major.minor" of the file version.
  std::string GetVersionText() const;
  // The file version's build number.
  std::string GetBuildText() const;

 private:
  struct TTranslation {
    WORD Language;
    WORD CodePage;
  };
  std::string fileName_;
  DWORD handle_ = 0;
  DWORD size_ = 0;
  std::vector<BYTE> block_;
  const TTranslation* translation_ = nullptr;
  const VS_FIXEDFILEINFO* fixedInfo_ = nullptr;
  std::vector<std::string> buildFlags_;
};
