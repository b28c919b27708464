#pragma once

// Conversions between code page 932 (Shift-JIS as the screen and the files hold
// it) and UTF-8, through iconv's "CP932", which keeps 5C a backslash.

#include <optional>
#include <string>
#include <string_view>

namespace console {

// CP932 bytes as UTF-8; a byte or pair that CP932 does not define shows as '?'.
// Example: "\x89\xf0" -> "解", "A\xff" -> "A?".
std::string Cp932ToUtf8(std::string_view bytes);

// UTF-8 text as CP932 bytes; nullopt when the text is not valid UTF-8 or holds a
// character that CP932 cannot hold.
std::optional<std::string> Utf8ToCp932(std::string_view text);

}  // namespace console
