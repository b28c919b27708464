// The model check: a table of faulty models, each with the finding it must give,
// and the bundled examples, which must pass.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "spframe_tool/model_check.h"
#include "support/file_bytes.h"

namespace {

using tool::Finding;
using tool::Severity;

// The portal example with ASCII labels, one record to a line: line 1 is the tag,
// 2-6 the counts, 8-11 the nodes, 13-15 the members, 17-18 the sections, 20-21 the
// loads and 23-24 the supports.
const std::vector<std::string> kPortal = {
    "SPF",
    "nodes,4",
    "members,3",
    "sections,2",
    "loads,2",
    "supports,2",
    "node no x y z",
    "1,0,0,0",
    "2,0,0,4",
    "3,6,0,4",
    "4,6,0,0",
    "member no i j code section angle",
    "1,1,2,0000,1,0",
    "2,2,3,0000,2,0",
    "3,4,3,0000,1,0",
    "section no A Iy Iz J E G",
    "1,118.4,20200,6750,80,2100,810",
    "2,72.38,11300,1600,40,2100,810",
    "load node Fx Fy Fz Mx My Mz",
    "2,2,0,-5,0,0,0",
    "3,0,0,-5,0,0,0",
    "support node ux uy uz rx ry rz",
    "1,1,1,1,1,1,1",
    "4,1,1,1,1,1,1",
};

// The portal with some lines replaced (1-based line numbers), joined by `end`.
std::string Portal(const std::vector<std::pair<std::size_t, std::string>>& edits,
                   const std::string& end = "\r\n") {
  std::vector<std::string> lines = kPortal;
  for (const auto& [line, text] : edits) lines[line - 1] = text;
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

std::string Show(const std::vector<Finding>& findings) {
  std::ostringstream out;
  tool::PrintFindings(out, findings);
  return out.str();
}

struct FaultRow {
  const char* name;
  std::string model;
  std::size_t line, field;
  Severity severity;
  const char* says;  // a part of the message
};

void PrintTo(const FaultRow& row, std::ostream* out) { *out << row.name; }

class CheckFaults : public testing::TestWithParam<FaultRow> {};

TEST_P(CheckFaults, GivesTheFindingAtItsLineAndField) {
  const FaultRow& row = GetParam();
  const std::vector<Finding> findings = tool::CheckModel(row.model);
  bool found = false;
  for (const Finding& f : findings) {
    found |= f.line == row.line && f.field == row.field && f.severity == row.severity &&
             f.message.find(row.says) != std::string::npos;
  }
  EXPECT_TRUE(found) << "expected line " << row.line << " field " << row.field << " "
                     << tool::SeverityName(row.severity) << " \"" << row.says << "\"; got\n"
                     << Show(findings);
}

const Severity E = Severity::Error;
const Severity W = Severity::Warning;

INSTANTIATE_TEST_SUITE_P(
    Table, CheckFaults,
    testing::Values(
        FaultRow{"WrongTag", Portal({{1, "SPX"}}), 1, 1, E, "tag SPF"},
        FaultRow{"LfLineEnds", Portal({}, "\n"), 1, 0, E, "LF alone"},
        FaultRow{"CountNotWhole", Portal({{2, "nodes,4.5"}}), 2, 2, E, "not a whole number"},
        FaultRow{"CountNotNumber", Portal({{3, "members,x"}}), 3, 2, E, "is not a number"},
        FaultRow{"LabelWithColon", Portal({{4, "sections:A,2"}}), 4, 2, E, "is not a number"},
        FaultRow{"HugeCount", Portal({{2, "nodes,5e20"}}), 2, 2, E, "is too large"},
        FaultRow{"HugeMemberNode", Portal({{14, "2,2,3e20,0000,2,0"}}), 14, 3, E, "does not exist"},
        FaultRow{"ZeroLoadCount", Portal({{5, "loads,0"}}), 5, 2, E, "at least one record"},
        FaultRow{"TwoPoints", Portal({{9, "2,0,0,4.0.0"}}), 9, 4, W, "reads as 4"},
        FaultRow{"ExponentWithoutDigits", Portal({{9, "2,0,0,4e"}}), 9, 4, W, "reads as 4"},
        FaultRow{"TrailingLetter", Portal({{10, "3,6,0,4m"}}), 10, 4, W, "reads as 4"},
        // 30,000 digits: read by hand, not by a backtracking pattern; the message cuts it.
        FaultRow{"LongNumberField", Portal({{10, "3,6,0,4." + std::string(30000, '0') + "x"}}), 10,
                 4, W, "(30003 bytes) reads as 4"},
        FaultRow{"MemberNodeMissing", Portal({{14, "2,2,7,0000,2,0"}}), 14, 3, E,
                 "node 7 does not exist"},
        // A fractional end node: the run takes the rounded node's position but
        // places the member at 6 (node - 1) + k rounded, 0.5 giving -2..3 and
        // 4.4 on the last of 4 nodes 21..26 (both fail), 1.4 giving 3..8.
        FaultRow{"FractionalNodeBelowTheFirst", Portal({{13, "1,0.5,2,0000,1,0"}}), 13, 2, E,
                 "unknowns -2 to 3, outside 1 to 24, and fails"},
        FaultRow{"FractionalNodeBeyondTheLast", Portal({{15, "3,4.4,3,0000,1,0"}}), 15, 2, E,
                 "unknowns 21 to 26, outside 1 to 24, and fails"},
        // Mechanisms, worded by what the run does with them (runs of
        // build/spframe on these models): the beam hinged about y at both ends
        // on bases free in ry sways, and the run still writes its report, with
        // delta x(2) = 5.5518D+14 cm; a pin-ended beam gives the same; columns
        // hinged about y at their tops make the elimination divide by zero.
        FaultRow{"SwayOfHingedBeamOnPinnedBases",
                 Portal({{14, "2,2,3,1010,2,0"}, {23, "1,1,1,1,1,0,1"}, {24, "4,1,1,1,1,0,1"}}), 11,
                 0, E,
                 "yet the run ends with a report whose values along it mean nothing "
                 "(its largest displacement is 5.5518e+14 cm, at node 2 along x)"},
        FaultRow{"SwayOfPinEndedBeamOnPinnedBases",
                 Portal({{14, "2,2,3,1111,2,0"}, {23, "1,1,1,1,1,0,1"}, {24, "4,1,1,1,1,0,1"}}), 11,
                 0, E, "where members 2 (1111) have released ends"},
        FaultRow{"ColumnsHingedAtTheirTops",
                 Portal({{13, "1,1,2,1010,1,0"}, {15, "3,4,3,1010,1,0"}}), 10, 0, E,
                 "translation along x is free: the frame is a mechanism and the loads move it: "
                 "the run stops with 解けません (error 11)"},
        FaultRow{"FractionalNodeWithin", Portal({{13, "1,1.4,2,0000,1,0"}}), 13, 2, W,
                 "joins the member to the unknowns 3 to 8 instead of 1 to 6"},
        FaultRow{"SectionMissing", Portal({{14, "2,2,3,0000,3,0"}}), 14, 5, E,
                 "section 3 does not exist"},
        FaultRow{"ZeroLength", Portal({{10, "3,0,0,4"}}), 14, 2, E, "length zero"},
        FaultRow{"DuplicateMember", Portal({{15, "3,3,2,0000,1,0"}}), 15, 2, W,
                 "same two nodes as member 2"},
        FaultRow{"UnconnectedNode", Portal({{15, "3,3,2,0000,1,0"}}), 11, 0, W,
                 "node 4 is not connected"},
        FaultRow{"ReleaseNotBinary", Portal({{13, "1,1,2,0020,1,0"}}), 13, 4, W, "not four digits"},
        FaultRow{"ReleaseShort", Portal({{13, "1,1,2,000,1,0"}}), 13, 4, W, "not four digits"},
        FaultRow{"ZeroArea", Portal({{17, "1,0,20200,6750,80,2100,810"}}), 17, 2, E,
                 "A = 0 must be positive"},
        FaultRow{"NegativeModulus", Portal({{18, "2,72.38,11300,1600,40,-2100,810"}}), 18, 6, E,
                 "E = -2100 must be positive"},
        FaultRow{"LoadOnMissingNode", Portal({{20, "9,2,0,-5,0,0,0"}}), 20, 1, E,
                 "node 9 does not exist"},
        FaultRow{"LoadOnNodeZero", Portal({{20, "0,2,0,-5,0,0,0"}}), 20, 1, W, "no effect"},
        FaultRow{"LoadRepeated", Portal({{21, "2,0,0,-5,0,0,0"}}), 21, 1, W, "loads are not added"},
        FaultRow{"SupportOnMissingNode", Portal({{24, "5,1,1,1,1,1,1"}}), 24, 1, E,
                 "node 5 does not exist"},
        FaultRow{"RecordRunsOn", Portal({{8, "1,0,0"}, {9, "0,2,0,0,4"}}), 8, 1, W,
                 "do not fill one line"},
        FaultRow{"TooManyRecords", Portal({{6, "supports,1"}}), 24, 0, W,
                 "after the last support record"},
        FaultRow{"TooFewRecords", Portal({{6, "supports,3"}}), 25, 1, E, "the file ends here"},
        // Pinned bases: the frame can turn about the line through them; no load acts on
        // that motion, a moment about x does.
        FaultRow{"UnloadedMechanism", Portal({{23, "1,1,1,1,0,0,0"}, {24, "4,1,1,1,0,0,0"}}), 11, 0,
                 W, "node 4: rotation about x is free: the frame is a mechanism"},
        FaultRow{"LoadedMechanism",
                 Portal({{20, "2,2,0,-5,100,0,0"}, {23, "1,1,1,1,0,0,0"}, {24, "4,1,1,1,0,0,0"}}),
                 11, 0, E,
                 "node 4: rotation about x is free: the frame is a mechanism and the loads "
                 "move it"},
        // Pin-ended members hold no node rotation about y; a moment there cannot be carried.
        FaultRow{"MomentOnPinnedJoint",
                 Portal({{13, "1,1,2,1111,1,0"},
                         {14, "2,2,3,1111,2,0"},
                         {15, "3,4,3,1111,1,0"},
                         {20, "2,2,0,-5,0,100,0"}}),
                 9, 0, E,
                 "node 2: rotation about y is not restrained by any member or support, and a load "
                 "acts in it"}),
    [](const testing::TestParamInfo<FaultRow>& row) { return std::string(row.param.name); });

TEST(CheckText, UtfEightInputIsNamedAndStillRead) {
  std::string model = Portal({{7, "節点 番号 X Y Z"}});
  const std::vector<Finding> findings = tool::CheckModel(model);
  ASSERT_EQ(findings.size(), 1u) << Show(findings);
  EXPECT_EQ(findings[0].severity, Severity::Warning);
  EXPECT_NE(findings[0].message.find("UTF-8"), std::string::npos);
}

TEST(CheckText, CharacterWithoutShiftJisCodeIsNamedWithItsLine) {
  const std::vector<Finding> findings = tool::CheckModel(Portal({{7, "node 😀 x y z"}}));
  bool named = false;
  for (const Finding& f : findings) {
    named |=
        f.line == 7 && f.severity == Severity::Error && f.message.find("😀") != std::string::npos;
  }
  EXPECT_TRUE(named) << Show(findings);
}

TEST(CheckMembers, BothMissingEndsAreNamedEndIFirst) {
  // Member 2 names nodes 8 and 7 of a four-node model: each end gets its finding,
  // at its own field, end i before end j.
  const std::vector<Finding> findings = tool::CheckModel(Portal({{14, "2,8,7,0000,2,0"}}));
  std::vector<const Finding*> missing;
  for (const Finding& f : findings) {
    if (f.line == 14 && f.message.find("does not exist") != std::string::npos)
      missing.push_back(&f);
  }
  ASSERT_EQ(missing.size(), 2u) << Show(findings);
  EXPECT_EQ(missing[0]->field, 2u);
  EXPECT_NE(missing[0]->message.find("node 8 does not exist"), std::string::npos);
  EXPECT_EQ(missing[1]->field, 3u);
  EXPECT_NE(missing[1]->message.find("node 7 does not exist"), std::string::npos);
}

TEST(CheckText, SizeLimitIsTheAnalysisTableBound) {
  // (6 N + 2)^2 doubles within 2^31 - 1 bytes: 2730 nodes fit, 2731 do not.
  EXPECT_TRUE(tool::WithinSizeLimit(2730));
  EXPECT_FALSE(tool::WithinSizeLimit(2731));
}

TEST(CheckExamples, EveryExamplePassesWithoutErrorOrWarning) {
  for (const auto& entry : std::filesystem::directory_iterator(SPFRAME_SOURCE_DIR "/examples")) {
    if (entry.path().extension() != ".spf") continue;
    SCOPED_TRACE(entry.path().string());
    const std::vector<Finding> findings = tool::CheckModel(support::FileBytes(entry.path()));
    for (const Finding& f : findings) {
      // The truss's pins leave rotations and the out-of-plane translations without
      // stiffness or load: notes only.
      EXPECT_EQ(f.severity, Severity::Note) << Show(findings);
    }
    if (entry.path().filename() != "truss.spf") {
      EXPECT_TRUE(findings.empty()) << Show(findings);
    }
  }
}

TEST(CheckExamples, FreeUnknownOfTheAxiallyFreeBeamIsNamed) {
  // The beam has no support along x: its second node's ux is the free unknown the
  // run leaves out of the report.
  const std::vector<Finding> findings =
      tool::CheckModel(support::FileBytes(SPFRAME_TEST_DATA "/golden-singular-terms/model.spf"));
  ASSERT_EQ(findings.size(), 1u) << Show(findings);
  EXPECT_EQ(findings[0].severity, Severity::Warning);
  EXPECT_NE(findings[0].message.find("node 2: translation along x is free"), std::string::npos)
      << Show(findings);
  // What the check says of the report is what the run's report holds: no line.
  EXPECT_NE(findings[0].message.find("so the report leaves it out"), std::string::npos)
      << Show(findings);
  EXPECT_EQ(support::FileBytes(SPFRAME_TEST_DATA "/golden-singular-terms/expected/femkek.txt")
                .find("\x83\xc2x( 2)"),
            std::string::npos);
}

TEST(CheckExamples, TheTrussNotesSayWhatItsReportHolds) {
  // The run gives every direction without stiffness a unit equation, so its
  // report has a line for each of them (0), and no free unknown: the notes say so.
  const std::vector<Finding> findings =
      tool::CheckModel(support::FileBytes(SPFRAME_SOURCE_DIR "/examples/truss.spf"));
  ASSERT_FALSE(findings.empty());
  const std::string report =
      support::FileBytes(SPFRAME_SOURCE_DIR "/examples/truss-out/femkek.txt");
  for (const Finding& f : findings) {
    EXPECT_NE(f.message.find("so the report gives them 0"), std::string::npos) << Show(findings);
  }
  // Node 2's rotation about x has its line in the report, with the value 0.
  EXPECT_NE(report.find("\x83\xc6x( 2)[rad]= 0.0000D+00"), std::string::npos);
}

}  // namespace
