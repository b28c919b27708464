// Throughput of the stiffness dump on a generated frame's assembled stiffness:
// the dense dump (every value formatted), the dump from compressed rows with 1,
// 2 and every allowed thread, and a plain write of the same number of bytes.
//   dump_bench [BAYS_X BAYS_Y STOREYS [RUNS]]     default 12 13 14 (2,730 nodes), 5 runs
// Each run writes "fem.txt" through channel 2 and closes it; the figures are the
// medians over the runs, the variants taking turns so that the machine's noise
// falls on all of them.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "analysis/channels.h"
#include "analysis/dump/stiffness_dump.h"
#include "analysis/dump/structure_dump.h"
#include "analysis/model/frame_model.h"
#include "analysis/model/model_reader.h"
#include "analysis/reference/dense_stiffness.h"
#include "analysis/system/assembly.h"
#include "bench_timing.h"
#include "support/bench_workspace.h"
#include "support/frame_model_text.h"
#include "support/phase_polls.h"
#include "support/stiffness_rows.h"
#include "textio/text_file.h"

namespace {

using analysis::kStiffnessDumpChannel;
using analysis::kStiffnessDumpFile;

// A plain write of `bytes` bytes from a buffer of 1 MiB, as the page cache takes it.
void PlainWrite(std::uint64_t bytes) {
  const int fd = ::open(kStiffnessDumpFile, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) std::exit(1);
  const std::string buffer(std::size_t{1} << 20, ' ');
  while (bytes > 0) {
    const std::size_t n = std::min<std::uint64_t>(bytes, buffer.size());
    if (::write(fd, buffer.data(), n) != static_cast<ssize_t>(n)) std::exit(1);
    bytes -= n;
  }
  ::close(fd);
}

struct Variant {
  std::string name;
  std::function<void(textio::TextFileTable&)> dump;
  std::vector<double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  support::FrameShape shape{12, 13, 14};
  int runs = 5;
  if (argc >= 4) {
    shape = {std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3])};
    if (argc >= 5) runs = std::max(1, std::atoi(argv[4]));
  }
  const support::Workspace workspace("dump-bench", support::FrameModelText(shape));

  support::QuietPoll poll;
  analysis::FrameModel model;
  analysis::DenseStructureStiffness k;
  {
    textio::TextFileTable files;
    support::OpenModelAndWorkFiles(files);
    analysis::ReadModel(files, model);
    analysis::AssembleStructure(model, k, files, poll);
    files.CloseAll();
  }
  const float n = analysis::UnknownCount(model);
  const support::StiffnessRows rows(k.GlobalStiffness, analysis::SizeOf(n).last);
  const int all = static_cast<int>(bench::AllowedCores().size());
  std::printf("%d nodes, n = %.0f, %zu stored entries\n", shape.Nodes(), static_cast<double>(n),
              rows.value.size());

  std::uint64_t bytes = 0;  // what the first variant wrote; the plain write writes as many
  const auto by_rows = [&](int workers) {
    return [&, workers](textio::TextFileTable& files) {
      analysis::WriteStiffnessDump(
          rows.view, files, kStiffnessDumpChannel, [] {}, workers);
    };
  };
  std::vector<Variant> variants = {
      {"dense dump, 1 thread",
       [&](textio::TextFileTable& files) { analysis::DumpStiffness(k, files, poll); },
       {}},
      {"rows dump, 1 thread", by_rows(1), {}},
      {"rows dump, 2 threads", by_rows(2), {}},
      {"rows dump, 4 threads", by_rows(4), {}},
      {"rows dump, " + std::to_string(all) + " threads", by_rows(all), {}},
      {"plain write of as many bytes", {}, {}},
  };
  for (int run = 0; run < runs; ++run) {
    for (Variant& v : variants) {
      std::filesystem::remove(kStiffnessDumpFile);
      if (!v.dump) {
        v.seconds.push_back(bench::Seconds([&] { PlainWrite(bytes); }));
        continue;
      }
      v.seconds.push_back(bench::Seconds([&] {
        textio::TextFileTable files;
        files.OpenOutput(kStiffnessDumpChannel, kStiffnessDumpFile);
        v.dump(files);
        files.CloseAll();
      }));
      const std::uint64_t size = std::filesystem::file_size(kStiffnessDumpFile);
      if (bytes != 0 && size != bytes)
        std::printf("  %s wrote %llu bytes\n", v.name.c_str(),
                    static_cast<unsigned long long>(size));
      bytes = size;
    }
  }
  std::filesystem::remove(kStiffnessDumpFile);

  std::printf("fem.txt: %.1f MB; medians of %d runs\n", static_cast<double>(bytes) / 1e6, runs);
  for (const Variant& v : variants) {
    const double s = bench::Median(v.seconds);
    std::printf("  %-32s %7.3f s %7.0f MB/s\n", v.name.c_str(), s,
                static_cast<double>(bytes) / 1e6 / s);
  }
  return 0;
}
