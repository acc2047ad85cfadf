// Times the Ask calculator over the whole calendar (1 January 0001 to 31 December 9999),
// monthly and yearly, without a diagnostics channel and with the debug-server channel
// installed while no "Debug Server" window runs. Prints seconds and the ratio of the two.
#include <windows.h>

#include <chrono>
#include <cstdio>

#include "AskCalculator.h"
#include "Calendar.h"
#include "DebugAgent.h"
#include "Diagnostics.h"

namespace {

double Seconds(const TAskQuery& query, size_t& found) {
  const auto start = std::chrono::steady_clock::now();
  found = FindAskDates(query).size();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  if (FindDebugServerWindow()) {
    std::printf("A \"Debug Server\" window runs; close it for this measurement.\n");
    return 1;
  }
  const TDateTime first = MakeDate(1, 1, 1), last = MakeDate(9999, 12, 31);
  const struct {
    const char* name;
    TAskQuery query;
  } queries[] = {{"monthly, last Saturday", {5, 64, 1, false, first, last}},
                 {"monthly, fourth weekday", {4, 62, 1, false, first, last}},
                 {"yearly, fourth Thursday of November", {4, 16, 11, true, first, last}}};
  std::printf("%-40s %8s %14s %14s %8s\n", "query", "dates", "no channel s", "channel s", "ratio");
  for (const auto& q : queries) {
    size_t plain = 0, withChannel = 0;
    SetDiagnosticSender(nullptr);
    const double without = Seconds(q.query, plain);
    InstallDebugAgentDiagnostics();
    const double with = Seconds(q.query, withChannel);
    SetDiagnosticSender(nullptr);
    std::printf("%-40s %8zu %14.3f %14.3f %8.2f%s\n", q.name, plain, without, with, with / without,
                plain == withChannel ? "" : "  (results differ!)");
  }
  return 0;
}
