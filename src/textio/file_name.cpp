#include "textio/file_name.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "common/error_number.h"

namespace textio {
namespace {

using common::ErrorNumber;
using common::Raise;

constexpr unsigned kMaxOption = 2048;

// An option field is the text from a "(" to the next ")". "(3)" is a well-formed
// option, which no text file accepts (51); "(", "()", "(x)" and "(4096)" are
// malformed (5).
void CheckOptionField(std::string_view name) {
  const std::size_t open = name.find('(');
  if (open == std::string_view::npos) return;
  const std::size_t close = name.find(')', open + 1);
  if (close == std::string_view::npos) Raise(ErrorNumber::InvalidArgument);
  const std::string_view option = name.substr(open + 1, close - open - 1);
  if (option.empty()) Raise(ErrorNumber::InvalidArgument);
  unsigned value = 0;
  for (const char c : option) {
    if (c < '0' || c > '9') Raise(ErrorNumber::InvalidArgument);
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > kMaxOption) Raise(ErrorNumber::InvalidArgument);
  }
  Raise(ErrorNumber::BadFileMode);
}

class Converter {
 public:
  Converter() : cd_(iconv_open("UTF-8", "CP932")) {
    if (cd_ == reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1)))
      Raise(ErrorNumber::FileSystemFailure);
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  iconv_t Get() const { return cd_; }

 private:
  iconv_t cd_;
};

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) {
  Converter converter;
  // A CP932 character of one or two bytes becomes at most three UTF-8 bytes.
  std::string out(cp932.size() * 3, '\0');
  std::string in(cp932);
  char* in_ptr = in.data();
  std::size_t in_left = in.size();
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  if (iconv(converter.Get(), &in_ptr, &in_left, &out_ptr, &out_left) ==
      static_cast<std::size_t>(-1)) {
    if (errno == ENOMEM) Raise(ErrorNumber::OutOfMemory);
    Raise(ErrorNumber::BadFileName);
  }
  out.resize(out.size() - out_left);
  return out;
}

std::string SystemFileName(std::string_view typed) {
  if (typed.empty() || typed.size() > kMaxFileNameBytes) Raise(ErrorNumber::BadFileName);
  if (typed.find_first_of("?*") != std::string_view::npos) Raise(ErrorNumber::BadFileName);
  CheckOptionField(typed);
  // A byte 00 would cut the name short at the system boundary.
  if (typed.find('\0') != std::string_view::npos) Raise(ErrorNumber::BadFileName);
  return Cp932ToUtf8(typed);
}

}  // namespace textio
