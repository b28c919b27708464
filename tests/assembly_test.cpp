#include "analysis/system/assembly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/channels.h"
#include "analysis/dump/structure_dump.h"
#include "analysis/members/member_rotation.h"
#include "analysis/members/member_stiffness.h"
#include "analysis/model/model_reader.h"
#include "analysis/reference/dense_stiffness.h"
#include "common/error_number.h"
#include "support/file_bytes.h"
#include "support/frame_model_text.h"
#include "support/phase_polls.h"
#include "support/raised.h"
#include "support/scratch_directory.h"
#include "textio/number_text.h"
#include "textio/text_file.h"

namespace analysis {
namespace {

namespace fs = std::filesystem;

// Three nodes in an L, member 1 from node 1 to 2 along X, member 2 from node 3
// down to node 2, turned by 30 degrees, with a hinge at its end j.
const char* const kModel =
    "SPF\r\nn,3\r\nm,2\r\ns,2\r\np,1\r\nq,1\r\nnodes\r\n"
    "1,0,0,0\r\n2,4,0,0\r\n3,4,1.5,3\r\nmembers\r\n"
    "1,1,2,0000,1,0\r\n2,3,2,0001,2,30\r\nsections\r\n"
    "1,60,5000,2000,300,2100,810\r\n2,40,900,1200,150,2100,810\r\n"
    "loads\r\n2,1,0,0,0,0,0\r\nsupports\r\n1,1,1,1,1,1,1\r\n";

// A cell of the stiffness written directly, in either form; the sparse form
// holds every cell of its table in its pattern.
void Fill(GlobalStiffnessTable& k, int n, double (*value)(int, int)) {
  k.Create(n);
  for (int a = 1; a <= n; ++a) {
    for (int b = 1; b <= n; ++b) k(a, b) = value(a, b);
  }
}

void Fill(SparseStiffness& k, int n, double (*value)(int, int)) {
  k.Create(n);
  std::vector<std::int32_t> all;
  for (int d = 1; d <= n; ++d) all.push_back(d);
  k.AddClique(all.data(), n);
  k.FinishPattern();
  for (int a = 1; a <= n; ++a) {
    for (int b = 1; b <= n; ++b) k.Add(a, b, value(a, b));
  }
}

// Every test runs on both forms of the stiffness: by pattern and dense.
template <class Stiffness>
class AssemblyTest : public ::testing::Test {
 protected:
  void TearDown() override { files_.CloseAll(); }

  void ReadAndOpen(const std::string& text) {
    std::ofstream("model.spf", std::ios::binary) << text;
    files_.OpenInput(kModelChannel, "model.spf");
    files_.ReadText(kModelChannel);
    ReadModel(files_, model_);
    files_.OpenOutput(kStiffnessDumpChannel, "fem.txt");
    files_.OpenOutput(kMemberStiffnessChannel, "femprt.txt");
    files_.OpenOutput(kRotationChannel, "femrot.txt");
  }

  // G of member m computed on its own, as the member loop does.
  Matrix12 GlobalOf(float member) const {
    MemberGeometry g;
    Matrix12 k, t, p, out;
    MemberLocalStiffness(model_, member, g, k);
    RotationMatrix(
        g, FormRotationAngle(model_.member.rotation_angle.At(static_cast<long double>(member))), t);
    MemberRotationProduct(k, t, p);
    MemberGlobalStiffness(t, p, out);
    return out;
  }

  support::ScratchDirectory scratch_{"assembly"};
  textio::TextFileTable files_;
  FrameModel model_;
  Stiffness k_;
  support::QuietPoll poll_;
};

using StiffnessForms = ::testing::Types<StructureStiffness, DenseStructureStiffness>;
TYPED_TEST_SUITE(AssemblyTest, StiffnessForms);

// Node 2 is end j of member 1 (subscripts 7..12 of its G) and end j of member 2;
// node 3 is end i of member 2. Node 2's block is G1(j, j) + G2(j, j) in this order.
TYPED_TEST(AssemblyTest, MemberBlocksLandUnderTheirEndNodes) {
  this->ReadAndOpen(kModel);
  AssembleStructure(this->model_, this->k_, this->files_, this->poll_);
  const Matrix12 g1 = this->GlobalOf(1), g2 = this->GlobalOf(2);
  const auto& s = this->k_.GlobalStiffness;
  ASSERT_EQ(s.Bound(), 18);
  for (int p = 1; p <= 6; ++p) {
    for (int q = 1; q <= 6; ++q) {
      SCOPED_TRACE(std::to_string(p) + "," + std::to_string(q));
      EXPECT_EQ(s(p, q), g1(p, q));
      EXPECT_EQ(s(p, 6 + q), g1(p, q + 6));
      EXPECT_EQ(s(6 + p, q), g1(p + 6, q));
      EXPECT_EQ(s(6 + p, 6 + q), static_cast<double>(static_cast<long double>(g1(p + 6, q + 6)) +
                                                     static_cast<long double>(g2(p + 6, q + 6))));
      EXPECT_EQ(s(12 + p, 12 + q), g2(p, q));
      EXPECT_EQ(s(12 + p, 6 + q), g2(p, q + 6));
      EXPECT_EQ(s(6 + p, 12 + q), g2(p + 6, q));
      EXPECT_EQ(s(p, 12 + q), 0);  // nodes 1 and 3 share no member
    }
  }
}

TYPED_TEST(AssemblyTest, WorkFilesHoldOneBlockPerMemberAndAreClosed) {
  this->ReadAndOpen(kModel);
  AssembleStructure(this->model_, this->k_, this->files_, this->poll_);
  EXPECT_FALSE(this->files_.IsOpen(kMemberStiffnessChannel));
  EXPECT_FALSE(this->files_.IsOpen(kRotationChannel));
  EXPECT_TRUE(this->files_.IsOpen(kStiffnessDumpChannel));
  for (const char* name : {"femprt.txt", "femrot.txt"}) {
    SCOPED_TRACE(name);
    const std::string text = support::FileBytes(name);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 26);
    EXPECT_EQ(text.substr(0, 9), " 1 , 2 \r\n");
    EXPECT_NE(text.find("\r\n 3 , 2 \r\n"), std::string::npos);
    EXPECT_EQ(text.back(), '\x1a');
  }
  // Line 2 of a "femprt.txt" block is column 1 of G.
  const Matrix12 g1 = this->GlobalOf(1);
  const std::string prt = support::FileBytes("femprt.txt");
  const std::string line2 = prt.substr(9, prt.find("\r\n", 9) - 9);
  std::string want;
  for (int r = 1; r <= 12; ++r) want += (r > 1 ? "," : "") + textio::PrintForm(g1(r, 1));
  EXPECT_EQ(line2, want);
}

// Line a of "fem.txt" is GlobalStiffness(a, 1..n): the first subscript is fixed
// along a line. The test fills a table without symmetry to tell the two apart.
TYPED_TEST(AssemblyTest, DumpWritesOneRowPerLine) {
  this->files_.OpenOutput(kStiffnessDumpChannel, "fem.txt");
  Fill(this->k_.GlobalStiffness, 12,
       [](int a, int b) { return a == b ? -1234.5 : 10.0 * a + b / 8.0; });
  DumpStiffness(this->k_, this->files_, this->poll_);
  this->files_.CloseAll();
  const std::string text = support::FileBytes("fem.txt");
  ASSERT_EQ(text.back(), '\x1a');
  std::istringstream in(text.substr(0, text.size() - 1));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    ASSERT_EQ(line.back(), '\r');
    lines.push_back(line.substr(0, line.size() - 1));
  }
  ASSERT_EQ(lines.size(), 12u);
  for (int a = 1; a <= 12; ++a) {
    std::string want;
    for (int b = 1; b <= 12; ++b) {
      want += (b > 1 ? "," : "") +
              textio::FormatWithPattern("##.##^^^^", this->k_.GlobalStiffness(a, b));
    }
    EXPECT_EQ(lines[static_cast<std::size_t>(a - 1)], want) << "line " << a;
  }
}

// Member 2 fails; the lines of "femrot.txt" and "femprt.txt" show how far it got.
// Node 0 has an entry in the node tables (at the origin), so its coordinates are
// found and the member's "femrot.txt" block is written; its degrees of freedom
// 6 (0 - 1) + p are negative, so the additions fail before its "femprt.txt" block.
TYPED_TEST(AssemblyTest, BadMembersFailAndKeepEarlierBlocks) {
  struct Case {
    const char* name;
    const char* member2;
    common::ErrorNumber number;
    int rot_lines, prt_lines;
  };
  const Case cases[] = {
      {"end node beyond the nodes", "2,3,4,0001,2,30", common::ErrorNumber::SubscriptOutOfRange, 13,
       13},
      {"section beyond the sections", "2,3,2,0001,3,30", common::ErrorNumber::SubscriptOutOfRange,
       13, 13},
      {"both ends at one node", "2,2,2,0000,1,0", common::ErrorNumber::InvalidArgument, 13, 13},
      {"end node 0", "2,3,0,0001,2,30", common::ErrorNumber::SubscriptOutOfRange, 26, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    this->files_.CloseAll();
    for (const char* name : {"fem.txt", "femprt.txt", "femrot.txt"}) fs::remove(name);
    this->model_ = FrameModel();
    this->k_ = TypeParam();
    std::string text = kModel;
    const std::string original = "2,3,2,0001,2,30";
    text.replace(text.find(original), original.size(), c.member2);
    this->ReadAndOpen(text);
    EXPECT_EQ(support::Raised(
                  [&] { AssembleStructure(this->model_, this->k_, this->files_, this->poll_); }),
              c.number);
    this->files_.CloseAll();
    const std::string rot = support::FileBytes("femrot.txt"),
                      prt = support::FileBytes("femprt.txt");
    EXPECT_EQ(std::count(rot.begin(), rot.end(), '\n'), c.rot_lines);
    EXPECT_EQ(std::count(prt.begin(), prt.end(), '\n'), c.prt_lines);
  }
}

// The member loop's passes handed out in runs: the same members as the loop
// itself makes, the first whatever the count.
TEST(RecordCursor, HandsOutTheLoopsPassesInRuns) {
  for (const float count : {0.0f, 0.3f, 1.0f, 2.7f, 600.0f, -5.0f}) {
    std::vector<float> passes;
    ForEachRecord(count, [&](float k) { passes.push_back(k); });
    for (const std::size_t most : {std::size_t{1}, std::size_t{3}, std::size_t{256}}) {
      SCOPED_TRACE("count " + std::to_string(count) + ", runs of " + std::to_string(most));
      RecordCursor cursor(count);
      std::vector<float> run, all;
      while (cursor.Next(most, run)) {
        EXPECT_LE(run.size(), most);
        all.insert(all.end(), run.begin(), run.end());
      }
      EXPECT_EQ(all, passes);
    }
  }
}

// What one assembly left: its error, the two work files and the stiffness.
struct Assembled {
  common::ErrorNumber error{0};
  std::string rot, prt;
  StructureStiffness sparse;
  DenseStructureStiffness dense;
};

// Assembles `text` by pattern on `threads` threads, or dense (threads 0), in a
// folder of its own.
Assembled Assemble(const std::string& text, int threads) {
  support::ScratchDirectory scratch("assembly-ahead");
  Assembled out;
  {
    textio::TextFileTable files;
    std::ofstream("model.spf", std::ios::binary) << text;
    files.OpenInput(kModelChannel, "model.spf");
    files.ReadText(kModelChannel);
    FrameModel model;
    ReadModel(files, model);
    files.OpenOutput(kMemberStiffnessChannel, "femprt.txt");
    files.OpenOutput(kRotationChannel, "femrot.txt");
    support::QuietPoll poll;
    try {
      if (threads > 0) {
        AssembleStructure(model, out.sparse, files, poll, threads);
      } else {
        AssembleStructure(model, out.dense, files, poll);
      }
    } catch (const common::NumberedError& error) {
      out.error = error.Number();
    }
    files.CloseAll();
  }
  out.rot = support::FileBytes("femrot.txt");
  out.prt = support::FileBytes("femprt.txt");
  return out;
}

// `text` with member `member`'s record replaced by `record`.
std::string WithMember(std::string text, const support::FrameShape& shape, int member,
                       const std::string& record) {
  const std::size_t members = text.find("\r\n" + std::to_string(shape.Nodes()) + ",");
  const std::string start = "\r\n" + std::to_string(member) + ",";
  const std::size_t at = text.find(start, text.find("\r\n", members + 2)) + 2;
  text.replace(at, text.find("\r\n", at) - at, record);
  return text;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Members formed ahead on several threads, in runs of 256, against the member
// loop on the calling thread (the dense form): the same stiffness bits, the same
// work files byte for byte, and a bad member raising the same error with the
// same blocks written before it, wherever it stands in a run.
TEST(AssemblyFormedAhead, MatchesTheMemberLoopInTurn) {
  const support::FrameShape shape{4, 4, 9};  // 250 nodes, 585 members
  const std::string frame = support::FrameModelText(shape);
  struct Case {
    const char* name;
    int member;  // 0: the frame as generated
    const char* record;
  };
  const Case cases[] = {
      {"no bad member", 0, ""},
      {"end node beyond the nodes, inside the second run", 300, "300,3,251,0000,1,0"},
      {"both ends at one node, last of the second run", 512, "512,7,7,0000,1,0"},
      {"end node 0, first of the third run", 513, "513,0,9,0000,1,0"},
      {"section beyond the sections, last member", 585, "585,1,2,0000,9,0"},
  };
  for (const Case& c : cases) {
    const std::string text = c.member == 0 ? frame : WithMember(frame, shape, c.member, c.record);
    const Assembled in_turn = Assemble(text, 0);
    if (c.member != 0) {
      EXPECT_NE(in_turn.error, common::ErrorNumber{0}) << c.name;
    }
    for (const int threads : {2, 8}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) + " threads");
      const Assembled ahead = Assemble(text, threads);
      EXPECT_EQ(ahead.error, in_turn.error);
      EXPECT_TRUE(ahead.rot == in_turn.rot);
      EXPECT_TRUE(ahead.prt == in_turn.prt);
      if (c.member != 0) continue;
      const SparseStiffness& k = ahead.sparse.GlobalStiffness;
      int differing = 0;
      for (std::int32_t a = 0; a <= k.Bound(); ++a) {
        for (std::int64_t at = k.start()[a]; at < k.start()[a + 1]; ++at) {
          const std::int32_t b = k.column()[at];
          if (!SameBits(k.value()[at], in_turn.dense.GlobalStiffness(a, b))) ++differing;
        }
      }
      EXPECT_EQ(differing, 0);
    }
  }
}

}  // namespace
}  // namespace analysis
