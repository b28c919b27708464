/*
 * Turns a Qt key press into a KeyStroke in a fixed order: editing and ignored keys by key code,
 * then chords, then text. PrintableText also filters text that does not come from a key press.
 */
#include "console/window/window_keys.h"

#include <QKeyEvent>

namespace console {
namespace {

std::optional<EditKey> EditKeyOf(int key) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return EditKey::Enter;
    case Qt::Key_Backspace:
      return EditKey::Backspace;
    case Qt::Key_Delete:
      return EditKey::Delete;
    case Qt::Key_Insert:
      return EditKey::Insert;
    case Qt::Key_Left:
      return EditKey::Left;
    case Qt::Key_Right:
      return EditKey::Right;
    case Qt::Key_Home:
      return EditKey::Home;
    case Qt::Key_End:
      return EditKey::End;
    // Ignored is still a key, so the stroke is not empty and ScreenWidget accepts the event
    // instead of passing it to QWidget.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
      return EditKey::Ignored;
    default:
      return std::nullopt;
  }
}

}  // namespace

QString PrintableText(const QString& text) {
  QString printable;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    // Tests UTF-16 units: both halves of a surrogate pair lie above 0x9F and stay together.
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) continue;
    printable.append(c);
  }
  return printable;
}

KeyStroke StrokeOf(const QKeyEvent& event) {
  // Comes before the modifier test, so Ctrl+Left still gives Left.
  if (const auto key = EditKeyOf(event.key())) return KeyStroke{key, QString()};
  // Ctrl and Alt chords are shortcuts, not text: Ctrl+A would otherwise type "a"
  // on some layouts.
  if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
    return KeyStroke{};
  return KeyStroke{std::nullopt, PrintableText(event.text())};
}

}  // namespace console
