/*
 * Shows how far a batch has got, as a status line redrawn in place or as lines for a log. RunBatch
 * reports each start and end, and calls Tick once per round; the counts and the list of running
 * jobs kept here supply the text. When a single job runs, its phase is worked out from the sizes
 * and last bytes of the files in its folder, with no word from the child itself. Begin has to come
 * first, since the labels and node counts are read through the job list it stores, and that list
 * must outlive the batch.
 */
#include "spframe_tool/batch_progress.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "analysis/channels.h"

namespace tool {
namespace {

// The size of a file, -1 when it is not there.
long long SizeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// A file the run has closed ends with its 1A.
bool IsClosed(const std::string& path, long long size) {
  if (size <= 0) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char last = 0;
  // Reads the last byte alone, however large the file is.
  const bool read = ::pread(fd, &last, 1, static_cast<off_t>(size - 1)) == 1;
  ::close(fd);
  return read && last == '\x1a';
}

// The dump holds one line per unknown n = 6 N, each of n fields of nine
// characters, a comma between two and CR LF at its end, then 1A.
long long DumpBytes(float nodes) {
  const long long n = 6 * static_cast<long long>(nodes);
  // For 2 nodes n is 12: a line has 12 * 9 characters, 11 commas and 2 for the line end, 121 in
  // all, so the file has 12 * 121 + 1 = 1453 bytes.
  return n * (10 * n + 1) + 1;
}

int TerminalColumns() {
  winsize size{};
  // The width is asked of stderr, and 80 stands in when it has none to give.
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace

ProgressMode ProgressModeFor(int fd, bool asked) {
  if (::isatty(fd)) return ProgressMode::Terminal;
  return asked ? ProgressMode::Lines : ProgressMode::Off;
}

// Tests the files from the last phase back to the first, since those of earlier phases are still
// there later on. The first match therefore names the furthest point reached.
std::string RunPhase(const std::string& dir, float nodes) {
  const auto at = [&dir](const char* name) { return dir + "/" + name; };
  if (SizeOf(dir) < 0) return "";  // the run has ended and its folder has gone
  if (SizeOf(at(analysis::kReportFile)) > 0) return "writing the report";
  const long long work = SizeOf(at(analysis::kMemberStiffnessFile));
  if (work < 0) return "reading the model";
  if (!IsClosed(at(analysis::kMemberStiffnessFile), work)) {
    return "assembling (" + std::to_string(work >> 20) + " MB of work files)";
  }
  const long long dump = SizeOf(at(analysis::kStiffnessDumpFile));
  const long long whole = DumpBytes(nodes);
  // A dump that lacks only its last byte counts as complete and shows no percentage. For 2 nodes,
  // 726 of 1453 bytes give 49 %, rounded down.
  if (dump > 1 && dump + 1 < whole && nodes > 0) {  // the closing 1A comes at the run's end
    return "solving (fem.txt " + std::to_string(dump * 100 / whole) + " %)";
  }
  return "solving";
}

void BatchProgress::Begin(const std::vector<BatchJob>& jobs) { jobs_ = &jobs; }

void BatchProgress::Started(std::size_t index, pid_t pid) { running_.emplace_back(index, pid); }

void BatchProgress::Finished(std::size_t index, const nlohmann::json& result) {
  ++done_;
  const std::string status = result.value("status", "error");
  // A result without a "status" reads as "error" and so counts as failed.
  if (status != "solved" && status != "identical" && status != "nothing to compare") ++failed_;
  // A job whose process could not be started was never entered here; nothing is removed then, but
  // it still counts as done.
  running_.erase(std::remove_if(running_.begin(), running_.end(),
                                [index](const auto& r) { return r.first == index; }),
                 running_.end());
  if (mode_ == ProgressMode::Lines) {
    err_ << "[" << done_ << "/" << jobs_->size() << "] " << (*jobs_)[index].label << ": " << status
         << "\n";
    err_.flush();
  }
  if (mode_ == ProgressMode::Terminal) Tick();
}

void BatchProgress::Tick() {
  if (mode_ == ProgressMode::Off || jobs_ == nullptr) return;
  std::string phase;
  const BatchJob* alone = nullptr;
  // The phase is looked up only while one job runs, and only if that job has a folder to watch.
  if (running_.size() == 1 && (*jobs_)[running_.front().first].watch) {
    alone = &(*jobs_)[running_.front().first];
    const std::string now = RunPhase(alone->watch(running_.front().second), alone->nodes);
    if (!now.empty()) phase = alone->label + ": " + now;
  }
  // With a single job the count would say nothing, so the phase is the whole message. In a log it
  // is written only when it changes, which includes each new percentage.
  if (jobs_->size() == 1) {
    if (mode_ == ProgressMode::Terminal && !phase.empty()) Draw(phase);
    if (mode_ == ProgressMode::Lines && !phase.empty() && phase != last_phase_) {
      err_ << phase << "\n" << std::flush;
    }
    last_phase_ = phase;
    return;
  }
  if (mode_ != ProgressMode::Terminal) return;
  std::string text = std::to_string(done_) + "/" + std::to_string(jobs_->size()) + " done";
  if (failed_ > 0) text += ", " + std::to_string(failed_) + " not solved or not identical";
  text += ", " + std::to_string(running_.size()) + " running";
  // A large model shows its phase; otherwise the first job in the list is named for the others.
  if (alone != nullptr && alone->alone) {
    text += "; " + phase;
  } else if (!running_.empty()) {
    text += ": " + (*jobs_)[running_.front().first].label;
  }
  Draw(text);
}

// A terminal gets at most ten redraws a second, however fast models end.
void BatchProgress::Draw(const std::string& text) {
  const auto now = std::chrono::steady_clock::now();
  // A text that comes too soon is dropped, not kept for later; the next Tick builds a fresh one.
  if (drawn_ && now - last_draw_ < std::chrono::milliseconds(100)) return;
  last_draw_ = now;
  // One column stays free so that the line does not wrap: the erase below clears a single row, and
  // a wrapped part would stay on the screen.
  const std::size_t width = static_cast<std::size_t>(std::max(20, TerminalColumns() - 1));
  err_ << "\r\x1b[K" << (text.size() > width ? text.substr(0, width) : text) << std::flush;
  drawn_ = true;
}

void BatchProgress::End() {
  // Clears the status line so that what follows starts on an empty row. A second call writes
  // nothing.
  if (drawn_) err_ << "\r\x1b[K" << std::flush;
  drawn_ = false;
}

}  // namespace tool
