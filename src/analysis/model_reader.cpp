/*
 * Fills the frame model from one sequential text channel. Each read takes the next item, so the
 * order of the calls is the layout of the file: five labelled counts, then nodes, members,
 * sections, loads and supports. The counts come first because the tables are sized from them
 * before their records are read. Labels, headings and record numbers are not kept, but must still
 * be read to reach what follows.
 */
#include "analysis/model_reader.h"

#include "common/arithmetic.h"

namespace analysis {

using common::StoreSingle;

namespace {

constexpr int kModelChannel = 1;

// The count is handed on as the float that was read, without rounding.
float ReadCount(textio::TextFileTable& files) {
  files.ReadText(kModelChannel);  // label
  return files.ReadSingle(kModelChannel);
}

void CreateTables(std::initializer_list<common::Table<float>*> tables, float count) {
  for (common::Table<float>* table : tables) table->Create(count);
}

void ReadNodes(textio::TextFileTable& files, FrameModel& model) {
  NodeTables& node = model.node;
  CreateTables({&node.x, &node.y, &node.z}, model.node_count);
  files.ReadText(kModelChannel);  // heading
  ForEachRecord(model.node_count, [&](float k) {
    // The cells are taken before the record is read, so an index the tables reject stops the run
    // before any of the record is consumed.
    float& x = node.x.At(k);
    float& y = node.y.At(k);
    float& z = node.z.At(k);
    files.ReadSingle(kModelChannel);  // node number as written; the position counts
    x = files.ReadSingle(kModelChannel);
    y = files.ReadSingle(kModelChannel);
    z = files.ReadSingle(kModelChannel);
  });
}

void ReadMembers(textio::TextFileTable& files, FrameModel& model) {
  MemberTables& m = model.member;
  CreateTables({&m.first_node, &m.second_node}, model.member_count);
  // Holds text, so it cannot go through CreateTables, which takes tables of float.
  m.release_code.Create(model.member_count);
  CreateTables({&m.section_number, &m.rotation_angle}, model.member_count);
  files.ReadText(kModelChannel);
  ForEachRecord(model.member_count, [&](float k) {
    float& first = m.first_node.At(k);
    float& second = m.second_node.At(k);
    std::string& code = m.release_code.At(k);
    float& section = m.section_number.At(k);
    float& angle = m.rotation_angle.At(k);
    files.ReadSingle(kModelChannel);
    first = files.ReadSingle(kModelChannel);
    second = files.ReadSingle(kModelChannel);
    code = files.ReadText(kModelChannel);
    section = files.ReadSingle(kModelChannel);
    angle = files.ReadSingle(kModelChannel);
  });
}

void ReadSections(textio::TextFileTable& files, FrameModel& model) {
  SectionTables& s = model.section;
  // The list order is the column order of a section record: the reads below walk it, so swapping
  // two entries would put values into the wrong tables.
  const std::initializer_list<common::Table<float>*> tables = {&s.A, &s.Iy, &s.Iz,
                                                               &s.J, &s.E,  &s.G};
  CreateTables(tables, model.section_count);
  files.ReadText(kModelChannel);
  ForEachRecord(model.section_count, [&](float k) {
    for (common::Table<float>* table : tables) table->At(k);  // the index, checked first
    files.ReadSingle(kModelChannel);
    for (common::Table<float>* table : tables) table->At(k) = files.ReadSingle(kModelChannel);
  });
}

// Load and support records: a node number and six values, read first and then
// stored under the node number rounded halves away from zero, so a later record
// for the same node replaces an earlier one.
void ReadNodeRecords(textio::TextFileTable& files, float count, float node_count,
                     common::Table<float>& record_node,
                     std::array<common::Table<float>, 6>& values) {
  files.ReadText(kModelChannel);  // heading
  // Two sizes are in play: record_node has a cell per record, the value tables a cell per node.
  // Two loads on a frame of 10 nodes ask for 2 and 10.
  record_node.Create(count);
  for (common::Table<float>& table : values) table.Create(node_count);
  ForEachRecord(count, [&](float k) {
    const float v = files.ReadSingle(kModelChannel);
    float read[6];
    for (float& value : read) value = files.ReadSingle(kModelChannel);
    record_node.At(k) = v;
    // A written number 2.5 stays 2.5 in record_node, but its values go to node 3.
    const std::int32_t w = common::RoundToInt32(v);
    for (int c = 0; c < 6; ++c) values[static_cast<std::size_t>(c)](w) = read[c];
  });
}

}  // namespace

void ReadModel(textio::TextFileTable& files, FrameModel& model) {
  model.node_count = ReadCount(files);
  model.member_count = ReadCount(files);
  model.section_count = ReadCount(files);
  model.load_count = ReadCount(files);
  model.support_count = ReadCount(files);
  ReadNodes(files, model);
  ReadMembers(files, model);
  ReadSections(files, model);
  ReadNodeRecords(files, model.load_count, model.node_count, model.load_record_node, model.load);
  ReadNodeRecords(files, model.support_count, model.node_count, model.support_record_node,
                  model.restraint);
}

}  // namespace analysis
