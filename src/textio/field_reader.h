#pragma once

// The field reader: an input file is a stream of fields separated by commas,
// colons and line ends, read without regard to lines. It reads the bytes of the
// file up to the size it had when it was opened, one block at a time: only the
// current field is ever kept, so a file of any size is read in bounded memory.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace textio {

enum class FieldTarget { Text, Number };

// The bytes of an input by position from its start: all of them in memory (a
// view), or a window onto a larger whole that LoadWindow moves on demand.
class InputBytes {
 public:
  explicit InputBytes(std::string_view all) : window_(all), size_(all.size()) {}
  virtual ~InputBytes() = default;
  InputBytes(const InputBytes&) = delete;
  InputBytes& operator=(const InputBytes&) = delete;

  // The size taken when the input was opened; smaller if the file has shrunk since.
  std::size_t Size() const { return size_; }

  // The byte at `position` < Size(). A byte that has gone from a file that shrank
  // reads as 00, which the field reader drops.
  char At(std::size_t position) {
    if (position - window_start_ < window_.size()) return window_[position - window_start_];
    LoadWindow(position);
    if (position - window_start_ < window_.size()) return window_[position - window_start_];
    return '\0';
  }

  // The bytes from `position` that the window holds now, up to Size(); empty
  // when the window does not hold `position`. Never loads: what it gives is what
  // At would give for those positions.
  std::string_view HeldFrom(std::size_t position) const {
    const std::size_t offset = position - window_start_;
    if (offset >= window_.size() || position >= size_) return {};
    return window_.substr(offset, std::min(window_.size() - offset, size_ - position));
  }

 protected:
  explicit InputBytes(std::size_t size) : size_(size) {}

  // Moves the window so that it holds `position`, or shrinks the size when the
  // file no longer reaches it. A view holds everything and never loads.
  virtual void LoadWindow(std::size_t position) { (void)position; }

  std::string_view window_;
  std::size_t window_start_ = 0;
  std::size_t size_;
};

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
void ReadField(InputBytes& data, std::size_t& position, FieldTarget target, RawField& field);
void ReadField(std::string_view data, std::size_t& position, FieldTarget target, RawField& field);

// The text value: a quoted field gives its bytes between the marks, any other
// field its bytes without trailing blanks.
std::string FieldText(const RawField& field);

}  // namespace textio
