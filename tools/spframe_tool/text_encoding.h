#pragma once

// The text of the files the tool reads: the program's own files are Shift-JIS
// (CP932) with CR LF; a model typed on Linux may be UTF-8 and end its lines with
// LF. Everything is turned into the program's form before it is read.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

// A character of a UTF-8 text that CP932 cannot hold, and the line it stands on.
struct UnmappableCharacter {
  std::size_t line = 0;
  std::string utf8;
};

struct NormalizedText {
  std::string cp932;                            // CP932 bytes with CR LF line ends
  bool was_utf8 = false;                        // the input held non-ASCII UTF-8 text
  bool had_bom = false;                         // and began with a UTF-8 byte-order mark
  std::size_t lf_only_lines = 0;                // lines that ended with LF alone
  std::size_t first_lf_only = 0;                // the first of them (1-based), 0 when none
  std::vector<UnmappableCharacter> unmappable;  // empty when the conversion is complete
};

// The whole content of a file; InputError naming it when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// True when `bytes` is valid UTF-8 holding at least one non-ASCII character.
bool IsNonAsciiUtf8(std::string_view bytes);

// UTF-8 text without a BOM, or CP932 text, with LF or CR LF line ends, as CP932
// with CR LF. A lone LF becomes CR LF; a CR LF stays. Characters that CP932
// cannot hold are left out of `cp932` and listed in `unmappable`.
NormalizedText NormalizeText(std::string_view bytes);

// CP932 bytes as UTF-8 for messages; a byte that is not CP932 shows as "\xNN".
std::string ToUtf8(std::string_view cp932);

// The line (1-based) on which byte `position` of CR LF or LF text stands.
std::size_t LineOf(std::string_view text, std::size_t position);

}  // namespace tool
