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

// Whether a signal that the process was started with ignored stays ignored. That is
// the convention for a run that may be unattended: "nohup" ignores SIGHUP, a shell
// ignores SIGINT for the jobs it starts in the background, and they mean it. A
// terminal session takes the three over whatever it inherited, since its files
// must be closed when its terminal goes.
enum class InheritedIgnore { Keep, Override };

// Installs the handlers (without SA_RESTART, so that a blocking read or wait
// returns) and clears any recorded signal; true when this call installed them.
// While they are installed a second call does nothing and returns false.
// RestoreSignalHandlers puts the previous handlers back.
bool InstallSignalHandlers(EndingSignals which = EndingSignals::WithHangUp,
                           InheritedIgnore ignored = InheritedIgnore::Override);
void RestoreSignalHandlers();

// The strongest signal recorded since installation: HangUp over Interrupt.
Interruption PendingInterruption();

}  // namespace console
