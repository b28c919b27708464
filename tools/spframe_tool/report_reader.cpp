/*
 * Reads the text report of a run against the model it should belong to and gives its displacements
 * and member end forces. ReportParser goes through the lines once, in file order: the displacement
 * heading and lines, then the member heading and one block for each member of the model. The
 * sections rely on a shared position that moves forward only. A line that does not fit the model
 * or the format ends the reading with an InputError, and lines that run out too early with a
 * TruncatedReport. LoadReport adds the access to the file.
 */
#include "spframe_tool/report_reader.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "analysis/texts.h"
#include "common/error_number.h"
#include "spframe_tool/model_source.h"
#include "spframe_tool/statics.h"
#include "spframe_tool/text_encoding.h"
#include "spframe_tool/tool_error.h"
#include "textio/field_number.h"
#include "textio/number_text.h"

namespace tool {
namespace {

using analysis::kDisplacementHeading;
using analysis::kMemberForcesHeading;

// A number read from the report, for a message, in the report's own number
// text; one beyond what that text can show (a node number of 309 digits reads
// as infinity) by its printf form.
std::string Shown(double value) {
  if (std::isfinite(value)) {
    try {
      return textio::NumberToText(value);
    } catch (const common::NumberedError&) {
    }
  }
  // The format starts with a blank because the messages put this text directly after a word, as in
  // "node" and "and".
  char text[32];
  std::snprintf(text, sizeof text, " %g", value);
  return text;
}
using analysis::kMemberLabel;

// The label's start for component k (0..5: ux .. rz); the texts are held by
// d mod 6, where rz comes first.
std::string_view DisplacementPrefix(int k) { return analysis::kDisplacementPrefix[(k + 1) % 6]; }

// The report's lines without their line ends; the closing 1A is not a line.
std::vector<std::string_view> SplitLines(std::string_view text) {
  // The lines are views into `text`, not copies, so the bytes must outlive them.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A last line without a line end takes all that is left, which ends the loop.
    text.remove_prefix(end == text.npos ? text.size() : end + 1);
    // Only at the very end is an empty line or the 1A dropped. An empty line further up stays in
    // the list, so that the line numbers in messages match the file.
    if (text.empty() && (line == "\x1a" || line.empty())) break;
    lines.push_back(line);
  }
  return lines;
}

// Takes off blanks only; a tab stays and is left to the number parser.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A number as the report writes it: " 2 " or "-2.4453D-01".
std::optional<double> NumberIn(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  // A text that is no number becomes an empty result, so that the caller can name the line and
  // what was expected there.
  try {
    return static_cast<double>(textio::ParseNumberText(text));
  } catch (const common::NumberedError&) {
    return std::nullopt;
  }
}

// Keeps references to the model and the path and views into the bytes, so all three must outlive
// it. One parser serves one Run, since neither the position nor the report is reset.
class ReportParser {
 public:
  ReportParser(std::string_view bytes, const analysis::FrameModel& model, const std::string& path)
      : lines_(SplitLines(bytes)), model_(model), path_(path) {}

  Report Run() {
    const std::int32_t nodes = model_.node.x.Bound();
    // Sized by the model, not by the report. A direction without a line keeps the value 0 and is
    // told from a true zero by `reported`.
    report_.displacement.assign(static_cast<std::size_t>(nodes), Six{});
    report_.reported.assign(static_cast<std::size_t>(nodes), std::array<bool, 6>{});
    Expect(kDisplacementHeading, "the heading of the displacements");
    ReadDisplacements();
    CheckRestrainedLines();
    Expect(kMemberForcesHeading, "the heading of the member forces");
    ReadMembers();
    // The member blocks are counted by the model, so any line left after the last one does not
    // belong to it.
    if (at_ < lines_.size()) {
      Fail("more member blocks than the model's " + std::to_string(MemberCount()) +
           " members: the report belongs to another model");
    }
    return report_;
  }

 private:
  [[noreturn]] void Fail(const std::string& why) const {
    throw InputError(path_ + ", line " + std::to_string(at_ + 1) + ": " + why);
  }
  // Has an exception type of its own, so that a report cut short can be told from one that does
  // not fit.
  [[noreturn]] void Truncated(const std::string& what) const {
    throw TruncatedReport(path_ + " ends before " + what +
                          ": the report is truncated (did the run finish?)");
  }

  std::int32_t MemberCount() const { return model_.member.first_node.Bound(); }

  void Expect(std::string_view text, const std::string& what) {
    if (at_ >= lines_.size()) Truncated(what);
    // The whole line must match, blanks included; only then does the position move on.
    if (lines_[at_] != text) Fail("expected " + what + ", found \"" + ToUtf8(lines_[at_]) + "\"");
    ++at_;
  }

  void ReadDisplacements() {
    std::int32_t last_dof = 0;
    // The report gives no count of these lines, since free directions may have none; the next
    // heading ends them. Running out of lines instead means a truncated report, which is told
    // after the loop.
    while (at_ < lines_.size() && lines_[at_] != kMemberForcesHeading) {
      const std::string_view line = lines_[at_];
      int kind = -1;
      for (int k = 0; k < 6; ++k) {
        if (line.substr(0, DisplacementPrefix(k).size()) == DisplacementPrefix(k)) kind = k;
      }
      const std::size_t close =
          kind < 0 ? line.npos : line.find(')', DisplacementPrefix(kind).size());
      // The equals sign is looked for behind the bracket. Without a bracket the search starts at 0
      // merely to have a valid start; the test below rejects that line anyway.
      const std::size_t equals = line.find('=', close == line.npos ? 0 : close);
      if (kind < 0 || close == line.npos || equals == line.npos) {
        Fail("not a displacement line: \"" + ToUtf8(line) + "\"");
      }
      const std::size_t prefix = DisplacementPrefix(kind).size();
      const std::optional<double> node = NumberIn(line.substr(prefix, close - prefix));
      const std::optional<double> value = NumberIn(line.substr(equals + 1));
      if (!node || !value || *node != std::floor(*node)) Fail("unreadable displacement line");
      // The range is tested on the double, before the cast to an index: an infinite node number
      // passes the test for a whole number above and has to be stopped here.
      if (*node < 1 || *node > static_cast<double>(report_.displacement.size())) {
        Fail("node" + Shown(*node) + " is not in the model (" +
             std::to_string(report_.displacement.size()) +
             " nodes): the report belongs to another model");
      }
      const auto n = static_cast<std::size_t>(*node) - 1;
      // Numbers the directions through all nodes from 1: node 3 with kind 2 gives 6 * 2 + 2 + 1 =
      // 15. After it 17 is accepted, as gaps are allowed, but 15 again or 14 fails, so no value
      // can be overwritten by a later line.
      const std::int32_t dof = static_cast<std::int32_t>(6 * n) + kind + 1;
      if (dof <= last_dof) Fail("displacement lines out of order");
      last_dof = dof;
      report_.displacement[n][static_cast<std::size_t>(kind)] = *value;
      report_.reported[n][static_cast<std::size_t>(kind)] = true;
      ++at_;
    }
    if (at_ >= lines_.size()) Truncated("the member forces");
  }

  // A restrained direction always has its line (its equation has a pivot of 1),
  // so a missing one means the report was written for another model.
  void CheckRestrainedLines() const {
    for (std::size_t n = 0; n < report_.reported.size(); ++n) {
      for (std::size_t k = 0; k < 6; ++k) {
        const auto node = static_cast<std::int32_t>(n + 1);
        if (model_.restraint[k](node) != 0 && !report_.reported[n][k]) {
          // Names the node and direction instead of a line, as a missing line has no place in the
          // file.
          throw InputError(path_ + ": node " + std::to_string(node) +
                           " has no line for its restrained " + DirectionName(static_cast<int>(k)) +
                           ", so the report belongs to another model");
        }
      }
    }
  }

  float ReadNodeLine(const std::string& what) {
    if (at_ >= lines_.size()) Truncated(what);
    const std::optional<double> node = NumberIn(lines_[at_]);
    if (!node) Fail("expected the node number of " + what);
    ++at_;
    // Narrowed to float, the type in which ReadMembers compares it with the model's node numbers.
    return static_cast<float>(*node);
  }

  void ReadForces(Six& forces, const std::string& what) {
    for (std::size_t k = 0; k < 6; ++k) {
      if (at_ >= lines_.size()) Truncated(what);
      const std::string_view line = lines_[at_];
      const std::string_view prefix = analysis::kEndForceLabels[k];
      std::optional<double> value;
      // The six lines must come in the order of the labels. A wrong label and an unreadable number
      // both leave `value` empty and give the same message.
      if (line.substr(0, prefix.size()) == prefix) value = NumberIn(line.substr(prefix.size()));
      if (!value) Fail("expected a force line of " + what + ", found \"" + ToUtf8(line) + "\"");
      forces[k] = *value;
      ++at_;
    }
  }

  void ReadMembers() {
    const std::int32_t count = MemberCount();
    // Blocks must be numbered from 1 without gaps. Each has 15 lines: the label, then for both
    // ends a node line and six force lines.
    for (std::int32_t m = 1; m <= count; ++m) {
      const std::string what = "member " + std::to_string(m) + " of " + std::to_string(count);
      if (at_ >= lines_.size()) Truncated(what);
      const std::string_view label = lines_[at_];
      // The label is compared first, because taking the rest of a line shorter than the label
      // would throw.
      const std::optional<double> number =
          label.substr(0, std::string_view(kMemberLabel).size()) == kMemberLabel
              ? NumberIn(label.substr(std::string_view(kMemberLabel).size()))
              : std::nullopt;
      if (!number || *number != m) Fail("expected the block of " + what);
      ++at_;
      ReportMember member;
      member.node_i = ReadNodeLine(what);
      ReadForces(member.end[0], what);
      member.node_j = ReadNodeLine(what);
      ReadForces(member.end[1], what);
      const float first = model_.member.first_node(m);
      const float second = model_.member.second_node(m);
      // The order of the ends counts too: a member with its two nodes exchanged is refused, since
      // end[0] and end[1] would then stand for the wrong ends.
      if (member.node_i != first || member.node_j != second) {
        Fail(what + " joins nodes " + Shown(static_cast<double>(member.node_i)) + " and" +
             Shown(static_cast<double>(member.node_j)) + " here but" +
             Shown(static_cast<double>(first)) + " and" + Shown(static_cast<double>(second)) +
             " in the model: the report belongs to another model");
      }
      report_.members.push_back(member);
    }
  }

  std::vector<std::string_view> lines_;
  const analysis::FrameModel& model_;
  const std::string& path_;
  // The next line to read, moved on only once a line has been accepted.
  std::size_t at_ = 0;
  Report report_;
};

}  // namespace

Report ReadReport(std::string_view bytes, const analysis::FrameModel& model,
                  const std::string& path) {
  return ReportParser(bytes, model, path).Run();
}

Report LoadReport(const std::string& path, const analysis::FrameModel& model) {
  // With the error code, a path that cannot be examined does not throw here but counts as not
  // there and gives the message below.
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    throw InputError("no report " + path + ": run spframe on the model in that folder first");
  }
  // The bytes read last until this whole expression is done, which is as long as the parser's
  // views need them.
  return ReadReport(ReadFileBytes(path), model, path);
}

}  // namespace tool
