/*
 * Lets several threads write numbered pieces to one file in order, each waiting on a shared
 * counter until its number comes up. The lock guards the counter and the failure flag but not the
 * writing, which the turn itself keeps to one thread.
 */
#include "spframe_tool/ordered_file.h"

#include "spframe_tool/tool_error.h"

namespace tool {

OrderedFile::OrderedFile(const std::filesystem::path& path, std::vector<std::string> between)
    : path_(path), between_(std::move(between)), file_(path, std::ios::binary | std::ios::trunc) {
  if (!file_) throw InputError("cannot write " + path_.string());
}

void OrderedFile::Put(std::size_t k, const std::string& piece) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    turn_.wait(lock, [&] { return next_ == k || failed_; });
    if (failed_) throw InputError("cannot write " + path_.string());
  }
  // Only the thread whose turn it is writes.
  Write(between_[k]);
  Write(piece);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++next_;
    failed_ = failed_ || !file_;
  }
  // The waiting threads wait for different numbers, so all are woken; waking one could miss the
  // thread whose turn it is.
  turn_.notify_all();
}

void OrderedFile::Fail() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    failed_ = true;
  }
  turn_.notify_all();
}

void OrderedFile::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // For n pieces between_ holds n + 1 texts, so all pieces are in when next_ is n.
    if (failed_ || next_ + 1 != between_.size()) throw InputError("cannot write " + path_.string());
  }
  Write(between_.back());
  file_.close();
  if (!file_) throw InputError("cannot write " + path_.string());
}

void OrderedFile::Write(const std::string& text) {
  file_.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace tool
