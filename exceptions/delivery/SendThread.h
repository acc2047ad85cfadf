#pragma once
#include <functional>

#include "capture/Dispatcher.h"
#include "rt/Thread.h"

// Runs a delivery in the background at the highest priority, holding the main handling
// lock for the whole run, so that a later exception waits until it ends. Frees itself.
class TSendThread : public TThread, public TComponentThread {
 public:
  explicit TSendThread(std::function<void()> delivery);

 protected:
  void Execute() override;

 private:
  std::function<void()> delivery_;
};

// The entry of the handling: the delivery (with what follows it) runs in a TSendThread
// when background sending is asked and the handling runs on a handler thread (not inline
// in the raising thread); otherwise it runs at once on the calling thread.
void StartSendReport(bool sendInBackground, bool handlingInline, std::function<void()> delivery);

// Returns once no background delivery is left: one started just before shut-down may not
// even hold the handling lock yet.
void WaitForBackgroundDelivery();
