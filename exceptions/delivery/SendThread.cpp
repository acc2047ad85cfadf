/*
 * Counts the background deliveries under one mutex so that shut-down can wait for all of them.
 * StartSendReport raises the count before it starts a TSendThread, and each thread lowers it when
 * Execute ends.
 */
#include "delivery/SendThread.h"

#include <condition_variable>
#include <mutex>

namespace {

std::mutex sendersLock;
std::condition_variable sendersDone;
int senders = 0;

void SenderEnded() {
  std::lock_guard<std::mutex> guard(sendersLock);
  // Only the last delivery to end wakes the waiters.
  if (--senders == 0) sendersDone.notify_all();
}

}  // namespace

TSendThread::TSendThread(std::function<void()> delivery) : delivery_(std::move(delivery)) {
  FreeOnTerminate = true;
}

void TSendThread::Execute() {
  struct TEnd {
    ~TEnd() { SenderEnded(); }
  } end;
  TMainHandlingLock lock;
  delivery_();
}

void StartSendReport(bool sendInBackground, bool handlingInline, std::function<void()> delivery) {
  if (!sendInBackground || handlingInline) {
    delivery();
    return;
  }
  {
    std::lock_guard<std::mutex> guard(sendersLock);
    // Counted before the thread exists, so a wait that starts now already sees it.
    ++senders;
  }
  auto* thread = new TSendThread(std::move(delivery));
  SetThreadPriority(thread->Handle(), THREAD_PRIORITY_HIGHEST);
  thread->Start();
}

void WaitForBackgroundDelivery() {
  std::unique_lock<std::mutex> guard(sendersLock);
  sendersDone.wait(guard, [] { return senders == 0; });
}
