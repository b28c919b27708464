#include "analysis/main_procedure.h"
#include "console/choice_console.h"

int main() {
  auto console = console::MakeConsole();
  analysis::RunMainProcedure(*console);
  return 0;
}
