/*
 * Answers the plot command with a UsageError, whatever its arguments.
 */
#include "tool/commands.h"
#include "tool/tool_error.h"

namespace tool {

int RunPlot(const Args&, std::ostream&, std::ostream&) {
  throw UsageError("plot is not built yet");
}

}  // namespace tool
