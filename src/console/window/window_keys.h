#pragma once

// What one key press means to the line editor.

#include <QString>
#include <optional>

#include "console/line_editor.h"

class QKeyEvent;

namespace console {

// An editing key, or printable text to type, or nothing (a modifier, a function
// key, a control character): exactly one of the two is set, or neither.
struct KeyStroke {
  std::optional<EditKey> key;
  QString text;
};

// Enter, Backspace, Delete, Insert, Left, Right, Home and End edit; Tab, Escape,
// Page Up, Page Down, Up and Down are the ignored keys; any other key types its
// text when that text is printable (no control characters).
KeyStroke StrokeOf(const QKeyEvent& event);

// The text with its control characters (below U+0020, U+007F, U+0080..U+009F)
// removed; what is left is typed.
QString PrintableText(const QString& text);

}  // namespace console
