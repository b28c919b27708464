#include "textio/output_block.h"

#include <unistd.h>

#include <cerrno>

namespace textio {

// A write that makes no progress without an errno is taken as an I/O failure,
// so that the loop always ends.
std::size_t OutputBlock::TryWriteAt(std::uint64_t offset, std::string_view bytes,
                                    int& error) const {
  error = 0;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(start_ + offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace textio
