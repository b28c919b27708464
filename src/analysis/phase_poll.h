#pragma once

// What a long phase (the assembly, the preparation, the solver, the dump) looks
// at between its steps instead of the console, so that no phase can reach the
// screen: a look may end the run (common::EndOfRun) once the user has closed
// the console, and about every 10 ms lets the console look at its events. A
// test gives a poll of its own, one that stops at a chosen look.

namespace analysis {

class PhasePoll {
 public:
  virtual ~PhasePoll() = default;

  // Between two steps of a loop; almost always only a count.
  virtual void Step() = 0;
  // For a caller that waits rather than loops (about every 10 ms, or a chunk
  // of work apart): looks at once.
  virtual void Now() = 0;
};

}  // namespace analysis
