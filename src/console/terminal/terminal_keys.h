#pragma once

// What a key read from the terminal means to the console: an editing key, a
// character to type (as CP932 bytes), nothing, a refusal (beep), the end of the
// run (Ctrl-C) or a new terminal size.

#include <cstdint>
#include <string>

#include "console/line_editor.h"

namespace console {

// A key as curses get_wch delivers it: a function key (KEY_LEFT, KEY_RESIZE, ...)
// or a character code point.
struct TerminalKey {
  bool function = false;
  std::uint32_t code = 0;
};

struct KeyAction {
  enum class Kind { Edit, Type, Ignore, Refuse, Interrupt, Resize };
  Kind kind = Kind::Ignore;
  EditKey edit = EditKey::Ignored;  // for Edit
  std::string bytes;                // for Type: one CP932 character
};

// Enter is 10, 13 or KEY_ENTER; Backspace is KEY_BACKSPACE, 127 or 8; Ctrl-C (3)
// interrupts; Tab, Escape, Page Up/Down and the up and down arrows are ignored, as
// are other control codes and function keys. A character that CP932 cannot hold
// is refused. Example: U+89E3 "解" -> Type "\x89\xf0".
KeyAction MapKey(TerminalKey key);

// What an action does to the line input: an editing key goes to the editor's
// Press, a character to its Type. false = the console beeps: the editor refused
// it, or the key itself is refused. Ignore, Interrupt and Resize leave the editor
// as it is and return true; the last two are the console's to act on.
bool ApplyToEditor(LineEditor& editor, const KeyAction& action);

// The UTF-8 form of one code point; empty for a surrogate or a value past U+10FFFF.
std::string Utf8Of(std::uint32_t code_point);

}  // namespace console
