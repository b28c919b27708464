#pragma once

// A number written by a printf pattern, for the summaries, reports and picture
// legends: FormatNumber("%.3g", 0.0994) is "0.0994".

#include <string>

namespace tool {

// `pattern` takes one double; the text is cut at 63 characters.
std::string FormatNumber(const char* pattern, double value);

}  // namespace tool
