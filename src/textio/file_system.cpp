/*
 * Wraps POSIX open, write and close so that a failed call's errno is either raised as an error
 * number or handed back to the caller. The raising functions end in RaiseFileError; WriteAll adds
 * only that step to the TryWriteAll loop.
 */
#include "textio/file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace textio {

using common::ErrorNumber;
using common::Raise;

void RaiseFileError(int error) { Raise(FileErrorNumber(error)); }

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
    case EFBIG:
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

int CreateNewFile(const std::string& path) {
  // O_EXCL makes the existence check and the creation one atomic step, so another process cannot
  // create the name in between.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) RaiseFileError(errno);
  return fd;
}

int TryWriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // EINTR means no byte was written, so the unchanged view is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

void WriteAll(int fd, std::string_view bytes) {
  if (const int error = TryWriteAll(fd, bytes)) RaiseFileError(error);
}

int TryCloseFile(int fd) {
  // On Linux the descriptor is already released when close reports EINTR; closing again could hit
  // another file that reused the number.
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

}  // namespace textio
