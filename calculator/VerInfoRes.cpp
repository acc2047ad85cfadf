/*
 * Loads a file's whole version resource into one owned block at construction, and every other
 * member reads from that block. The first translation chooses which string table GetStringValue
 * queries. The fixed information gives the version, build and flag texts. translation_ and
 * fixedInfo_ point into block_, which is not resized after the constructor, so the block has to
 * outlive every read through them.
 */
#include "VerInfoRes.h"

#include <utility>

#include "rt/Format.h"

namespace {

// The length of the fixed file information of the first version of the format.
constexpr UINT kFixedInfoLength = 52;

}  // namespace

TVerInfoRes::TVerInfoRes(const std::string& fileName) : fileName_(fileName) {
  size_ = GetFileVersionInfoSizeA(fileName_.c_str(), &handle_);
  if (size_ == 0) throw ENoVerInfoError("No Version Info Available.");
  block_.resize(size_);
  if (!GetFileVersionInfoA(fileName_.c_str(), handle_, size_, block_.data()))
    throw EVerInfoError("Cannot obtain version info.");

  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block_.data(), "\\VarFileInfo\\Translation", &value, &length) || length < sizeof(TTranslation))
    throw EVerInfoError("No language info.");
  translation_ = static_cast<const TTranslation*>(value);

  if (!VerQueryValueA(block_.data(), "\\", &value, &length) || length < kFixedInfoLength)
    throw eNoFixeVerInfo("No fixed file info");
  fixedInfo_ = static_cast<const VS_FIXEDFILEINFO*>(value);

  // Only flags that the mask marks as valid count, and the texts keep the order of the list below.
  const DWORD flags = fixedInfo_->dwFileFlags & fixedInfo_->dwFileFlagsMask;
  for (auto [flag, text] : {std::pair{VS_FF_PRERELEASE, "Pre-release"}, std::pair{VS_FF_PRIVATEBUILD, "Private build"},
                            std::pair{VS_FF_SPECIALBUILD, "Special build"}, std::pair{VS_FF_DEBUG, "Debug"}})
    if (flags & flag) buildFlags_.push_back(text);
}

std::string TVerInfoRes::GetStringValue(const std::string& name) const {
  // Language 0x0409 with code page 0x04B0 gives \StringFileInfo\040904b0\ProductName, each as four
  // lowercase hex digits.
  const std::string subBlock = Format("%s%.4x%.4x\\%s%s", {"\\StringFileInfo\\", translation_->Language,
                                                           translation_->CodePage, name, ""});
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block_.data(), subBlock.c_str(), &value, &length) || length == 0) return {};
  return static_cast<const char*>(value);
}

std::string TVerInfoRes::GetVersionText() const {
  // A dwFileVersionMS of 0x00030002 gives "3.2".
  return Format("%d.%d", {HIWORD(fixedInfo_->dwFileVersionMS), LOWORD(fixedInfo_->dwFileVersionMS)});
}

std::string TVerInfoRes::GetBuildText() const { return Format("%d", {LOWORD(fixedInfo_->dwFileVersionLS)}); }
