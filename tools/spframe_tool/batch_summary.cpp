/*
 * Turns the JSON results of a batch into a summary for a person or a script. For a run, the
 * results are first matched with their jobs so that each one has a status and a label, then
 * printed line by line; the verify printers take a list that is already complete. Fields are
 * mostly looked up with a fallback, because a failed or unstarted job carries few of them. The
 * lists keep their order, while the counts are sorted by status.
 */
#include "spframe_tool/batch_summary.h"

#include <cstdio>
#include <iomanip>
#include <map>

#include "analysis/channels.h"
#include "spframe_tool/model_source.h"
#include "spframe_tool/number_text.h"

namespace tool {
namespace {

using nlohmann::json;

// A missing key and a value that is not a string both give "", so callers test for an empty text
// instead of for the key.
std::string Text(const json& result, const char* key) {
  const auto it = result.find(key);
  return it != result.end() && it->is_string() ? it->get<std::string>() : "";
}

// The equilibrium verdict after the residual: whether the report's digits
// (and the system's conditioning) explain it.
std::string Equilibrium(const json& r) {
  const std::string state = Text(r, "equilibrium");
  if (state == "mechanism") return ": beyond the report's digits, a mechanism or nearly one";
  return state.empty() ? "" : ", equilibrium " + state;
}

std::string RunDetail(const json& r) {
  // "largest" is there only when the run has figures to show. Without it the reason is given, or
  // failing that the "figures" text.
  if (r.contains("largest")) {
    const json& e = r["largest"];
    return "largest displacement " + FormatNumber("%.4e", e.value("value", 0.0)) + " cm at node " +
           std::to_string(e.value("node", 0)) + " (" + Text(e, "direction") + "), residual " +
           FormatNumber("%.1e", r.value("residual", 0.0)) + Equilibrium(r);
  }
  return Text(r, "reason").empty() ? Text(r, "figures") : Text(r, "reason");
}

// "same" and "-" keep the table quiet; what needs a look is in capitals.
std::string FileCell(const json& files, const char* name) {
  // An empty cell means no verdict at all, unlike "-", which is a verdict of its own.
  if (!files.contains(name)) return "";
  const std::string result = Text(files[name], "result");
  if (result == "identical") return "same";
  if (result == "not in the archive") return "-";
  if (result == "not written by the run") return "NOT WRITTEN";
  if (result == "unreadable") return "UNREADABLE";
  // Any other verdict lands here, so a new kind shows up as a difference until it gets a case
  // above.
  return "DIFFERS";
}

void PrintDifference(std::ostream& out, const json& r, const char* name) {
  // The entry must exist, as indexing a constant JSON object does not add a missing key;
  // PrintVerifyTable asks with contains() first.
  const json& f = r["files"][name];
  const std::string where = Text(r, "folder") + "/" + name;
  const std::string result = Text(f, "result");
  // "identical" matches no branch and prints nothing.
  if (result == "differs") {
    out << where << ": differs at line " << f.value("line", 0);
    if (f.contains("largest")) {
      out << "; largest difference of the numbers on it "
          << FormatNumber("%.6g", f["largest"].get<double>());
    }
    if (!Text(f, "note").empty()) out << " (" << Text(f, "note") << ")";
    out << "\n  archived: " << Text(f, "archived") << "\n  now:      " << Text(f, "now") << "\n";
  } else if (result == "unreadable") {
    out << where << ": unreadable: " << Text(f, "note") << "\n";
  } else if (result == "not written by the run") {
    out << where << ": the run did not write it\n";
  } else if (result == "not in the archive") {
    out << where << ": not in the archive\n";
  }
}

}  // namespace

std::vector<json> Completed(const std::vector<BatchJob>& jobs, const BatchResults& done) {
  std::vector<json> results;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    // An empty slot is a job that never started, for instance after an interruption.
    json r = done.results[i] ? *done.results[i] : json{{"status", "not run"}};
    // The job's label replaces any "model" the child may have sent.
    r["model"] = jobs[i].label;
    results.push_back(std::move(r));
  }
  return results;
}

std::string Counts(const std::vector<json>& results, const std::string& noun) {
  // The map sorts the statuses by name: two solved runs and an error give "3 models: 1 error, 2
  // solved". An empty list gives just "0 models".
  std::map<std::string, int> counts;
  for (const json& r : results) ++counts[Text(r, "status")];
  std::string text = std::to_string(results.size()) + " " + noun + (results.size() == 1 ? "" : "s");
  const char* separator = ": ";
  for (const auto& [status, count] : counts) {
    text += separator + std::to_string(count) + " " + status;
    separator = ", ";
  }
  return text;
}

void PrintRunSummary(std::ostream& out, const std::vector<BatchJob>& jobs,
                     const BatchResults& done) {
  const std::vector<json> results = Completed(jobs, done);
  for (const json& r : results) {
    const std::string time =
        r.contains("seconds") ? FormatNumber("%.3f s", r["seconds"].get<double>()) : "-";
    // setw holds for the next item only, but left and right stay set on the stream, so the
    // alignment is switched back within the line.
    out << std::left << std::setw(12) << Text(r, "status") << std::right << std::setw(9) << time
        << "  " << Text(r, "model");
    const std::string detail = RunDetail(r);
    if (!detail.empty()) out << ": " << detail;
    out << "\n";
  }
  out << Counts(results, "model") << "\n";
}

void PrintVerifyTable(std::ostream& out, const std::vector<json>& results) {
  out << std::left << std::setw(19) << "RESULT";
  for (const char* name : kRunOutputNames) out << std::setw(12) << name;
  out << "FOLDER" << std::right << "\n";
  for (const json& r : results) {
    out << std::left << std::setw(19) << Text(r, "status");
    // A result without files still gets one blank cell per output name, which keeps the folder
    // column in line.
    const json files = r.value("files", json::object());
    for (const char* name : kRunOutputNames) out << std::setw(12) << FileCell(files, name);
    // With nothing to compare, the last column shows the model instead of the folder.
    const bool alone = Text(r, "status") == "nothing to compare";
    out << Text(r, alone ? "model" : "folder") << std::right << "\n";
  }
  // The details come in a second pass, so that the table above is not broken up by them.
  for (const json& r : results) {
    if (r.contains("files")) {
      for (const char* name : kRunOutputNames) {
        if (r["files"].contains(name)) PrintDifference(out, r, name);
      }
    }
    // A failed run gets its line even when it gives no reason.
    if (r.value("run", "") == "failed" || !Text(r, "reason").empty()) {
      out << Text(r, "folder") << ": " << (r.value("run", "") == "failed" ? "the run failed: " : "")
          << Text(r, "reason") << "\n";
    }
  }
  out << Counts(results, "folder") << "\n";
}

void PrintVerifyCsv(std::ostream& out, const std::vector<json>& results) {
  // Puts a field in quotes and doubles the quotes inside it, so a"b becomes "a""b"; commas and
  // line breaks in a reason then stay within their field.
  const auto quoted = [](const std::string& text) {
    std::string q = "\"";
    for (const char c : text) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
  };
  out << "folder,model,result";
  for (const char* name : kRunOutputNames) out << "," << name;
  out << ",run,reason\n";
  for (const json& r : results) {
    out << quoted(Text(r, "folder")) << "," << quoted(Text(r, "model")) << ","
        << quoted(Text(r, "status"));
    const json files = r.value("files", json::object());
    for (const char* name : kRunOutputNames) {
      // A file without a verdict leaves its field empty but keeps the comma, so each row has as
      // many fields as the header.
      out << "," << (files.contains(name) ? quoted(Text(files[name], "result")) : "");
    }
    out << "," << quoted(Text(r, "run")) << "," << quoted(Text(r, "reason")) << "\n";
  }
}

void PrintVerifyJson(std::ostream& out, const std::vector<json>& results, bool interrupted) {
  std::map<std::string, int> counts;
  for (const json& r : results) ++counts[Text(r, "status")];
  const json document = {{"folders", results}, {"counts", counts}, {"interrupted", interrupted}};
  // Invalid UTF-8, which a line quoted from a result file may hold, is replaced instead of making
  // the dump throw.
  out << document.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
}

}  // namespace tool
