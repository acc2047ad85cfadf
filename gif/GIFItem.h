#pragma once
#include <functional>
#include <string>

#include "io/Stream.h"

class TGIFImage;

// Version a block needs: 1 = "87a", 2 = "89a", 0 = undecided.
enum class TGIFVersion { gvUnknown = 0, gv87a = 1, gv89a = 2 };

// Receives the warnings of loading and saving; they never stop the operation.
using TGIFWarning = std::function<void(const void* sender, int severity, const std::string& message)>;

// Base of every block of a GIF stream: knows the picture it belongs to.
class TGIFItem {
 public:
  explicit TGIFItem(TGIFImage* image) : image_(image) {}
  virtual ~TGIFItem() = default;
  TGIFItem(const TGIFItem&) = delete;
  TGIFItem& operator=(const TGIFItem&) = delete;

  virtual TGIFVersion Version() const { return TGIFVersion::gv87a; }
  // Forwards a warning to the owning picture.
  virtual void Warning(const void* sender, int severity, const std::string& message) const;
  virtual void SaveToStream(TStream& stream) = 0;
  virtual void LoadFromStream(TStream& stream) = 0;
  // Saves to a new file (replacing one of that name) / loads from a file, which others may
  // read but not write meanwhile.
  virtual void SaveToFile(const std::string& fileName);
  virtual void LoadFromFile(const std::string& fileName);

  TGIFImage* Image() const { return image_; }

 protected:
  TGIFImage* image_;
};
