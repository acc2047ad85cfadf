#include "rt/ProcessEnding.h"

#include <atomic>
#include <thread>

namespace {

std::atomic<bool> halting = false;
std::atomic<bool> exiting = false;
std::atomic<std::thread::id> endingThread{};

void NoteEndingThread() {
  std::thread::id none{};
  endingThread.compare_exchange_strong(none, std::this_thread::get_id());
}

}  // namespace

void BeginHalt() {
  NoteEndingThread();
  halting = true;
}

void BeginExit() {
  NoteEndingThread();
  exiting = true;
}

bool ProcessEnding() { return halting || exiting; }

bool ExitRunning() { return exiting; }

bool IsEndingThread() { return ProcessEnding() && endingThread.load() == std::this_thread::get_id(); }
