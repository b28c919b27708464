/*
 * Formats one double by a printf pattern through a fixed stack buffer.
 */
#include "spframe_tool/number_text.h"

#include <cstdio>

namespace tool {

std::string FormatNumber(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

}  // namespace tool
