// Throughput of number text on the program's two heavy paths: the stiffness dump
// (every entry under "##.##^^^^", most of them zero) and the work files (the
// double print form of the member matrices).

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "textio/number_text.h"

namespace {

constexpr std::size_t kValues = 1 << 16;

// Stiffness-like values: magnitudes 1e-2 .. 1e7 spread evenly in log, both signs;
// `zero_share` of them zero.
std::vector<double> StiffnessValues(double zero_share) {
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> values(kValues);
  for (double& v : values) {
    if (unit(random) < zero_share) {
      v = 0.0;
      continue;
    }
    const double magnitude = std::pow(10.0, -2.0 + 9.0 * unit(random));
    v = unit(random) < 0.5 ? -magnitude : magnitude;
  }
  return values;
}

void AppendAll(benchmark::State& state, const std::vector<double>& values) {
  const textio::NumberPattern pattern("##.##^^^^");
  std::string out;
  out.reserve(kValues * 10);
  std::size_t bytes = 0;
  for (auto _ : state) {
    out.clear();
    for (const double v : values) pattern.Append(v, out);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

void BM_DumpPatternMix(benchmark::State& state) { AppendAll(state, StiffnessValues(0.9)); }
BENCHMARK(BM_DumpPatternMix);

void BM_DumpPatternNonZero(benchmark::State& state) { AppendAll(state, StiffnessValues(0.0)); }
BENCHMARK(BM_DumpPatternNonZero);

void BM_DoublePrintFormNonZero(benchmark::State& state) {
  const std::vector<double> values = StiffnessValues(0.0);
  char buf[textio::kMaxNumberText];
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const double v : values) {
      bytes += textio::FormatPrintForm(v, buf);
      benchmark::DoNotOptimize(buf);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_DoublePrintFormNonZero);

}  // namespace

BENCHMARK_MAIN();
