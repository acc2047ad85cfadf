#include "delivery/SendThread.h"

TSendThread::TSendThread(std::function<void()> delivery) : delivery_(std::move(delivery)) {
  FreeOnTerminate = true;
}

void TSendThread::Execute() {
  TMainHandlingLock lock;
  delivery_();
}

void StartSendReport(bool sendInBackground, bool handlingInline, std::function<void()> delivery) {
  if (!sendInBackground || handlingInline) {
    delivery();
    return;
  }
  auto* thread = new TSendThread(std::move(delivery));
  SetThreadPriority(thread->Handle(), THREAD_PRIORITY_HIGHEST);
  thread->Start();
}
