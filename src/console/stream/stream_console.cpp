#include "console/stream/stream_console.h"

#include <string>

#include "common/error_number.h"
#include "console/line_editor.h"
#include "console/line_input.h"
#include "console/sjis.h"

namespace console {
namespace {

constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kLineFeed = 0x0A;

// An input line is kept up to this many bytes: 255 Shift-JIS bytes come from at
// most 765 bytes of UTF-8, so nothing that could be typed is lost.
constexpr std::size_t kKeptInputBytes = 1024;

bool IsAscii(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Drops a UTF-8 sequence that a cut at kKeptInputBytes may have left incomplete.
void DropLastUtf8Character(std::string& line) {
  while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80) {
    line.pop_back();
  }
  if (!line.empty() && static_cast<unsigned char>(line.back()) >= 0xC0) line.pop_back();
}

// The line as Shift-JIS bytes: converted when it is non-ASCII UTF-8 that CP932
// can hold, otherwise as it is.
std::string AsShiftJis(const std::string& line) {
  if (IsAscii(line)) return line;
  std::optional<std::string> converted = Utf8ToCp932(line);
  return converted ? *std::move(converted) : line;
}

}  // namespace

StreamConsole::StreamConsole(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}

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

// One typed line: each character of the input line goes to the line editor, which
// drops what it refuses; Enter then moves the cursor to the next row.
std::string StreamConsole::EditInputLine() {
  std::fflush(out_);
  const std::optional<std::string> line = ReadInputLine();
  if (!line) {
    CloseConsole();
    common::EndRun();
  }
  const std::string bytes = AsShiftJis(*line);
  LineEditor editor(screen_);
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = CharacterLengthAt(bytes, at);
    editor.Type(std::string_view(bytes).substr(at, length));
    at += length;
  }
  editor.Press(EditKey::Enter);
  Emit(Cp932ToUtf8(editor.Text()) + "\n");
  return editor.Text();
}

// The next line of the input without its line end (LF, or CR LF); nullopt at the
// end of the input. Bytes past kKeptInputBytes are read and dropped.
std::optional<std::string> StreamConsole::ReadInputLine() {
  std::string line;
  bool cut = false;
  int c = 0;
  while ((c = std::getc(in_)) != EOF && c != '\n') {
    if (line.size() < kKeptInputBytes) {
      line += static_cast<char>(c);
    } else {
      cut = true;
    }
  }
  if (c == EOF && line.empty() && !cut) return std::nullopt;
  if (cut) {
    DropLastUtf8Character(line);
  } else if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  return line;
}

}  // namespace console
