#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "spframe_tool/ordered_file.h"
#include "spframe_tool/tool_error.h"
#include "support/file_bytes.h"
#include "support/scratch_directory.h"

namespace tool {
namespace {

// Pieces handed in from several threads, the last first: the file holds them
// in their order with the texts between them, whatever order they came in.
TEST(OrderedFile, PiecesLandInTheirOrder) {
  support::ScratchDirectory scratch("ordered-file");
  const std::filesystem::path path = "joined.txt";
  OrderedFile file(path, {"<", ",", ",", ",", ">\n"});
  std::vector<std::thread> later;
  for (std::size_t k = 3; k >= 1; --k) {
    later.emplace_back([&file, k] { file.Put(k, "piece " + std::to_string(k)); });
  }
  file.Put(0, "piece 0");
  for (std::thread& t : later) t.join();
  file.Close();
  EXPECT_EQ(support::FileBytes(path), "<piece 0,piece 1,piece 2,piece 3>\n");
}

// A piece that is never made: the file fails, the pieces waiting behind it
// give up with an error instead of waiting for ever, and so does the close.
TEST(OrderedFile, AFailedPieceReleasesThoseWaitingBehindIt) {
  support::ScratchDirectory scratch("ordered-file-fail");
  OrderedFile file("joined.txt", {"", "", "", ""});
  file.Put(0, "first");
  bool gave_up = false;
  std::thread waiting([&] {
    try {
      file.Put(2, "third");
    } catch (const InputError&) {
      gave_up = true;
    }
  });
  file.Fail();  // piece 1 could not be made
  waiting.join();
  EXPECT_TRUE(gave_up);
  EXPECT_THROW(file.Close(), InputError);
}

}  // namespace
}  // namespace tool
