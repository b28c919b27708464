// spframe-tool's study reader on arbitrary bytes, against the portal example:
// it returns a study whose loads lie on their members, or raises InputError,
// nothing else; a study that reads is solved, again with InputError as the
// only failure, and every case either has results or says why not.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_property.h"
#include "spframe_tool/model_source.h"
#include "spframe_tool/study_definition.h"
#include "spframe_tool/study_solve.h"
#include "spframe_tool/tool_error.h"

namespace {

constexpr std::size_t kMaxBytes = 1 << 14;

using fuzz::Fail;

const char kPortal[] =
    "SPF\r\nn,4\r\nm,3\r\ns,2\r\nl,2\r\nq,2\r\nnodes\r\n1,0,0,0\r\n2,0,0,4\r\n3,6,0,4\r\n"
    "4,6,0,0\r\nmembers\r\n1,1,2,0000,1,0\r\n2,2,3,1010,2,0\r\n3,4,3,1111,1,0\r\nsections\r\n"
    "1,118.4,20200,6750,80,2100,810\r\n2,72.38,11300,1600,40,2100,810\r\nloads\r\n"
    "2,2,0,-5,0,0,0\r\n3,0,0,-5,0,0,0\r\nsupports\r\n1,1,1,1,1,1,1\r\n4,1,1,1,1,1,1\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxBytes) return 0;
  static const analysis::FrameModel model = tool::ReadModelText(kPortal, "portal.spf");
  const std::string text(reinterpret_cast<const char*>(data), size);
  tool::StudyDefinition study;
  try {
    study = tool::ReadStudyText(text, "fuzz.toml", model, "portal.spf");
  } catch (const tool::InputError&) {
    return 0;
  }
  for (const tool::LoadCase& lc : study.cases) {
    for (std::size_t m = 1; m < lc.member_loads.size(); ++m) {
      const double length = tool::MemberLength(model, static_cast<std::int32_t>(m));
      for (const tool::MemberLoad& load : lc.member_loads[m]) {
        if (!(load.from >= 0 && load.from <= length && load.to <= length))
          Fail("load off its member");
        if (load.kind == tool::MemberLoad::Kind::Distributed && load.to < load.from) {
          Fail("load ends before it starts");
        }
      }
    }
  }
  try {
    const tool::StudyResults results = tool::SolveStudy(study);
    for (const tool::LoadState& s : results.cases) {
      if (!s.solved && s.failure.empty()) Fail("a case without results says nothing");
    }
  } catch (const tool::InputError&) {
  }
  return 0;
}
