#include "textio/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "common/error_number.h"
#include "textio/file_system.h"

namespace textio {

using common::ErrorNumber;
using common::Raise;

std::unique_ptr<InputFile> InputFile::Open(const std::string& path, std::size_t block_bytes) {
  // O_NONBLOCK keeps a FIFO from stalling the open; it is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) RaiseFileError(errno);
  struct stat info {};
  const int error = ::fstat(fd, &info) != 0 ? errno : 0;
  if (error != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    if (error != 0) RaiseFileError(error);
    Raise(ErrorNumber::AccessDenied);
  }
  std::unique_ptr<char[]> block(new (std::nothrow) char[block_bytes]);
  if (!block) {
    ::close(fd);
    Raise(ErrorNumber::OutOfMemory);
  }
  return std::unique_ptr<InputFile>(
      new InputFile(fd, static_cast<std::size_t>(info.st_size), block_bytes, std::move(block)));
}

InputFile::InputFile(int fd, std::size_t size, std::size_t block_bytes,
                     std::unique_ptr<char[]> block)
    : InputBytes(size), fd_(fd), block_bytes_(block_bytes), block_(std::move(block)) {}

InputFile::~InputFile() { ::close(fd_); }

// The block starts at a multiple of the block size, so that a field read again from
// where it began (after error 15) finds its bytes where they were. A short read
// means the file has shrunk: the size becomes what it still holds.
void InputFile::LoadWindow(std::size_t position) {
  const std::size_t start = position / block_bytes_ * block_bytes_;
  const std::size_t wanted = std::min(block_bytes_, size_ - start);
  std::size_t done = 0;
  while (done < wanted) {
    const ssize_t n =
        ::pread(fd_, block_.get() + done, wanted - done, static_cast<off_t>(start + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseFileError(errno);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done < wanted) size_ = start + done;
  window_ = std::string_view(block_.get(), done);
  window_start_ = start;
}

}  // namespace textio
