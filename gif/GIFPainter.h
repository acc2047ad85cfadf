#pragma once
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "gif/GIFCompositor.h"
#include "gif/GIFImage.h"
#include "gif/GIFPainterList.h"

// Shows the frames of a picture on one canvas rectangle in turn, honouring each frame's
// delay and disposal, the loop extension and the picture's speed. A synchronous painter
// runs inside the drawing call; an asynchronous one runs on a thread of its own and does
// every drawing step and event through the platform's synchronisation with the main
// thread (see CreateAsync).
class TGIFPainter {
 public:
  // Milliseconds per delay unit of the graphic control extension (the format's unit).
  static constexpr int kMsPerUnit = 10;
  // A frame without a delay shows 10 units; a delay below 3 units is raised to 3.
  static constexpr int kDefaultDelay = 10;
  static constexpr int kMinimumDelay = 3;
  // Longest delay of a synchronous painter, which holds up its caller.
  static constexpr int kMaximumDelay = 1000;
  // The units a frame shows for, by the rules above.
  static int DelayUnits(const TGIFSubImage& frame, bool async);

  TGIFPainter(TGIFImage& image, uint16_t options, const TRect& rect, TCanvas& canvas, TGIFPainter** slot);
  virtual ~TGIFPainter();
  TGIFPainter(const TGIFPainter&) = delete;
  TGIFPainter& operator=(const TGIFPainter&) = delete;

  // The animation loop. An exception ends it and is kept (CapturedException).
  void Execute();
  // Lets an asynchronous painter run.
  virtual void StartPainting() {}
  // Asks the loop to end and wakes a waiting painter.
  virtual void StopPainting();
  // Leaves the picture's list and the caller's slot (the painter's end).
  void Cleanup();
  // Forgets the picture, which is going away.
  void Detach();

  bool Async() const { return options_ & DrawOptAsync; }
  bool StopRequested() const { return stopRequested_; }
  uint16_t DrawOptions() const { return options_; }
  const TRect& Rect() const { return rect_; }
  TCanvas& Canvas() const { return canvas_; }
  TGIFImage* Image() const { return image_; }
  const std::exception_ptr& CapturedException() const { return captured_; }
  // The frame being shown, -1 when not painting; an event handler may set the next one.
  int ActiveFrame = -1;

  // The millisecond clock, the sleep and the message dispatch of synchronous painters
  // (false when a quit message arrived); the platform's start-up and tests replace them.
  static std::function<uint32_t()> Clock;
  static std::function<void(uint32_t)> Sleep;
  static std::function<bool()> DispatchMessages;
  // Creates an asynchronous painter (suspended); none where the platform has no
  // threads, and the picture then paints synchronously.
  static std::function<TGIFPainter*(TGIFImage&, uint16_t, const TRect&, TCanvas&, TGIFPainter**)> CreateAsync;

 protected:
  // Runs a drawing step or event on the picture's thread.
  virtual void Synchronize(const std::function<void()>& step) { step(); }
  // Waits for a frame delay; true when StopPainting woke the painter.
  virtual bool WaitForDelay(uint32_t milliseconds, bool forever);
  // Where an exception that ended the loop goes when the painter ends on its own thread.
  void ReportCaptured();

 private:
  void Call(const TGIFPainterEvent& event);
  void Step(const std::function<void()>& step);
  void Loop();
  bool FrameLoop(int& loopCounter, int& loopStart, bool& loopSeen, int& wait, int& previousDisposal,
                 uint32_t& lastTime, uint32_t& lastWait);
  // What the loop needs of the active frame, read on the picture's thread.
  struct TFrameFacts {
    bool present = false;  // the frame exists and is not empty
    int disposal = 1;
    int loops = -1;  // the loop extension's count, -1 without one
    int delay = 0;   // in units
  };
  TFrameFacts ReadFrame() const;
  void WaitSynchronously(uint32_t milliseconds);

  TGIFImage* image_;
  std::shared_ptr<TGIFPainterList> list_;
  uint16_t options_;
  TRect rect_;
  TCanvas& canvas_;
  TGIFPainter** slot_;
  int speed_;
  std::unique_ptr<TGIFCompositor> compositor_;
  TGIFPainterEvent onStartPaint_, onPaint_, onAfterPaint_, onLoop_, onEndPaint_;
  std::atomic<bool> stopRequested_ = false;
  bool restart_ = false;
  bool started_ = false;
  bool cleaned_ = false;
  std::exception_ptr captured_;
};
