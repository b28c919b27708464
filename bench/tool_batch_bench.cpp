// spframe-tool run and verify on an archive of 520 models, beside the same
// runs of the program started one by one with every core busy:
//   tool_batch_bench [RUNS]       default 3 runs; the figures are their medians
// The archive holds 500 copies of the five examples and 20 frames of 500
// nodes (4 x 4 bays, 19 storeys), each model in a folder of its own under the
// temporary folder. The yardstick is xargs -P (one per CPU) running the
// program in each folder with the name piped in; it leaves the archive that
// verify then checks. run writes into a second tree (--out), once without and
// once with its progress lines.

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "support/file_bytes.h"
#include "support/frame_model_text.h"
#include "support/scratch_directory.h"
#include "support/tool_runs.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExampleCopies = 500;
constexpr int kMediumModels = 20;
const char* const kExamples[] = {"portal", "two-storey", "truss", "grid", "cantilever"};
const char* const kOutputs[] = {"fem.txt", "femprt.txt", "femrot.txt", "femkek.txt"};

std::string Name(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "m%04d", i);
  return text;
}

// The models, each in archive/mNNNN/mNNNN.spf; their paths in order.
std::vector<std::string> MakeArchive(const fs::path& archive) {
  std::vector<std::string> models;
  const std::string medium = support::FrameModelText({4, 4, 19});
  for (int i = 1; i <= kExampleCopies + kMediumModels; ++i) {
    const fs::path folder = archive / Name(i);
    fs::create_directories(folder);
    const fs::path model = folder / (Name(i) + ".spf");
    if (i <= kExampleCopies) {
      fs::copy_file(fs::path(SPFRAME_SOURCE_DIR) / "examples" /
                        (std::string(kExamples[(i - 1) % 5]) + ".spf"),
                    model);
    } else {
      std::ofstream(model, std::ios::binary) << medium;
    }
    models.push_back(model.string());
  }
  return models;
}

void RemoveArchivedOutputs(const fs::path& archive) {
  for (const auto& folder : fs::directory_iterator(archive)) {
    for (const char* name : kOutputs) fs::remove(folder.path() / name);
  }
}

double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void Must(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "tool_batch_bench: failed: %s\n", command.c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  const std::string cpus = std::to_string(bench::AllowedCores().size());
  support::ScratchDirectory scratch("batch-bench");
  const fs::path archive = scratch.Path() / "archive", out = scratch.Path() / "runs";
  const std::vector<std::string> models = MakeArchive(archive);
  std::string list;
  for (const std::string& m : models) list += " " + support::ShellQuoted(m);
  const std::string tool = support::ShellQuoted(SPFRAME_TOOL_BINARY);
  const std::string yardstick = "cd " + support::ShellQuoted(archive.string()) +
                                " && ls | xargs -P " + cpus +
                                " -I{} sh -c 'cd {} && echo {}.spf | " +
                                support::ShellQuoted(SPFRAME_BINARY) + " > /dev/null'";
  const std::string run = tool + " run --jobs " + cpus + " --out " +
                          support::ShellQuoted(out.string()) + list + " > /dev/null";
  const std::string progress = tool + " run --progress --jobs " + cpus + " --out " +
                               support::ShellQuoted(out.string()) + list + " > /dev/null 2> " +
                               support::ShellQuoted((scratch.Path() / "progress.txt").string());
  const std::string verify = tool + " verify --jobs " + cpus + " " +
                             support::ShellQuoted(archive.string()) + " > /dev/null";
  // Each figure starts with the page cache written back (an untimed sync), so
  // that no run pays for the writing of the one before it.
  // Beside the wall time, the CPU time (user and system) of all the processes
  // a command started, which a loaded machine disturbs less.
  std::vector<double> xargs_c, run_c, progress_c, verify_c;
  std::vector<double>* cpu = nullptr;
  const auto timed = [&cpu](const std::string& command) {
    Must("sync");
    const double before = ChildrenCpuSeconds();
    const double wall = bench::Seconds([&] { Must(command); });
    cpu->push_back(ChildrenCpuSeconds() - before);
    return wall;
  };
  std::vector<double> xargs_s, run_s, progress_s, verify_s;
  // run, run with its progress and verify take turns at going first, so that
  // a slower or faster stretch of a shared machine falls on each in turn.
  for (int r = 0; r < runs; ++r) {
    RemoveArchivedOutputs(archive);
    cpu = &xargs_c;
    xargs_s.push_back(timed(yardstick));
    for (int turn = 0; turn < 3; ++turn) {
      switch ((r + turn) % 3) {
        case 0:
          fs::remove_all(out);
          cpu = &run_c;
          run_s.push_back(timed(run));
          break;
        case 1:
          fs::remove_all(out);
          cpu = &progress_c;
          progress_s.push_back(timed(progress));
          break;
        default:
          cpu = &verify_c;
          verify_s.push_back(timed(verify));
      }
    }
  }
  const double x = bench::Median(xargs_s), n = bench::Median(run_s), p = bench::Median(progress_s),
               v = bench::Median(verify_s);
  std::printf(
      "%d models (%d copies of the examples, %d frames of 500 nodes), %s CPUs, medians of %d\n",
      kExampleCopies + kMediumModels, kExampleCopies, kMediumModels, cpus.c_str(), runs);
  const double xc = bench::Median(xargs_c), nc = bench::Median(run_c),
               pc = bench::Median(progress_c), vc = bench::Median(verify_c);
  std::printf("                                                 wall               CPU\n");
  std::printf("  xargs -P %s spframe, one folder per model   %7.3f s          %7.3f s\n",
              cpus.c_str(), x, xc);
  std::printf("  spframe-tool run --jobs %s                   %7.3f s %5.2fx   %7.3f s %5.2fx\n",
              cpus.c_str(), n, n / x, nc, nc / xc);
  std::printf(
      "  spframe-tool run --jobs %s --progress        %7.3f s %+5.1f%%   %7.3f s %+5.1f%%\n",
      cpus.c_str(), p, (p / n - 1) * 100, pc, (pc / nc - 1) * 100);
  std::printf(
      "  spframe-tool verify --jobs %s                %7.3f s %+5.1f%%   %7.3f s %+5.1f%%\n",
      cpus.c_str(), v, (v / n - 1) * 100, vc, (vc / nc - 1) * 100);
  std::printf("  (x: of the yardstick; %%: over run)\n");
  return 0;
}
