#include "console/line_input.h"

#include <utility>

namespace console {
namespace {

constexpr char kBlank = ' ';
constexpr char kQuote = '"';

bool OnlyBlanks(std::string_view text) {
  return text.find_first_not_of(kBlank) == std::string_view::npos;
}

}  // namespace

// None of the bytes looked at here (20, 22, 2C, 3A) can be the trail byte of a
// double-byte character (40-7E, 80-FC), so the line is scanned byte by byte.
std::optional<std::string> SplitTypedLine(std::string_view line) {
  const std::size_t first = line.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return std::string();
  std::string_view rest = line.substr(first);
  if (rest.front() == kQuote) {
    rest.remove_prefix(1);
    const std::size_t close = rest.find(kQuote);
    if (close == std::string_view::npos) return std::string(rest);
    if (!OnlyBlanks(rest.substr(close + 1))) return std::nullopt;
    return std::string(rest.substr(0, close));
  }
  if (rest.find_first_of(",:") != std::string_view::npos) return std::nullopt;
  return std::string(rest.substr(0, rest.find_last_not_of(kBlank) + 1));
}

std::string ReadOneValue(ScreenModel& screen, const std::function<std::string()>& edit_line) {
  return ReadOneValue([&screen](std::string_view bytes) { screen.Write(bytes); }, edit_line);
}

std::string ReadOneValue(const std::function<void(std::string_view)>& write,
                         const std::function<std::string()>& edit_line) {
  for (;;) {
    write(kInputPrompt);
    if (std::optional<std::string> value = SplitTypedLine(edit_line())) return *std::move(value);
    write(kRetryText);
  }
}

}  // namespace console
