#pragma once

// The byte classes of code page 932 (Shift-JIS), as the files, the number
// patterns and the screen hold it: a lead byte and the trail byte after it make
// one double-byte character.

#include <cstddef>
#include <string_view>

namespace common {

// The lead-byte test of code page 932: 81-9F and E0-FC.
constexpr bool IsLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The trail-byte test of code page 932: 40-7E and 80-FC.
constexpr bool IsTrailByte(unsigned char b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// The length of the character that starts at byte index `at`: a lead byte with a
// trail byte after it is two bytes, anything else one.
constexpr std::size_t CharacterLengthAt(std::string_view bytes, std::size_t at) {
  const bool pair = at + 1 < bytes.size() && IsLeadByte(static_cast<unsigned char>(bytes[at])) &&
                    IsTrailByte(static_cast<unsigned char>(bytes[at + 1]));
  return pair ? 2 : 1;
}

}  // namespace common
