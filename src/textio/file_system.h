#pragma once

// The file-system calls behind the channels, with every failure mapped to its
// error number.

#include <string>
#include <string_view>

#include "common/error_number.h"

namespace textio {

// The error number for a failed system call's errno:
//   ENOENT, ENOTDIR                      63   EEXIST                  64
//   EACCES, EPERM, EBUSY, ETXTBSY,       75   EMFILE, ENFILE          66
//   EISDIR                                    ENOMEM                   7
//   ENXIO, ENODEV, ENOMEDIUM             72   EROFS                   73
//   ENOSPC, EDQUOT, EFBIG                67   ENAMETOOLONG            61
//   EINVAL, EILSEQ (name refused)        55   anything else           27
// EFBIG is a file-size limit (ulimit -f) reached: met as a full disk is.
common::ErrorNumber FileErrorNumber(int error);

// Raises the error number of a failed system call's errno.
[[noreturn]] void RaiseFileError(int error);

// Creates a new, empty file (mode 0666 less the umask) and returns its
// descriptor. An existing name, a symbolic link included, raises 64: nothing that
// is already there is ever opened or changed.
int CreateNewFile(const std::string& path);

// Writes all of `bytes` to `fd`, retrying short writes; raises the mapped number.
void WriteAll(int fd, std::string_view bytes);

// The same, returning the errno of a failure (0 on success) instead of raising,
// for closing, which must finish every channel before it reports.
int TryWriteAll(int fd, std::string_view bytes);

// Closes `fd`; returns the errno of a failure (a delayed write error) or 0.
int TryCloseFile(int fd);

}  // namespace textio
