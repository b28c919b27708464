#include "analysis/model/model_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/channels.h"
#include "common/error_number.h"
#include "support/raised.h"
#include "support/scratch_directory.h"
#include "textio/text_file.h"

namespace analysis {
namespace {

using common::ErrorNumber;
using Lines = std::vector<std::string>;

// A model with node numbers 10, 20, 30 as written, two load records for node 2
// and one for node 0.
Lines BaseModel() {
  return {"SPF",
          "nodes,3",
          "members,2",
          "sections,1",
          "loads,3",
          "supports,1",
          "node x y z",
          "10,0,0,0",
          "20,3,0,0",
          "30,3,4,-1.5",
          "member i j code section angle",
          "7,1,2,0000,1,0",
          "8,2,3,1111,1,30",
          "section A Iy Iz J E G",
          "5,100,8000,3000,500,2100,810",
          "load node Fx Fy Fz Mx My Mz",
          "2,1,2,3,4,5,6",
          "0,9,9,9,9,9,9",
          "2,7,8,9,10,11,12",
          "support node ux uy uz rx ry rz",
          "1,1,1,1,1,1,1"};
}

class ModelReaderTest : public ::testing::Test {
 protected:
  // Writes the lines (CR LF) and reads them as the main procedure does: the tag
  // first, then the model.
  static void Read(const std::string& text, FrameModel& model) {
    std::filesystem::remove("model.spf");
    {
      std::ofstream out("model.spf", std::ios::binary);
      out << text;
    }
    textio::TextFileTable files;
    files.OpenInput(kModelChannel, "model.spf");
    ASSERT_EQ(files.ReadText(kModelChannel), "SPF");
    ReadModel(files, model);
  }
  static std::string Join(const Lines& lines, const std::string& separator) {
    std::string text;
    for (const std::string& line : lines) text += line + separator;
    return text;
  }

  support::ScratchDirectory scratch_{"reader"};
};

TEST_F(ModelReaderTest, RecordsAreNumberedByPosition) {
  FrameModel model;
  Read(Join(BaseModel(), "\r\n"), model);
  EXPECT_EQ(model.node_count, 3);
  EXPECT_EQ(model.load_count, 3);
  EXPECT_EQ(model.node.x.Bound(), 3);
  EXPECT_EQ(model.node.x(2), 3);
  EXPECT_EQ(model.node.y(3), 4);
  EXPECT_EQ(model.node.z(3), -1.5f);
  EXPECT_EQ(model.member.first_node(2), 2);
  EXPECT_EQ(model.member.second_node(2), 3);
  EXPECT_EQ(model.member.release_code(1), "0000");
  EXPECT_EQ(model.member.release_code(2), "1111");
  EXPECT_EQ(model.member.rotation_angle(2), 30);
  EXPECT_EQ(model.section.A(1), 100);
  EXPECT_EQ(model.section.G(1), 810);
  EXPECT_EQ(model.load_record_node(1), 2);
  EXPECT_EQ(model.load_record_node(2), 0);
  EXPECT_EQ(model.support_record_node(1), 1);
}

TEST_F(ModelReaderTest, LaterLoadRecordReplacesEarlierOne) {
  FrameModel model;
  Read(Join(BaseModel(), "\r\n"), model);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(model.load[static_cast<std::size_t>(k)](2), static_cast<float>(7 + k)) << k;
    EXPECT_EQ(model.load[static_cast<std::size_t>(k)](1), 0) << k;
    EXPECT_EQ(model.load[static_cast<std::size_t>(k)](0), 9) << k;  // node 0 accepted
    EXPECT_EQ(model.restraint[static_cast<std::size_t>(k)](1), 1) << k;
    EXPECT_EQ(model.restraint[static_cast<std::size_t>(k)](3), 0) << k;
  }
}

TEST_F(ModelReaderTest, AllRecordsOnOneLineReadAlike) {
  FrameModel lines, one_line;
  Read(Join(BaseModel(), "\r\n"), lines);
  Lines base = BaseModel();
  std::string text = base[0] + "\r\n";
  for (std::size_t i = 1; i < base.size(); ++i) text += base[i] + (i + 1 < base.size() ? "," : "");
  Read(text + "\r\n", one_line);
  EXPECT_EQ(one_line.node.z(3), lines.node.z(3));
  EXPECT_EQ(one_line.member.release_code(2), "1111");
  EXPECT_EQ(one_line.load[5](2), 12);
  EXPECT_EQ(one_line.restraint[5](1), 1);
}

// A count is rounded for the table bound, but the loop reads whole records:
// 2.5 gives bound 3 and two records, 0.7 gives bound 1 and one record.
TEST_F(ModelReaderTest, FractionalCountsBoundTablesAndLoops) {
  Lines lines = BaseModel();
  lines[1] = "nodes,2.5";
  lines[4] = "loads,0.7";
  lines.erase(lines.begin() + 9);                       // node record 3
  lines.erase(lines.begin() + 16, lines.begin() + 18);  // the last two load records
  lines[11] = "8,2,1,1111,1,30";
  FrameModel model;
  Read(Join(lines, "\r\n"), model);
  EXPECT_EQ(model.node.x.Bound(), 3);
  EXPECT_EQ(model.node.x(3), 0);
  EXPECT_EQ(model.load_record_node.Bound(), 1);
  EXPECT_EQ(model.load[0](2), 1);
  EXPECT_EQ(model.restraint[0](1), 1);
}

TEST_F(ModelReaderTest, FailuresRaiseTheirNumbers) {
  struct Case {
    const char* name;
    std::size_t line;
    const char* text;  // replaces the line; nullptr cuts the file before it
    ErrorNumber number;
  };
  const Case cases[] = {
      {"node count 0: no entry 1, before the record is read", 1, "nodes,0",
       ErrorNumber::SubscriptOutOfRange},
      {"member count 0.3", 2, "members,0.3", ErrorNumber::SubscriptOutOfRange},
      {"load count 0", 4, "loads,0", ErrorNumber::SubscriptOutOfRange},
      {"support count 0", 5, "supports,0", ErrorNumber::SubscriptOutOfRange},
      {"negative section count", 3, "sections,-2", ErrorNumber::InvalidArgument},
      {"load for node 4 of 3", 16, "4,1,2,3,4,5,6", ErrorNumber::SubscriptOutOfRange},
      {"support for node -1", 20, "-1,1,1,1,1,1,1", ErrorNumber::SubscriptOutOfRange},
      {"heading with a colon", 6, "node: x y z", ErrorNumber::BadNumberField},
      {"malformed number", 8, "20,x3,0,0", ErrorNumber::BadNumberField},
      {"empty field", 12, "8,2,,1111,1,30", ErrorNumber::BadNumberField},
      {"truncated in the supports", 20, nullptr, ErrorNumber::ReadPastEnd},
      {"truncated in the nodes", 9, nullptr, ErrorNumber::ReadPastEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lines lines = BaseModel();
    if (c.text == nullptr) {
      lines.resize(c.line);
    } else {
      lines[c.line] = c.text;
    }
    FrameModel model;
    EXPECT_EQ(static_cast<int>(support::Raised([&] { Read(Join(lines, "\r\n"), model); })),
              static_cast<int>(c.number));
  }
}

// With a node count of 0 the index check comes before the record is read: a
// malformed first node record is never looked at.
TEST_F(ModelReaderTest, ZeroCountFailsBeforeTheRecordIsRead) {
  Lines lines = BaseModel();
  lines[1] = "nodes,0";
  lines[7] = "x,y,z,w";
  FrameModel model;
  EXPECT_EQ(support::Raised([&] { Read(Join(lines, "\r\n"), model); }),
            ErrorNumber::SubscriptOutOfRange);
}

// Load and support records are read whole before they are stored: with a count
// of 0 a malformed record fails as such (58), a well-formed one at its entry (9).
TEST_F(ModelReaderTest, NodeRecordsAreReadBeforeTheirEntryIsChecked) {
  struct Case {
    const char* name;
    std::size_t count_line;
    const char* count;
    std::size_t record_line;
    const char* record;
    ErrorNumber number;
  };
  const Case cases[] = {
      {"load count 0, malformed record", 4, "loads,0", 16, "2,1,x,3,4,5,6",
       ErrorNumber::BadNumberField},
      {"support count 0, malformed record", 5, "supports,0", 20, "1,1,1,1,1,1,y",
       ErrorNumber::BadNumberField},
      {"load count 0, record for a node beyond the nodes", 4, "loads,0", 16, "9,1,2,3,4,5,6",
       ErrorNumber::SubscriptOutOfRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lines lines = BaseModel();
    lines[c.count_line] = c.count;
    lines[c.record_line] = c.record;
    FrameModel model;
    EXPECT_EQ(support::Raised([&] { Read(Join(lines, "\r\n"), model); }), c.number);
  }
}

// A record's node number is rounded halves away from zero: 2.5 is node 3, 0.5
// node 1 and -0.4 node 0; the record table keeps the number as written.
TEST_F(ModelReaderTest, RecordNodeNumbersRoundHalvesAwayFromZero) {
  Lines lines = BaseModel();
  lines[16] = "2.5,1,2,3,4,5,6";
  lines[17] = "-0.4,9,9,9,9,9,9";
  lines[18] = "0.5,7,8,9,10,11,12";
  lines[20] = "1.5,1,0,1,0,1,0";
  FrameModel model;
  Read(Join(lines, "\r\n"), model);
  EXPECT_EQ(model.load_record_node(1), 2.5f);
  for (std::size_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(model.load[k](3), static_cast<float>(k + 1));
    EXPECT_EQ(model.load[k](2), 0);
    EXPECT_EQ(model.load[k](0), 9);
    EXPECT_EQ(model.load[k](1), static_cast<float>(k + 7));
    EXPECT_EQ(model.restraint[k](2), k % 2 == 0 ? 1 : 0);
    EXPECT_EQ(model.restraint[k](1), 0);
  }
}

}  // namespace
}  // namespace analysis
