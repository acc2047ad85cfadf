// Allocation throughput of four threads with mixed block sizes, through the run-time's
// plain memory manager and through the leak detector's tracking manager; one run, side by
// side, as ratios. Two control rows explain the figure: the plain manager asked for the
// blocks tracking asks the heap for (each 308 bytes larger), and both managers on one
// thread (no contention on the heap's lock).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "capture/LeakDetector.h"

namespace {

constexpr int kOperations = 400000;
constexpr int kLive = 256;
constexpr size_t kTrackingOverhead = 308;

void Churn(uint32_t seed, size_t extra) {
  std::vector<void*> live(kLive, nullptr);
  for (int i = 0; i < kOperations; ++i) {
    seed = seed * 1664525 + 1013904223;
    const size_t size = (seed >> 8) % 4 == 0 ? 256 + (seed >> 16) % 4096 : 8 + (seed >> 16) % 120;
    void*& slot = live[(seed >> 4) % kLive];
    ::operator delete(slot);
    slot = ::operator new(size + extra);
  }
  for (void* block : live) ::operator delete(block);
}

double RunSeconds(int threadCount, size_t extra = 0) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t) threads.emplace_back(Churn, 12345u + t, extra);
  for (std::thread& thread : threads) thread.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double TrackedRunSeconds(int threadCount) {
  StartLeakDetection(LeakDetection | ReportOverruns);
  if (!LeakDetectionActive()) {
    std::fprintf(stderr, "the tracking manager did not start\n");
    std::exit(1);
  }
  const double seconds = RunSeconds(threadCount);
  FinishLeakDetection();
  return seconds;
}

struct TRow {
  const char* Name;
  int Threads;
  double Seconds = 1e9;
};

}  // namespace

// Interleaved rounds after a warm-up run (the heap grows on the first); the best of each.
int main() {
  RunSeconds(4);
  TRow plain{"plain (run-time heap)", 4}, tracked{"tracking (leak detector)", 4},
      larger{"plain, blocks +308 bytes", 4}, plainOne{"plain, 1 thread", 1}, trackedOne{"tracking, 1 thread", 1};
  for (int round = 0; round < 3; ++round) {
    plain.Seconds = std::min(plain.Seconds, RunSeconds(4));
    tracked.Seconds = std::min(tracked.Seconds, TrackedRunSeconds(4));
    larger.Seconds = std::min(larger.Seconds, RunSeconds(4, kTrackingOverhead));
    plainOne.Seconds = std::min(plainOne.Seconds, RunSeconds(1));
    trackedOne.Seconds = std::min(trackedOne.Seconds, TrackedRunSeconds(1));
  }
  std::printf("%-28s %8s %10s %14s\n", "manager", "threads", "seconds", "allocs/second");
  for (const TRow& row : {plain, tracked, larger, plainOne, trackedOne})
    std::printf("%-28s %8d %10.3f %14.0f\n", row.Name, row.Threads, row.Seconds,
                double(row.Threads) * kOperations / row.Seconds);
  std::printf("tracking / plain time ratio, 4 threads: %.2f\n", tracked.Seconds / plain.Seconds);
  std::printf("plain with tracking's block sizes / plain, 4 threads: %.2f\n", larger.Seconds / plain.Seconds);
  std::printf("tracking / plain time ratio, 1 thread: %.2f\n", trackedOne.Seconds / plainOne.Seconds);
}
