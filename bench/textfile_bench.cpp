// Throughput of field reading and of buffered output.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "support/scratch_directory.h"
#include "textio/field_number.h"
#include "textio/field_reader.h"
#include "textio/text_file.h"

namespace {

// A work-file-like text: rows of twelve doubles in print form.
std::string WorkFileText(int rows) {
  std::string text;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 12; ++c) {
      // With its blanks a field takes 23 bytes, so a row is 12 x 23 + 11 commas + CR LF = 289
      // bytes.
      text += " 1.23456789012345D-003 ";
      if (c < 11) text += ",";
    }
    text += "\r\n";
  }
  return text + "\x1a";
}

void BM_ReadDoubleFields(benchmark::State& state) {
  const std::string text = WorkFileText(1000);
  textio::RawField field;
  for (auto _ : state) {
    // Back to the start for each pass: 12,000 reads take exactly the 1,000 rows of twelve fields.
    std::size_t position = 0;
    for (int i = 0; i < 12000; ++i) {
      textio::ReadField(text, position, textio::FieldTarget::Number, field);
      benchmark::DoNotOptimize(textio::FieldDouble(field));
    }
  }
  state.SetItemsProcessed(state.iterations() * 12000);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadDoubleFields);

void BM_WriteNumbers(benchmark::State& state) {
  const support::ScratchDirectory scratch("textfile-bench");
  int n = 0;
  for (auto _ : state) {
    const std::string name = "out" + std::to_string(n++) + ".txt";
    textio::TextFileTable files;
    files.OpenOutput(2, name);
    // The flag is true at i = 11, 23, ..., which gives lines of twelve; the quotients mix short
    // values (1/2) with ones that need all their digits (1/3).
    for (int i = 0; i < 12000; ++i) files.WriteNumber(2, 1.0 / (i + 1), i % 12 == 11);
    files.Close({2});
    // Closing the file counts towards the time, deleting it does not; without the deletion every
    // pass would leave a file behind.
    state.PauseTiming();
    std::filesystem::remove(name);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 12000);
}
BENCHMARK(BM_WriteNumbers);

}  // namespace

BENCHMARK_MAIN();
