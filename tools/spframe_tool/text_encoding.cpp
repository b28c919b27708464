#include "spframe_tool/text_encoding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/iconv_converter.h"
#include "spframe_tool/tool_error.h"

namespace tool {
namespace {

constexpr std::string_view kBom = "\xef\xbb\xbf";

// The length of the UTF-8 sequence that starts with `lead`, 0 for a byte that
// cannot start one.
std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) return 3;
  if (lead >= 0xf0 && lead <= 0xf4) return 4;
  return 0;
}

// LF alone becomes CR LF; counts the lines so changed.
std::string CrLfLines(std::string_view text, NormalizedText& out) {
  std::string lines;
  lines.reserve(text.size() + text.size() / 16);
  std::size_t line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      if (i == 0 || text[i - 1] != '\r') {
        lines += '\r';
        if (out.lf_only_lines++ == 0) out.first_lf_only = line;
      }
      ++line;
    }
    lines += c;
  }
  return lines;
}

// Converts the whole of `text`; where the converter stops, `skip(at, out)`
// handles the bytes at offset `at` and returns how many it passed over.
template <class Skip>
std::string ConvertAll(const char* to, const char* from, std::string_view text, Skip skip) {
  common::IconvConverter converter(to, from);
  std::string out;
  const char* in = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    if (converter.Convert(in, left, out) == 0) break;
    const std::size_t passed =
        std::min(left, skip(static_cast<std::size_t>(in - text.data()), out));
    in += passed;
    left -= passed;
  }
  return out;
}

// UTF-8 to CP932, one character at a time past each one CP932 cannot hold.
std::string Utf8ToCp932(std::string_view utf8, std::vector<UnmappableCharacter>& unmappable) {
  return ConvertAll("CP932", "UTF-8", utf8, [&](std::size_t at, std::string&) {
    std::size_t length = Utf8Length(static_cast<unsigned char>(utf8[at]));
    if (length == 0 || at + length > utf8.size()) length = 1;
    unmappable.push_back({LineOf(utf8, at), std::string(utf8.substr(at, length))});
    return length;
  });
}

}  // namespace

std::string ReadFileBytes(const std::string& path) {
  // Opened without waiting for a writer (a FIFO nobody writes to reads as
  // empty instead of blocking), then read as usual. A folder or a device (such
  // as /dev/zero, which never ends) is refused before anything is read; a pipe
  // (a FIFO, /dev/stdin, <(...)) is read to its end.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw InputError("cannot read " + path + ": " + std::strerror(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode))) {
    const bool folder = S_ISDIR(info.st_mode);
    ::close(fd);
    throw InputError("cannot read " + path + ": " +
                     (folder ? "it is a folder" : "it is a device, not a file"));
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::string bytes;
  char block[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int why = errno;
      ::close(fd);
      throw InputError("cannot read " + path + ": " + std::strerror(why));
    }
    bytes.append(block, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

bool IsNonAsciiUtf8(std::string_view bytes) {
  bool non_ascii = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = Utf8Length(lead);
    if (length == 0 || i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xc0) != 0x80) return false;
    }
    if (length > 1) non_ascii = true;
    i += length;
  }
  return non_ascii;
}

NormalizedText NormalizeText(std::string_view bytes) {
  NormalizedText out;
  if (bytes.substr(0, kBom.size()) == kBom) {
    out.had_bom = true;
    bytes.remove_prefix(kBom.size());
  }
  const std::string lines = CrLfLines(bytes, out);
  out.was_utf8 = IsNonAsciiUtf8(lines);
  out.cp932 = out.was_utf8 ? Utf8ToCp932(lines, out.unmappable) : lines;
  return out;
}

std::string ToUtf8(std::string_view cp932) {
  return ConvertAll("UTF-8", "CP932", cp932, [&](std::size_t at, std::string& out) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(cp932[at]));
    out += escaped;
    return std::size_t{1};
  });
}

std::size_t LineOf(std::string_view text, std::size_t position) {
  std::size_t line = 1;
  const std::size_t end = position < text.size() ? position : text.size();
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') ++line;
  }
  return line;
}

}  // namespace tool
