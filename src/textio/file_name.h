#pragma once

// The name of a text file as typed: Shift-JIS bytes, relative to the working
// directory. It is checked by the rules of the channel layer and then converted to
// the UTF-8 name that the file system holds.

#include <string>
#include <string_view>

namespace textio {

constexpr std::size_t kMaxFileNameBytes = 255;

// Checks a typed name, in this order:
//   empty or longer than 255 bytes            55
//   holding "?" or "*"                        55
//   an option field "(" ... ")":
//     not closed, empty, not a number 0..2048  5
//     a number ("data(3).spf")                51 (files accept no option)
//   a byte 00, or bytes that are not CP932    55
// and returns the name converted from code page 932 to UTF-8: "\x83\x66\x81\x5b\x83\x5e.spf"
// ("データ.spf") becomes the UTF-8 bytes of the same characters; an ASCII name is
// unchanged.
std::string SystemFileName(std::string_view typed);

// The conversion alone: code page 932 to UTF-8 with the C library's converter;
// raises 55 for a byte sequence that is not CP932 (a lead byte without its trail).
std::string Cp932ToUtf8(std::string_view cp932);

}  // namespace textio
