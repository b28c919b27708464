#include "textio/file_name.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "common/error_number.h"
#include "common/iconv_converter.h"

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

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) {
  common::IconvConverter converter("UTF-8", "CP932");
  if (!converter.Valid()) Raise(ErrorNumber::FileSystemFailure);
  std::string out;
  const char* in = cp932.data();
  std::size_t left = cp932.size();
  const int error = converter.Convert(in, left, out);
  if (error == ENOMEM) Raise(ErrorNumber::OutOfMemory);
  if (error != 0) Raise(ErrorNumber::BadFileName);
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
