/*
 * Stands in for the user and the screen while the main procedure runs. ReadLine answers the
 * prompt, ShowMessage keeps the first message, and ProcessMessages ends the run on a signal. End
 * afterwards derives the outcome from what they stored.
 */
#include "spframe_tool/model_console.h"

#include <csignal>
#include <exception>
#include <new>

#include "analysis/texts.h"
#include "common/error_number.h"
#include "console/run_signals.h"
#include "console/sjis.h"

namespace tool {
namespace {

// The trap shows its message while it handles the error, so the exception in
// flight names the number; an exhausted memory is number 7 there.
int NumberInFlight() {
  // Null when no exception is being handled, which gives 0. Otherwise rethrowing is the way to
  // learn its type.
  const std::exception_ptr in_flight = std::current_exception();
  if (!in_flight) return 0;
  try {
    std::rethrow_exception(in_flight);
  } catch (const common::NumberedError& e) {
    return static_cast<int>(e.Number());
  } catch (const std::bad_alloc&) {
    return static_cast<int>(common::ErrorNumber::OutOfMemory);
  } catch (...) {
  }
  return 0;
}

}  // namespace

std::string ModelConsole::ReadLine() {
  if (asked_++ > 0) common::EndRun();
  return typed_name_;
}

void ModelConsole::ShowMessage(std::string_view, std::string_view text, console::MessageIcon) {
  // Later messages are dropped, so the first one decides the outcome.
  if (has_message_) return;
  has_message_ = true;
  message_ = std::string(text);
  if (message_ == analysis::kCannotSolve) error_number_ = NumberInFlight();
}

void ModelConsole::ProcessMessages() {
  if (stop_at_first_check_) {
    // Cleared before the stop, so that a continued process does not stop again at its next check.
    stop_at_first_check_ = false;
    std::raise(SIGSTOP);
  }
  if (console::PendingInterruption() != console::Interruption::None) {
    interrupted_ = true;
    common::EndRun();
  }
}

RunEnd ModelConsole::End() const {
  // Tested first, since an interruption outweighs any message. Unrecognized messages fall through
  // to CannotSolve.
  if (interrupted_) return RunEnd::Interrupted;
  if (!has_message_) return RunEnd::Solved;
  if (message_ == analysis::kNoSolution) return RunEnd::NoSolution;
  if (message_ == analysis::kWrongTag) return RunEnd::NotAModel;
  if (message_ == analysis::kNoSuchFile) return RunEnd::NoSuchFile;
  return RunEnd::CannotSolve;
}

std::string ModelConsole::MessageText() const { return console::Cp932ToUtf8(message_); }

}  // namespace tool
