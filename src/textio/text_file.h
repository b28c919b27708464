#pragma once

// Numbered text files: channels 1..255, each closed, open for input or open for
// output. Files are Shift-JIS bytes, lines end in CR LF, and an output file gets
// one byte 1A when it is closed. Input is read as a stream of fields separated by
// commas, colons and line ends. Every failure raises a numbered error.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "textio/number_text.h"
#include "textio/output_block.h"

namespace textio {

constexpr int kFirstChannel = 1;
constexpr int kLastChannel = 255;
constexpr std::size_t kMaxFieldBytes = 32767;

class TextFileChannel;  // one open file: its descriptor, mode, position and buffer

class TextFileTable {
 public:
  TextFileTable();
  ~TextFileTable();  // closes every channel as Close() does
  TextFileTable(const TextFileTable&) = delete;
  TextFileTable& operator=(const TextFileTable&) = delete;

  // `name` is the Shift-JIS name as typed; it is checked, then converted from
  // code page 932 to UTF-8 for the file system.
  void OpenInput(int channel, std::string_view name);
  void OpenOutput(int channel, std::string_view name);  // creates new; 64 if it exists
  // Opens `channel` for input on bytes already in memory, as if they were a file's:
  // for readers that prepare the text themselves (the companion tool's models).
  void OpenInputBytes(int channel, std::string bytes);

  void Close(std::initializer_list<int> channels);  // 1A is written to output channels
  void CloseAll();

  std::string ReadText(int channel);
  float ReadSingle(int channel);
  double ReadDouble(int channel);

  void WriteText(int channel, std::string_view text, bool line_end);
  void WriteNumber(int channel, float value, bool line_end);  // the print form
  void WriteNumber(int channel, double value, bool line_end);
  void WritePattern(int channel, const NumberPattern& pattern, float value, bool line_end);
  void WritePattern(int channel, const NumberPattern& pattern, double value, bool line_end);

  // A block of whole lines written at computed offsets after what the channel
  // holds (TextFileChannel::BeginBlock): the checks of WriteText (50, 57, 51),
  // then what is buffered is written out. Nothing else may be written to the
  // channel until EndBlock.
  OutputBlock BeginBlock(int channel);

  // Ends the block after its first `complete` bytes (the file is cut there, and
  // later writes and the closing 1A follow them), then raises the number of
  // `error`, the errno of a failed block write, or of a failure to end the block.
  // Nothing is raised when both are 0.
  void EndBlock(int channel, const OutputBlock& block, std::uint64_t complete, int error);

  bool IsOpen(int channel) const;

 private:
  TextFileChannel& Channel(int channel);  // 50 outside 1..255, 57 when not open
  std::array<std::unique_ptr<TextFileChannel>, kLastChannel + 1> channels_;
};

}  // namespace textio
