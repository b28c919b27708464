#pragma once

// Runs the models of a batch command each in a child process of its own, a
// number of them at once: the main procedure works relative to the working
// directory, which is the whole process's, and a model that crashes or runs
// out of memory takes only its own process down. The child sends its result
// back through a pipe as one JSON document.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tool {

class BatchProgress;

struct BatchJob {
  std::string label;   // the model as the user named it
  float nodes = 0;     // the node count its file gives, for the progress of its dump
  bool alone = false;  // a large model: nothing else runs beside it, and it has every CPU
  // Runs in the child with the solver's thread setting (0: every CPU); its
  // result has at least "status".
  std::function<nlohmann::json(int threads)> work;
  // The folder whose files show how far the child has got, given its process
  // id; empty when there is none to watch.
  std::function<std::string(pid_t)> watch;
  // Runs in the parent when the child ended without a result (it crashed), to
  // take away what it left.
  std::function<void(pid_t)> clean_up;
};

struct BatchResults {
  // One per job in order; empty for a job that was never started.
  std::vector<std::optional<nlohmann::json>> results;
  bool interrupted = false;  // SIGINT, SIGTERM or SIGHUP came: no job was started after it
};

// Runs `jobs` with at most `parallel` children at once. A signal that ends the
// run is passed on to the running children, which close their files and
// report "interrupted"; no further job is started.
BatchResults RunBatch(const std::vector<BatchJob>& jobs, int parallel, BatchProgress& progress);

// The CPUs this process may run on.
int BatchCpus();

// The solver's thread setting for a job that runs beside `parallel - 1` others.
int ThreadsBeside(int parallel, bool alone);

// The text of a child's result that did not arrive: how the child ended.
nlohmann::json LostResult(int wait_status);

}  // namespace tool
