/*
 * Runs batch jobs in forked children and gathers one JSON document from each through a pipe. One
 * loop in the parent does everything: it passes on a pending signal, starts the jobs that fit,
 * waits briefly on the pipes, reads what has come and redraws the progress. End of file on a pipe
 * leads to collecting the exit status, and only then does the result count. The list of running
 * children is the shared state; a job's index ties a child to its slot in the results, whatever
 * order the jobs start or end in.
 */
#include "spframe_tool/batch_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "console/run_signals.h"
#include "spframe_tool/batch_progress.h"

namespace tool {
namespace {

using nlohmann::json;

// How long the parent waits for a child's pipe before it looks at the signal
// flag and redraws the progress.
constexpr int kWaitMs = 200;

struct Child {
  std::size_t job = 0;
  pid_t pid = -1;
  int fd = -1;
  std::string text;  // what the child has sent so far
};

// A pipe may take only part of the text, so each turn goes on from `done`. A write cut short by a
// signal is tried again; any other failure gives up and returns false.
bool WriteAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// In the child: the work, its result down the pipe, and an exit that runs no
// destructor of the parent's objects and flushes none of its streams.
[[noreturn]] void BeChild(const BatchJob& job, int threads, int fd) {
  json result;
  try {
    result = job.work(threads);
  } catch (const std::exception& e) {
    result = {{"status", "error"}, {"reason", e.what()}};
  }
  // Bytes that are not valid UTF-8 are replaced: the strict setting would throw here, outside the
  // try block above.
  const bool sent =
      WriteAll(fd, result.dump(-1, ' ', false, json::error_handler_t::replace) + "\n");
  ::_exit(sent ? 0 : 1);
}

bool IsAlone(const std::vector<BatchJob>& jobs, const std::vector<Child>& running) {
  for (const Child& c : running) {
    if (jobs[c.job].alone) return true;
  }
  return false;
}

// A large model starts only once everything before it has ended, and nothing
// starts beside it.
bool CanStart(const std::vector<BatchJob>& jobs, std::size_t next,
              const std::vector<Child>& running, int parallel) {
  // With nothing running, the next job starts whatever its size or `parallel`. RunBatch depends on
  // this, as it ends once no child is left.
  if (running.empty()) return true;
  if (jobs[next].alone || IsAlone(jobs, running)) return false;
  return static_cast<int>(running.size()) < parallel;
}

std::optional<json> Start(const std::vector<BatchJob>& jobs, std::size_t index, int parallel,
                          std::vector<Child>& running) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    return json{{"status", "error"},
                {"reason", std::string("cannot open a pipe: ") + std::strerror(errno)}};
  }
  // Text still buffered at the fork would exist in both processes and could come out twice.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    BeChild(jobs[index], ThreadsBeside(parallel, jobs[index].alone), ends[1]);
  }
  ::close(ends[1]);
  // The parent's write end is closed by now. Left open, it would keep the pipe alive after the
  // child's exit, and ReadSome would never see the end of the file.
  if (pid < 0) {
    ::close(ends[0]);
    return json{{"status", "error"},
                {"reason", std::string("cannot start a process: ") + std::strerror(errno)}};
  }
  // The read end now belongs to this entry, and Collect closes it.
  running.push_back({index, pid, ends[0], {}});
  return std::nullopt;
}

json Collect(const std::vector<BatchJob>& jobs, Child& child) {
  ::close(child.fd);
  int status = 0;
  // The read end is closed before this wait, so a child still writing gets an error instead of
  // blocking on a full pipe while the parent waits for it.
  while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  json result = json::parse(child.text, nullptr, false);
  // Parsing does not throw: broken text gives a discarded value, which is not an object. A whole
  // document still counts as lost when the child exited with anything but 0.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !result.is_object()) {
    if (jobs[child.job].clean_up) jobs[child.job].clean_up(child.pid);
    return LostResult(status);
  }
  return result;
}

// Reads what is there; true once the child has closed its end.
bool ReadSome(Child& child) {
  char buffer[4096];
  const ssize_t n = ::read(child.fd, buffer, sizeof buffer);
  // An interrupted or empty read means "try again later"; any other error is taken as the end, and
  // Collect judges what has arrived.
  if (n < 0) return errno != EINTR && errno != EAGAIN;
  if (n == 0) return true;
  // One call takes at most 4096 bytes, so a result of 10000 bytes needs at least three rounds.
  child.text.append(buffer, static_cast<std::size_t>(n));
  return false;
}

void WaitForChildren(std::vector<Child>& running) {
  std::vector<pollfd> fds;
  // The poll's answer is not kept: it only paces the loop, and RunBatch asks each pipe again.
  for (const Child& c : running) fds.push_back({c.fd, POLLIN, 0});
  ::poll(fds.data(), fds.size(), kWaitMs);
}

// The order the jobs start in: the largest models first, so that the long runs
// do not come last with the other CPUs idle beside them; models of one size
// in the order given.
std::vector<std::size_t> LargestFirst(const std::vector<BatchJob>& jobs) {
  std::vector<std::size_t> order(jobs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&jobs](std::size_t a, std::size_t b) { return jobs[a].nodes > jobs[b].nodes; });
  return order;
}

}  // namespace

int BatchCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? count : 1;
}

int ThreadsBeside(int parallel, bool alone) {
  if (alone || parallel <= 1) return 0;
  // With 16 CPUs and 3 jobs each gets 5 threads. With 4 CPUs and 8 jobs the division gives 0,
  // which would mean every CPU, so the least is 1.
  const int share = BatchCpus() / parallel;
  return share > 1 ? share : 1;
}

json LostResult(int wait_status) {
  std::string how = "the process ended without a result";
  if (WIFSIGNALED(wait_status)) {
    how = std::string("the process was killed by signal ") + std::to_string(WTERMSIG(wait_status)) +
          " (" + ::strsignal(WTERMSIG(wait_status)) + ")";
  }
  return {{"status", "error"}, {"reason", how}};
}

BatchResults RunBatch(const std::vector<BatchJob>& jobs, int parallel, BatchProgress& progress) {
  const bool own_signals = console::InstallSignalHandlers(console::EndingSignals::WithHangUp,
                                                          console::InheritedIgnore::Keep);
  BatchResults out;
  out.results.resize(jobs.size());
  std::vector<Child> running;
  const std::vector<std::size_t> order = LargestFirst(jobs);
  std::size_t next = 0;
  progress.Begin(jobs);
  for (;;) {
    // The flag lets the signal go out once only. The loop then runs on until the children have
    // ended, so their results are still collected.
    if (!out.interrupted && console::PendingInterruption() != console::Interruption::None) {
      out.interrupted = true;
      for (const Child& c : running) ::kill(c.pid, SIGINT);
    }
    while (!out.interrupted && next < jobs.size() &&
           CanStart(jobs, order[next], running, parallel)) {
      const std::size_t index = order[next++];
      // A job that cannot start has its error stored at once and takes no place in `running`, so
      // the inner loop moves on to the next.
      if (std::optional<json> failed = Start(jobs, index, parallel, running)) {
        out.results[index] = std::move(*failed);
        progress.Finished(index, *out.results[index]);
      } else {
        progress.Started(index, running.back().pid);
      }
    }
    if (running.empty()) break;
    WaitForChildren(running);
    for (std::size_t i = 0; i < running.size();) {
      pollfd one{running[i].fd, POLLIN, 0};
      // The poll with no wait keeps the blocking read from stalling the loop on a child that has
      // sent nothing.
      if (::poll(&one, 1, 0) <= 0 || !ReadSome(running[i])) {
        ++i;
        continue;
      }
      const std::size_t index = running[i].job;
      out.results[index] = Collect(jobs, running[i]);
      progress.Finished(index, *out.results[index]);
      // The next child moves into place `i`, so the index stays as it is.
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
    }
    progress.Tick();
  }
  progress.End();
  // Only handlers that this call installed are taken down again.
  if (own_signals) console::RestoreSignalHandlers();
  return out;
}

}  // namespace tool
