/*
 * Checks a model file in stages and appends what it finds, with line and field, to one shared
 * list. CheckModel normalizes the text and confirms the tag, then ModelWalk reads the fields in
 * the run's order and saves where they stood in RecordSpots. If that walk reaches the end, the
 * text is read again into a FrameModel, and ReferenceCheck tests its references, sections and
 * repeats, taking places from the saved spots. CheckMechanism comes last, and only for a model
 * without errors, because it forms the stiffness and may solve the system.
 */
#include "spframe_tool/model_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "analysis/model/frame_model.h"
#include "common/error_number.h"
#include "spframe_tool/mechanism_check.h"
#include "spframe_tool/member_axes.h"
#include "spframe_tool/model_source.h"
#include "spframe_tool/run_outcome.h"
#include "spframe_tool/statics.h"
#include "spframe_tool/text_encoding.h"
#include "textio/field_number.h"
#include "textio/field_reader.h"
#include "textio/number_text.h"

namespace tool {
namespace {

using common::ErrorNumber;
using textio::FieldTarget;

// Line and field count from 1; the zeros of a default object stand for no place. The field is kept
// as read, so that a later check can turn it into a number again without going back to the text.
struct Located {
  std::size_t line = 0, field = 0;
  textio::RawField raw;
};

// Where each record of the file stood, by record number: its fields in order.
struct RecordSpots {
  // Index r holds record r + 1 and, within it, index f holds field f + 1; ReferenceCheck::At makes
  // that shift. A record is added only once all its fields are read.
  std::vector<std::vector<Located>> node, member, section, load, support;
};

// Carries nothing, because the finding that explains the stop has been added by the time it is
// thrown. ModelWalk::Run catches it.
struct Stop {};

// A number rounded halves away from zero as the analysis rounds indices; a value
// beyond the 32-bit range (where the run raises 6) gives the nearest end of it,
// which no table reaches.
std::int32_t Index(float value) {
  // The comparison is negated so that a NaN, which fails every comparison, also ends here and
  // gives an index below any table.
  if (!(value > -2147483648.0f)) return std::numeric_limits<std::int32_t>::min();
  // As a float this limit is 2147483648, so what passes is at most 2147483520 and fits the integer
  // type.
  if (!(value < 2147483647.0f)) return std::numeric_limits<std::int32_t>::max();
  return common::RoundToInt32(static_cast<long double>(value));
}  // the run would end here; nothing after it is read

// A field's text for a message, cut after 40 bytes.
std::string Quoted(const std::string& text) {
  constexpr std::size_t kShown = 40;
  if (text.size() <= kShown) return "\"" + ToUtf8(text) + "\"";
  // The cut is made in the stored bytes, before the conversion to UTF-8, and the size shown is
  // that of the whole field in those bytes.
  return "\"" + ToUtf8(text.substr(0, kShown)) + "...\" (" + std::to_string(text.size()) +
         " bytes)";
}

// The number-to-text form without the blank it puts before a positive number.
std::string Number(double value) {
  const std::string text = textio::NumberToText(value);
  return text.front() == ' ' ? text.substr(1) : text;
}
std::string Number(float value) { return Number(static_cast<double>(value)); }

// A number written as the reader takes all of it: [+-] digits [. digits]
// [(E|e|D|d) [+-] digits], with digits on at least one side of the point.
// Scanned by hand: a field may hold 32,767 bytes, too deep for a backtracking
// regular expression.
bool LooksLikeItReads(std::string_view text) {
  // "1.5E+3", "5." and ".5" pass. "." and the empty text fail for want of a digit, "1E" for want
  // of an exponent, and "12 cm" because the scan stops before the end.
  std::size_t at = 0;
  const auto digits = [&] {
    const std::size_t from = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at > from;
  };
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  bool mantissa = digits();
  if (at < text.size() && text[at] == '.') {
    ++at;
    // digits() must stand first: with mantissa in front, "1.5" would skip the call, leave the 5
    // unread and be refused at the end.
    mantissa = digits() || mantissa;
  }
  if (!mantissa) return false;
  if (at < text.size() && std::string_view("EeDd").find(text[at]) != std::string_view::npos) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (!digits()) return false;
  }
  return at == text.size();
}

// One object serves one walk, since nothing sets the position back to the start. It keeps a view
// of the text and a reference to the findings, so both must outlive it. Any read can end the walk
// by throwing Stop; findings added before that remain.
class ModelWalk {
 public:
  ModelWalk(std::string_view text, std::vector<Finding>& findings)
      : data_(text), findings_(findings) {}

  // Walks the layout in the order the analysis reads it; false when the run
  // would fail on the way.
  bool Run(RecordSpots& spots) {
    try {
      ReadField(FieldTarget::Text);  // the tag, checked before
      const char* const kCounts[5] = {"node count", "member count", "section count",
                                      "load record count", "support record count"};
      float counts[5];
      // All five counts are read before any block. A count that is too small adds an error without
      // stopping, so the counts after it are still looked at.
      for (int c = 0; c < 5; ++c) {
        ReadField(FieldTarget::Text);
        counts[c] = Count(kCounts[c]);
      }
      // Set before the blocks, because NodeReference compares the nodes that records name with it.
      // It is the rounded count: 2.5 gives 3.
      node_bound_ = Index(counts[0]);
      // The two numbers are the fields in a record and the position of the one read as text. A
      // member has six fields, the fourth being its end condition, which must stay text to keep
      // leading zeros such as those of "0011".
      Block(counts[0], "node", 4, 0, spots.node);
      Block(counts[1], "member", 6, 4, spots.member);
      Block(counts[2], "section", 7, 0, spots.section);
      Block(counts[3], "load record", 7, 0, spots.load);
      Block(counts[4], "support record", 7, 0, spots.support);
      Rest();
      return true;
    } catch (const Stop&) {
      return false;
    }
  }

 private:
  void Add(Severity severity, const Located& at, std::string message) {
    findings_.push_back({severity, at.line, at.field, std::move(message)});
  }
  // Callers rely on this not returning: after a failed read there is no value to go on with, and
  // the position in the text can no longer be trusted to match the layout.
  [[noreturn]] void Fatal(const Located& at, std::string message) {
    Add(Severity::Error, at, std::move(message));
    throw Stop{};
  }

  // Reads the next field and works out its place first, because the read moves position_ and an
  // error has to be reported where the field begins. An error of the reader becomes a finding
  // worded with what_, the block being read, and ends the walk.
  Located ReadField(FieldTarget target) {
    std::size_t start = position_;
    while (start < data_.size() && (data_[start] == ' ' || data_[start] == '\0')) ++start;
    Located f;
    f.line = line_ + static_cast<std::size_t>(
                         std::count(data_.begin() + static_cast<std::ptrdiff_t>(position_),
                                    data_.begin() + static_cast<std::ptrdiff_t>(start), '\n'));
    // A field on the line of the one before gets the next number, and the first on a new line gets
    // 1. last_line_ starts at 0, which is no line, so the first field of the file is field 1.
    f.field = f.line == last_line_ ? last_field_ + 1 : 1;
    last_line_ = f.line;
    last_field_ = f.field;
    const std::size_t before = position_;
    try {
      textio::ReadField(data_, position_, target, f.raw);
    } catch (const common::NumberedError& e) {
      if (e.Number() == ErrorNumber::ReadPastEnd) {
        Fatal(f, "the file ends here, before the last " + std::string(what_) +
                     " (a count says more records than the file has)");
      }
      if (e.Number() == ErrorNumber::FieldTooLong) Fatal(f, "a field longer than 32,767 bytes");
      Fatal(f, std::string(what_) + ": an empty field where a number is read");
    }
    // Line ends that the read passed are added only now, after f has its own line, so that they
    // move the next field and not this one.
    line_ += static_cast<std::size_t>(
        std::count(data_.begin() + static_cast<std::ptrdiff_t>(before),
                   data_.begin() + static_cast<std::ptrdiff_t>(position_), '\n'));
    // NumberField returns only the value, so Count and Block take the place and text of the field
    // from here.
    last_ = f;
    return f;
  }

  // A number field as the analysis reads it (single precision).
  float NumberField(const std::string& name) {
    // There are two grades of trouble. A text that gives no number ends the walk, while one that
    // gives a value without being a plain number throughout is only a warning showing that value,
    // since the run would go on with it.
    const Located f = ReadField(FieldTarget::Number);
    const std::string text = f.raw.bytes;
    float value = 0;
    try {
      value = textio::FieldSingle(f.raw);
    } catch (const common::NumberedError&) {
      Fatal(f, name + ": " + Quoted(text) +
                   " is not a number (a label or heading that holds a comma or a colon splits "
                   "into two fields)");
    }
    if (!LooksLikeItReads(text)) {
      Add(Severity::Warning, f, name + ": " + Quoted(text) + " reads as " + Number(value));
    }
    return value;
  }

  float Count(const char* name) {
    what_ = "header";
    const float count = NumberField(name);
    // Negated so that a NaN is refused here too and does not reach the table sizes.
    if (!(count < 2147483647.0f)) {
      Fatal(last_, std::string(name) + " " + Number(count) +
                       " is too large: the run cannot make its tables");
    }
    // Adds the error but returns the count; Block then stops the walk at the heading of that
    // block.
    if (count < 0.5f) {
      Add(Severity::Error, last_,
          std::string(name) + " is " + Number(count) + ": the model needs at least one record");
    } else if (count != std::floor(count)) {
      // The two figures differ because the loop counts up to the number while the tables take its
      // rounded value: 2.5 gives 2 records in tables of 3, so the last entry has no record.
      Add(Severity::Error, last_,
          std::string(name) + " " + Number(count) + " is not a whole number: the run reads " +
              Number(std::floor(count)) + " records into tables of " +
              std::to_string(Index(count)));
    }
    return count;
  }

  // One block: its heading, then the records, each `fields` fields of which the
  // one at `text_field` (0 for none, else 1-based) is read as text.
  void Block(float count, const char* kind, int fields, int text_field,
             std::vector<std::vector<Located>>& records) {
    // Names the block in the messages of ReadField, for instance when the file ends inside it.
    what_ = kind;
    ReadField(FieldTarget::Text);    // heading
    if (count < 0.5f) throw Stop{};  // the run fails at its first record
    // One missing or extra field shifts all records after it, so only the first misaligned record
    // of a block is reported.
    bool misaligned = false;
    analysis::ForEachRecord(count, [&](float k) {
      const std::string name = std::string(kind) + " " + Number(k);
      std::vector<Located> record;
      for (int f = 1; f <= fields; ++f) {
        if (f == text_field) {
          record.push_back(ReadField(FieldTarget::Text));
        } else {
          // The value is dropped here; the call is made for its checks. The record keeps the field
          // itself, which the read has just left in last_.
          NumberField(name + ", field " + std::to_string(f));
          record.push_back(last_);
        }
      }
      // True when the record's first field opens a line and its last is still on that line. A
      // field too many on the line before, or one too few, breaks one of the two.
      const bool one_line = record.front().field == 1 && record.back().line == record.front().line;
      if (!one_line && !misaligned) {
        misaligned = true;
        Add(Severity::Warning, record.front(),
            name + ": its fields do not fill one line (a field missing or extra before it?)");
      }
      if (fields == 7 && records.size() + 1 == static_cast<std::size_t>(k))
        NodeReference(name, record);
      records.push_back(std::move(record));
    });
  }

  // A load or support record names a node: outside 0..N' the run fails.
  void NodeReference(const std::string& name, const std::vector<Located>& record) {
    // The walk has already turned this field into a number once, so the conversion cannot fail
    // here.
    const float node = textio::FieldSingle(record.front().raw);
    // The range test uses the rounded number: in a model of 3 nodes, 3.4 names node 3, but 3.5
    // rounds to 4 and ends the walk.
    const std::int32_t w = Index(node);
    if (w < 0 || w > node_bound_) {
      Fatal(record.front(), name + ": node " + Number(node) + " does not exist (the model has " +
                                std::to_string(node_bound_) + " nodes)");
    }
    if (w == 0) Add(Severity::Warning, record.front(), name + ": node 0 has no effect");
  }

  // Text after the last support record is never read.
  void Rest() {
    // Blanks, line ends, NUL bytes and the end-of-file character 0x1A of DOS text may follow the
    // last record without a warning.
    std::size_t at = position_;
    while (at < data_.size() && (data_[at] == ' ' || data_[at] == '\r' || data_[at] == '\n' ||
                                 data_[at] == '\0' || data_[at] == '\x1a'))
      ++at;
    if (at < data_.size()) {
      findings_.push_back({Severity::Warning, LineOf(data_, at), 0,
                           "text after the last support record is not read (is the support "
                           "count too small?)"});
    }
  }

  std::string_view data_;
  std::vector<Finding>& findings_;
  // Byte offset of the next unread field; line_ is the line on which it stands. ReadField moves
  // the two together, and they must not be changed apart.
  std::size_t position_ = 0;
  std::size_t line_ = 1;
  std::size_t last_line_ = 0, last_field_ = 0;
  Located last_;
  const char* what_ = "header";
  std::int32_t node_bound_ = 0;
};

// The text form: line ends and encoding.
void CheckText(const NormalizedText& text, std::vector<Finding>& findings) {
  // These findings do not end the check. The later stages work on the normalized text, so errors
  // in the fields show up in the same pass.
  if (text.lf_only_lines > 0) {
    findings.push_back({Severity::Error, text.first_lf_only, 0,
                        "lines end with LF alone (" + std::to_string(text.lf_only_lines) +
                            (text.lf_only_lines == 1 ? " line" : " lines") +
                            "): the run needs CR LF and rejects the tag; "
                            "`spframe-tool convert` writes CR LF"});
  }
  if (text.had_bom) {
    findings.push_back({Severity::Error, 1, 1,
                        "the file starts with a UTF-8 byte-order mark: the run does not see the "
                        "tag SPF"});
  }
  if (text.was_utf8) {
    findings.push_back({Severity::Warning, 0, 0,
                        "the file is UTF-8 text: the run reads Shift-JIS (its labels turn "
                        "unreadable); `spframe-tool convert` writes Shift-JIS"});
  }
  for (const UnmappableCharacter& c : text.unmappable) {
    findings.push_back(
        {Severity::Error, c.line, 0, "the character " + c.utf8 + " has no Shift-JIS code"});
  }
}

// Tests the tables of the model as read, using the spots only to say where a number stood. The
// model, spots and findings are held by reference and must outlive the object. MembersFormable has
// a meaning only after Run.
class ReferenceCheck {
 public:
  ReferenceCheck(const analysis::FrameModel& model, const RecordSpots& spots,
                 std::vector<Finding>& findings)
      : model_(model), spots_(spots), findings_(findings) {}

  void Run() {
    // Must come first: it fills connected_, bends_y_ and bends_z_, from which Sections and
    // Unconnected draw their results. Run earlier, Unconnected would report every node.
    Members();
    Sections();
    Unconnected();
    Repeated(spots_.load, "load record", "only the later one counts; loads are not added");
    Repeated(spots_.support, "support record", "only the later one counts");
  }

  bool MembersFormable() const { return members_formable_; }

 private:
  void Add(Severity s, const Located& at, std::string message) {
    findings_.push_back({s, at.line, at.field, std::move(message)});
  }

  std::int32_t Nodes() const { return model_.node.x.Bound(); }

  // Sets `node` to the rounded number even when the answer is false, so callers must look at the
  // result before using it. End 0 is field 2 of the member record and end 1 is field 3, hence end
  // + 2 for the place.
  bool NodeExists(std::int32_t member, int end, std::int32_t& node) {
    const float value =
        end == 0 ? model_.member.first_node(member) : model_.member.second_node(member);
    node = Index(value);
    const std::string name = "member " + std::to_string(member) + ": node " + Number(value);
    if (node < 1 || node > Nodes()) {
      Add(Severity::Error, Spot(member, end + 2),
          name + " does not exist (the model has " + std::to_string(Nodes()) + " nodes)");
      members_formable_ = false;
      return false;
    }
    if (value == static_cast<float>(node)) return true;
    // The run takes the position of the rounded node but places the member in
    // the stiffness at 6 (node - 1) + k rounded, from the number as written.
    const std::int32_t first = analysis::DofIndex(value, 1);
    const std::int32_t last = analysis::DofIndex(value, 6);
    if (first < 0 || last > 6 * Nodes()) {
      Add(Severity::Error, Spot(member, end + 2),
          name + " is not a whole number: the run places the member at the unknowns " +
              std::to_string(first) + " to " + std::to_string(last) + ", outside 1 to " +
              std::to_string(6 * Nodes()) + ", and fails");
      members_formable_ = false;
      return false;
    }
    Add(Severity::Warning, Spot(member, end + 2),
        name + " is not a whole number: the run takes the position of node " +
            std::to_string(node) + " but joins the member to the unknowns " +
            std::to_string(first) + " to " + std::to_string(last) + " instead of " +
            std::to_string(6 * node - 5) + " to " + std::to_string(6 * node));
    return true;
  }

  // Where field `field` of a record stood; a table entry that no record filled
  // (a count of 2.5 makes three entries from two records) has no place.
  static const Located& At(const std::vector<std::vector<Located>>& records, std::int32_t record,
                           int field) {
    // Static because a reference to it is returned. Its line and field are 0, which a finding
    // carries as no place.
    static const Located kNowhere;
    const auto r = static_cast<std::size_t>(record - 1);
    const auto f = static_cast<std::size_t>(field - 1);
    // record is tested as well as r, since a record below 1 has wrapped round to a huge unsigned
    // value by now.
    if (record < 1 || r >= records.size() || f >= records[r].size()) return kNowhere;
    return records[r][f];
  }
  const Located& Spot(std::int32_t member, int field) const {
    return At(spots_.member, member, field);
  }

  void Members() {
    // Maps a pair of nodes to the first member that joins them. A third member on the same pair is
    // therefore reported against the first, not the second.
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> pairs;
    for (std::int32_t m = 1; m <= model_.member.first_node.Bound(); ++m) {
      const std::string name = "member " + std::to_string(m);
      std::int32_t i = 0, j = 0;
      // Both ends are looked at, end i first, so that each missing node is named.
      const bool first_exists = NodeExists(m, 0, i);
      const bool second_exists = NodeExists(m, 1, j);
      const bool ends = first_exists && second_exists;
      if (ends) {
        connected_.insert(i);
        connected_.insert(j);
        // Compares the positions and not the node numbers, so it catches two nodes with equal
        // coordinates as well as a member with both ends on one node.
        if (NodePosition(model_, static_cast<float>(i)) ==
            NodePosition(model_, static_cast<float>(j))) {
          Add(Severity::Error, Spot(m, 2),
              name + " has length zero: nodes " + std::to_string(i) + " and " + std::to_string(j) +
                  " stand at the same place");
          members_formable_ = false;
        }
        // Orders the two nodes, so that a member from 3 to 1 meets one from 1 to 3 under the key
        // (1, 3). The pair refers to i and j, which must not change while it is in use.
        const auto key = std::minmax(i, j);
        const auto [it, fresh] = pairs.emplace(key, m);
        if (!fresh) {
          Add(Severity::Warning, Spot(m, 2),
              name + " joins the same two nodes as member " + std::to_string(it->second));
        }
      }
      const std::string& code = model_.member.release_code(m);
      // Only a warning: the code is still used below and in MechanismMakers, which is why both
      // test its length before looking at a character.
      if (code.size() != 4 || code.find_first_not_of("01") != code.npos) {
        Add(Severity::Warning, Spot(m, 4),
            name + ": end condition " + Quoted(code) + " is not four digits 0 or 1");
      }
      const float section = model_.member.section_number(m);
      const std::int32_t s = Index(section);
      if (s < 1 || s > model_.section.A.Bound()) {
        Add(Severity::Error, Spot(m, 5),
            name + ": section " + Number(section) + " does not exist (the model has " +
                std::to_string(model_.section.A.Bound()) + " sections)");
        members_formable_ = false;
      } else {
        // "11" in a plane's pair (characters 1 and 3 for y, 2 and 4 for z) frees
        // its bending, so that plane's I is not used.
        if (!(code.size() >= 3 && code[0] == '1' && code[2] == '1')) bends_y_.insert(s);
        if (!(code.size() >= 4 && code[1] == '1' && code[3] == '1')) bends_z_.insert(s);
      }
    }
  }

  void Sections() {
    const analysis::SectionTables& t = model_.section;
    for (std::int32_t s = 1; s <= t.A.Bound(); ++s) {
      const std::string name = "section " + std::to_string(s);
      // `used` lets an unused moment of inertia be zero. A and E are needed in any case, even for
      // a section that no member names.
      const auto need_positive = [&](float value, int field, const char* what, bool used) {
        if (used && value <= 0) {
          Add(Severity::Error, At(spots_.section, s, field),
              name + ": " + what + " = " + Number(value) + " must be positive");
        }
      };
      need_positive(t.A(s), 2, "A", true);
      need_positive(t.Iy(s), 3, "Iy", bends_y_.count(s) > 0);
      need_positive(t.Iz(s), 4, "Iz", bends_z_.count(s) > 0);
      need_positive(t.E(s), 6, "E", true);
      // J and G may be zero without remark; only a negative value is pointed out.
      if (t.J(s) < 0) Add(Severity::Warning, At(spots_.section, s, 5), name + ": J is negative");
      if (t.G(s) < 0) Add(Severity::Warning, At(spots_.section, s, 7), name + ": G is negative");
    }
  }

  void Unconnected() {
    for (std::int32_t n = 1; n <= Nodes(); ++n) {
      if (connected_.count(n) == 0) {
        // The line is 0 for a node entry that no record filled, as At then finds no place.
        findings_.push_back({Severity::Warning, At(spots_.node, n, 1).line, 0,
                             "node " + std::to_string(n) + " is not connected to any member"});
      }
    }
  }

  void Repeated(const std::vector<std::vector<Located>>& records, const char* kind,
                const char* why) {
    // Maps a node to the number of the first record that names it. If records 2, 5 and 7 name one
    // node, both 5 and 7 are reported as coming after record 2.
    std::map<std::int32_t, std::size_t> seen;
    for (std::size_t k = 0; k < records.size(); ++k) {
      // Nodes are compared after rounding, so records written for 2 and 2.4 count as the same
      // node.
      const std::int32_t node = Index(textio::FieldSingle(records[k][0].raw));
      const auto [it, fresh] = seen.emplace(node, k + 1);
      if (!fresh) {
        Add(Severity::Warning, records[k][0],
            std::string(kind) + " " + std::to_string(k + 1) + " names node " +
                std::to_string(node) + " again (after record " + std::to_string(it->second) +
                "): " + why);
      }
    }
  }

  const analysis::FrameModel& model_;
  const RecordSpots& spots_;
  std::vector<Finding>& findings_;
  std::set<std::int32_t> connected_, bends_y_, bends_z_;
  bool members_formable_ = true;
};

// "rotation about x, rotation about y and translation along z".
std::string DirectionList(const std::vector<int>& directions) {
  std::string names;
  // The last name is joined with "and" and those between with a comma; a single name stands alone.
  for (std::size_t k = 0; k < directions.size(); ++k) {
    names += (k == 0                       ? ""
              : k + 1 == directions.size() ? " and "
                                           : ", ") +
             DirectionName(directions[k]);
  }
  return names;
}

// The largest translation a run reports, for a message: "its largest
// displacement is 5.5518e+14 cm, node 2 along x".
std::string LargestDisplacement(const RunOutcome& run) {
  // Starts at unknown 0, so `value` must not be empty, and if no reported translation exceeds that
  // one the message names node 1 along x.
  std::size_t at = 0;
  for (std::size_t d = 0; d < run.value.size(); ++d) {
    // Each node has six unknowns, the three translations first. Rotations are passed over because
    // they are in radians and cannot be compared with centimetres, and values the report leaves
    // out are not considered.
    if (d % 6 < 3 && run.reported[d] && std::fabs(run.value[d]) > std::fabs(run.value[at])) at = d;
  }
  char value[32];
  std::snprintf(value, sizeof value, "%.4e", run.value[at]);
  // Example: at = 7 gives 7 / 6 + 1 = node 2 and 7 % 6 = 1, the letter y. The loop accepts only
  // remainders below 3, so the letter is always one of the three.
  return std::string("its largest displacement is ") + value + " cm, at node " +
         std::to_string(at / 6 + 1) + " along " + "xyz"[at % 6];
}

// How the run ends when it does not write its report, for a message.
std::string EndingText(const RunOutcome& run) {
  // Call this only for a run that did not end with its report; any ending but NoSolution is worded
  // as a stop with an error number.
  if (run.ending == RunEnding::NoSolution)
    return "the run stops with "
           "\xe8\xa7\xa3\xe3\x81\x8c\xe5\xad\x98\xe5\x9c\xa8\xe3\x81\x97\xe3\x81\xbe\xe3\x81\x9b"
           "\xe3\x82\x93";
  return "the run stops with \xe8\xa7\xa3\xe3\x81\x91\xe3\x81\xbe\xe3\x81\x9b\xe3\x82\x93 (error " +
         std::to_string(static_cast<int>(run.error)) + ")";
}

// What the report says of unknown `dof` (0-based) after a run that wrote it.
std::string ReportedText(const RunOutcome& run, std::int32_t dof) {
  const auto d = static_cast<std::size_t>(dof);
  if (!run.reported[d]) return "the report leaves it out (a free unknown)";
  char value[32];
  std::snprintf(value, sizeof value, "%.4e", run.value[d]);
  // Example: dof 10 has the remainder 4, a rotation, and is given in radians.
  return std::string("the report gives it ") + value + (dof % 6 < 3 ? " cm" : " rad");
}

// What makes the mechanism: the nodes its softest motion moves, with the
// members released at them and the rotations their supports leave free:
// "; it moves nodes 1 to 4: member 2 released (1010); ry free at the supports of
// nodes 1 and 4".
std::string MechanismMakers(const analysis::FrameModel& model, const MechanismResult& rank) {
  // With no moving nodes the message gets no addition. Otherwise the nodes are listed one by one,
  // as in "; its motion moves nodes 1, 4, where members 2 (1010) have released ends".
  if (rank.moving_nodes.empty()) return "";
  const std::set<std::int32_t> nodes(rank.moving_nodes.begin(), rank.moving_nodes.end());
  std::string members;
  for (std::int32_t m = 1; m <= model.member.first_node.Bound(); ++m) {
    const std::string& code = model.member.release_code(m);
    const bool at_i = nodes.count(Index(model.member.first_node(m))) > 0;
    const bool at_j = nodes.count(Index(model.member.second_node(m))) > 0;
    // Characters 1 and 2 of the code belong to the first end, 3 and 4 to the second, and only a
    // release at a moving node counts. A member "0010" from node 1 to node 4 is listed if node 4
    // moves, but not if only node 1 does. "1111" counts from either end.
    const bool released = code == "1111" ||
                          (at_i && code.size() >= 2 && (code[0] == '1' || code[1] == '1')) ||
                          (at_j && code.size() >= 4 && (code[2] == '1' || code[3] == '1'));
    if ((at_i || at_j) && released) {
      members += (members.empty() ? "" : ", ") + std::to_string(m) + " (" + ToUtf8(code) + ")";
    }
  }
  std::string list;
  for (std::int32_t n : rank.moving_nodes) list += (list.empty() ? "" : ", ") + std::to_string(n);
  std::string text = "; its motion moves node" + std::string(nodes.size() > 1 ? "s " : " ") + list;
  if (!members.empty()) text += ", where members " + members + " have released ends";
  return text;
}

// Turns the result of FindMechanism into findings. Without a free direction and with consistent
// loads, at most a warning about a tiny eigenvalue remains. Otherwise the system is solved as the
// run does it, because the severity and wording depend on whether the run would still write its
// report.
void CheckMechanism(const analysis::FrameModel& model, const RecordSpots& spots,
                    std::vector<Finding>& findings) {
  MechanismResult rank;
  try {
    rank = FindMechanism(model);
  } catch (const common::NumberedError& e) {
    findings.push_back({Severity::Error, 0, 0,
                        "the member stiffnesses cannot be formed (error " +
                            std::to_string(static_cast<int>(e.Number())) + ")"});
    return;
  }
  if (rank.free.empty() && rank.consistent) {
    // The stiffness is scaled to a unit diagonal, so one fixed limit serves frames of any size and
    // unit.
    if (rank.smallest_eigenvalue < 1e-6) {
      char figure[32];
      std::snprintf(figure, sizeof figure, "%.1e", rank.smallest_eigenvalue);
      findings.push_back(
          {Severity::Warning, 0, 0,
           std::string("the frame is nearly a mechanism: the stiffness, scaled to a unit "
                       "diagonal, has an eigenvalue of ") +
               figure + "; the results may hold few correct digits"});
    }
    return;
  }
  // What the run will print decides the wording: the run's own steps, in memory.
  const RunOutcome run = SolveAsTheRun(model);
  const bool reports = run.ending == RunEnding::Report;
  // Sorted by node and then direction, so that findings follow the order of the file and the
  // directions collected below for one node come out in order.
  std::sort(rank.free.begin(), rank.free.end(), [](const FreeDirection& a, const FreeDirection& b) {
    return a.node != b.node ? a.node < b.node : a.direction < b.direction;
  });
  // Gives 0 for a node without a record, which happens when a fractional count makes one more
  // table entry than there are records.
  const auto line_of = [&spots](std::int32_t node) {
    return static_cast<std::size_t>(node) <= spots.node.size()
               ? spots.node[static_cast<std::size_t>(node - 1)][0].line
               : 0;
  };
  // Unloaded directions without stiffness are one note per node and outcome.
  std::map<std::pair<std::int32_t, bool>, std::vector<int>> unheld;
  for (const FreeDirection& f : rank.free) {
    if (!f.no_stiffness || f.loaded) continue;
    // `reports` is tested first, so the table of reported unknowns is read only after a run that
    // wrote its report. The index is 0-based: node 3, direction 4 is 6 * 2 + 4 = 16.
    const bool left_out =
        reports && !run.reported[static_cast<std::size_t>(6 * (f.node - 1) + f.direction)];
    unheld[{f.node, left_out}].push_back(f.direction);
  }
  // Directions of one node that the report leaves out and those it gives as 0 have separate keys,
  // so a node may get two findings.
  for (const auto& [key, directions] : unheld) {
    const auto [node, left_out] = key;
    const bool one = directions.size() == 1;
    std::string what = "node " + std::to_string(node) + ": " + DirectionList(directions) +
                       (one ? " is" : " are") + " not restrained by any member or support; no " +
                       "load acts there, so ";
    what += !reports ? EndingText(run) + " all the same"
            : left_out
                ? std::string("the report leaves ") + (one ? "it" : "them") + " out (free unknowns)"
                : std::string("the report gives ") + (one ? "it" : "them") + " 0";
    // Harmless in a run that reports, hence a note; when the run stops, the same directions are
    // listed as errors.
    findings.push_back({reports ? Severity::Note : Severity::Error, line_of(node), 0, what});
  }
  for (const FreeDirection& f : rank.free) {
    // These were dealt with in the loop above; here follow the directions that are loaded or that
    // belong to a motion of the whole frame.
    if (f.no_stiffness && !f.loaded) continue;
    const std::int32_t dof = 6 * (f.node - 1) + f.direction;
    const std::string where = "node " + std::to_string(f.node) + ": " + DirectionName(f.direction);
    std::string what;
    Severity severity = Severity::Error;
    if (f.no_stiffness) {
      what = where + " is not restrained by any member or support, and a load acts in it";
    } else if (!rank.consistent) {
      what = where + " is free: the frame is a mechanism and the loads move it";
    } else {
      what = where + " is free: the frame is a mechanism; no load moves it";
      // The one case below an error: no load moves the mechanism and the run still writes its
      // report.
      if (reports) severity = Severity::Warning;
    }
    if (!reports) {
      what += ": " + EndingText(run);
    } else if (!rank.consistent || f.loaded) {
      what += ", yet the run ends with a report whose values along it mean nothing (" +
              LargestDisplacement(run) + ")";
    } else {
      what += ", so " + ReportedText(run, dof);
    }
    findings.push_back({severity, line_of(f.node), 0, what + MechanismMakers(model, rank)});
  }
  // Here the loads cannot be balanced although no single direction was named as free, so the
  // finding has no node and stands for the whole frame.
  if (rank.free.empty() && !rank.consistent) {
    findings.push_back({Severity::Error, 0, 0,
                        "the loads act on a motion of the frame that no member or support "
                        "resists" +
                            (reports ? std::string(", yet the run ends with a report whose "
                                                   "values mean nothing")
                                     : ": " + EndingText(run))});
  }
}

}  // namespace

bool WithinSizeLimit(float node_count) {
  // Long double keeps the product from overflowing. For 2730 nodes, 16382 * 16382 * 8 = 2146959392
  // bytes, within the limit; for 2731, 16388 * 16388 * 8 = 2148532352, beyond it.
  const long double n = 6.0L * Index(node_count);
  const long double entries = (n + 2) * (n + 2);
  return entries * 8 <= 2147483647.0L;
}

// Returns early where nothing further can be read: at a wrong tag, a walk that stopped or a model
// that does not load. The findings up to that point are returned.
std::vector<Finding> CheckModel(std::string_view file_bytes, MechanismTest mechanism) {
  std::vector<Finding> findings;
  const NormalizedText text = NormalizeText(file_bytes);
  CheckText(text, findings);
  if (!HasModelTag(text.cp932)) {
    findings.push_back({Severity::Error, 1, 1, "the first field is not the tag SPF"});
    return findings;
  }
  RecordSpots spots;
  if (!ModelWalk(text.cp932, findings).Run(spots)) return findings;
  analysis::FrameModel model;
  try {
    // The walk has passed, so the spots are complete before the tables are built from the same
    // text; ReferenceCheck needs the two to match.
    model = ReadModelText(text.cp932, "the model");
  } catch (const std::exception& e) {
    findings.push_back({Severity::Error, 0, 0, e.what()});
    return findings;
  }
  if (!WithinSizeLimit(model.node_count)) {
    findings.push_back({Severity::Error, 2, 2,
                        "the model has " + std::to_string(model.node.x.Bound()) +
                            " nodes; a run holds at most 2730 (its system of (6 N + 2)^2 "
                            "values must stay within 2 GiB)"});
  }
  ReferenceCheck references(model, spots, findings);
  references.Run();
  // An error from any stage, even one about line ends alone, keeps the mechanism check from
  // running. That includes the size error above, so a system beyond the limit is not built.
  if (mechanism == MechanismTest::Run && references.MembersFormable() && !HasError(findings)) {
    CheckMechanism(model, spots, findings);
  }
  return findings;
}

}  // namespace tool
