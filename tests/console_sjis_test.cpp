/*
 * Checks the two conversions between CP932 and UTF-8, which treat bad input differently.
 * Cp932ToUtf8 always yields text and puts "?" where bytes have no meaning, while Utf8ToCp932 gives
 * nullopt for the whole text if any part cannot be converted.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/sjis.h"

namespace console {
namespace {

struct ToUtf8Row {
  const char* name;
  std::string cp932;
  std::string utf8;
};

// An undefined pair is consumed whole: 85 40 followed by "A" gives "?A", not "?@A". Literals are
// split after some hex escapes because a following A or B would be read as another hex digit.
TEST(Cp932ToUtf8, ConvertsAndMarksUndefinedBytes) {
  const ToUtf8Row rows[] = {
      {"ascii", "abc", "abc"},
      {"backslash stays a backslash", "C:\\x", "C:\\x"},
      {"tilde stays a tilde", "~", "~"},
      {"double-byte", "\x89\xf0\x82\xaf\x82\xdc\x82\xb9\x82\xf1", "解けません"},
      {"trail byte 5C", "\x83\x5c", "ソ"},
      {"half-width katakana", "\xb1", "ｱ"},
      {"undefined single bytes",
       "A\x80\xa0\xfd"
       "B",
       "A???B"},
      {"undefined pair is one mark",
       "\x85\x40"
       "A",
       "?A"},
      {"lone lead byte at the end", "A\x89", "A?"},
  };
  for (const ToUtf8Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Cp932ToUtf8(row.cp932), row.utf8);
  }
}

struct ToCp932Row {
  const char* name;
  std::string utf8;
  std::optional<std::string> cp932;
};

TEST(Utf8ToCp932, ConvertsOrRefuses) {
  const ToCp932Row rows[] = {
      {"ascii", "model.spf", "model.spf"},
      {"backslash", "C:\\data.spf", "C:\\data.spf"},
      {"japanese", "もう一度入力してください",
       "\x82\xe0\x82\xa4\x88\xea\x93\x78\x93\xfc\x97\xcd\x82\xb5\x82\xc4\x82\xad\x82\xbe"
       "\x82\xb3\x82\xa2"},
      {"full-width digit and colon", "３：", "\x82\x52\x81\x46"},
      {"character outside the code page", "€", std::nullopt},
      {"not UTF-8", "\x89\xf0", std::nullopt},
      {"cut UTF-8 sequence", "\xe8\xa7", std::nullopt},
  };
  for (const ToCp932Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Utf8ToCp932(row.utf8), row.cp932);
  }
}

}  // namespace
}  // namespace console
