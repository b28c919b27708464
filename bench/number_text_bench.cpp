// Throughput of number text on the program's two heavy paths: the stiffness dump
// (every entry under "##.##^^^^", most of them zero) and the work files (the
// double print form of the member matrices, written and read back).

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "support/scratch_directory.h"
#include "textio/field_general.h"
#include "textio/field_number.h"
#include "textio/input_file.h"
#include "textio/number_text.h"
#include "textio/text_file.h"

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

// Values in the proportions of the building's two work files: 77 % zero, 3.5 %
// a round-off remainder (1e-17 .. 1e-13, printed with an exponent that the
// short decimal rule leaves to strtold), the rest stiffness-like.
std::vector<double> WorkFileValues() {
  std::mt19937_64 random(2700);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> values = StiffnessValues(0.0);
  for (double& v : values) {
    const double share = unit(random);
    if (share < 0.77) {
      v = 0.0;
    } else if (share < 0.805) {
      v = std::copysign(std::pow(10.0, -17.0 + 4.0 * unit(random)), v);
    }
  }
  return values;
}

// A work file like "femprt.txt" of the 2,700-node building: per member a line of
// two node numbers, then 12 lines of 12 doubles in print form, twice 7,280
// members (its "femrot.txt" too): 2.1 M numbers, read back as the program reads
// them.
class WorkFile {
 public:
  static constexpr int kMembers = 2 * 7280;
  static constexpr int kNumbers = kMembers * (2 + 144);

  WorkFile() : scratch_("number-text-bench") {
    const std::vector<double> values = WorkFileValues();
    textio::TextFileTable files;
    files.OpenOutput(kChannel, kName);
    std::size_t next = 0;
    for (int m = 1; m <= kMembers; ++m) {
      files.WriteNumber(kChannel, static_cast<float>(m), false);
      files.WriteText(kChannel, ",", false);
      files.WriteNumber(kChannel, static_cast<float>(m + 100), true);
      for (int k = 1; k <= 144; ++k) {
        // Stored as the program stores them: float products widened to double.
        files.WriteNumber(kChannel, static_cast<double>(static_cast<float>(values[next])),
                          k % 12 == 0);
        if (k % 12 != 0) files.WriteText(kChannel, ",", false);
        next = (next + 1) % values.size();
      }
    }
    files.Close({kChannel});
  }

  static constexpr int kChannel = 3;
  static constexpr char kName[] = "femprt.txt";

 private:
  support::ScratchDirectory scratch_;
};

// Through the text-file channel, as the member force report reads: singles for
// the node numbers, doubles for the matrix entries.
void BM_ReadWorkFileChannel(benchmark::State& state) {
  const WorkFile work;
  for (auto _ : state) {
    textio::TextFileTable files;
    files.OpenInput(WorkFile::kChannel, WorkFile::kName);
    for (int m = 0; m < WorkFile::kMembers; ++m) {
      benchmark::DoNotOptimize(files.ReadSingle(WorkFile::kChannel));
      benchmark::DoNotOptimize(files.ReadSingle(WorkFile::kChannel));
      for (int k = 0; k < 144; ++k) benchmark::DoNotOptimize(files.ReadDouble(WorkFile::kChannel));
    }
  }
  state.SetItemsProcessed(state.iterations() * WorkFile::kNumbers);
}
BENCHMARK(BM_ReadWorkFileChannel)->Unit(benchmark::kMillisecond);

// The same file through the general forms only (one byte at a time, the cleaned
// copy): what the channel read costs without its fast paths.
void BM_ReadWorkFileGeneral(benchmark::State& state) {
  const WorkFile work;
  textio::RawField field;
  for (auto _ : state) {
    const std::unique_ptr<textio::InputFile> file = textio::InputFile::Open(WorkFile::kName);
    std::size_t position = 0;
    for (int n = 0; n < WorkFile::kNumbers; ++n) {
      textio::ReadFieldByteByByte(*file, position, textio::FieldTarget::Number, field);
      const long double value = textio::ParseNumberTextInGeneral(field.bytes);
      benchmark::DoNotOptimize(static_cast<double>(value));
    }
  }
  state.SetItemsProcessed(state.iterations() * WorkFile::kNumbers);
}
BENCHMARK(BM_ReadWorkFileGeneral)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
