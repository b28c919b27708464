#include "console/sjis.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>

#include "console/screen_model.h"

namespace console {
namespace {

// One iconv conversion descriptor, closed when it goes out of scope.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (Valid()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as much of [in, in + in_left) as it can and appends it to `out`;
  // returns 0, or the errno that stopped it (EILSEQ, EINVAL).
  int Convert(const char*& in, std::size_t& in_left, std::string& out) {
    char buffer[256];
    while (in_left > 0) {
      char* to = buffer;
      std::size_t to_left = sizeof buffer;
      char* from = const_cast<char*>(in);
      const std::size_t result = iconv(cd_, &from, &in_left, &to, &to_left);
      in = from;
      out.append(buffer, static_cast<std::size_t>(to - buffer));
      if (result == static_cast<std::size_t>(-1) && errno != E2BIG) return errno;
    }
    return 0;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::string Cp932ToUtf8(std::string_view bytes) {
  Converter converter("UTF-8", "CP932");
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
  Converter converter("CP932", "UTF-8");
  if (!converter.Valid()) return std::nullopt;
  std::string out;
  const char* in = text.data();
  std::size_t left = text.size();
  if (converter.Convert(in, left, out) != 0) return std::nullopt;
  return out;
}

}  // namespace console
