/*
 * Turns the part options of a command line into filters, applies them to a frame model, and words
 * the same filters for a legend. PartOf parses the option values into a PartSelection, where a
 * filter not given stays an empty optional; SelectPart tests the members first, marks their ends,
 * and may then add nodes on their own. Malformed option text ends in UsageError, while a
 * well-formed selection that matches nothing ends in InputError.
 */
#include "spframe_tool/model_part.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/arithmetic.h"
#include "spframe_tool/member_axes.h"
#include "spframe_tool/tool_error.h"

namespace tool {
namespace {

constexpr double kTolerance = 0.001;  // m: coordinates are typed to the millimetre

bool ParseWhole(const std::string& text, std::int32_t& value) {
  // Nine digits at most keep the value below 2^31, so the cast to 32 bits cannot overflow; leading
  // zeros count toward the nine.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  value = static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10));
  return value >= 1;
}

bool ParseReal(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so end must stand on the terminator: "3.5m"
  // is refused. isfinite also turns away "inf", "nan" and an overflow such as 1e999.
  return !text.empty() && end != text.c_str() && *end == '\0' && std::isfinite(value);
}

// Gives one part more than there are separators, empty parts included: "1,,2" gives three and
// empty text gives one, which the number parsers then refuse.
std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = text.find(by, from);
    parts.push_back(text.substr(from, at == text.npos ? text.npos : at - from));
    if (at == text.npos) return parts;
    from = at + 1;
  }
}

bool Inside(const std::array<double, 3>& p, const PartSelection& s) {
  if (s.box) {
    for (std::size_t k = 0; k < 3; ++k) {
      if (p[k] < s.box->low[k] - kTolerance || p[k] > s.box->high[k] + kTolerance) return false;
    }
  }
  return !s.storey || std::fabs(p[2] - *s.storey) <= kTolerance;
}

bool NodePasses(const analysis::FrameModel& model, std::int32_t node, const PartSelection& s) {
  if (s.nodes && s.nodes->count(node) == 0) return false;
  return Inside(NodePosition(model, static_cast<float>(node)), s);
}

// %g keeps six significant digits, so 1234.5678 reads 1234.57.
std::string Figure(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Joins consecutive numbers into ranges, relying on the ascending order of the set: {1, 2, 3, 7}
// becomes "1-3,7".
std::string ListText(const std::set<std::int32_t>& numbers) {
  std::string text;
  for (auto it = numbers.begin(); it != numbers.end();) {
    auto last = it;
    while (std::next(last) != numbers.end() && *std::next(last) == *last + 1) ++last;
    if (!text.empty()) text += ",";
    text += std::to_string(*it);
    if (last != it) text += "-" + std::to_string(*last);
    it = std::next(last);
  }
  return text;
}

}  // namespace

std::set<std::int32_t> ParseNumberList(const std::string& text, const std::string& option) {
  std::set<std::int32_t> numbers;
  for (const std::string& item : Split(text, ',')) {
    const std::vector<std::string> range = Split(item, '-');
    std::int32_t first = 0, last = 0;
    // The comma expression copies a single number into last, so "15" is the range 15 to 15. A
    // minus sign also splits, so "-5" has an empty first part and fails.
    const bool ok = range.size() == 1   ? ParseWhole(range[0], first) && (last = first, true)
                    : range.size() == 2 ? ParseWhole(range[0], first) && ParseWhole(range[1], last)
                                        : false;
    // The limit on the span bounds how many numbers one item can put into the set. Both ends are
    // positive here, so the subtraction cannot overflow.
    if (!ok || last < first || last - first > 10000000) {
      throw UsageError(option + " takes numbers and ranges like 1-10,15, not " + text);
    }
    for (std::int32_t n = first; n <= last; ++n) numbers.insert(n);
  }
  return numbers;
}

CoordinateBox ParseBox(const std::string& text) {
  const std::vector<std::string> parts = Split(text, ',');
  CoordinateBox box;
  double v[6] = {};
  bool ok = parts.size() == 6;
  // With a wrong count of parts the loop does not run at all, which keeps parts[k] in range.
  for (std::size_t k = 0; ok && k < 6; ++k) ok = ParseReal(parts[k], v[k]);
  if (!ok) throw UsageError("--box takes X0,Y0,Z0,X1,Y1,Z1 in m, not " + text);
  for (std::size_t k = 0; k < 3; ++k) {
    // Each axis is ordered by itself, so any two opposite corners serve: X0 = 5 and X1 = 2 give
    // low 2 and high 5.
    box.low[k] = std::min(v[k], v[k + 3]);
    box.high[k] = std::max(v[k], v[k + 3]);
  }
  return box;
}

ModelPart SelectPart(const analysis::FrameModel& model, const PartSelection& selection) {
  const std::int32_t nodes = model.node.x.Bound(), members = model.member.first_node.Bound();
  ModelPart part;
  // Without a filter both masks start all true and are already the answer; with one they start all
  // false and the loops below switch entries on.
  part.member.assign(static_cast<std::size_t>(members), !selection.Any());
  part.node.assign(static_cast<std::size_t>(nodes), !selection.Any());
  if (!selection.Any()) {
    part.member_count = part.member.size();
    part.node_count = part.node.size();
    return part;
  }
  for (std::int32_t m = 1; m <= members; ++m) {
    if (selection.members && selection.members->count(m) == 0) continue;
    const std::int32_t i =
        common::RoundToInt32(static_cast<long double>(model.member.first_node(m)));
    const std::int32_t j =
        common::RoundToInt32(static_cast<long double>(model.member.second_node(m)));
    // An end number outside the node range has no entry in the mask, so such a member is left out
    // before its ends are looked up.
    if (i < 1 || i > nodes || j < 1 || j > nodes) continue;
    if (!NodePasses(model, i, selection) || !NodePasses(model, j, selection)) continue;
    part.member[static_cast<std::size_t>(m - 1)] = true;
    part.node[static_cast<std::size_t>(i - 1)] = part.node[static_cast<std::size_t>(j - 1)] = true;
  }
  // With a storey filter alone, a column that leaves the level is not in the part, yet its node on
  // the level still comes in here.
  if (!selection.members) {
    for (std::int32_t n = 1; n <= nodes; ++n) {
      if (NodePasses(model, n, selection)) part.node[static_cast<std::size_t>(n - 1)] = true;
    }
  }
  for (bool b : part.member) part.member_count += b;
  for (bool b : part.node) part.node_count += b;
  // A chosen member marks both its ends, so a node count of zero also means that no member was
  // chosen.
  if (part.node_count == 0) {
    throw InputError("the selection (" + DescribeSelection(selection) +
                     ") holds no member and no node of the model");
  }
  return part;
}

std::string DescribeSelection(const PartSelection& s) {
  std::string text;
  const auto add = [&](const std::string& item) { text += (text.empty() ? "" : ", ") + item; };
  if (s.members) add("members " + ListText(*s.members));
  if (s.nodes) add("nodes " + ListText(*s.nodes));
  if (s.box) {
    // A side left open (beyond 1e29 m) is any value; a side of no width a plane.
    std::string sides;
    for (std::size_t k = 0; k < 3; ++k) {
      const double low = s.box->low[k], high = s.box->high[k];
      if (low < -1e29 && high > 1e29) continue;
      const std::string axis(1, static_cast<char>('X' + k));
      sides += (sides.empty() ? "" : ", ") +
               (low == high ? axis + " = " + Figure(low)
                            : Figure(low) + " <= " + axis + " <= " + Figure(high));
    }
    add("box " + (sides.empty() ? std::string("of everything") : sides) + " (m)");
  }
  if (s.storey) add("storey Z = " + Figure(*s.storey) + " m");
  return text.empty() ? "the whole model" : text;
}

void AddPartOptions(OptionTable& known) {
  known.with_value.insert({"--members", "--nodes", "--box", "--storey"});
}

PartSelection PartOf(const Arguments& args) {
  PartSelection s;
  // Presence is tested, not the value, so an option given with empty text reaches its parser and
  // is refused instead of meaning no filter.
  if (args.values.count("--members") > 0) {
    s.members = ParseNumberList(args.Value("--members"), "--members");
  }
  if (args.values.count("--nodes") > 0) s.nodes = ParseNumberList(args.Value("--nodes"), "--nodes");
  if (args.values.count("--box") > 0) s.box = ParseBox(args.Value("--box"));
  if (args.values.count("--storey") > 0) {
    double z = 0;
    if (!ParseReal(args.Value("--storey"), z)) {
      throw UsageError("--storey takes the level Z in m, not " + args.Value("--storey"));
    }
    s.storey = z;
  }
  return s;
}

}  // namespace tool
