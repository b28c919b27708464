/*
 * Writes a load case out as a plain text model file and solves it in a forked child process.
 * RunLegacyCase takes the loads from CaseNodalLoads, lets LegacyModelText turn them and the model
 * into text, writes that to a file and forks. The child's answer is the text it sends through a
 * pipe, empty for a solved run, so the parent drains the pipe first and collects the exit status
 * after it.
 */
#include "spframe_tool/study_legacy.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "spframe_tool/model_run.h"
#include "spframe_tool/run_results.h"
#include "spframe_tool/study_solve.h"
#include "spframe_tool/tool_error.h"

namespace tool {

namespace {

using ld = long double;

// Negative zero compares equal to zero, so it is replaced and no -0 reaches the file.
std::string Number(float value) { return ShortNumber(value == 0.0f ? 0.0f : value); }

}  // namespace

// Loads and supports are gathered first, because their record counts stand in the head of the
// text, ahead of the tables themselves.
std::string LegacyModelText(const analysis::FrameModel& model, const std::vector<double>& loads) {
  const auto nodes = static_cast<std::int32_t>(std::floor(model.node_count));
  const auto members = static_cast<std::int32_t>(std::floor(model.member_count));
  const auto sections = static_cast<std::int32_t>(std::floor(model.section_count));
  std::string load_lines, support_lines;
  int load_records = 0, support_records = 0;
  for (std::int32_t v = 1; v <= nodes; ++v) {
    std::string fields;
    bool any = false;
    for (int k = 1; k <= 6; ++k) {
      // Loads are numbered from 1 by degree of freedom, with slot 0 unused: node 2, component 3 is
      // 6 * 1 + 3 = 9. An index past the end of the vector reads as a zero load.
      const auto d = static_cast<std::size_t>(6 * (v - 1) + k);
      const float value = d < loads.size() ? static_cast<float>(loads[d]) : 0.0f;
      any = any || value != 0.0f;
      fields += "," + Number(value);
    }
    if (any) {
      load_lines += std::to_string(v) + fields + "\r\n";
      ++load_records;
    }
    fields.clear();
    any = false;
    for (int k = 1; k <= 6; ++k) {
      const float flag = model.restraint[analysis::ComponentSlot(k)].At(static_cast<ld>(v));
      any = any || flag != 0.0f;
      fields += "," + Number(flag);
    }
    if (any) {
      support_lines += std::to_string(v) + fields + "\r\n";
      ++support_records;
    }
  }
  // Every count must be at least 1: a case without loads has one of zeros.
  if (load_records == 0) {
    load_lines = "1,0,0,0,0,0,0\r\n";
    load_records = 1;
  }
  std::string text = "SPF\r\n";
  text += "nodes," + std::to_string(nodes) + "\r\n";
  text += "members," + std::to_string(members) + "\r\n";
  text += "sections," + std::to_string(sections) + "\r\n";
  text += "loads," + std::to_string(load_records) + "\r\n";
  // Without supports the count is still 1 and has to agree with the row of zeros written at the
  // end.
  text += "supports," + std::to_string(std::max(support_records, 1)) + "\r\n";
  text += "node number X(m) Y(m) Z(m)\r\n";
  for (std::int32_t v = 1; v <= nodes; ++v) {
    text += std::to_string(v) + "," + Number(model.node.x(v)) + "," + Number(model.node.y(v)) +
            "," + Number(model.node.z(v)) + "\r\n";
  }
  text += "member number i j ends section angle\r\n";
  for (std::int32_t m = 1; m <= members; ++m) {
    text += std::to_string(m) + "," + Number(model.member.first_node(m)) + "," +
            Number(model.member.second_node(m)) + "," + model.member.release_code(m) + "," +
            Number(model.member.section_number(m)) + "," + Number(model.member.rotation_angle(m)) +
            "\r\n";
  }
  text += "section number A Iy Iz J E G\r\n";
  for (std::int32_t s = 1; s <= sections; ++s) {
    const analysis::SectionTables& t = model.section;
    text += std::to_string(s) + "," + Number(t.A(s)) + "," + Number(t.Iy(s)) + "," +
            Number(t.Iz(s)) + "," + Number(t.J(s)) + "," + Number(t.E(s)) + "," + Number(t.G(s)) +
            "\r\n";
  }
  text += "load node Fx(t) Fy(t) Fz(t) Mx(t cm) My(t cm) Mz(t cm)\r\n" + load_lines;
  text += "support node ux uy uz rx ry rz\r\n";
  text += support_records > 0 ? support_lines : "1,0,0,0,0,0,0\r\n";
  return text;
}

std::string RunLegacyCase(const StudyDefinition& study, const LoadCase& lc, const std::string& dir,
                          int threads) {
  std::string failure;
  const std::vector<double> loads = CaseNodalLoads(study.model, lc, failure);
  if (!failure.empty()) return failure;
  const std::string model = dir + "/" + lc.name + ".spf";
  {
    // The block closes the stream, which flushes the file before the child opens it by name.
    std::ofstream file(model, std::ios::binary);
    const std::string text = LegacyModelText(study.model, loads);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!file) throw InputError("cannot write " + model);
  }
  // The run enters its folder and owns the process's console: a child of its own.
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw InputError("cannot start the run of " + model);
  const pid_t child = ::fork();
  if (child < 0) throw InputError("cannot start the run of " + model);
  if (child == 0) {
    ::close(pipe_fds[0]);
    const ModelRun run = RunModelIn(model, dir, threads, true);
    // An empty text is the sign of success for the parent, so only an unsolved run sends its
    // reason.
    const std::string reason = run.end == RunEnd::Solved ? "" : run.reason;
    [[maybe_unused]] const ssize_t written = ::write(pipe_fds[1], reason.data(), reason.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  // The loop ends when no write end is left open, which is why the parent closed its own copy
  // above. Reading comes before waitpid, since a child blocked on a full pipe would never exit.
  std::string reason;
  char buffer[512];
  for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    reason.append(buffer, static_cast<std::size_t>(got));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child that was killed by a signal may have sent nothing, and its empty reason would pass for
  // success without this test.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "the run of " + model + " ended abnormally";
  return reason;
}

}  // namespace tool
