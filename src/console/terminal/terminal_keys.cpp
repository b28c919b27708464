/*
 * Turns one key read by curses into a KeyAction and applies it to the line editor. MapKey splits
 * on the function flag first, since the two number ranges overlap: 260 is KEY_LEFT as a function
 * key but U+0104 as a character. A character then goes from code point through UTF-8 to CP932
 * bytes, which ApplyToEditor hands to the editor. No state is kept between keys.
 */
#include "console/terminal/terminal_keys.h"

#include <curses.h>

#include "console/sjis.h"

namespace console {
namespace {

constexpr std::uint32_t kCtrlC = 3;
constexpr std::uint32_t kCtrlH = 8;
constexpr std::uint32_t kLineFeed = 10;
constexpr std::uint32_t kCarriageReturn = 13;
constexpr std::uint32_t kDeleteCode = 127;

KeyAction Edit(EditKey key) { return KeyAction{KeyAction::Kind::Edit, key, {}}; }
KeyAction Just(KeyAction::Kind kind) { return KeyAction{kind, EditKey::Ignored, {}}; }

KeyAction MapFunctionKey(std::uint32_t code) {
  switch (static_cast<int>(code)) {
    case KEY_LEFT:
      return Edit(EditKey::Left);
    case KEY_RIGHT:
      return Edit(EditKey::Right);
    case KEY_HOME:
      return Edit(EditKey::Home);
    case KEY_END:
      return Edit(EditKey::End);
    case KEY_IC:
      return Edit(EditKey::Insert);
    case KEY_DC:
      return Edit(EditKey::Delete);
    case KEY_BACKSPACE:
      return Edit(EditKey::Backspace);
    case KEY_ENTER:
      return Edit(EditKey::Enter);
    // Curses reports a size change through the key queue, though no key was pressed.
    case KEY_RESIZE:
      return Just(KeyAction::Kind::Resize);
    default:
      return Just(KeyAction::Kind::Ignore);
  }
}

KeyAction MapCharacter(std::uint32_t code) {
  switch (code) {
    // TerminalScreen puts curses in raw mode, where Ctrl-C arrives as character 3 and raises no
    // SIGINT.
    case kCtrlC:
      return Just(KeyAction::Kind::Interrupt);
    case kCtrlH:
    case kDeleteCode:
      return Edit(EditKey::Backspace);
    case kLineFeed:
    case kCarriageReturn:
      return Edit(EditKey::Enter);
    default:
      break;
  }
  // Other C0 and C1 control codes (Tab and Escape among them) do nothing.
  if (code < 0x20 || (code >= 0x80 && code < 0xA0)) return Just(KeyAction::Kind::Ignore);
  const std::string utf8 = Utf8Of(code);
  if (utf8.empty()) return Just(KeyAction::Kind::Refuse);
  std::optional<std::string> bytes = Utf8ToCp932(utf8);
  // One character takes one or two CP932 bytes; an empty or longer result is refused here and
  // never reaches the editor's Type.
  if (!bytes || bytes->empty() || bytes->size() > 2) return Just(KeyAction::Kind::Refuse);
  return KeyAction{KeyAction::Kind::Type, EditKey::Ignored, std::move(*bytes)};
}

}  // namespace

KeyAction MapKey(TerminalKey key) {
  return key.function ? MapFunctionKey(key.code) : MapCharacter(key.code);
}

bool ApplyToEditor(LineEditor& editor, const KeyAction& action) {
  switch (action.kind) {
    case KeyAction::Kind::Edit:
      return editor.Press(action.edit);
    case KeyAction::Kind::Type:
      return editor.Type(action.bytes);
    case KeyAction::Kind::Refuse:
      return false;
    case KeyAction::Kind::Ignore:
    case KeyAction::Kind::Interrupt:
    case KeyAction::Kind::Resize:
      break;
  }
  return true;
}

// Past ASCII, the lead byte takes the top bits and each byte after it six more. Example: U+89E3
// gives E8 A7 A3.
std::string Utf8Of(std::uint32_t c) {
  std::string out;
  auto put = [&out](std::uint32_t byte) { out.push_back(static_cast<char>(byte)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c >= 0xD800 && c < 0xE000) {
    // Tested before the three-byte branch, whose range would otherwise take the surrogates in.
    return {};
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x110000) {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    return {};
  }
  return out;
}

}  // namespace console
