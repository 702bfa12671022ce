#include "core/scanner/directory_scanner.h"

#include <atomic>
#include <mutex>

#include "core/files/existing_folder.h"
#include "core/scanner/scan_json.h"
#include "core/scanner/tree_walker.h"

namespace kitbench {
namespace {

constexpr std::uint64_t kProgressStep = 5000;

std::atomic<std::uint64_t> g_scanned_files{0};

void emit_scan_progress(EventSink& events, std::uint64_t files) noexcept {
  try {
    events.emit("scan-progress", std::to_string(files));
  } catch (...) {
    // A lost progress event does not stop the scan.
  }
}

// Raises the process-wide counter and sends one event for every multiple of the step it passes.
// One lock keeps the events in increasing order although several threads count.
class ProgressReporter final : public scan::FileCounter {
 public:
  explicit ProgressReporter(EventSink& events) : events_(events) {}

  void add(std::uint64_t files) override {
    std::lock_guard lock(mutex_);
    const std::uint64_t before = g_scanned_files.load(std::memory_order_relaxed);
    const std::uint64_t after = before + files;
    g_scanned_files.store(after, std::memory_order_relaxed);
    for (std::uint64_t n = (before / kProgressStep + 1) * kProgressStep; n <= after;
         n += kProgressStep) {
      emit_scan_progress(events_, n);
    }
  }

 private:
  EventSink& events_;
  std::mutex mutex_;
};

}  // namespace

Reply scan_directory(const std::string& path, EventSink& events) {
  if (!is_existing_folder(path)) return Reply::failure("不是有效目录：" + path);
  g_scanned_files.store(0, std::memory_order_relaxed);
  emit_scan_progress(events, 0);
  ProgressReporter reporter(events);
  const scan::ScanTree tree = scan::walk_tree(path, reporter);
  return Reply::success(scan::write_scan_json(tree, scan::default_threads()));
}

std::uint64_t scanned_files() {
  return g_scanned_files.load(std::memory_order_relaxed);
}

}  // namespace kitbench
