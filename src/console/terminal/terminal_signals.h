#pragma once

// The signals that end a terminal session: SIGINT and SIGTERM ask the run to end,
// SIGHUP says that the terminal has gone away. The handlers only record the
// signal; the console acts on it at its next look (a message check of the
// analysis, or a wait for a key), where files can be closed safely.

namespace console {

enum class Interruption { None, Interrupt, HangUp };

// Installs the handlers (without SA_RESTART, so that a blocking read returns) and
// clears any recorded signal; RestoreSignalHandlers puts the previous ones back.
void InstallSignalHandlers();
void RestoreSignalHandlers();

// The strongest signal recorded since installation: HangUp over Interrupt.
Interruption PendingInterruption();

}  // namespace console
