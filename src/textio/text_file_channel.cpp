#include "textio/text_file_channel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <utility>

#include "common/error_number.h"
#include "textio/file_system.h"

namespace textio {
namespace {

using common::ErrorNumber;
using common::Raise;

constexpr char kEndOfFileByte = '\x1a';
constexpr std::size_t kTabWidth = 8;

}  // namespace

TextFileChannel::TextFileChannel(std::unique_ptr<InputBytes> input)
    : mode_(Mode::Input), input_(std::move(input)) {}

TextFileChannel::TextFileChannel(int output_fd) : mode_(Mode::Output), fd_(output_fd) {
  try {
    data_.reserve(kOutputBufferBytes);
  } catch (const std::bad_alloc&) {
    TryCloseFile(fd_);
    Raise(ErrorNumber::OutOfMemory);
  }
}

TextFileChannel::~TextFileChannel() { Close(); }

void TextFileChannel::Read(FieldTarget target, RawField& field) {
  if (mode_ != Mode::Input) Raise(ErrorNumber::BadFileMode);
  ReadField(*input_, position_, target, field);
}

void TextFileChannel::RequireOutput() const {
  if (mode_ != Mode::Output) Raise(ErrorNumber::BadFileMode);
}

void TextFileChannel::Write(std::string_view bytes) {
  RequireOutput();
  TrackColumn(bytes);
  if (data_.size() + bytes.size() > kOutputBufferBytes) Flush();
  if (bytes.size() >= kOutputBufferBytes) {
    WriteAll(fd_, bytes);
  } else {
    data_.append(bytes);
  }
}

// Only the bytes after the last LF count, and only a tab needs a byte-by-byte
// walk: a long line of numbers (a stiffness dump row) costs two memory scans.
void TextFileChannel::TrackColumn(std::string_view bytes) {
  const std::size_t lf = bytes.rfind('\n');
  if (lf != std::string_view::npos) {
    column_ = 0;
    bytes.remove_prefix(lf + 1);
  }
  if (bytes.find('\t') == std::string_view::npos) {
    column_ += bytes.size();
    return;
  }
  for (const char c : bytes) {
    column_ = c == '\t' ? (column_ / kTabWidth + 1) * kTabWidth : column_ + 1;
  }
}

// A failed write drops the buffer, so that the error is reported once and later
// writes and the closing byte still go to the file.
void TextFileChannel::Flush() {
  if (mode_ != Mode::Output || data_.empty()) return;
  const int error = TryWriteAll(fd_, data_);
  data_.clear();
  if (error != 0) Raise(FileErrorNumber(error));
}

OutputBlock TextFileChannel::BeginBlock() {
  RequireOutput();
  Flush();
  const off_t start = ::lseek(fd_, 0, SEEK_CUR);
  if (start < 0) Raise(FileErrorNumber(errno));
  return OutputBlock(fd_, static_cast<std::uint64_t>(start));
}

int TextFileChannel::EndBlock(const OutputBlock& block, std::uint64_t complete) {
  const auto end = static_cast<off_t>(block.start_ + complete);
  if (complete > 0) column_ = 0;
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return errno;
  if (info.st_size > end && ::ftruncate(fd_, end) != 0) return errno;
  if (::lseek(fd_, end, SEEK_SET) < 0) return errno;
  return 0;
}

int TextFileChannel::Close() {
  if (mode_ != Mode::Output || fd_ < 0) return 0;
  int error = TryWriteAll(fd_, data_);
  data_.clear();
  if (error == 0) error = TryWriteAll(fd_, std::string_view(&kEndOfFileByte, 1));
  const int close_error = TryCloseFile(fd_);
  fd_ = -1;
  if (error == 0) error = close_error;
  return error;
}

}  // namespace textio
