/*
 * Keeps two process-wide registries of picture classes, each entry carrying a factory. One is
 * keyed by the upper-cased file extension, the other by clipboard format number. Registration
 * appends, lookup scans from the newest entry back, and unregistering a class name removes all its
 * entries from both lists.
 */
#include "graphics/GraphicFormats.h"

#include <algorithm>
#include <cctype>

namespace {
std::string Upper(std::string text) {
  // Casting through unsigned char keeps toupper defined for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}
}  // namespace

std::vector<TFileFormat>& TGraphicFormats::FileFormats() {
  // A function-local static is built on first use, so registrations made during static
  // initialization find it ready.
  static std::vector<TFileFormat> formats;
  return formats;
}

std::vector<TClipboardFormat>& TGraphicFormats::ClipboardFormats() {
  static std::vector<TClipboardFormat> formats;
  return formats;
}

void TGraphicFormats::RegisterFileFormat(const std::string& extension, const std::string& description,
                                         const std::string& className, TGraphicFactory create) {
  FileFormats().push_back({Upper(extension), description, className, std::move(create)});
}

void TGraphicFormats::RegisterClipboardFormat(uint32_t format, const std::string& className,
                                              TGraphicFactory create) {
  ClipboardFormats().push_back({format, className, std::move(create)});
}

void TGraphicFormats::UnregisterGraphicClass(const std::string& className) {
  std::erase_if(FileFormats(), [&](const TFileFormat& f) { return f.ClassName == className; });
  std::erase_if(ClipboardFormats(), [&](const TClipboardFormat& f) { return f.ClassName == className; });
}

const TFileFormat* TGraphicFormats::FindFileFormat(const std::string& extension) {
  const std::string key = Upper(extension);
  auto& formats = FileFormats();
  // Scanning in reverse lets a later registration of an extension hide an earlier one. The
  // returned pointer stays valid only until the list next changes.
  auto found = std::find_if(formats.rbegin(), formats.rend(), [&](const TFileFormat& f) { return f.Extension == key; });
  return found == formats.rend() ? nullptr : &*found;
}

const TClipboardFormat* TGraphicFormats::FindClipboardFormat(uint32_t format) {
  auto& formats = ClipboardFormats();
  auto found = std::find_if(formats.rbegin(), formats.rend(), [&](const TClipboardFormat& f) { return f.Format == format; });
  return found == formats.rend() ? nullptr : &*found;
}
