#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Graphic.h"

// The registry of picture formats: file extensions and clipboard formats with the
// classes that read them.
using TGraphicFactory = std::function<std::unique_ptr<TGraphic>()>;

struct TFileFormat {
  std::string Extension;  // upper case, without the dot
  std::string Description;
  std::string ClassName;
  TGraphicFactory Create;
};

struct TClipboardFormat {
  uint32_t Format;
  std::string ClassName;
  TGraphicFactory Create;
};

class TGraphicFormats {
 public:
  static void RegisterFileFormat(const std::string& extension, const std::string& description,
                                 const std::string& className, TGraphicFactory create);
  static void RegisterClipboardFormat(uint32_t format, const std::string& className, TGraphicFactory create);
  // Removes every file and clipboard format served by the class.
  static void UnregisterGraphicClass(const std::string& className);
  // The format registered last for an extension (compared without case), or null.
  static const TFileFormat* FindFileFormat(const std::string& extension);
  static const TClipboardFormat* FindClipboardFormat(uint32_t format);

 private:
  static std::vector<TFileFormat>& FileFormats();
  static std::vector<TClipboardFormat>& ClipboardFormats();
};
