/*
 * Drives a picture's animation on one canvas rectangle. Loop repeats passes over the frames, and
 * FrameLoop shows one frame after another: it reads the frame's facts, waits out the previous
 * frame's delay, fires the event handlers and hands the frame to the compositor. Every read of the
 * picture and every event goes through Step, which skips the work once a stop is requested or the
 * picture has detached. Cleanup and Detach share the painter list's lock with the picture. Clock,
 * Sleep and DispatchMessages are hooks that can be replaced.
 */
#include "gif/GIFPainter.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#include "gif/GIFUtils.h"
#include "rt/Exception.h"

// Milliseconds are truncated to 32 bits, so the value wraps; WaitSynchronously subtracts unsigned
// readings, which stays correct across the wrap.
std::function<uint32_t()> TGIFPainter::Clock = [] {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
};
std::function<void(uint32_t)> TGIFPainter::Sleep = [](uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
};
// By default no quit message is ever seen, so a synchronous wait ends only by time, a stop or a
// restart.
std::function<bool()> TGIFPainter::DispatchMessages = [] { return true; };
std::function<TGIFPainter*(TGIFImage&, uint16_t, const TRect&, TCanvas&, TGIFPainter**)> TGIFPainter::CreateAsync;

namespace {
constexpr int kInfinite = -1;
}

TGIFPainter::TGIFPainter(TGIFImage& image, uint16_t options, const TRect& rect, TCanvas& canvas, TGIFPainter** slot)
    : image_(&image),
      list_(image.SharedPainters()),
      options_(options),
      rect_(rect),
      canvas_(canvas),
      slot_(slot),
      speed_(image.AnimationSpeed),
      compositor_(std::make_unique<TGIFCompositor>(image, options, rect, canvas)),
      onStartPaint_(image.OnStartPaint),
      onPaint_(image.OnPaint),
      onAfterPaint_(image.OnAfterPaint),
      onLoop_(image.OnLoop),
      onEndPaint_(image.OnEndPaint) {
  if (slot_) *slot_ = this;
}

TGIFPainter::~TGIFPainter() { Cleanup(); }

// Runs at most once, whether it is reached from the thread's end or from the destructor. The slot
// is cleared only while the picture is attached and the slot still names this painter, so a newer
// painter stored in the same slot keeps it.
void TGIFPainter::Cleanup() {
  if (cleaned_) return;
  cleaned_ = true;
  std::lock_guard<std::recursive_mutex> lock(list_->Lock());
  if (image_ && slot_ && *slot_ == this) *slot_ = nullptr;
  list_->Remove(this);
  image_ = nullptr;
}

// Holds the list's lock so it cannot interleave with Cleanup; afterwards Cleanup leaves the slot
// alone and Step skips every drawing step.
void TGIFPainter::Detach() {
  std::lock_guard<std::recursive_mutex> lock(list_->Lock());
  image_ = nullptr;
  slot_ = nullptr;
}

void TGIFPainter::StopPainting() { stopRequested_ = true; }

// This default cannot be woken early: a finite wait sleeps in full and returns false, and an
// endless one polls every 10 ms until a stop is requested.
bool TGIFPainter::WaitForDelay(uint32_t milliseconds, bool forever) {
  if (!forever) {
    Sleep(milliseconds);
    return false;
  }
  while (!stopRequested_) Sleep(10);
  return true;
}

void TGIFPainter::Step(const std::function<void()>& step) {
  if (stopRequested_) return;
  // Checked again on the picture's thread, where the picture may have detached meanwhile.
  Synchronize([&] {
    if (!stopRequested_ && image_) step();
  });
}

void TGIFPainter::Call(const TGIFPainterEvent& event) {
  if (event) Step([&] { event(*this); });
}

// Only Exception and its subclasses are kept; any other exception leaves Execute.
void TGIFPainter::Execute() {
  try {
    Loop();
  } catch (const Exception&) {
    stopRequested_ = true;
    captured_ = std::current_exception();
  }
}

void TGIFPainter::ReportCaptured() {
  if (!captured_) return;
  Synchronize([&] {
    // Nothing is reported when the picture detached in the meantime.
    if (!image_) return;
    try {
      std::rethrow_exception(captured_);
    } catch (const Exception& e) {
      image_->ReportWarning(this, 1, e.Message());
    }
  });
}

void TGIFPainter::Loop() {
  restart_ = true;
  while (restart_ && !stopRequested_) {
    ActiveFrame = 0;
    Call(onStartPaint_);
    started_ = false;
    restart_ = false;
    // loopCounter starts at 1, so a picture without a loop extension plays one pass.
    int loopCounter = 1, loopStart = 0, previousDisposal = 1;
    bool loopSeen = false;
    // An asynchronous painter draws its first frame without waiting; a synchronous one first waits
    // one unit (10 ms at speed 100).
    int wait = Async() ? 0 : 1;
    uint32_t lastTime = Clock(), lastWait = 0;
    while ((loopCounter != 0 || (options_ & DrawOptLoopForever)) && !stopRequested_ && !restart_) {
      ActiveFrame = loopStart;
      if (started_) Call(onLoop_);
      FrameLoop(loopCounter, loopStart, loopSeen, wait, previousDisposal, lastTime, lastWait);
      // kInfinite is never decremented. With a loop count of 2, for example, the counter goes 2,
      // 1, 0, which gives two passes.
      if (loopCounter > 0) --loopCounter;
      if (!(options_ & DrawOptAnimate) || !(options_ & DrawOptLoop)) break;
    }
  }
  ActiveFrame = -1;
  Call(onEndPaint_);
}

TGIFPainter::TFrameFacts TGIFPainter::ReadFrame() const {
  TFrameFacts facts;
  // A detached picture or an index past the last frame yields present false, which ends the frame
  // loop.
  if (!image_ || ActiveFrame < 0 || ActiveFrame >= image_->Images().Count()) return facts;
  TGIFSubImage& frame = image_->Images()[ActiveFrame];
  facts.present = !frame.Empty();
  for (int i = 0; i < frame.Extensions().Count(); ++i) {
    TGIFExtension& extension = frame.Extensions()[i];
    // The first loop extension counts; when there are several graphic control extensions, the last
    // one sets the disposal.
    if (extension.Kind() == TGIFExtensionKind::NSLoop && facts.loops < 0)
      facts.loops = static_cast<TGIFAppExtNSLoop&>(extension).Loops;
    else if (extension.Kind() == TGIFExtensionKind::GraphicControl)
      facts.disposal = int(static_cast<TGIFGraphicControlExtension&>(extension).Disposal());
  }
  facts.delay = DelayUnits(frame, Async());
  return facts;
}

bool TGIFPainter::FrameLoop(int& loopCounter, int& loopStart, bool& loopSeen, int& wait, int& previousDisposal,
                            uint32_t& lastTime, uint32_t& lastWait) {
  do {
    // The picture is read on its own thread only, where it may also go away.
    TFrameFacts frame;
    Step([&] { frame = ReadFrame(); });
    if (stopRequested_ || restart_ || !frame.present) break;
    // wait holds the previous frame's delay, so each frame's delay is waited before the next frame
    // is drawn.
    if (wait < 1) {
      std::this_thread::yield();
    } else {
      Step([&] { image_->Images()[ActiveFrame].Bitmap(); });  // the wait includes the rendering
      const uint32_t now = Clock();
      uint32_t milliseconds;
      // A speed below 1 waits 10000 ms, or forever in an asynchronous painter until StopPainting
      // wakes it.
      if (speed_ < 1) {
        milliseconds = kMaximumDelay * kMsPerUnit;
      } else {
        // Half of the time by which the last wait overran is taken off this one. For example, with
        // 10 units at speed 100 and 20 ms late, the wait is 100 - 10 = 90 ms; at speed 50 it is
        // 180 ms; a negative result becomes 0.
        const int64_t overshoot = int64_t(now) - int64_t(lastTime) - int64_t(lastWait);
        const int computed = MulDiv(int64_t(wait) * kMsPerUnit - overshoot / 2, 100, speed_);
        milliseconds = static_cast<uint32_t>(std::max(computed, 0));
        lastWait = milliseconds;
      }
      lastTime = now;
      if (!Async()) {
        WaitSynchronously(milliseconds);
      } else if ((milliseconds > 0 || speed_ == 0) && WaitForDelay(milliseconds, speed_ < 1)) {
        lastWait = 0;
        lastTime = Clock();
      }
    }
    if (stopRequested_) break;
    Call(onPaint_);
    if (stopRequested_) break;
    if (frame.loops >= 0 && !loopSeen) {
      // A count of 0, or DrawOptLoopForever, makes an asynchronous painter loop without end. A
      // synchronous painter takes the count as it is, so 0 ends after this pass unless
      // DrawOptLoopForever keeps Loop going.
      loopCounter = Async() && (frame.loops == 0 || (options_ & DrawOptLoopForever)) ? kInfinite : frame.loops;
      loopStart = ActiveFrame;
      loopSeen = true;
    }
    Step([&] {
      // A failed paint stops the painter; started_ lets Loop fire onLoop_ on later passes.
      if (!compositor_->Paint(ActiveFrame, frame.disposal, previousDisposal)) stopRequested_ = true;
      started_ = true;
    });
    previousDisposal = frame.disposal;
    if (stopRequested_) break;
    wait = frame.delay;
    const int shown = ActiveFrame;
    Call(onAfterPaint_);
    if (stopRequested_) break;
    // A handler that changed ActiveFrame chooses the next frame itself.
    if (ActiveFrame == shown) ++ActiveFrame;
  } while (options_ & DrawOptAnimate);
  return !stopRequested_;
}

// For example, a delay of 1 becomes 3 units (30 ms), a missing delay 10 units, and 5000 units in a
// synchronous painter 1000.
int TGIFPainter::DelayUnits(const TGIFSubImage& frame, bool async) {
  const TGIFGraphicControlExtension* control = frame.GraphicControlExtension();
  if (!control || control->Delay() == 0) return kDefaultDelay;
  const int delay = std::max<int>(control->Delay(), kMinimumDelay);
  return async ? delay : std::min(delay, kMaximumDelay);
}

void TGIFPainter::WaitSynchronously(uint32_t milliseconds) {
  // Waits at least 1 ms, in slices of at most 100 ms so that messages are dispatched and a stop is
  // noticed between them. Each slice counts at least 1 ms, so the loop ends even when the clock
  // does not move.
  int64_t remaining = std::max<uint32_t>(milliseconds, 1);
  while (remaining > 0 && !stopRequested_ && !restart_) {
    const uint32_t slice = static_cast<uint32_t>(std::min<int64_t>(remaining, 100));
    const uint32_t before = Clock();
    Sleep(slice);
    if (!DispatchMessages()) stopRequested_ = true;
    remaining -= std::max<int64_t>(int64_t(Clock() - before), 1);
  }
}
