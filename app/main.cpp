#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <span>
#include <string>

#include "analysis/main_procedure.h"
#include "command_line.h"
#include "common/standard_descriptors.h"
#include "console/choice/choice_console.h"

int main(int argc, char** argv) {
  // The analysis' threads allocate next to nothing, but each would get a
  // malloc arena of its own, and every arena reserves 64 MiB of address space:
  // under an address-space limit (ulimit -v) fifteen of them left no room for
  // the system itself. Two arenas serve every thread.
  mallopt(M_ARENA_MAX, 2);
  common::OpenStandardDescriptors();
  if (const auto status =
          app::AnswerInformationRequest(std::span(argv, static_cast<std::size_t>(argc)), stdout))
    return *status;
  // A reader of standard output that goes away (a pipe into `head`) must not kill
  // the run before its files are closed: the console's writes then simply fail.
  std::signal(SIGPIPE, SIG_IGN);
  // A file-size limit (ulimit -f) must end the run as a full disk does, with every
  // file closed: ignored, SIGXFSZ turns the write beyond the limit into EFBIG.
  std::signal(SIGXFSZ, SIG_IGN);
  auto console = console::MakeConsole();
  std::string mechanism_note;
  analysis::AnalysisOptions options;
  options.mechanism_note = &mechanism_note;
  analysis::RunMainProcedure(*console, options);
  // Never on the screen nor in a file: one line on standard error, after the
  // console has closed.
  if (!mechanism_note.empty()) std::fprintf(stderr, "%s\n", mechanism_note.c_str());
  return 0;
}
