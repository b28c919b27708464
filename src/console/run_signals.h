#pragma once

// The signals that end a run in every console: SIGINT and SIGTERM ask the run to
// end, SIGHUP says that the terminal (or whatever fed the run) has gone away. The
// handlers only record the signal in a flag; the console acts on it at its next
// look (a message check of the analysis, or a wait for input), where the run can
// unwind and every file be closed with its 1A.

namespace console {

enum class Interruption { None, Interrupt, HangUp };

// Which signals a console takes over: the window leaves SIGHUP alone, since a
// window may well outlive the terminal it was started from.
enum class EndingSignals { InterruptAndTerminate, WithHangUp };

// Installs the handlers (without SA_RESTART, so that a blocking read or wait
// returns) for the signals the process was not started with ignored, and clears
// any recorded signal; true when this call installed them.
// While they are installed a second call does nothing and returns false.
// RestoreSignalHandlers puts the previous handlers back.
bool InstallSignalHandlers(EndingSignals which = EndingSignals::WithHangUp);
void RestoreSignalHandlers();

// The strongest signal recorded since installation: HangUp over Interrupt.
Interruption PendingInterruption();

}  // namespace console
