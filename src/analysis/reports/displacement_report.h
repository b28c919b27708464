#pragma once

// The first section of "femkek.txt" (channel 4): one line per unknown with a
// pivot, its displacement in centimetres or rotation in radians; the terms in
// the free unknowns go to the console.

#include "analysis/system/augmented_system.h"
#include "console/console_window.h"
#include "textio/text_file.h"

namespace analysis {

// Writes "節点の変位" and a line "δx( 2)[cm] = 1.2345D-03" for every unknown d
// with S(d, d) != 0. Values below 1e-10 (as a float) are set to zero in S itself.
// The value the report writes for unknown d with a pivot, and the member forces
// then use: its solution, or 0 below 1e-10 (as a float).
double ReportedDisplacement(double solution);

void ReportDisplacements(AugmentedSystem& s, textio::TextFileTable& files,
                         console::ConsoleWindow& console);

}  // namespace analysis
