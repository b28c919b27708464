#include "analysis/model/model_reader.h"

#include <string>
#include <tuple>

#include "analysis/channels.h"
#include "common/arithmetic.h"

namespace analysis {

using common::StoreSingle;

namespace {

float ReadCount(textio::TextFileTable& files) {
  files.ReadText(kModelChannel);  // label
  return files.ReadSingle(kModelChannel);
}

// The rule of every record that fills tables by its position k: the record's
// table entries are bound (their index checked) before any field of the record is
// read. The first pass runs even for a count of 0, into tables of bound 0, so its
// index 1 raises 9 before a missing or malformed record could raise 54 or 58;
// reading first would change the error such a model gets. `read` receives the
// bound entries in the order the tables are given.
template <class Read, class... T>
void BindThenRead(float k, Read&& read, common::Table<T>&... tables) {
  std::tuple<T&...> entries{
      tables.At(static_cast<long double>(k))...};  // a braced list binds left to right
  std::apply(read, entries);
}

void CreateTables(std::initializer_list<common::Table<float>*> tables, float count) {
  for (common::Table<float>* table : tables) table->Create(static_cast<long double>(count));
}

void ReadNodes(textio::TextFileTable& files, FrameModel& model) {
  NodeTables& node = model.node;
  CreateTables({&node.x, &node.y, &node.z}, model.node_count);
  files.ReadText(kModelChannel);  // heading
  ForEachRecord(model.node_count, [&](float k) {
    BindThenRead(
        k,
        [&](float& x, float& y, float& z) {
          files.ReadSingle(kModelChannel);  // node number as written; the position counts
          x = files.ReadSingle(kModelChannel);
          y = files.ReadSingle(kModelChannel);
          z = files.ReadSingle(kModelChannel);
        },
        node.x, node.y, node.z);
  });
}

void ReadMembers(textio::TextFileTable& files, FrameModel& model) {
  MemberTables& m = model.member;
  CreateTables({&m.first_node, &m.second_node}, model.member_count);
  m.release_code.Create(static_cast<long double>(model.member_count));
  CreateTables({&m.section_number, &m.rotation_angle}, model.member_count);
  files.ReadText(kModelChannel);
  ForEachRecord(model.member_count, [&](float k) {
    BindThenRead(
        k,
        [&](float& first, float& second, std::string& code, float& section, float& angle) {
          files.ReadSingle(kModelChannel);  // member number as written
          first = files.ReadSingle(kModelChannel);
          second = files.ReadSingle(kModelChannel);
          code = files.ReadText(kModelChannel);
          section = files.ReadSingle(kModelChannel);
          angle = files.ReadSingle(kModelChannel);
        },
        m.first_node, m.second_node, m.release_code, m.section_number, m.rotation_angle);
  });
}

void ReadSections(textio::TextFileTable& files, FrameModel& model) {
  SectionTables& s = model.section;
  const std::initializer_list<common::Table<float>*> tables = {&s.A, &s.Iy, &s.Iz,
                                                               &s.J, &s.E,  &s.G};
  CreateTables(tables, model.section_count);
  files.ReadText(kModelChannel);
  ForEachRecord(model.section_count, [&](float k) {
    BindThenRead(
        k,
        [&](auto&... value) {
          files.ReadSingle(kModelChannel);  // section number as written
          ((value = files.ReadSingle(kModelChannel)), ...);
        },
        s.A, s.Iy, s.Iz, s.J, s.E, s.G);
  });
}

// Load and support records: a node number and six values. These are the records
// that do not bind first: the entries they fill are chosen by the node number the
// record holds, so the whole record is read and then stored under that number
// rounded halves away from zero; a later record for the same node replaces an
// earlier one.
void ReadNodeRecords(textio::TextFileTable& files, float count, float node_count,
                     common::Table<float>& record_node,
                     std::array<common::Table<float>, 6>& values) {
  files.ReadText(kModelChannel);  // heading
  record_node.Create(static_cast<long double>(count));
  for (common::Table<float>& table : values) table.Create(static_cast<long double>(node_count));
  ForEachRecord(count, [&](float k) {
    const float v = files.ReadSingle(kModelChannel);
    float read[6];
    for (float& value : read) value = files.ReadSingle(kModelChannel);
    record_node.At(static_cast<long double>(k)) = v;
    const std::int32_t w = common::RoundToInt32(static_cast<long double>(v));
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
