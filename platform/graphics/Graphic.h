#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "graphics/Palette.h"
#include "io/Stream.h"

struct TRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TRect&) const = default;
};

// Stages of a long operation reported through the progress call.
enum class TProgressStage { psStarting = 0, psRunning = 1, psEnding = 2 };

class TGraphic;
class TCanvas;
using TProgressEvent = std::function<void(TGraphic& sender, TProgressStage stage, uint8_t percentDone,
                                          bool redrawNow, const TRect& rect, const std::string& message)>;
using TNotifyEvent = std::function<void(TGraphic& sender)>;

// Base of every picture format: size, palette, stream loading and saving, change and
// progress notification.
class TGraphic {
 public:
  virtual ~TGraphic() = default;

  // The class's name, for messages.
  virtual std::string ClassName() const { return "TGraphic"; }
  virtual bool Empty() const = 0;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  virtual void SetWidth(int32_t value) = 0;
  virtual void SetHeight(int32_t value) = 0;
  virtual TLogPalette Palette() { return {}; }
  virtual void SetPalette(const TLogPalette&) {}
  virtual void LoadFromStream(TStream& stream) = 0;
  virtual void SaveToStream(TStream& stream) = 0;
  // Draws the picture stretched into the rectangle.
  virtual void Draw(TCanvas& canvas, const TRect& rect) = 0;
  // Whether the other picture holds the same: one class and the same saved stream; two
  // empty pictures of one class are equal.
  virtual bool Equals(TGraphic& other);
  // The picture's data where it is stored inside another stream: its stream form.
  virtual void WriteData(TStream& stream) { SaveToStream(stream); }

  bool PaletteModified() const { return paletteModified_; }
  void SetPaletteModified(bool value) { paletteModified_ = value; }

  TProgressEvent OnProgress;
  TNotifyEvent OnChange;

  // Calls the progress event when one is assigned.
  void Progress(TGraphic& sender, TProgressStage stage, uint8_t percentDone, bool redrawNow, const TRect& rect,
                const std::string& message);
  // Signals a change of the picture's contents.
  virtual void Changed();

 private:
  bool paletteModified_ = false;
};
