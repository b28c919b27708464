// Checks of typed file names and their conversion to the file system's UTF-8.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/error_number.h"
#include "support/raised.h"
#include "textio/file_name.h"

namespace {

using common::ErrorNumber;
using common::NumberedError;

using namespace std::string_literals;

// Runs a table of typed names through textio::SystemFileName, which either returns the converted
// name or throws a NumberedError. A row's error field decides which outcome passes, and one loop
// handles both kinds of row.
struct NameRow {
  const char* name;
  // A std::string carries its own length, so the row with a zero byte in the middle keeps the "b"
  // after it.
  std::string typed;
  std::optional<ErrorNumber> error;
  std::string system = "";  // the converted name when there is no error
};

TEST(SystemFileName, ChecksInOrder) {
  // Used at both sides of the length limit: 255 bytes convert unchanged, and one more "a" makes
  // 256, which is refused.
  const std::string longest(255, 'a');
  const std::vector<NameRow> rows = {
      {"ASCII unchanged", "fem.txt", {}, "fem.txt"},
      {"folder path unchanged", "sub/model.spf", {}, "sub/model.spf"},
      {"255 bytes", longest, {}, longest},
      // "データ.spf"
      {"Shift-JIS", "\x83\x66\x81\x5b\x83\x5e.spf", {}, "\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf.spf"},
      // "ソ" has the trail byte 5C, which must not be read as a backslash.
      {"trail byte 5C", "\x83\x5c.txt", {}, "\xe3\x82\xbd.txt"},
      {"half-width katakana", "\xb1.txt", {}, "\xef\xbd\xb1.txt"},
      {"empty", "", ErrorNumber::BadFileName},
      {"256 bytes", longest + "a", ErrorNumber::BadFileName},
      {"question mark", "a?.txt", ErrorNumber::BadFileName},
      {"asterisk", "*.txt", ErrorNumber::BadFileName},
      {"wildcard before a bad option", "a?(", ErrorNumber::BadFileName},
      {"open parenthesis alone", "(", ErrorNumber::InvalidArgument},
      {"option not closed", "data(3.spf", ErrorNumber::InvalidArgument},
      {"empty option", "data().spf", ErrorNumber::InvalidArgument},
      {"option not a number", "data(x).spf", ErrorNumber::InvalidArgument},
      {"option over 2048", "data(2049)", ErrorNumber::InvalidArgument},
      {"numeric option", "(3)", ErrorNumber::BadFileMode},
      {"option 0", "a(0)", ErrorNumber::BadFileMode},
      {"option 2048", "a(2048)", ErrorNumber::BadFileMode},
      {"closing parenthesis alone is plain", "a)b", {}, "a)b"},
      {"lead byte without its trail", "a\x81", ErrorNumber::BadFileName},
      {"byte 00", "a\0b"s, ErrorNumber::BadFileName},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      EXPECT_EQ(textio::SystemFileName(row.typed), row.system);
      // Reached only if the call returned, so a row that expects an error fails here instead of
      // passing silently.
      EXPECT_FALSE(row.error) << "no error";
    } catch (const NumberedError& error) {
      // A number never equals an empty optional, so a throw in a row without an error fails too.
      // For "a?(" the number must be BadFileName: the wildcard is reported ahead of the unclosed
      // option.
      EXPECT_EQ(error.Number(), row.error);
    }
  }
}

}  // namespace
