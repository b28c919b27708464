#pragma once

// A file made of pieces in a fixed order, the pieces made side by side by
// several threads: the thread that made piece k hands it in and waits until
// pieces 0..k-1 are in the file, so that no piece is held longer than its turn
// takes and nothing is copied twice. Threads must take up the pieces in their
// order (as a work team hands out items): a later piece then never waits for
// one that nobody makes.

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace tool {

class OrderedFile {
 public:
  // The file is between[0], piece 0, between[1], ..., piece n - 1, between[n]
  // for n = between.size() - 1 pieces. InputError when it cannot be made.
  OrderedFile(const std::filesystem::path& path, std::vector<std::string> between);

  // Writes piece k in its turn; InputError when the file failed meanwhile.
  void Put(std::size_t k, const std::string& piece);
  // Gives up the file: a Put waiting for its turn, and every one after, throws.
  void Fail();
  // Ends the file once every piece is in; InputError when a write failed.
  void Close();

 private:
  void Write(const std::string& text);

  std::filesystem::path path_;
  std::vector<std::string> between_;
  std::ofstream file_;
  std::mutex mutex_;
  std::condition_variable turn_;
  std::size_t next_ = 0;
  bool failed_ = false;
};

}  // namespace tool
