#pragma once

// The curses side of the terminal console: it owns the curses screen, paints the
// ScreenModel into it, places the caret, overlays a message box and reads keys.
// Everything it shows comes from the model, so a full repaint restores the screen
// after a message box or a change of the terminal's size.

#include <chrono>
#include <memory>
#include <optional>

#include "console/screen_model.h"
#include "console/terminal/terminal_glyphs.h"
#include "console/terminal/terminal_keys.h"
#include "console/terminal/terminal_message_box.h"

namespace console {

enum class CaretShape { Hidden, Insert, Overwrite };

class TerminalScreen {
 public:
  // Starts curses on standard input and output with a UTF-8 character type;
  // nullptr when the terminal cannot be driven (unknown type, no terminal).
  static std::unique_ptr<TerminalScreen> Open();
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  // Ends curses and gives the terminal back as it was; later calls do nothing.
  void Close();

  // Paints the dirty rows of the model (all rows when `all`, or when the model has
  // scrolled since the last paint) and clears its dirty flags. A terminal smaller
  // than 80 x 24 shows what fits and says so on its last line.
  void Paint(ScreenModel& model, bool all);
  // Shows the painted picture with the caret at a screen position.
  void PlaceCaret(int column, int row, CaretShape shape);
  // Draws the box over the middle of the picture and shows it.
  void DrawMessageBox(const MessageBoxLayout& box);
  int Columns() const;

  void Beep();
  // One key, waiting at most `wait_ms` (0: only what has already arrived).
  std::optional<TerminalKey> ReadKey(int wait_ms);
  // True once reads keep failing at once: the terminal has gone away.
  bool InputGone() const { return input_gone_; }

 private:
  TerminalScreen() = default;
  void SetUpColours();
  void PaintRow(const ScreenModel& model, int row);
  void PaintSizeNotice();
  int VisibleRows() const;
  bool TooSmall() const;
  int AttributeOf(int colour) const;
  void DrawFrame(int top, int left, const MessageBoxLayout& box);

  struct ScreenHandle;
  std::unique_ptr<ScreenHandle> handle_;
  GlyphCache glyphs_;
  bool colours_ = false;
  bool bold_for_bright_ = false;
  bool open_ = false;
  bool input_gone_ = false;
  int quick_failures_ = 0;
  std::uint64_t painted_scrolls_ = 0;
};

}  // namespace console
