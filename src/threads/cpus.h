#pragma once

// How many threads a piece of work may take: the CPUs this process may run on,
// and the one reading of a thread setting.

namespace threads {

// The CPUs this process may run on (its affinity mask, so that taskset counts).
int AvailableCpus();

// The threads a thread setting takes: 0 or less one per available CPU, never
// more than those.
int ThreadCount(int setting);

}  // namespace threads
