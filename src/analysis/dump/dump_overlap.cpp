#include "analysis/dump/dump_overlap.h"

#include <string>
#include <string_view>

#include "common/error_number.h"

namespace analysis {
namespace {

// The console the phases see while the dump runs: nothing reaches the screen
// before the dump has ended.
class FrontConsole final : public console::ConsoleWindow {
 public:
  FrontConsole(console::ConsoleWindow& console, BackgroundDump& dump)
      : console_(console), dump_(dump) {}

  void Locate(int column, int row) override {
    WaitForDump(dump_, console_);
    console_.Locate(column, row);
  }
  void SetColour(int index) override {
    WaitForDump(dump_, console_);
    console_.SetColour(index);
  }
  void WriteText(std::string_view text, bool line_end) override {
    WaitForDump(dump_, console_);
    console_.WriteText(text, line_end);
  }
  std::string ReadLine() override {
    WaitForDump(dump_, console_);
    return console_.ReadLine();
  }
  void ShowMessage(std::string_view caption, std::string_view text,
                   console::MessageIcon icon) override {
    WaitForDump(dump_, console_);
    console_.ShowMessage(caption, text, icon);
  }
  void CloseConsole() override {
    WaitForDump(dump_, console_);
    console_.CloseConsole();
  }

 protected:
  // Called about every 10 ms of the phases' message checks.
  void ProcessMessages() override { console_.CheckMessagesNow(); }

 private:
  console::ConsoleWindow& console_;
  BackgroundDump& dump_;
};

}  // namespace

void WaitForDump(BackgroundDump& dump, console::ConsoleWindow& console) {
  dump.Finish([&console] { console.CheckMessagesNow(); });
}

void RunBesideDump(BackgroundDump& dump, console::ConsoleWindow& console,
                   const std::function<void(console::ConsoleWindow& front)>& phases) {
  FrontConsole front(console, dump);
  try {
    phases(front);
  } catch (const common::EndOfRun&) {
    dump.Stop();
    dump.RethrowFailure();
    throw;
  } catch (...) {
    WaitForDump(dump, console);
    throw;
  }
  WaitForDump(dump, console);
}

}  // namespace analysis
