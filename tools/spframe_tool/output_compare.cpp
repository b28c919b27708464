/*
 * Compares an archived output file with a newly written one and describes the first line where
 * they part. CompareOutputs first settles missing and unreadable files, tries a comparison in
 * mapped memory when the sizes match, and otherwise goes block by block to the first differing
 * byte. Reader turns that byte's offset into a line, and Parted reports both texts and the largest
 * difference between their numbers. Lines after the first difference are not examined.
 */
#include "spframe_tool/output_compare.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/cp932_bytes.h"
#include "spframe_tool/text_encoding.h"

namespace tool {
namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
constexpr std::size_t kShownLineBytes = 160;

// An open file that is read a block at a time; closes itself.
class Reader {
 public:
  explicit Reader(const std::string& path) {
    // O_NONBLOCK keeps the open from hanging on a pipe without a writer, which the test for a
    // regular file then turns away. O_NOCTTY keeps a terminal from becoming the controlling one.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) {
      error_ = std::strerror(errno);
      return;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) error_ = "not a regular file";
    size_ = static_cast<std::size_t>(info.st_size);
  }
  ~Reader() {
    if (fd_ >= 0) ::close(fd_);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  const std::string& Error() const { return error_; }
  std::size_t Size() const { return size_; }
  int Fd() const { return fd_; }

  // Up to `size` bytes at `offset` into `bytes`; fewer only at the end of the file.
  std::size_t ReadInto(char* bytes, std::size_t offset, std::size_t size) {
    // pread may return less than asked, so the loop goes on until the range is full, the file ends
    // or an error is kept in error_. A short count alone does not tell the last two apart; callers
    // that care must look at Error().
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pread(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error_ = std::strerror(errno);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  std::string Read(std::size_t offset, std::size_t size) {
    std::string bytes(size, '\0');
    bytes.resize(ReadInto(bytes.data(), offset, size));
    return bytes;
  }

  // The line (1-based) on which byte `offset` stands, and where that line starts.
  std::pair<std::size_t, std::size_t> LineOfOffset(std::size_t offset) {
    std::size_t line = 1, start = 0;
    std::vector<char> block(kBlockBytes);
    for (std::size_t at = 0; at < offset;) {
      const std::size_t n = ReadInto(block.data(), at, std::min(kBlockBytes, offset - at));
      if (n == 0) break;
      for (std::size_t i = 0; i < n; ++i) {
        if (block[i] == '\n') {
          ++line;
          start = at + i + 1;
        }
      }
      at += n;
    }
    return {line, start};
  }

  // The line that starts at `offset`, without its CR LF.
  std::string LineAt(std::size_t offset) {
    std::string line;
    // The size test stops the gathering at 1 MiB, so a large file without line feeds is not read
    // whole. A block shorter than 4096 bytes means there is nothing more to read.
    for (std::size_t at = offset; line.size() < kBlockBytes;) {
      const std::string block = Read(at, 4096);
      const std::size_t end = block.find('\n');
      line += block.substr(0, end);
      if (end != std::string::npos || block.size() < 4096) break;
      at += block.size();
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == '\x1a')) line.pop_back();
    return line;
  }

 private:
  int fd_ = -1;
  std::size_t size_ = 0;
  std::string error_;
};

// A file's bytes mapped into memory, read-only; empty when it cannot be mapped.
class Mapping {
 public:
  Mapping(int fd, std::size_t size) : size_(size) {
    if (size == 0) return;
    void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (at != MAP_FAILED) data_ = static_cast<const char*>(at);
  }
  ~Mapping() {
    if (data_ != nullptr) ::munmap(const_cast<char*>(data_), size_);
  }
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;

  const char* Data() const { return data_; }

 private:
  const char* data_ = nullptr;
  std::size_t size_;
};

// Two files of one size compared in place, without copying them: the common
// case of a verify, where gigabytes of identical dumps would otherwise pass
// through a buffer. False when they differ or cannot be mapped; the block
// comparison then finds where.
bool SameBytesMapped(const Reader& a, const Reader& b) {
  // mmap refuses a length of zero, so empty files are settled before any mapping is made.
  if (a.Size() == 0) return true;
  const Mapping x(a.Fd(), a.Size()), y(b.Fd(), b.Size());
  return x.Data() != nullptr && y.Data() != nullptr &&
         std::memcmp(x.Data(), y.Data(), a.Size()) == 0;
}

std::string Shown(const std::string& cp932) {
  std::string utf8 = ToUtf8(cp932.substr(0, kShownLineBytes));
  if (cp932.size() > kShownLineBytes) utf8 += " ...";
  return utf8;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

FileComparison Parted(Reader& a, Reader& b, std::size_t line, std::size_t line_start,
                      std::string note) {
  FileComparison c;
  c.kind = Comparison::Differs;
  c.line = line;
  // The start found in the archived file serves for both, since all bytes before the first
  // difference are equal. A file that ends right there gives an empty line.
  const std::string archived = a.LineAt(line_start), now = b.LineAt(line_start);
  c.archived = Shown(archived);
  c.now = Shown(now);
  c.note = std::move(note);
  const std::vector<double> x = NumbersOnLine(archived), y = NumbersOnLine(now);
  // Numbers are paired by position, so a largest difference needs equal counts: "1.0 2.5" against
  // "1.0 2.0" gives 0.5. Otherwise the counts become the note, unless a note already says which
  // file ended.
  if (x.size() == y.size() && !x.empty()) {
    double largest = 0;
    for (std::size_t i = 0; i < x.size(); ++i) largest = std::max(largest, std::fabs(x[i] - y[i]));
    c.largest = largest;
  } else if (c.note.empty()) {
    c.note = "the lines hold " + std::to_string(x.size()) + " and " + std::to_string(y.size()) +
             " numbers";
  }
  return c;
}

}  // namespace

const char* ComparisonName(Comparison kind) {
  switch (kind) {
    case Comparison::Identical:
      return "identical";
    case Comparison::Differs:
      return "differs";
    case Comparison::NotInArchive:
      return "not in the archive";
    case Comparison::NotWritten:
      return "not written by the run";
    case Comparison::Unreadable:
      return "unreadable";
  }
  return "unreadable";
}

// Takes an optional sign, then digits and points, then an exponent if one follows. "N12 -3.5D+02"
// gives 12 and -350: the letter is stepped over, and the digits after it count as a number.
std::vector<double> NumbersOnLine(const std::string& cp932) {
  std::vector<double> numbers;
  for (std::size_t i = 0; i < cp932.size();) {
    const unsigned char b = static_cast<unsigned char>(cp932[i]);
    // The second byte of a two-byte character can lie in the ASCII range, so the scan steps over
    // whole characters here.
    if (b >= 0x80) {
      i += common::CharacterLengthAt(cp932, i);
      continue;
    }
    std::size_t j = i;
    if (cp932[j] == '-' || cp932[j] == '+') ++j;
    const std::size_t digits = j;
    while (j < cp932.size() && (IsDigit(cp932[j]) || cp932[j] == '.')) ++j;
    const bool any_digit = std::any_of(cp932.begin() + static_cast<std::ptrdiff_t>(digits),
                                       cp932.begin() + static_cast<std::ptrdiff_t>(j), IsDigit);
    if (!any_digit) {
      // A lone sign or point is no number. Moving on by at least one byte keeps the loop from
      // standing still.
      i = j > i ? j : i + 1;
      continue;
    }
    std::string text = cp932.substr(i, j - i);
    // strtod does not know the Fortran exponent letter D, so the exponent is rewritten with e:
    // "1.5D3" is read as 1.5e3, or 1500. A letter without digits after it is left alone, and "12E
    // " gives 12.
    if (j + 1 < cp932.size() && std::strchr("DdEe", cp932[j]) != nullptr) {
      std::size_t k = j + 1;
      if (cp932[k] == '-' || cp932[k] == '+') ++k;
      if (k < cp932.size() && IsDigit(cp932[k])) {
        while (k < cp932.size() && IsDigit(cp932[k])) ++k;
        text += "e" + cp932.substr(j + 1, k - j - 1);
        j = k;
      }
    }
    numbers.push_back(std::strtod(text.c_str(), nullptr));
    i = j;
  }
  return numbers;
}

FileComparison CompareOutputs(const std::string& archived, const std::string& now) {
  FileComparison c;
  struct stat info {};
  // lstat looks at the name itself, so a dangling link counts as present and turns out unreadable
  // later. Only ENOENT means absent from the archive; with both files missing, the archive is the
  // one reported.
  if (::lstat(archived.c_str(), &info) != 0 && errno == ENOENT) {
    c.kind = Comparison::NotInArchive;
    return c;
  }
  if (::lstat(now.c_str(), &info) != 0) {
    c.kind = Comparison::NotWritten;
    return c;
  }
  Reader a(archived), b(now);
  if (!a.Error().empty() || !b.Error().empty()) {
    c.kind = Comparison::Unreadable;
    c.note = !a.Error().empty() ? archived + ": " + a.Error() : now + ": " + b.Error();
    return c;
  }
  // Equal files return c as it was built. A false result may also mean that a mapping failed, so
  // equal sizes can still reach the loop below and be found identical there.
  if (a.Size() == b.Size() && SameBytesMapped(a, b)) return c;
  // A block larger than the larger file would only cost page faults.
  const std::size_t block = std::min(kBlockBytes, std::max(a.Size(), b.Size()) + 1);
  std::vector<char> x(block), y(block);
  for (std::size_t offset = 0;;) {
    const std::size_t nx = a.ReadInto(x.data(), offset, block);
    const std::size_t ny = b.ReadInto(y.data(), offset, block);
    if (!a.Error().empty() || !b.Error().empty()) {
      c.kind = Comparison::Unreadable;
      c.note = !a.Error().empty() ? archived + ": " + a.Error() : now + ": " + b.Error();
      return c;
    }
    const std::size_t common = std::min(nx, ny);
    if (nx == ny && std::memcmp(x.data(), y.data(), common) == 0) {
      // A short read without an error is the end of both files, with no difference found. The
      // extra byte in the block size lets small files finish at once: two files of 100 bytes are
      // read with a block of 101.
      if (nx < block) return c;
      offset += nx;
      continue;
    }
    const auto parted =
        std::mismatch(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(common), y.begin());
    const std::size_t same = static_cast<std::size_t>(parted.first - x.begin());
    std::string note;
    // No difference within the common length means that one file is the beginning of the other:
    // 100 bytes against 120 part at offset 100.
    if (same == common) note = nx < ny ? "the archived file ends here" : "the new file ends here";
    const auto [line, line_start] = a.LineOfOffset(offset + same);
    return Parted(a, b, line, line_start, note);
  }
}

}  // namespace tool
