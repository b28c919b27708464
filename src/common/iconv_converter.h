#pragma once

// One iconv conversion descriptor between two encodings (glibc's "CP932" for the
// Shift-JIS the files and the screen hold), closed with the object. Both the file
// names and the console convert through it.

#include <iconv.h>

#include <cstddef>
#include <string>

namespace common {

class IconvConverter {
 public:
  IconvConverter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~IconvConverter() {
    if (Valid()) iconv_close(cd_);
  }
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as much of [in, in + in_left) as it can and appends it to `out`;
  // returns 0, or the errno that stopped it (EILSEQ, EINVAL), with `in` at the
  // first byte not converted.
  int Convert(const char*& in, std::size_t& in_left, std::string& out);

 private:
  iconv_t cd_;
};

}  // namespace common
