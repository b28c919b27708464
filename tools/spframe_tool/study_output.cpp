#include "spframe_tool/study_output.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "spframe_tool/run_results.h"
#include "spframe_tool/study_json.h"
#include "spframe_tool/study_legacy.h"
#include "spframe_tool/tool_error.h"
#include "threads/cpus.h"
#include "threads/thread.h"

namespace tool {

namespace fs = std::filesystem;

namespace {

const char* kComponents[6] = {"N", "Qy", "Qz", "Mt", "My", "Mz"};
const char* kDirections[6] = {"ux", "uy", "uz", "rx", "ry", "rz"};
const char* kReactionNames[6] = {"Fx", "Fy", "Fz", "Mx", "My", "Mz"};

// The shortest text that reads back as the value; a negative zero as 0.
std::string Cell(double x) { return ShortNumber(x == 0.0 ? 0.0 : x); }

void Cells(std::string& out, const Six& v) {
  for (const double x : v) {
    out += ',';
    out += Cell(x);
  }
}

// Positions along a member where its diagram is written: the regular stations,
// where a load starts or ends, and where a value is largest or smallest between
// them. A concentrated load's place is written twice: before and after it.
struct Place {
  double x;
  bool after;
  bool operator<(const Place& o) const { return x < o.x || (x == o.x && after < o.after); }
  bool operator==(const Place& o) const { return x == o.x && after == o.after; }
};

std::vector<Place> PlacesOf(double length, int stations, const std::vector<MemberLoad>& loads,
                            const EndForces12& ends) {
  std::vector<double> breaks = {0.0, length};
  std::vector<Place> places;
  for (int k = 0; k <= stations; ++k) places.push_back({length * k / stations, false});
  for (const MemberLoad& load : loads) {
    breaks.push_back(load.from);
    if (load.kind == MemberLoad::Kind::Distributed) {
      breaks.push_back(load.to);
      places.push_back({load.from, false});
      places.push_back({load.to, false});
    } else {
      places.push_back({load.from, false});
      places.push_back({load.from, true});
    }
  }
  std::sort(breaks.begin(), breaks.end());
  breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
  // Between breaks each value is a polynomial of degree 3 at most: fitted at
  // four points, its derivative's roots are its extremes there.
  for (std::size_t b = 0; b + 1 < breaks.size(); ++b) {
    const double p = breaks[b], q = breaks[b + 1];
    if (q - p <= length * 1e-9) continue;
    std::array<SectionValues6, 4> f;
    for (std::size_t k = 0; k < 4; ++k) {
      f[k] = SectionForces(ends, loads, p + (q - p) * static_cast<double>(k) / 3.0, k == 0);
    }
    for (std::size_t c = 0; c < 6; ++c) {
      const long double f0 = static_cast<long double>(f[0][c]),
                        f1 = static_cast<long double>(f[1][c]),
                        f2 = static_cast<long double>(f[2][c]),
                        f3 = static_cast<long double>(f[3][c]);
      const long double a = (-11 * f0 + 18 * f1 - 9 * f2 + 2 * f3) / 2;
      const long double bq = (18 * f0 - 45 * f1 + 36 * f2 - 9 * f3) / 2;
      const long double cc = (-9 * f0 + 27 * f1 - 27 * f2 + 9 * f3) / 2;
      const long double scale = std::fabs(a) + std::fabs(bq) + std::fabs(cc);
      if (scale == 0) continue;
      std::vector<long double> roots;
      if (std::fabs(cc) < 1e-9L * scale) {
        if (std::fabs(bq) >= 1e-9L * scale) roots.push_back(-a / (2 * bq));
      } else {
        const long double disc = 4 * bq * bq - 12 * cc * a;
        if (disc >= 0) {
          const long double r = std::sqrt(disc);
          roots.push_back((-2 * bq + r) / (6 * cc));
          roots.push_back((-2 * bq - r) / (6 * cc));
        }
      }
      for (const long double t : roots) {
        if (t > 1e-6L && t < 1 - 1e-6L)
          places.push_back({static_cast<double>(static_cast<long double>(p) +
                                                static_cast<long double>(q - p) * t),
                            false});
      }
    }
  }
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  return places;
}

// A value with `digits` decimals; one that shows as zero has no sign.
std::string Fixed(double v, int width, int digits) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%*.*f", width, digits, v);
  if (std::strspn(buffer, " -0.") == std::strlen(buffer)) {
    std::snprintf(buffer, sizeof buffer, "%*.*f", width, digits, 0.0);
  }
  return buffer;
}

std::string Sci(double v, int width) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%*.4e", width, v == 0.0 ? 0.0 : v);
  return buffer;
}

std::string Heading(const char* first, const char* second, const char* const names[6]) {
  std::string line = "  ";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%8s", first);
  line += buffer;
  if (second != nullptr) {
    std::snprintf(buffer, sizeof buffer, "%4s", second);
    line += buffer;
  }
  for (int c = 0; c < 6; ++c) {
    std::snprintf(buffer, sizeof buffer, "%12s", names[c]);
    line += buffer;
  }
  return line + "\n";
}

std::string Title(const LoadState& s) {
  std::string line = (s.combination ? "Combination " : "Load case ") + s.name;
  if (s.combination) {
    line += " =";
    bool first = true;
    for (const auto& [name, factor] : s.factors) {
      line += (first ? " " : (factor < 0 ? " - " : " + ")) +
              ShortNumber(first ? factor : std::fabs(factor)) + " " + name;
      first = false;
    }
  }
  if (!s.title.empty()) line += ": " + s.title;
  return line + "\n";
}

std::string StateReport(const LoadState& s) {
  std::string out = Title(s);
  if (!s.solved) return out + "  no results: " + s.failure + "\n\n";
  out += "\n  Displacements (structure axes; ux uy uz in cm, rx ry rz in rad; - a free unknown)\n";
  out += Heading("node", nullptr, kDirections);
  for (std::size_t v = 0; v < s.displacement.size(); ++v) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "  %8zu", v + 1);
    out += buffer;
    for (std::size_t c = 0; c < 6; ++c)
      out += s.free[v][c] ? std::string(11, ' ') + "-" : " " + Sci(s.displacement[v][c], 11);
    out += '\n';
  }
  out +=
      "\n  Member end forces (member axes; N Qy Qz in t, Mt My Mz in t m; what the node exerts on "
      "the end)\n";
  out += Heading("member", "end", kComponents);
  for (std::size_t m = 0; m < s.end_forces.size(); ++m) {
    for (int end = 0; end < 2; ++end) {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "  %8zu%4s", m + 1, end == 0 ? "i" : "j");
      out += buffer;
      for (const double x : s.end_forces[m][static_cast<std::size_t>(end)])
        out += " " + Fixed(x, 11, 4);
      out += '\n';
    }
  }
  out +=
      "\n  Support reactions (structure axes; Fx Fy Fz in t, Mx My Mz in t m; - a free "
      "direction)\n";
  out += Heading("node", nullptr, kReactionNames);
  for (const StateReaction& r : s.reactions) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "  %8d", r.node);
    out += buffer;
    for (std::size_t c = 0; c < 6; ++c)
      out += r.restrained[c] ? " " + Fixed(r.value[c], 11, 4) : std::string(11, ' ') + "-";
    out += '\n';
  }
  const StateEquilibrium& q = s.equilibrium;
  out += "\n  Equilibrium (sums over the frame; moments about the origin, t m)\n";
  out += Heading("", nullptr, kReactionNames);
  const auto row = [&](const char* name, const Six& v) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "  %-8s", name);
    out += buffer;
    for (const double x : v) out += " " + Fixed(x, 11, 4);
    out += '\n';
  };
  row("loads", q.loads);
  row("reactions", q.reactions);
  row("residual", q.residual);
  char buffer[128];
  std::snprintf(buffer, sizeof buffer,
                "  residual relative to the largest load: forces %.2e, moments %.2e\n\n",
                q.relative_force, q.relative_moment);
  return out + buffer;
}

std::string EnvelopeReport(const EnvelopeResults& e) {
  std::string out = "Envelope " + e.name + " over";
  for (const std::string& c : e.combinations) out += " " + c;
  out +=
      "\n\n  Member end forces, largest and smallest (member axes; t, t m), each with its "
      "combination\n";
  for (std::size_t m = 0; m < e.end_force_max.size(); ++m) {
    for (int end = 0; end < 2; ++end) {
      const auto k = static_cast<std::size_t>(end);
      char buffer[48];
      std::snprintf(buffer, sizeof buffer, "  member %zu end %s\n", m + 1, end == 0 ? "i" : "j");
      out += buffer;
      for (std::size_t c = 0; c < 6; ++c) {
        std::snprintf(buffer, sizeof buffer, "    %-3s", kComponents[c]);
        out += buffer + Fixed(e.end_force_max[m][k][c], 11, 4) + " (" +
               e.end_force_max_by[m][k][c] + ")  " + Fixed(e.end_force_min[m][k][c], 11, 4) + " (" +
               e.end_force_min_by[m][k][c] + ")\n";
      }
    }
  }
  return out + "\n";
}

// Runs work(k) for k = 0..count - 1 on `threads` threads.
template <class Work>
void ForEachOnThreads(std::size_t count, int threads, Work&& work) {
  const std::size_t team =
      std::min<std::size_t>(count, static_cast<std::size_t>(std::max(1, threads)));
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_lock;
  const auto run = [&] {
    for (std::size_t k; (k = next++) < count;) {
      try {
        work(k);
      } catch (...) {
        std::lock_guard<std::mutex> lock(failure_lock);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  // A thread the system refuses leaves its share to the others.
  std::vector<threads::Thread> helpers(team > 0 ? team - 1 : 0);
  for (threads::Thread& helper : helpers) helper.Start(run);
  run();
  for (threads::Thread& helper : helpers) helper.Join();
  if (failure) std::rethrow_exception(failure);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) throw InputError("cannot write " + path.string());
}

// A file written in pieces of about a megabyte, so that a large table is never
// held whole.
class ChunkedFile {
 public:
  explicit ChunkedFile(const std::string& path)
      : path_(path), file_(path, std::ios::binary | std::ios::trunc) {}
  void Add(const std::string& text) {
    buffer_ += text;
    if (buffer_.size() >= (std::size_t{1} << 20)) Flush();
  }
  void Close() {
    Flush();
    file_.close();
    if (!file_) throw InputError("cannot write " + path_);
  }

 private:
  void Flush() {
    file_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }
  std::string path_;
  std::ofstream file_;
  std::string buffer_;
};

// Appends the files `parts` to `file`, separated by `between`, and removes them.
void Join(ChunkedFile& file, const std::vector<fs::path>& parts, const std::string& between) {
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) file.Add(between);
    std::ifstream part(parts[k], std::ios::binary);
    std::string chunk(std::size_t{1} << 20, '\0');
    while (part.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) ||
           part.gcount() > 0) {
      file.Add(chunk.substr(0, static_cast<std::size_t>(part.gcount())));
    }
    part.close();
    fs::remove(parts[k]);
  }
}

std::string EnvelopeCsv(const std::vector<std::array<Six, 2>>& values,
                        const std::vector<std::array<std::array<std::string, 6>, 2>>& by) {
  std::string out = "member,end,N,Qy,Qz,Mt,My,Mz,combination\n";
  for (std::size_t m = 0; m < values.size(); ++m) {
    for (std::size_t end = 0; end < 2; ++end) {
      out += std::to_string(m + 1) + (end == 0 ? ",i" : ",j");
      Cells(out, values[m][end]);
      out += ',';
      for (std::size_t c = 0; c < 6; ++c) out += (c == 0 ? "" : ";") + by[m][end][c];
      out += '\n';
    }
  }
  return out;
}

std::string NodeEnvelopeCsv(const char* first, const char* const names[6],
                            const std::vector<std::pair<std::int32_t, Six>>& values,
                            const std::vector<std::array<std::string, 6>>& by) {
  std::string out = first;
  for (int c = 0; c < 6; ++c) out += std::string(",") + names[c];
  out += ",combination\n";
  for (std::size_t k = 0; k < values.size(); ++k) {
    out += std::to_string(values[k].first);
    Cells(out, values[k].second);
    out += ',';
    for (std::size_t c = 0; c < 6; ++c) out += (c == 0 ? "" : ";") + by[k][c];
    out += '\n';
  }
  return out;
}

void WriteEnvelope(const EnvelopeResults& e, const fs::path& dir) {
  fs::create_directory(dir);
  WriteFile(dir / "member_end_forces_max.csv", EnvelopeCsv(e.end_force_max, e.end_force_max_by));
  WriteFile(dir / "member_end_forces_min.csv", EnvelopeCsv(e.end_force_min, e.end_force_min_by));
  const auto nodes = [](const std::vector<Six>& v) {
    std::vector<std::pair<std::int32_t, Six>> out;
    for (std::size_t k = 0; k < v.size(); ++k)
      out.emplace_back(static_cast<std::int32_t>(k + 1), v[k]);
    return out;
  };
  const auto supports = [](const std::vector<StateReaction>& v) {
    std::vector<std::pair<std::int32_t, Six>> out;
    for (const StateReaction& r : v) out.emplace_back(r.node, r.value);
    return out;
  };
  WriteFile(dir / "displacements_max.csv",
            NodeEnvelopeCsv("node", kDirections, nodes(e.displacement_max), e.displacement_max_by));
  WriteFile(dir / "displacements_min.csv",
            NodeEnvelopeCsv("node", kDirections, nodes(e.displacement_min), e.displacement_min_by));
  WriteFile(dir / "reactions_max.csv",
            NodeEnvelopeCsv("node", kReactionNames, supports(e.reaction_max), e.reaction_max_by));
  WriteFile(dir / "reactions_min.csv",
            NodeEnvelopeCsv("node", kReactionNames, supports(e.reaction_min), e.reaction_min_by));
}

}  // namespace

std::string StudyOutputFolder(const std::string& study_path, const std::string& out) {
  if (!out.empty()) return out;
  const fs::path path(study_path);
  return (path.parent_path() / path.stem()).string();
}

void CheckOutputFolder(const std::string& folder, bool force) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(folder, error);
  if (!fs::exists(status)) return;
  if (!force) throw InputError(folder + " exists; --force replaces it");
  if (!fs::is_directory(status)) throw InputError(folder + " exists and is not a folder");
}

std::string DisplacementsCsv(const LoadState& s) {
  std::string out = "node,ux,uy,uz,rx,ry,rz\n";
  for (std::size_t v = 0; v < s.displacement.size(); ++v) {
    out += std::to_string(v + 1);
    for (std::size_t c = 0; c < 6; ++c) {
      out += ',';
      if (!s.free[v][c]) out += Cell(s.displacement[v][c]);
    }
    out += '\n';
  }
  return out;
}

std::string EndForcesCsv(const LoadState& s) {
  std::string out = "member,end,N,Qy,Qz,Mt,My,Mz\n";
  for (std::size_t m = 0; m < s.end_forces.size(); ++m) {
    for (std::size_t end = 0; end < 2; ++end) {
      out += std::to_string(m + 1) + (end == 0 ? ",i" : ",j");
      Cells(out, s.end_forces[m][end]);
      out += '\n';
    }
  }
  return out;
}

std::string ReactionsCsv(const LoadState& s) {
  std::string out = "node,Fx,Fy,Fz,Mx,My,Mz\n";
  for (const StateReaction& r : s.reactions) {
    out += std::to_string(r.node);
    Cells(out, r.value);
    out += '\n';
  }
  return out;
}

void WriteDiagramsCsv(const StudyDefinition& study, const std::vector<LoadState>& cases,
                      const LoadState& s, const std::string& path) {
  ChunkedFile file(path);
  file.Add("member,x,N,Qy,Qz,Mt,My,Mz\n");
  std::string out;
  for (std::size_t m = 0; m < s.end_forces.size(); ++m) {
    const auto member = static_cast<std::int32_t>(m + 1);
    const double length = MemberLength(study.model, member);
    EndForces12 ends{};
    for (std::size_t c = 0; c < 6; ++c) {
      ends[c] = s.end_forces[m][0][c];
      ends[c + 6] = s.end_forces[m][1][c];
    }
    const std::vector<MemberLoad> loads = CombinedMemberLoads(cases, s, m);
    out.clear();
    for (const Place& p : PlacesOf(length, study.stations, loads, ends)) {
      out += std::to_string(member) + ',' + Cell(p.x);
      Cells(out, SectionForces(ends, loads, p.x, p.after));
      out += '\n';
    }
    file.Add(out);
  }
  file.Close();
}

std::string StudyCounts(const StudyResults& results) {
  const auto counted = [](std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  return counted(results.cases.size(), "load case", "load cases") + ", " +
         counted(results.combinations.size(), "combination", "combinations") + ", " +
         counted(results.envelopes.size(), "envelope", "envelopes");
}

std::string ReportHead(const StudyDefinition& study, const StudyResults& results) {
  std::string out = "Study " + study.study_path + ", model " + study.model_path + "\n";
  out += "Units: displacements cm, rotations rad, forces t, moments t m, positions m\n";
  out += StudyCounts(results) + "\n\n";
  return out;
}

std::string StudyReport(const StudyDefinition& study, const StudyResults& results) {
  std::string out = ReportHead(study, results);
  for (const LoadState& s : results.cases) out += StateReport(s);
  for (const LoadState& s : results.combinations) out += StateReport(s);
  for (const EnvelopeResults& e : results.envelopes) out += EnvelopeReport(e);
  return out;
}

void WriteStudyFolder(const StudyDefinition& study, const StudyResults& results,
                      const std::string& folder, bool force, int thread_setting, bool legacy) {
  CheckOutputFolder(folder, force);
  const fs::path target = fs::absolute(folder);
  std::string pattern =
      (target.parent_path() / ("." + target.filename().string() + ".partial-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw InputError("cannot write into " + target.parent_path().string());
  }
  const fs::path partial = pattern;
  fs::permissions(partial, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  try {
    std::vector<const LoadState*> states;
    for (const LoadState& s : results.cases) states.push_back(&s);
    for (const LoadState& s : results.combinations) states.push_back(&s);
    const std::size_t count = states.size() + results.envelopes.size();
    std::vector<fs::path> json(count), report(count);
    for (std::size_t k = 0; k < count; ++k) {
      json[k] = partial / (".json-" + std::to_string(k));
      report[k] = partial / (".report-" + std::to_string(k));
    }
    // Each state's tables, JSON and report text on its own, side by side.
    ForEachOnThreads(count, threads::ThreadCount(thread_setting), [&](std::size_t k) {
      if (k >= states.size()) {
        const EnvelopeResults& e = results.envelopes[k - states.size()];
        WriteEnvelope(e, partial / e.name);
        WriteFile(json[k], EnvelopeJson(e));
        WriteFile(report[k], EnvelopeReport(e));
        return;
      }
      const LoadState& s = *states[k];
      WriteFile(json[k], StateJson(s));
      WriteFile(report[k], StateReport(s));
      const fs::path dir = partial / s.name;
      fs::create_directory(dir);
      if (!s.solved) {
        WriteFile(dir / "failure.txt", s.failure + "\n");
        return;
      }
      WriteFile(dir / "displacements.csv", DisplacementsCsv(s));
      WriteFile(dir / "member_end_forces.csv", EndForcesCsv(s));
      WriteFile(dir / "reactions.csv", ReactionsCsv(s));
      WriteDiagramsCsv(study, results.cases, s, (dir / "diagrams.csv").string());
    });
    if (legacy) {
      for (const LoadCase& lc : study.cases) {
        const fs::path dir = partial / lc.name / "legacy";
        fs::create_directories(dir);
        const std::string reason = RunLegacyCase(study, lc, dir.string(), thread_setting);
        if (!reason.empty()) WriteFile(dir / "failure.txt", reason + "\n");
      }
    }
    const auto part = [](const std::vector<fs::path>& all, std::size_t from, std::size_t to) {
      return std::vector<fs::path>(all.begin() + static_cast<std::ptrdiff_t>(from),
                                   all.begin() + static_cast<std::ptrdiff_t>(to));
    };
    ChunkedFile text((partial / "report.txt").string());
    text.Add(ReportHead(study, results));
    Join(text, report, "");
    text.Close();
    const std::size_t cases = results.cases.size();
    ChunkedFile document((partial / "study.json").string());
    document.Add(StudyJsonHead(results) + ",\n \"cases\": [\n");
    Join(document, part(json, 0, cases), ",\n");
    document.Add("\n ],\n \"combinations\": [\n");
    Join(document, part(json, cases, states.size()), ",\n");
    document.Add("\n ],\n \"envelopes\": [\n");
    Join(document, part(json, states.size(), count), ",\n");
    document.Add("\n ]\n}\n");
    document.Close();
    std::error_code error;
    if (force) fs::remove_all(target, error);
    fs::rename(partial, target, error);
    if (error) throw InputError("cannot write " + folder + ": " + error.message());
  } catch (...) {
    std::error_code error;
    fs::remove_all(partial, error);
    throw;
  }
}

std::vector<DiagramPoint> ReadDiagrams(const std::string& state_folder) {
  const std::string path = state_folder + "/diagrams.csv";
  std::ifstream file(path, std::ios::binary);
  if (!file) throw InputError("no diagrams in " + state_folder);
  std::vector<DiagramPoint> points;
  std::string line;
  std::getline(file, line);
  while (std::getline(file, line)) {
    std::stringstream cells(line);
    std::string cell;
    DiagramPoint p;
    std::getline(cells, cell, ',');
    p.member = std::stoi(cell);
    std::getline(cells, cell, ',');
    p.x = std::stod(cell);
    for (double& v : p.value) {
      if (!std::getline(cells, cell, ',')) throw InputError(path + ": a row is short");
      v = std::stod(cell);
    }
    points.push_back(p);
  }
  return points;
}

}  // namespace tool
