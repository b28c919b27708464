#include "textio/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace textio {
namespace {

using common::ErrorNumber;
using common::Raise;

[[noreturn]] void RaiseErrno(int error) { Raise(FileErrorNumber(error)); }

// Closes a descriptor on every path out of a scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { ::close(fd_); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// Reads up to `size` bytes; a file that shrank since it was measured gives what
// it still holds.
std::string ReadBytes(int fd, std::size_t size) {
  std::string bytes;
  try {
    bytes.resize(size);
  } catch (const std::bad_alloc&) {
    Raise(ErrorNumber::OutOfMemory);
  }
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, bytes.data() + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseErrno(errno);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace

ErrorNumber FileErrorNumber(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return ErrorNumber::FileNotFound;
    case EEXIST:
      return ErrorNumber::FileAlreadyExists;
    case EACCES:
    case EPERM:
    case EBUSY:
    case ETXTBSY:
    case EISDIR:
      return ErrorNumber::AccessDenied;
    case EMFILE:
    case ENFILE:
      return ErrorNumber::TooManyOpenFiles;
    case ENOMEM:
      return ErrorNumber::OutOfMemory;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return ErrorNumber::DeviceNotReady;
    case EROFS:
      return ErrorNumber::WriteProtected;
    case ENOSPC:
    case EDQUOT:
      return ErrorNumber::DiskFull;
    case ENAMETOOLONG:
      return ErrorNumber::NameTooLongForSystem;
    case EINVAL:
    case EILSEQ:
      return ErrorNumber::BadFileName;
    default:
      return ErrorNumber::FileSystemFailure;
  }
}

std::string ReadWholeFile(const std::string& path) {
  // O_NONBLOCK keeps a FIFO from stalling the open; it is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) RaiseErrno(errno);
  const Descriptor file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) RaiseErrno(errno);
  if (!S_ISREG(info.st_mode)) Raise(ErrorNumber::AccessDenied);
  return ReadBytes(fd, static_cast<std::size_t>(info.st_size));
}

int CreateNewFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) RaiseErrno(errno);
  return fd;
}

int TryWriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

void WriteAll(int fd, std::string_view bytes) {
  if (const int error = TryWriteAll(fd, bytes)) RaiseErrno(error);
}

int TryCloseFile(int fd) {
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

}  // namespace textio
