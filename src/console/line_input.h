#pragma once

// What every backend's ReadLine shares: the prompt, the splitting of a typed line
// into its one value, and asking again when the line is not one value.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen_model.h"

namespace console {

// The prompt before the input, and the text written when a line must be typed again
// ("もう一度入力してください", Shift-JIS, written without a line end).
inline constexpr std::string_view kInputPrompt = "? ";
inline constexpr std::string_view kRetryText =
    "\x82\xe0\x82\xa4\x88\xea\x93\x78\x93\xfc\x97\xcd\x82\xb5\x82\xc4\x82\xad\x82\xbe"
    "\x82\xb3\x82\xa2";

// The value of a typed line, or nullopt when the console must ask again.
// Leading blanks are skipped. A value that begins with a double quote runs to the
// next double quote (or to the end of the line when none follows); only blanks may
// follow the closing quote. Any other value must hold no comma and no colon and
// loses its trailing blanks. An empty line gives the empty value.
// Examples: "  abc  " -> "abc"; "\"C:\\x.spf\"  " -> "C:\\x.spf"; "C:\\x.spf" -> nullopt;
// "a," -> nullopt; "\"a\"b" -> nullopt.
std::optional<std::string> SplitTypedLine(std::string_view line);

// ReadLine's whole procedure for any backend: writes "? ", lets `edit_line` collect
// one line (it returns the typed bytes after Enter, with the cursor already on the
// next row), splits it, and on a bad line writes "もう一度入力してください" (no line
// end) and starts again.
std::string ReadOneValue(ScreenModel& screen, const std::function<std::string()>& edit_line);
// The same with the writes of "? " and the retry text going through `write`, for a
// backend that mirrors what is written elsewhere too.
std::string ReadOneValue(const std::function<void(std::string_view)>& write,
                         const std::function<std::string()>& edit_line);

}  // namespace console
