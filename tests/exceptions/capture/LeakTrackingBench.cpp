// Allocation throughput of four threads with mixed block sizes, through the run-time's
// plain memory manager and through the leak detector's tracking manager; one run, side by
// side, as a ratio.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <thread>
#include <vector>

#include "capture/LeakDetector.h"

namespace {

constexpr int kThreads = 4;
constexpr int kOperations = 400000;
constexpr int kLive = 256;

void Churn(uint32_t seed) {
  std::vector<void*> live(kLive, nullptr);
  for (int i = 0; i < kOperations; ++i) {
    seed = seed * 1664525 + 1013904223;
    const size_t size = (seed >> 8) % 4 == 0 ? 256 + (seed >> 16) % 4096 : 8 + (seed >> 16) % 120;
    void*& slot = live[(seed >> 4) % kLive];
    ::operator delete(slot);
    slot = ::operator new(size);
  }
  for (void* block : live) ::operator delete(block);
}

double RunSeconds() {
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(Churn, 12345u + t);
  for (std::thread& thread : threads) thread.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double TrackedRunSeconds() {
  StartLeakDetection(LeakDetection | ReportOverruns);
  const double seconds = RunSeconds();
  FinishLeakDetection();
  return seconds;
}

}  // namespace

// Interleaved pairs after a warm-up run (the heap grows on the first); the best of each.
int main() {
  RunSeconds();
  double plain = 1e9, tracked = 1e9;
  for (int pair = 0; pair < 3; ++pair) {
    plain = std::min(plain, RunSeconds());
    tracked = std::min(tracked, TrackedRunSeconds());
  }
  const double operations = double(kThreads) * kOperations;
  std::printf("%-28s %12s %14s\n", "manager", "seconds", "allocs/second");
  std::printf("%-28s %12.3f %14.0f\n", "plain (run-time heap)", plain, operations / plain);
  std::printf("%-28s %12.3f %14.0f\n", "tracking (leak detector)", tracked, operations / tracked);
  std::printf("tracking / plain time ratio: %.2f\n", tracked / plain);
}
