#include "spframe_tool/study_folder.h"

#include <stdlib.h>

#include <fstream>
#include <functional>
#include <memory>

#include "spframe_tool/ordered_file.h"
#include "spframe_tool/study_diagrams.h"
#include "spframe_tool/study_json.h"
#include "spframe_tool/study_legacy.h"
#include "spframe_tool/study_output.h"
#include "spframe_tool/tool_error.h"
#include "threads/cpus.h"
#include "threads/each_item.h"

namespace tool {

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) throw InputError("cannot write " + path.string());
}

// An empty folder of a hidden name beside `target`: ".NAME.KIND-XXXXXX".
fs::path HiddenFolderBeside(const fs::path& target, const char* kind) {
  std::string pattern =
      (target.parent_path() / ("." + target.filename().string() + "." + kind + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw InputError("cannot write into " + target.parent_path().string());
  }
  return pattern;
}

// A job that makes piece k of an ordered file and hands it in; should making
// it fail, the file fails, so that no later piece waits for it.
std::function<void()> PieceJob(OrderedFile& file, std::size_t k,
                               std::function<std::string()> make) {
  return [&file, k, make = std::move(make)] {
    try {
      file.Put(k, make());
    } catch (...) {
      file.Fail();
      throw;
    }
  };
}

// Members per piece of an envelope's diagram tables.
constexpr std::size_t kDiagramMembersPerPiece = 128;

// The jobs of an envelope's diagram tables, a run of members each, the files
// they go into kept in `tables`; each job leaves its members' extremes in
// `along`.
void EnvelopeDiagramJobs(const StudyDefinition& study, const StudyResults& results,
                         const EnvelopeResults& e, const fs::path& dir,
                         std::vector<std::unique_ptr<OrderedFile>>& tables,
                         std::vector<AlongMember>& along,
                         std::vector<std::function<void()>>& jobs) {
  const std::size_t members = e.end_force_max.size();
  along.assign(members, {});
  const std::size_t pieces = (members + kDiagramMembersPerPiece - 1) / kDiagramMembersPerPiece;
  std::vector<std::string> between(pieces + 1);
  between[0] = kEnvelopeDiagramHeader;
  OrderedFile& max =
      *tables.emplace_back(std::make_unique<OrderedFile>(dir / "diagrams_max.csv", between));
  OrderedFile& min =
      *tables.emplace_back(std::make_unique<OrderedFile>(dir / "diagrams_min.csv", between));
  for (std::size_t k = 0; k < pieces; ++k) {
    jobs.push_back([&study, &results, &e, &max, &min, &along, members, k] {
      try {
        const std::size_t first = k * kDiagramMembersPerPiece;
        const auto rows = EnvelopeDiagramRows(
            study, results, e, first, std::min(members, first + kDiagramMembersPerPiece), along);
        max.Put(k, rows[0]);
        min.Put(k, rows[1]);
      } catch (...) {
        max.Fail();
        min.Fail();
        throw;
      }
    });
  }
}

// Every file of the folder, each written whole by one job or in pieces made in
// order (report.txt and study.json, one piece per state and envelope; an
// envelope's diagram tables, a run of members per piece), the ordered files
// beyond the two kept in `tables`. The largest come first, so that the last
// jobs to start are short ones. The envelopes' pieces of report.txt are left
// to the caller: they need the extremes along the members (`along`, one list
// per envelope) that the jobs find.
std::vector<std::function<void()>> FileJobs(const StudyDefinition& study,
                                            const StudyResults& results, const fs::path& partial,
                                            OrderedFile& json, OrderedFile& report,
                                            std::vector<std::unique_ptr<OrderedFile>>& tables,
                                            std::vector<std::vector<AlongMember>>& along) {
  std::vector<const LoadState*> states;
  for (const LoadState& s : results.cases) states.push_back(&s);
  for (const LoadState& s : results.combinations) states.push_back(&s);
  std::vector<std::function<void()>> large, small;
  for (std::size_t k = 0; k < states.size(); ++k) {
    const LoadState& s = *states[k];
    const fs::path dir = partial / s.name;
    fs::create_directory(dir);
    large.push_back(PieceJob(json, k, [&s] { return StateJson(s); }));
    small.push_back(PieceJob(report, k, [&s] { return StateReport(s); }));
    if (!s.solved) {
      small.push_back([&s, dir] { WriteFile(dir / "failure.txt", s.failure + "\n"); });
      continue;
    }
    large.insert(large.begin(), [&study, &results, &s, dir] {
      WriteDiagramsCsv(study, results.cases, s, (dir / "diagrams.csv").string());
    });
    small.push_back([&s, dir] {
      WriteFile(dir / "displacements.csv", DisplacementsCsv(s));
      WriteFile(dir / "member_end_forces.csv", EndForcesCsv(s));
      WriteFile(dir / "reactions.csv", ReactionsCsv(s));
    });
  }
  for (std::size_t k = 0; k < results.envelopes.size(); ++k) {
    const EnvelopeResults& e = results.envelopes[k];
    const fs::path dir = partial / e.name;
    fs::create_directory(dir);
    const std::size_t piece = states.size() + k;
    EnvelopeDiagramJobs(study, results, e, dir, tables, along[k], large);
    large.push_back(PieceJob(json, piece, [&e] { return EnvelopeJson(e); }));
    for (std::size_t t = 0; t < EnvelopeTableNames().size(); ++t) {
      small.push_back(
          [&e, t, dir] { WriteFile(dir / EnvelopeTableNames()[t], EnvelopeTable(e, t)); });
    }
  }
  large.insert(large.end(), small.begin(), small.end());
  return large;
}

// What study.json holds between its pieces: the opening, the lists of cases,
// combinations and envelopes with the pieces of each joined by ",\n", the end.
std::vector<std::string> JsonLayout(const StudyResults& results) {
  const std::size_t lists[3] = {results.cases.size(), results.combinations.size(),
                                results.envelopes.size()};
  const char* openings[3] = {",\n \"cases\": [\n", "\n ],\n \"combinations\": [\n",
                             "\n ],\n \"envelopes\": [\n"};
  std::vector<std::string> between;
  std::string pending = StudyJsonHead(results);
  for (std::size_t l = 0; l < 3; ++l) {
    pending += openings[l];
    for (std::size_t k = 0; k < lists[l]; ++k) {
      between.push_back(pending + (k > 0 ? ",\n" : ""));
      pending.clear();
    }
  }
  between.push_back(pending + "\n ]\n}\n");
  return between;
}

// Puts the finished folder in its place. An old folder is first moved aside,
// and back should the new one not go in; once replaced it is removed, its
// folders side by side.
void PutInPlace(const fs::path& partial, const fs::path& target, const std::string& folder,
                bool force, int threads) {
  std::error_code error;
  fs::path old;
  if (force && fs::exists(fs::symlink_status(target, error))) {
    old = HiddenFolderBeside(target, "old");
    fs::rename(target, old, error);
    if (error) throw InputError("cannot replace " + folder + ": " + error.message());
  }
  fs::rename(partial, target, error);
  if (error) {
    std::error_code ignored;
    if (!old.empty()) fs::rename(old, target, ignored);
    throw InputError("cannot write " + folder + ": " + error.message());
  }
  if (old.empty()) return;
  std::vector<fs::path> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(old, error)) {
    entries.push_back(entry.path());
  }
  threads::ForEachItem(static_cast<std::int32_t>(entries.size()), threads, [&](std::int32_t k) {
    std::error_code ignored;
    fs::remove_all(entries[static_cast<std::size_t>(k)], ignored);
  });
  fs::remove_all(old, error);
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

void WriteStudyFolder(const StudyDefinition& study, const StudyResults& results,
                      const std::string& folder, bool force, int thread_setting, bool legacy) {
  CheckOutputFolder(folder, force);
  const fs::path target = fs::absolute(folder);
  const fs::path partial = HiddenFolderBeside(target, "partial");
  fs::permissions(partial, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  try {
    const int threads = threads::ThreadCount(thread_setting);
    const std::size_t parts =
        results.cases.size() + results.combinations.size() + results.envelopes.size();
    std::vector<std::string> report_layout(parts + 1);
    report_layout[0] = ReportHead(study, results);
    OrderedFile report(partial / "report.txt", std::move(report_layout));
    OrderedFile json(partial / "study.json", JsonLayout(results));
    std::vector<std::unique_ptr<OrderedFile>> tables;
    std::vector<std::vector<AlongMember>> along(results.envelopes.size());
    const std::vector<std::function<void()>> jobs =
        FileJobs(study, results, partial, json, report, tables, along);
    threads::ForEachItem(static_cast<std::int32_t>(jobs.size()), threads,
                         [&jobs](std::int32_t k) { jobs[static_cast<std::size_t>(k)](); });
    const std::size_t states = results.cases.size() + results.combinations.size();
    for (std::size_t k = 0; k < results.envelopes.size(); ++k) {
      report.Put(states + k, EnvelopeReport(results.envelopes[k], along[k]));
    }
    report.Close();
    json.Close();
    for (const auto& table : tables) table->Close();
    if (legacy) {
      for (const LoadCase& lc : study.cases) {
        const fs::path dir = partial / lc.name / "legacy";
        fs::create_directories(dir);
        const std::string reason = RunLegacyCase(study, lc, dir.string(), thread_setting);
        if (!reason.empty()) WriteFile(dir / "failure.txt", reason + "\n");
      }
    }
    PutInPlace(partial, target, folder, force, threads);
  } catch (const fs::filesystem_error& e) {
    std::error_code error;
    fs::remove_all(partial, error);
    throw InputError("cannot write " + folder + ": " + e.code().message() + " (" +
                     e.path1().filename().string() + ")");
  } catch (...) {
    std::error_code error;
    fs::remove_all(partial, error);
    throw;
  }
}

}  // namespace tool
