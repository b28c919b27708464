#pragma once

// Consoles for tests that drive the analysis without a screen. They depend on the
// console seam only (no test framework), so that the benchmarks can use them too.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/error_number.h"
#include "console/console_window.h"

namespace support {

// Shows nothing and records nothing. Nothing under test is expected to read a
// line from it: a read ends the run, as a closed console would.
class QuietConsole : public console::ConsoleWindow {
 public:
  void Locate(int, int) override {}
  void SetColour(int) override {}
  void WriteText(std::string_view, bool) override {}
  std::string ReadLine() override { common::EndRun(); }
  void ShowMessage(std::string_view, std::string_view, console::MessageIcon) override {}
  void CloseConsole() override {}
};

// Answers the prompt with "model.spf" once; a second prompt ends the run. For
// benchmarks that run the whole program on a model of that name.
class ModelNameConsole : public QuietConsole {
 public:
  std::string ReadLine() override {
    if (asked_++ > 0) common::EndRun();
    return "model.spf";
  }

 private:
  int asked_ = 0;
};

// One message box as a RecordingConsole saw it.
struct Message {
  std::string caption;
  std::string text;
  console::MessageIcon icon;
  bool operator==(const Message&) const = default;
};

// How a failed check shows a message box: caption, text (Shift-JIS bytes) and icon.
inline void PrintTo(const Message& message, std::ostream* out) {
  *out << "{\"" << message.caption << "\", \"" << message.text << "\", "
       << (message.icon == console::MessageIcon::Stop ? "Stop" : "Exclamation") << "}";
}

// Records the screen calls in order in `calls` ("locate c,r", "colour i",
// "text ..." with " |" after a line end, "read"), the message boxes in `messages`
// and the number of closes. A read records "read" and then ends the run, as a
// closed console would; a derived console may answer instead.
class RecordingConsole : public console::ConsoleWindow {
 public:
  void Locate(int column, int row) override {
    calls.push_back("locate " + std::to_string(column) + "," + std::to_string(row));
  }
  void SetColour(int index) override { calls.push_back("colour " + std::to_string(index)); }
  void WriteText(std::string_view text, bool line_end) override {
    calls.push_back("text " + std::string(text) + (line_end ? " |" : ""));
  }
  std::string ReadLine() override {
    calls.push_back("read");
    common::EndRun();
  }
  void ShowMessage(std::string_view caption, std::string_view text,
                   console::MessageIcon icon) override {
    messages.push_back({std::string(caption), std::string(text), icon});
  }
  void CloseConsole() override { ++closed; }

  std::vector<std::string> calls;
  std::vector<Message> messages;
  int closed = 0;
};

// Records like RecordingConsole and answers the prompt with "model.spf" once;
// a second prompt ends the run.
class RecordingModelConsole : public RecordingConsole {
 public:
  std::string ReadLine() override {
    calls.push_back("read");
    if (asked_++ > 0) common::EndRun();
    return "model.spf";
  }

 private:
  int asked_ = 0;
};

}  // namespace support
