#include "console/stream/stream_console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "common/error_number.h"
#include "console/line_editor.h"
#include "console/line_input.h"
#include "console/run_signals.h"
#include "console/sjis.h"

namespace console {
namespace {

constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kLineFeed = 0x0A;

// How long one poll of the input lasts before the signal flag is looked at again.
constexpr int kInputWaitMs = 50;
constexpr std::size_t kInputChunkBytes = 4096;

// Types one input line into the line editor as its bytes are read, both ways the
// line may be meant: as Shift-JIS bytes as they are, and as UTF-8 converted to
// CP932. Which way counts is known only at the line's end (a line that holds
// non-ASCII bytes, is valid UTF-8 and converts is taken converted), so each way
// types into its own copy of the screen. The editor refuses what cannot count
// (control bytes such as Tab and Escape, anything past 255 bytes or past the
// cells left), so however long the line, neither way keeps more than 255 bytes.
class LineTyping {
 public:
  explicit LineTyping(const ScreenModel& screen)
      : raw_screen_(screen), utf8_screen_(screen), raw_(raw_screen_), utf8_(utf8_screen_) {}

  void Add(unsigned char b) {
    AddRaw(b);
    if (b >= 0x80) non_ascii_ = true;
    if (utf8_valid_) AddUtf8(b);
  }

  // Ends the line with Enter in the way that counts, whose screen then replaces
  // `screen`; returns the typed bytes.
  std::string Finish(ScreenModel& screen) {
    if (raw_lead_) TypeRaw(std::string(1, static_cast<char>(*raw_lead_)));
    const bool converted = non_ascii_ && utf8_valid_ && utf8_sequence_.empty();
    LineEditor& editor = converted ? utf8_ : raw_;
    editor.Press(EditKey::Enter);
    screen = converted ? utf8_screen_ : raw_screen_;
    return editor.Text();
  }

 private:
  // A lead byte waits for the next byte: with a trail byte it is one character.
  void AddRaw(unsigned char b) {
    if (raw_lead_) {
      const unsigned char lead = *std::exchange(raw_lead_, std::nullopt);
      if (IsTrailByte(b)) {
        TypeRaw(std::string{static_cast<char>(lead), static_cast<char>(b)});
        return;
      }
      TypeRaw(std::string(1, static_cast<char>(lead)));
    }
    if (IsLeadByte(b)) {
      raw_lead_ = b;
    } else {
      TypeRaw(std::string(1, static_cast<char>(b)));
    }
  }

  void TypeRaw(const std::string& character) { raw_.Type(character); }

  // Collects one UTF-8 sequence and types its CP932 form; a malformed sequence or
  // a character that CP932 cannot hold rules the converted way out.
  void AddUtf8(unsigned char b) {
    if (utf8_sequence_.empty()) {
      utf8_expected_ = Utf8SequenceLength(b);
      if (utf8_expected_ == 0) {
        utf8_valid_ = false;
        return;
      }
    } else if ((b & 0xC0) != 0x80) {
      utf8_valid_ = false;
      return;
    }
    utf8_sequence_ += static_cast<char>(b);
    if (utf8_sequence_.size() < utf8_expected_) return;
    const std::optional<std::string> bytes =
        b < 0x80 ? std::optional<std::string>(utf8_sequence_) : Utf8ToCp932(utf8_sequence_);
    utf8_sequence_.clear();
    if (!bytes) {
      utf8_valid_ = false;
      return;
    }
    for (std::size_t at = 0; at < bytes->size();) {
      const std::size_t length = CharacterLengthAt(*bytes, at);
      utf8_.Type(std::string_view(*bytes).substr(at, length));
      at += length;
    }
  }

  // The length of the UTF-8 sequence that starts with b; 0 when b cannot start one.
  static std::size_t Utf8SequenceLength(unsigned char b) {
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
  }

  ScreenModel raw_screen_;
  ScreenModel utf8_screen_;
  LineEditor raw_;
  LineEditor utf8_;
  std::optional<unsigned char> raw_lead_;
  std::string utf8_sequence_;  // the bytes of an unfinished UTF-8 sequence
  std::size_t utf8_expected_ = 0;
  bool non_ascii_ = false;
  bool utf8_valid_ = true;
};

}  // namespace

StreamConsole::StreamConsole(std::FILE* in, std::FILE* out)
    : in_(in),
      out_(out),
      input_fd_(::fileno(in)),
      owns_signals_(InstallSignalHandlers(EndingSignals::WithHangUp, InheritedIgnore::Keep)) {}

StreamConsole::~StreamConsole() {
  if (owns_signals_) RestoreSignalHandlers();
}

// A signal recorded during the analysis ends the run here; the main procedure
// then closes every file.
void StreamConsole::ProcessMessages() {
  if (PendingInterruption() != Interruption::None) common::EndRun();
}

void StreamConsole::EndIfSignalled() {
  if (PendingInterruption() == Interruption::None) return;
  CloseConsole();
  common::EndRun();
}

void StreamConsole::Locate(int column, int row) {
  const int old_row = screen_.CursorRow();
  screen_.Locate(column, row);
  if (row != old_row) EndOutputRow();
}

void StreamConsole::SetColour(int index) { screen_.SetColour(index); }

void StreamConsole::WriteText(std::string_view text, bool line_end) {
  Mirror(text);
  if (line_end) Mirror("\r\n");
  EmitPending(true);
}

std::string StreamConsole::ReadLine() {
  return ReadOneValue([this](std::string_view bytes) { WriteText(bytes, false); },
                      [this] { return EditInputLine(); });
}

void StreamConsole::ShowMessage(std::string_view caption, std::string_view text, MessageIcon) {
  EmitPending(true);
  EndOutputLine();
  Emit(Cp932ToUtf8(caption) + ": " + Cp932ToUtf8(text) + "\n");
  std::fflush(out_);
}

void StreamConsole::CloseConsole() {
  EmitPending(false);
  EndOutputLine();
  std::fflush(out_);
  echo_off_.reset();
}

// Writes the bytes on the screen one at a time, so that every move to a new row
// becomes a line end of the output. A byte that lands at column 0 of the new row
// (a lead byte that may not stand in column 79) belongs to the new line.
void StreamConsole::Mirror(std::string_view bytes) {
  for (const char c : bytes) MirrorByte(static_cast<unsigned char>(c));
}

void StreamConsole::MirrorByte(unsigned char b) {
  const int row = screen_.CursorRow();
  const auto scrolls = screen_.Scrolls();
  screen_.Write(std::string_view(reinterpret_cast<const char*>(&b), 1));
  const bool moved = screen_.CursorRow() != row || screen_.Scrolls() != scrolls;
  if (b == kCarriageReturn || b == kLineFeed) {
    if (moved) EndOutputRow();
    return;
  }
  if (moved && screen_.CursorColumn() != 0) EndOutputRow();
  pending_ += static_cast<char>(b);
  if (moved && screen_.CursorColumn() == 0) EndOutputRow();
}

// Writes out the pending bytes as UTF-8; with hold_open_lead a lead byte at their
// end waits for its trail byte.
void StreamConsole::EmitPending(bool hold_open_lead) {
  std::size_t complete = 0;
  while (complete < pending_.size()) {
    const std::size_t length = CharacterLengthAt(pending_, complete);
    const bool open_lead = length == 1 && complete + 1 == pending_.size() &&
                           IsLeadByte(static_cast<unsigned char>(pending_[complete]));
    if (open_lead && hold_open_lead) break;
    complete += length;
  }
  if (complete == 0) return;
  Emit(Cp932ToUtf8(std::string_view(pending_).substr(0, complete)));
  pending_.erase(0, complete);
}

void StreamConsole::EndOutputRow() {
  EmitPending(false);
  Emit("\n");
}

void StreamConsole::EndOutputLine() {
  if (!at_line_start_) Emit("\n");
}

void StreamConsole::Emit(std::string_view utf8) {
  if (utf8.empty()) return;
  std::fwrite(utf8.data(), 1, utf8.size(), out_);
  at_line_start_ = utf8.back() == '\n';
}

// One typed line: each character of the input line goes to the line editor as it
// is read, which drops what it refuses; Enter then moves the cursor to the next
// row. The end of the input before any byte of a line ends the run; a last line
// without a line end still counts.
std::string StreamConsole::EditInputLine() {
  std::fflush(out_);
  LineTyping typing(screen_);
  bool any = false;
  int c = 0;
  while ((c = NextInputByte()) != EOF && c != '\n') {
    any = true;
    typing.Add(static_cast<unsigned char>(c));
  }
  if (c == EOF && !any) {
    CloseConsole();
    common::EndRun();
  }
  const std::string text = typing.Finish(screen_);
  Emit(Cp932ToUtf8(text) + "\n");
  return text;
}

// The next byte of the input, EOF at its end. The input is read straight from its
// descriptor, a chunk at a time, since only this console reads it; a stream
// without a descriptor (in memory) never blocks and is read through stdio.
int StreamConsole::NextInputByte() {
  if (input_fd_ < 0) return std::getc(in_);
  while (input_at_ == input_.size()) {
    if (input_ended_) return EOF;
    WaitForInput();
  }
  return static_cast<unsigned char>(input_[input_at_++]);
}

// One short wait for input; a signal ends the run before it, and cuts it short.
void StreamConsole::WaitForInput() {
  EndIfSignalled();
  pollfd ready{input_fd_, POLLIN, 0};
  const int polled = ::poll(&ready, 1, kInputWaitMs);
  if (polled == 0 || (polled < 0 && errno == EINTR)) return;
  char chunk[kInputChunkBytes];
  const ssize_t n = ::read(input_fd_, chunk, sizeof chunk);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    input_ended_ = true;
    return;
  }
  input_.assign(chunk, static_cast<std::size_t>(n));
  input_at_ = 0;
}

}  // namespace console
