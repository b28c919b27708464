// The whole run in process on an arbitrary model file, with the stream console:
// each input is written as "m.spf" into a fresh scratch folder, the typed name is
// "m.spf", and the run goes to its end. Checked after every run:
//  - the folder holds the model file and no file but the four outputs;
//  - the model file is unchanged;
//  - every output file that exists ends with its closing byte 1A;
// and, through the sanitizers, that nothing reads or writes out of bounds.
// The memory figure is set to 256 MiB, so that a model asking for more ends with
// error 7 (as it would on a small machine) instead of tripping the fuzzer's limit.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "analysis/channels.h"
#include "analysis/main_procedure.h"
#include "common/table_memory.h"
#include "console/stream/stream_console.h"
#include "fuzz_property.h"
#include "fuzz_scratch.h"

namespace {

namespace fs = std::filesystem;

constexpr char kModelName[] = "m.spf";
constexpr std::size_t kMaxModelBytes = 1200;  // a larger model only makes a slower run

using fuzz::Fail;

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void RunOnce(const std::string& model) {
  std::ofstream(kModelName, std::ios::binary) << model;
  static char typed[] = "m.spf\n";
  std::FILE* in = ::fmemopen(typed, sizeof typed - 1, "r");
  std::FILE* out = std::fopen("/dev/null", "w");
  {
    console::StreamConsole console(in, out);
    analysis::RunMainProcedure(console);
  }
  std::fclose(in);
  std::fclose(out);
}

void CheckFolder(const fs::path& folder, const std::string& model) {
  const std::set<std::string> outputs = {analysis::kStiffnessDumpFile,
                                         analysis::kMemberStiffnessFile, analysis::kRotationFile,
                                         analysis::kReportFile};
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name == kModelName) {
      if (Bytes(entry.path()) != model) Fail("model file changed", name);
      continue;
    }
    if (outputs.count(name) == 0) Fail("a file other than the four outputs", name);
    const std::string bytes = Bytes(entry.path());
    if (bytes.empty() || bytes.back() != '\x1a') Fail("output without its closing 1A", name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  common::SetMemoryFigure([] { return std::uint64_t{256} << 20; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxModelBytes) return 0;
  const std::string model(reinterpret_cast<const char*>(data), size);
  const fs::path home = fs::current_path();
  const fs::path folder = fuzz::NewScratchFolder("run");
  fs::current_path(folder);
  RunOnce(model);
  CheckFolder(folder, model);
  fs::current_path(home);
  fs::remove_all(folder);
  return 0;
}
