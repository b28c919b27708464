#pragma once

// A part of the model to show: members and nodes by number lists or ranges
// ("1-10,15"), a box of coordinates, a storey (a level of Z). The filters that
// are given all apply: a member is in the part when it passes each of them.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "analysis/model/frame_model.h"
#include "spframe_tool/command_line.h"

namespace tool {

struct CoordinateBox {
  std::array<double, 3> low{}, high{};  // m
};

struct PartSelection {
  std::optional<std::set<std::int32_t>> members;  // member numbers
  std::optional<std::set<std::int32_t>> nodes;    // both ends must be among them
  std::optional<CoordinateBox> box;               // both ends inside (1 mm of tolerance)
  std::optional<double> storey;                   // both ends at this Z (1 mm of tolerance)

  bool Any() const { return members || nodes || box || storey; }
};

// The members and nodes of the part, by index (member - 1, node - 1).
struct ModelPart {
  std::vector<bool> member, node;
  std::size_t member_count = 0, node_count = 0;
};

// "1-10,15,20-22": UsageError naming `option` for anything else (a range that
// runs backwards, a number below 1).
std::set<std::int32_t> ParseNumberList(const std::string& text, const std::string& option);

// "X0,Y0,Z0,X1,Y1,Z1" in m, the corners in either order.
CoordinateBox ParseBox(const std::string& text);

// The whole model when nothing is selected. The nodes of the part are the ends
// of its members, and, when no member list is given, the nodes that pass the
// node filters on their own (a support or a loaded node without members).
// InputError when the selection holds no member and no node.
ModelPart SelectPart(const analysis::FrameModel& model, const PartSelection& selection);

// A description for a legend: "members 1-10, storey Z = 3.5 m".
std::string DescribeSelection(const PartSelection& selection);

// The options that select a part: --members LIST, --nodes LIST,
// --box X0,Y0,Z0,X1,Y1,Z1, --storey Z.
void AddPartOptions(OptionTable& known);
PartSelection PartOf(const Arguments& args);

}  // namespace tool
