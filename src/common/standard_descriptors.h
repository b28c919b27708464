#pragma once

namespace common {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed (for
// reading on 0, for writing on 1 and 2). Called first thing in main: a process
// started with standard output closed would otherwise give descriptor 1 to the
// first file it opens, and everything written to standard output (the console's
// text, a library's message on standard error) would land inside that file.
void OpenStandardDescriptors();

}  // namespace common
