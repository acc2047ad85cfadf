/*
 * Runs asynchronous painters on Windows threads. Each painter has an auto-reset event that
 * StopPainting signals to cut a delay short. Each painter is owned by a TThread that runs the
 * loop, reports a captured exception, cleans up and then frees itself. CreateAsyncPainter builds
 * both, sets the thread's priority and returns the painter, which the thread, not the caller,
 * owns.
 */
#include "gif/GIFPainterThread.h"

#include <windows.h>

#include "rt/Thread.h"

namespace {

class TGIFPainterThread;

class TGIFAsyncPainter : public TGIFPainter {
 public:
  TGIFAsyncPainter(TGIFImage& image, uint16_t options, const TRect& rect, TCanvas& canvas, TGIFPainter** slot)
      : TGIFPainter(image, options, rect, canvas, slot), event_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}
  ~TGIFAsyncPainter() override { CloseHandle(event_); }

  void Attach(TGIFPainterThread* thread) { thread_ = thread; }
  void StartPainting() override;
  void StopPainting() override;
  // The thread's body: the loop, then the captured exception's report and the clean-up.
  void Run() {
    Execute();
    // Must come before Cleanup, which clears the picture the report needs.
    ReportCaptured();
    Cleanup();
  }

 protected:
  void Synchronize(const std::function<void()>& step) override { TThread::Synchronize(step); }
  bool WaitForDelay(uint32_t milliseconds, bool forever) override {
    // True only when the event was signalled, false on timeout.
    return WaitForSingleObject(event_, forever ? INFINITE : milliseconds) == WAIT_OBJECT_0;
  }

 private:
  HANDLE event_;
  TGIFPainterThread* thread_ = nullptr;
  bool running_ = false;
};

class TGIFPainterThread : public TThread {
 public:
  explicit TGIFPainterThread(std::unique_ptr<TGIFAsyncPainter> painter) : painter_(std::move(painter)) {
    // Deleting the thread at its end also deletes the painter it owns.
    FreeOnTerminate = true;
    painter_->Attach(this);
  }

 protected:
  void Execute() override { painter_->Run(); }

 private:
  std::unique_ptr<TGIFAsyncPainter> painter_;
};

// The class library's priorities, idle to time-critical.
int SystemPriority(int priority) {
  static const int priorities[] = {THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,  THREAD_PRIORITY_BELOW_NORMAL,
                                   THREAD_PRIORITY_NORMAL,       THREAD_PRIORITY_ABOVE_NORMAL,
                                   THREAD_PRIORITY_HIGHEST,      THREAD_PRIORITY_TIME_CRITICAL};
  // Out-of-range values give normal priority; for example, 7 falls back to index 3.
  return priorities[priority < 0 || priority > 6 ? 3 : priority];
}

void TGIFAsyncPainter::StartPainting() {
  // running_ keeps Start from being called twice.
  if (running_) return;
  running_ = true;
  thread_->Start();
}

void TGIFAsyncPainter::StopPainting() {
  TGIFPainter::StopPainting();
  SetEvent(event_);
  // From here the thread finishes at normal priority, whatever priority it was given.
  SetThreadPriority(thread_->Handle(), THREAD_PRIORITY_NORMAL);
  StartPainting();  // a suspended painter runs to its end and frees itself
}

}  // namespace

TGIFPainter* CreateAsyncPainter(TGIFImage& image, uint16_t options, const TRect& rect, TCanvas& canvas,
                                TGIFPainter** slot) {
  auto painter = std::make_unique<TGIFAsyncPainter>(image, options, rect, canvas, slot);
  TGIFAsyncPainter* result = painter.get();
  auto* thread = new TGIFPainterThread(std::move(painter));
  SetThreadPriority(thread->Handle(), SystemPriority(image.ThreadPriority));
  return result;
}
