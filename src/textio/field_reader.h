#pragma once

// The field reader: an input file is a stream of fields separated by commas,
// colons and line ends, read without regard to lines. It works on the bytes of
// the file as they were when the file was opened.

#include <cstddef>
#include <string>
#include <string_view>

namespace textio {

enum class FieldTarget { Text, Number };

// One field as read, before conversion. `quoted` is set when its first byte was
// a quotation mark; `bytes` then holds what stood between the marks.
struct RawField {
  std::string bytes;
  bool quoted = false;
};

// Reads the next field of `data` from `position` into `field` and moves
// `position` just after the last byte consumed.
//
//   " 3 , 7 \r\n"  number reads: "3" (the blank after it ends the field and the
//                  "," is consumed), then "7" (the CR LF is consumed)
//   "1:2"          "1", then "2"
//   "\"a,b\",x"    text read: "a,b", quoted
//   "  abc  ,"     text read: "abc  " (the blanks after the first byte belong
//                  to the field; FieldText drops them)
//
// Raises 54 when `position` is at or past the end, or when the field is still
// empty at a final byte 1A; 58 for a number target whose field is still empty at
// a "," or ":" (which is then left in place); 15 when the field grows beyond
// 32,767 bytes (the position is then left where the field began).
void ReadField(std::string_view data, std::size_t& position, FieldTarget target, RawField& field);

// The text value: a quoted field gives its bytes between the marks, any other
// field its bytes without trailing blanks.
std::string FieldText(const RawField& field);

}  // namespace textio
