#include "core/scanner/directory_scanner.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "core/os/existing_folder.h"
#include "core/scanner/scan_json.h"
#include "core/scanner/scan_result.h"
#include "core/scanner/tree_walker.h"

namespace kitbench {
namespace {

constexpr std::uint64_t kProgressStep = 5000;

std::atomic<std::uint64_t> g_scanned_files{0};

// One scan in progress, as stop_scan reaches it. `progress` is held while one of its events is
// sent, so that once a stop has taken it no event of that scan can follow.
struct RunningScan {
  std::atomic<bool> stop{false};
  std::mutex progress;
};

std::mutex g_running_mutex;
std::vector<RunningScan*> g_running;
std::function<void()> g_stop_observer;  // under g_running_mutex
// Scan requests in the order they were queued and begun, and the last one a stop has ended;
// all under g_running_mutex.
std::uint64_t g_requests_queued = 0;
std::uint64_t g_requests_begun = 0;
std::uint64_t g_requests_stopped = 0;

// Lists a scan as running for as long as it lives; one whose request a stop has already ended
// starts stopped.
class RunningEntry {
 public:
  RunningEntry(RunningScan& scan, std::uint64_t request) : scan_(scan) {
    std::lock_guard lock(g_running_mutex);
    if (request <= g_requests_stopped) scan_.stop.store(true, std::memory_order_relaxed);
    g_running.push_back(&scan_);
  }
  ~RunningEntry() {
    std::lock_guard lock(g_running_mutex);
    g_running.erase(std::find(g_running.begin(), g_running.end(), &scan_));
  }
  RunningEntry(const RunningEntry&) = delete;
  RunningEntry& operator=(const RunningEntry&) = delete;

 private:
  RunningScan& scan_;
};

void emit_scan_progress(EventSink& events, std::uint64_t files) noexcept {
  try {
    events.emit("scan-progress", std::to_string(files));
  } catch (...) {
    // A lost progress event does not stop the scan.
  }
}

// Sends a progress event unless the scan has been stopped.
void emit_unless_stopped(EventSink& events, RunningScan& scan, std::uint64_t files) {
  std::lock_guard lock(scan.progress);
  if (!scan.stop.load(std::memory_order_relaxed)) emit_scan_progress(events, files);
}

// Raises the process-wide counter and sends one event for every multiple of the step it passes.
// One lock keeps the events in increasing order although several threads count; it is the
// scan's progress lock, so a stop that has returned is never followed by an event.
class ProgressReporter final : public scan::FileCounter {
 public:
  ProgressReporter(EventSink& events, RunningScan& scan) : events_(events), scan_(scan) {}

  void add(std::uint64_t files) override {
    std::lock_guard lock(scan_.progress);
    const std::uint64_t before = g_scanned_files.load(std::memory_order_relaxed);
    const std::uint64_t after = before + files;
    g_scanned_files.store(after, std::memory_order_relaxed);
    if (scan_.stop.load(std::memory_order_relaxed)) return;
    for (std::uint64_t n = (before / kProgressStep + 1) * kProgressStep; n <= after;
         n += kProgressStep) {
      emit_scan_progress(events_, n);
    }
  }

 private:
  EventSink& events_;
  RunningScan& scan_;
};

}  // namespace

void note_scan_queued() {
  std::lock_guard lock(g_running_mutex);
  ++g_requests_queued;
}

std::uint64_t begin_scan_request() {
  std::lock_guard lock(g_running_mutex);
  ++g_requests_begun;
  // A scan begun without being queued first (a direct call) is counted as queued now.
  g_requests_queued = std::max(g_requests_queued, g_requests_begun);
  return g_requests_begun;
}

Reply scan_directory(const std::string& path, EventSink& events, std::uint64_t request,
                     unsigned walker_threads, const ScanExclusions& exclusions) {
  if (request == 0) request = begin_scan_request();
  RunningScan scan;
  const RunningEntry running(scan, request);
  if (scan.stop.load(std::memory_order_relaxed)) return Reply::failure(std::string(kScanStopped));
  if (!is_existing_folder(path)) return Reply::failure("不是有效目录：" + path);
  g_scanned_files.store(0, std::memory_order_relaxed);
  emit_unless_stopped(events, scan, 0);
  ProgressReporter reporter(events, scan);
  scan::WalkOptions options;
  options.threads = walker_threads;
  options.stop = &scan.stop;
  options.one_file_system = exclusions.one_file_system;
  options.excluded = exclusions.folders;
  scan::ScanTree tree = scan::walk_tree(path, reporter, options);
  if (scan.stop.load(std::memory_order_relaxed)) return Reply::failure(std::string(kScanStopped));
  std::string json = scan::write_scan_json(tree, scan::default_threads());
  // A stop that came while the answer was written still wins: the page has stopped waiting.
  if (scan.stop.load(std::memory_order_relaxed)) return Reply::failure(std::string(kScanStopped));
  keep_scan(path, std::move(tree), options);
  return Reply::success(std::move(json));
}

Reply rescan_folder(const std::string& root, const std::vector<std::string>& names,
                    EventSink& events, std::uint64_t request) {
  if (request == 0) request = begin_scan_request();
  RunningScan scan;
  const RunningEntry running(scan, request);
  if (scan.stop.load(std::memory_order_relaxed)) return Reply::failure(std::string(kScanStopped));
  g_scanned_files.store(0, std::memory_order_relaxed);
  emit_unless_stopped(events, scan, 0);
  ProgressReporter reporter(events, scan);
  Reply reply = rescan_scanned_folder(root, names, reporter, scan.stop);
  if (scan.stop.load(std::memory_order_relaxed)) return Reply::failure(std::string(kScanStopped));
  return reply;
}

Reply stop_scan() {
  std::lock_guard lock(g_running_mutex);
  // Requests still waiting for their worker end as soon as it begins them.
  bool stopped = g_requests_begun < g_requests_queued;
  g_requests_stopped = g_requests_queued;
  for (RunningScan* scan : g_running) scan->stop.store(true, std::memory_order_relaxed);
  if (g_stop_observer) g_stop_observer();
  for (RunningScan* scan : g_running) {
    // Waits for an event being sent right now; later ones see the stop.
    const std::lock_guard progress(scan->progress);
    stopped = true;
  }
  return Reply::success(stopped ? "true" : "false");
}

void observe_stops(std::function<void()> observer) {
  std::lock_guard lock(g_running_mutex);
  g_stop_observer = std::move(observer);
}

std::uint64_t scanned_files() {
  return g_scanned_files.load(std::memory_order_relaxed);
}

}  // namespace kitbench
