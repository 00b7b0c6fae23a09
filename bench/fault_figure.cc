// The figure of the fault and stop runs: every scenario of the fault driver
// (tests/support/faultrun.h) with each kind of call failing at each count,
// once and from then on, and with the machine stopping at each call; after
// each run, and after the same command run once more, the promise is
// checked. Prints one line per driver and per scenario; asserts nothing.
//
//   build-bench/bench/fault_figure [NAME-PART]   only scenarios whose name holds it
#include <chrono>
#include <cstdio>
#include <string>

#include "tests/support/faultrun.h"

namespace {

struct Total {
  int scenarios = 0;
  dgt::Tally t;
  double seconds = 0;
};

void line(const char* what, const Total& s) {
  std::printf("%-6s scenarios %3d  runs %6d  %-8s %6d  broken promises %d  drawings lost: %d  (%.1f s)\n",
              what, s.scenarios, s.t.runs, what[0] == 'f' ? "faults" : "stops", s.t.faults, s.t.broken,
              s.t.lost, s.seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  Total faults, stops;
  for (const dgt::Scenario& s : dgt::scenarios()) {
    if (s.name.find(only) == std::string::npos) continue;
    for (Total* total : {&faults, &stops}) {
      dgt::Tally t;
      const auto start = std::chrono::steady_clock::now();
      const std::vector<std::string> broken = total == &faults ? dgt::driveFaults(s, t) : dgt::driveStops(s, t);
      const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::printf("%-36s %-6s runs %5d  %s %5d  broken %d  lost %d  (%.2f s)\n", s.name.c_str(),
                  total == &faults ? "faults" : "stops", t.runs, total == &faults ? "faults" : "stops ", t.faults,
                  t.broken, t.lost, sec);
      for (size_t i = 0; i < broken.size() && i < 5; ++i) std::printf("    %s\n", broken[i].c_str());
      ++total->scenarios;
      total->t.runs += t.runs;
      total->t.faults += t.faults;
      total->t.broken += t.broken;
      total->t.lost += t.lost;
      total->seconds += sec;
    }
  }
  std::printf("\n");
  line("faults", faults);
  line("stops", stops);
  return 0;
}
