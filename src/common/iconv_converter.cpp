/*
 * Converts text in rounds through a 256-byte buffer, appending each round's output until the input
 * is used up or iconv stops.
 */
#include "common/iconv_converter.h"

#include <cerrno>

namespace common {

int IconvConverter::Convert(const char*& in, std::size_t& in_left, std::string& out) {
  char buffer[256];
  while (in_left > 0) {
    char* to = buffer;
    std::size_t to_left = sizeof buffer;
    char* from = const_cast<char*>(in);
    const std::size_t result = iconv(cd_, &from, &in_left, &to, &to_left);
    in = from;
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    // E2BIG only means the buffer is full; the next round goes on from `in`.
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) return errno;
  }
  return 0;
}

}  // namespace common
