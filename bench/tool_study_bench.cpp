// A study against one run of the program on the same frame and cores: the
// generated building of BAYS_X x BAYS_Y bays over STOREYS storeys under 8 load
// cases (dead load with self-weight and a load on every beam, live loads,
// snow on the roof, wind along +X, -X, +Y, -Y on every column line, storey
// forces), 30 combinations and an envelope over all of them, every output
// written but the legacy files, into a clean place as a first run writes. Each
// run is a child process of its own: wall time and peak resident memory,
// medians of RUNS. Then the worked example of
// the README. Usage: tool_study_bench BAYS_X BAYS_Y STOREYS [RUNS]; `make
// bench` runs it on 9 x 9 bays over 26 storeys (2,700 nodes). With --write DIR
// instead of RUNS it writes the model and the study into DIR and ends.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "spframe_tool/study_definition.h"
#include "spframe_tool/study_folder.h"
#include "spframe_tool/study_output.h"
#include "spframe_tool/study_solve.h"
#include "support/bench_workspace.h"
#include "support/frame_model_text.h"
#include "support/program_run.h"

namespace {

using bench::ChildFigures;
using bench::InChild;

int ProgramRun() { support::ExecQuietly(SPFRAME_BINARY, "answer.txt"); }

int StudyRun(const std::string& study, const std::string& folder) {
  try {
    const tool::StudyDefinition definition = tool::ReadStudy(study);
    const tool::StudyResults results = tool::SolveStudy(definition);
    tool::WriteStudyFolder(definition, results, folder, false);
    for (const auto& s : results.cases) {
      if (!s.solved) return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "study: %s\n", e.what());
    return 3;
  }
}

// "a-b,c-d,...": the members of one kind on every floor.
std::string EveryFloor(const support::FrameShape& shape, int first, int count) {
  const int per_floor = shape.Members() / shape.storeys;
  std::string list;
  for (int floor = 0; floor < shape.storeys; ++floor) {
    const int a = floor * per_floor + first;
    list += (list.empty() ? "" : ",") + std::to_string(a) + "-" + std::to_string(a + count - 1);
  }
  return list;
}

std::string StudyText(const support::FrameShape& shape) {
  const int columns = shape.PerFloor();
  const int x_beams = shape.bays_x * (shape.bays_y + 1);
  const int y_beams = shape.bays_y * (shape.bays_x + 1);
  const std::string all_beams = EveryFloor(shape, columns + 1, x_beams + y_beams);
  const std::string along_x = EveryFloor(shape, columns + 1, x_beams);
  const std::string along_y = EveryFloor(shape, columns + x_beams + 1, y_beams);
  const std::string all_columns = EveryFloor(shape, 1, columns);
  const int per_floor = shape.Members() / shape.storeys;
  const int roof = (shape.storeys - 1) * per_floor + columns + 1;
  std::string t = "model = \"model.spf\"\nmodel_loads = false\n";
  t += "[cases.D]\nself_weight = { unit_weight = 7.85 }\n";
  t += "[[cases.D.member_loads]]\nmembers = \"" + all_beams + "\"\nuniform = { z = -1.0 }\n";
  t += "[cases.L]\n[[cases.L.member_loads]]\nmembers = \"" + along_x +
       "\"\nuniform = { z = -0.6 }\n";
  t += "[[cases.L.member_loads]]\nmembers = \"" + along_y + "\"\npoint = { at = 1.6, z = -1.5 }\n";
  t += "[cases.S]\n[[cases.S.member_loads]]\nmembers = \"" + std::to_string(roof) + "-" +
       std::to_string(roof + x_beams + y_beams - 1) +
       "\"\ntrapezoid = { start = { z = -0.2 }, end = { z = -0.4 } }\n";
  const char* winds[4][2] = {
      {"WXP", "x = 0.15"}, {"WXN", "x = -0.15"}, {"WYP", "y = 0.15"}, {"WYN", "y = -0.15"}};
  for (const auto& w : winds) {
    t += std::string("[cases.") + w[0] + "]\n[[cases." + w[0] + ".member_loads]]\nmembers = \"" +
         all_columns + "\"\nuniform = { " + w[1] + " }\n";
  }
  t += "[cases.E]\n";
  for (int floor = 1; floor <= shape.storeys; ++floor) {
    const int first = floor * columns + 1;
    t += "[[cases.E.nodal_loads]]\nnodes = \"" + std::to_string(first) + "-" +
         std::to_string(first + columns - 1) + "\"\nforce = { x = " + std::to_string(0.02 * floor) +
         " }\n";
  }
  t += "[combinations]\n";
  std::vector<std::string> names;
  const auto add = [&](const std::string& factors) {
    names.push_back("C" + std::to_string(names.size() + 1));
    t += names.back() + " = { " + factors + " }\n";
  };
  add("D = 1.4");
  add("D = 1.2, L = 1.6, S = 0.5");
  add("D = 1.2, S = 1.6, L = 0.5");
  for (const char* w : {"WXP", "WXN", "WYP", "WYN"}) {
    add(std::string("D = 1.2, L = 0.5, ") + w + " = 1.0");
    add(std::string("D = 1.2, S = 1.6, ") + w + " = 0.5");
    add(std::string("D = 0.9, ") + w + " = 1.0");
    add(std::string("D = 1.0, L = 1.0, ") + w + " = 0.6");
    add(std::string("D = 1.0, S = 0.7, ") + w + " = 0.6");
  }
  add("D = 1.2, L = 0.5, E = 1.0");
  add("D = 0.9, E = 1.0");
  add("D = 0.9, E = -1.0");
  add("D = 1.0, L = 1.0");
  add("D = 1.0, S = 1.0");
  add("D = 1.0, L = 0.75, S = 0.75");
  add("D = 1.2, L = 0.5, E = -1.0");
  t += "[envelopes]\nALL = [";
  for (std::size_t k = 0; k < names.size(); ++k) t += (k ? ", \"" : "\"") + names[k] + "\"";
  return t + "]\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s BAYS_X BAYS_Y STOREYS [RUNS | --write DIR]\n", argv[0]);
    return 2;
  }
  const support::FrameShape shape{std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3])};
  if (argc > 5 && std::string(argv[4]) == "--write") {
    // The model and the study alone, into a folder, to look at them.
    std::ofstream(std::string(argv[5]) + "/model.spf", std::ios::binary)
        << support::FrameModelText(shape);
    std::ofstream(std::string(argv[5]) + "/building.toml", std::ios::binary) << StudyText(shape);
    return 0;
  }
  const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
  const support::Workspace workspace("study-bench", support::FrameModelText(shape));
  std::ofstream("answer.txt", std::ios::binary) << support::kModelName << "\n";
  std::ofstream("building.toml", std::ios::binary) << StudyText(shape);
  std::vector<double> program_s, study_s, program_kib, study_kib;
  // Each timed run starts from the same clean place, as a first run would: no
  // outputs of another run lying about (the program's dump is 2.6 GB), nothing
  // left to write back to the disk. The removing and syncing are not timed.
  const auto clean = [] {
    for (const char* name : {"fem.txt", "femprt.txt", "femrot.txt", "femkek.txt"}) {
      std::filesystem::remove(name);
    }
    std::filesystem::remove_all("building");
    ::sync();
  };
  for (int r = 0; r < runs; ++r) {
    clean();
    const ChildFigures p = InChild(ProgramRun);
    clean();
    const ChildFigures s = InChild([] { return StudyRun("building.toml", "building"); });
    if (!p.ok || !s.ok) {
      std::fprintf(stderr, "a run failed (program %d, study %d)\n", p.ok, s.ok);
      return 1;
    }
    program_s.push_back(p.seconds);
    study_s.push_back(s.seconds);
    program_kib.push_back(static_cast<double>(p.peak_kib));
    study_kib.push_back(static_cast<double>(s.peak_kib));
  }
  const double ps = bench::Median(program_s), ss = bench::Median(study_s);
  const double pm = bench::Median(program_kib) / 1024, sm = bench::Median(study_kib) / 1024;
  std::printf(
      "Study of %d nodes, %d members: 8 load cases, 30 combinations, 1 envelope; %zu CPUs; "
      "medians of %d runs\n",
      shape.Nodes(), shape.Members(), bench::AllowedCores().size(), runs);
  std::printf("%-34s %10s %12s\n", "", "time (s)", "peak (MiB)");
  std::printf("%-34s %10.3f %12.1f\n", "one run of the program", ps, pm);
  std::printf("%-34s %10.3f %12.1f\n", "the study, every output", ss, sm);
  std::printf("%-34s %10.2f %12.2f\n", "study / program", ss / ps, sm / pm);

  // The README's worked example.
  const std::filesystem::path examples = std::filesystem::path(SPFRAME_SOURCE_DIR) / "examples";
  std::vector<double> example_s;
  for (int r = 0; r < runs; ++r) {
    const ChildFigures e = InChild(
        [&] { return StudyRun((examples / "two-storey.toml").string(), "two-storey-out"); });
    std::filesystem::remove_all("two-storey-out");
    if (!e.ok) return 1;
    example_s.push_back(e.seconds);
  }
  std::printf("%-34s %10.3f\n", "examples/two-storey.toml", bench::Median(example_s));
  return 0;
}
