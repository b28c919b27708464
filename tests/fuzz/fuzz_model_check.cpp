// spframe-tool's readers of untrusted text on arbitrary bytes. The first byte
// picks the reader: even, the model check; odd, the report reader against the
// portal example. Checked:
//  - the check never fails in any way but by its findings: every finding's
//    line lies within the text, and a check without an error means the
//    analysis' reader takes the model;
//  - the report reader returns a report that fits the model (one block per
//    member, the member's own end nodes) or raises InputError, nothing else.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_property.h"
#include "spframe_tool/model_check.h"
#include "spframe_tool/model_source.h"
#include "spframe_tool/report_reader.h"
#include "spframe_tool/text_encoding.h"
#include "spframe_tool/tool_error.h"

namespace {

constexpr std::size_t kMaxBytes = 1 << 16;

using fuzz::Fail;

// The portal example, for the report reader.
const char kPortal[] =
    "SPF\r\nn,4\r\nm,3\r\ns,2\r\nl,2\r\nq,2\r\nnodes\r\n1,0,0,0\r\n2,0,0,4\r\n3,6,0,4\r\n"
    "4,6,0,0\r\nmembers\r\n1,1,2,0000,1,0\r\n2,2,3,0000,2,0\r\n3,4,3,0000,1,0\r\nsections\r\n"
    "1,118.4,20200,6750,80,2100,810\r\n2,72.38,11300,1600,40,2100,810\r\nloads\r\n"
    "2,2,0,-5,0,0,0\r\n3,0,0,-5,0,0,0\r\nsupports\r\n1,1,1,1,1,1,1\r\n4,1,1,1,1,1,1\r\n";

void Check(const std::string& text) {
  const std::vector<tool::Finding> findings = tool::CheckModel(text);
  const std::size_t lines = tool::LineOf(text, text.size()) + 1;
  for (const tool::Finding& f : findings) {
    if (f.line > lines) Fail("a finding beyond the last line");
  }
  if (!tool::HasError(findings)) {
    try {
      tool::ReadModelText(tool::NormalizeText(text).cp932, "model");
    } catch (const tool::InputError&) {
      Fail("a model without an error that the analysis cannot read");
    }
  }
}

void Report(const std::string& text) {
  static const analysis::FrameModel model = tool::ReadModelText(kPortal, "portal");
  try {
    const tool::Report report = tool::ReadReport(text, model, "femkek.txt");
    if (report.members.size() != 3) Fail("a report with another member count");
    for (std::int32_t m = 1; m <= 3; ++m) {
      const tool::ReportMember& member = report.members[static_cast<std::size_t>(m - 1)];
      if (member.node_i != model.member.first_node(m) ||
          member.node_j != model.member.second_node(m))
        Fail("a report with other end nodes");
    }
  } catch (const tool::InputError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > kMaxBytes) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    Check(text);
  } else {
    Report(text);
  }
  return 0;
}
