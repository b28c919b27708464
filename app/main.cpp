#include <csignal>

#include "analysis/main_procedure.h"
#include "common/standard_descriptors.h"
#include "console/choice/choice_console.h"

int main() {
  common::OpenStandardDescriptors();
  // A reader of standard output that goes away (a pipe into `head`) must not kill
  // the run before its files are closed: the console's writes then simply fail.
  std::signal(SIGPIPE, SIG_IGN);
  auto console = console::MakeConsole();
  analysis::RunMainProcedure(*console);
  return 0;
}
