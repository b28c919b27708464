/*
 * Converts text between CP932 and UTF-8 with a new converter for each call; towards UTF-8 a bad
 * character is replaced and the rest kept, towards CP932 one bad character fails the whole text.
 */
#include "console/sjis.h"

#include <cerrno>
#include <cstddef>

#include "common/iconv_converter.h"
#include "console/screen_model.h"

namespace console {
std::string Cp932ToUtf8(std::string_view bytes) {
  common::IconvConverter converter("UTF-8", "CP932");
  // Without a converter the bytes come back as they are, so the result may not be UTF-8.
  if (!converter.Valid()) return std::string(bytes);
  std::string out;
  const char* in = bytes.data();
  std::size_t left = bytes.size();
  while (converter.Convert(in, left, out) != 0) {
    // An undefined lead byte with a trail byte after it is one character.
    const std::size_t skip = CharacterLengthAt(std::string_view(in, left), 0);
    out += '?';
    in += skip;
    left -= skip;
  }
  return out;
}

std::optional<std::string> Utf8ToCp932(std::string_view text) {
  common::IconvConverter converter("CP932", "UTF-8");
  if (!converter.Valid()) return std::nullopt;
  std::string out;
  const char* in = text.data();
  std::size_t left = text.size();
  if (converter.Convert(in, left, out) != 0) return std::nullopt;
  return out;
}

}  // namespace console
