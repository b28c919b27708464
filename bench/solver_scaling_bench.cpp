// The solver alone on one generated frame, prepared once and solved afresh on
// 1, 2, 4, ... threads: wall time, the CPU time of all threads (idle spinning
// shows as CPU beyond the wall time x 1) and the speed-up against 1 thread.
// Usage: solver_scaling_bench BAYS_X BAYS_Y STOREYS [RUNS] [THREADS,...]; `make
// bench` runs it on 9 x 9 bays over 26 storeys (2,700 nodes, 100 a floor).
// PER_THREAD=N (and FROM=n) in the environment try other values of the
// solver's updates_per_thread (and threaded_from).

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/solve.h"
#include "analysis/system/solver.h"
#include "bench_timing.h"
#include "support/phase_polls.h"
#include "support/prepared_system.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::vector<int> ThreadCounts(const char* list) {
  std::vector<int> counts;
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ',');) counts.push_back(std::atoi(item.c_str()));
  return counts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s BAYS_X BAYS_Y STOREYS [RUNS] [THREADS,...]\n", argv[0]);
    return 2;
  }
  const support::FrameShape shape{std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3])};
  const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
  const int all = static_cast<int>(bench::AllowedCores().size());
  const std::vector<int> counts =
      argc > 5 ? ThreadCounts(argv[5]) : std::vector<int>{1, 2, 4, 8, all};
  const analysis::AugmentedSystem prepared = support::PreparedSystem(shape);
  std::printf("%d nodes, n = %d, medians of %d runs\n", shape.Nodes(), 6 * shape.Nodes(), runs);
  support::QuietPoll poll;
  double single = 0;
  for (const int threads : counts) {
    std::vector<double> wall, cpu;
    for (int r = 0; r < runs; ++r) {
      analysis::AugmentedSystem s = prepared;
      const double cpu_before = CpuSeconds();
      analysis::SolverOptions options{threads};
      if (const char* grain = std::getenv("PER_THREAD")) {
        options.threaded_from = std::atoi(std::getenv("FROM") ? std::getenv("FROM") : "1200");
        options.updates_per_thread = std::atoll(grain);
      }
      wall.push_back(bench::Seconds([&] { analysis::Solve(s, poll, options); }));
      cpu.push_back(CpuSeconds() - cpu_before);
    }
    const double w = bench::Median(wall);
    if (single == 0) single = w;
    std::printf("  %2d threads  %7.3f s  cpu %7.3f s  speed-up %5.2f\n", threads, w,
                bench::Median(cpu), single / w);
    std::fflush(stdout);
  }
  return 0;
}
