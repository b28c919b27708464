#include "textio/text_file.h"

#include <utility>

#include "common/error_number.h"
#include "textio/field_number.h"
#include "textio/field_reader.h"
#include "textio/file_name.h"
#include "textio/file_system.h"
#include "textio/input_file.h"
#include "textio/text_file_channel.h"

namespace textio {
namespace {

using common::ErrorNumber;
using common::Raise;

constexpr std::string_view kLineEnd = "\r\n";

bool IsChannelNumber(int channel) { return channel >= kFirstChannel && channel <= kLastChannel; }

void CheckChannelNumber(int channel) {
  if (!IsChannelNumber(channel)) Raise(ErrorNumber::BadChannelNumber);
}

// One scratch field for every read: reading allocates only when a field is
// longer than any before it.
RawField& ScratchField() {
  thread_local RawField field;
  return field;
}

// Closes the channel in `slot` if one is open; returns the errno of a failed
// closing write, or 0. The slot is empty afterwards either way.
int CloseSlot(std::unique_ptr<TextFileChannel>& slot) {
  if (!slot) return 0;
  const int error = slot->Close();
  slot.reset();
  return error;
}

// One item of an output line, then CR LF when the line ends with it.
void WriteItem(TextFileChannel& file, std::string_view text, bool line_end) {
  file.Write(text);
  if (line_end) file.Write(kLineEnd);
}

// What a pattern writes for value. Its tabs are counted from the start of the
// line, so it is given the column at which its output starts: "\t#" after "abc"
// gives five blanks, then the digit.
template <class T>
std::string_view PatternText(const TextFileChannel& file, const NumberPattern& pattern, T value) {
  thread_local std::string text;  // reused: no allocation per number
  text.clear();
  pattern.Append(value, text, file.Column());
  return text;
}

// Input bytes that the channel holds itself, all in one window.
class HeldBytes final : public InputBytes {
 public:
  explicit HeldBytes(std::string bytes) : InputBytes(bytes.size()), bytes_(std::move(bytes)) {
    window_ = bytes_;
  }

 private:
  std::string bytes_;
};

}  // namespace

TextFileTable::TextFileTable() = default;

// Every channel is closed; a failure here can no longer be reported.
TextFileTable::~TextFileTable() {
  for (auto& slot : channels_) slot.reset();
}

TextFileChannel& TextFileTable::Channel(int channel) {
  CheckChannelNumber(channel);
  if (!channels_[static_cast<std::size_t>(channel)]) Raise(ErrorNumber::ChannelNotOpen);
  return *channels_[static_cast<std::size_t>(channel)];
}

OutputBlock TextFileTable::BeginBlock(int channel) { return Channel(channel).BeginBlock(); }

void TextFileTable::EndBlock(int channel, const OutputBlock& block, std::uint64_t complete,
                             int error) {
  const int end_error = Channel(channel).EndBlock(block, complete);
  if (error == 0) error = end_error;
  if (error != 0) Raise(FileErrorNumber(error));
}

bool TextFileTable::IsOpen(int channel) const {
  return IsChannelNumber(channel) && channels_[static_cast<std::size_t>(channel)] != nullptr;
}

// Checks in the order: channel number (50), channel closed (52), then the name.
// Before an input file is read every output buffer is written out, so that a
// file still open for output on another channel is seen as written so far.
void TextFileTable::OpenInput(int channel, std::string_view name) {
  CheckChannelNumber(channel);
  if (IsOpen(channel)) Raise(ErrorNumber::ChannelAlreadyOpen);
  const std::string path = SystemFileName(name);
  for (auto& slot : channels_) {
    if (slot) slot->Flush();
  }
  channels_[static_cast<std::size_t>(channel)] =
      std::make_unique<TextFileChannel>(InputFile::Open(path));
}

void TextFileTable::OpenInputBytes(int channel, std::string bytes) {
  CheckChannelNumber(channel);
  if (IsOpen(channel)) Raise(ErrorNumber::ChannelAlreadyOpen);
  channels_[static_cast<std::size_t>(channel)] =
      std::make_unique<TextFileChannel>(std::make_unique<HeldBytes>(std::move(bytes)));
}

void TextFileTable::OpenOutput(int channel, std::string_view name) {
  CheckChannelNumber(channel);
  if (IsOpen(channel)) Raise(ErrorNumber::ChannelAlreadyOpen);
  const std::string path = SystemFileName(name);
  channels_[static_cast<std::size_t>(channel)] =
      std::make_unique<TextFileChannel>(CreateNewFile(path));
}

// Every number is checked before any channel is closed, so that a bad number
// (50) closes nothing. A channel that is not open is left alone. A failure of
// the closing writes is raised after the channel has been closed.
void TextFileTable::Close(std::initializer_list<int> channels) {
  if (channels.size() == 0) return CloseAll();
  for (const int channel : channels) CheckChannelNumber(channel);
  int first_error = 0;
  for (const int channel : channels) {
    const int error = CloseSlot(channels_[static_cast<std::size_t>(channel)]);
    if (first_error == 0) first_error = error;
  }
  if (first_error != 0) Raise(FileErrorNumber(first_error));
}

void TextFileTable::CloseAll() {
  int first_error = 0;
  for (auto& slot : channels_) {
    const int error = CloseSlot(slot);
    if (first_error == 0) first_error = error;
  }
  if (first_error != 0) Raise(FileErrorNumber(first_error));
}

std::string TextFileTable::ReadText(int channel) {
  RawField& field = ScratchField();
  Channel(channel).Read(FieldTarget::Text, field);
  return FieldText(field);
}

float TextFileTable::ReadSingle(int channel) {
  RawField& field = ScratchField();
  Channel(channel).Read(FieldTarget::Number, field);
  return FieldSingle(field);
}

double TextFileTable::ReadDouble(int channel) {
  RawField& field = ScratchField();
  Channel(channel).Read(FieldTarget::Number, field);
  return FieldDouble(field);
}

void TextFileTable::WriteText(int channel, std::string_view text, bool line_end) {
  WriteItem(Channel(channel), text, line_end);
}

void TextFileTable::WriteNumber(int channel, float value, bool line_end) {
  TextFileChannel& file = Channel(channel);
  file.RequireOutput();
  char text[kMaxNumberText];
  WriteItem(file, std::string_view(text, FormatPrintForm(value, text)), line_end);
}

void TextFileTable::WriteNumber(int channel, double value, bool line_end) {
  TextFileChannel& file = Channel(channel);
  file.RequireOutput();
  char text[kMaxNumberText];
  WriteItem(file, std::string_view(text, FormatPrintForm(value, text)), line_end);
}

void TextFileTable::WritePattern(int channel, const NumberPattern& pattern, float value,
                                 bool line_end) {
  TextFileChannel& file = Channel(channel);
  file.RequireOutput();
  WriteItem(file, PatternText(file, pattern, value), line_end);
}

void TextFileTable::WritePattern(int channel, const NumberPattern& pattern, double value,
                                 bool line_end) {
  TextFileChannel& file = Channel(channel);
  file.RequireOutput();
  WriteItem(file, PatternText(file, pattern, value), line_end);
}

}  // namespace textio
