#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dispatch/reply.h"
#include "core/ports/host_ports.h"

namespace kitbench {

// What a scan leaves out: folders on other file systems than the scanned folder's, and the
// folders listed (UTF-8 paths).
struct ScanExclusions {
  bool one_file_system = false;
  std::vector<std::string> folders;
};

// The scan_directory command: checks that `path` is a folder (following links), walks the tree
// and answers the root node as compact JSON, or "不是有效目录：" + path. Emits "scan-progress"
// with 0 at the start and every 5000 files. A scan that stop_scan ends fails with
// kScanStopped and sends no event after the stop.
// `request` is the number begin_scan_request gave this scan's request, or 0 to take one now.
// `walker_threads`, when not 0, sets how many threads list folders (for measurements).
// The tree is kept afterwards for the page to act on (scan_result.h).
Reply scan_directory(const std::string& path, EventSink& events, std::uint64_t request = 0,
                     unsigned walker_threads = 0, const ScanExclusions& exclusions = {});

// The rescan_folder command: walks one folder of the kept scan again, as scan_directory walks,
// with its progress and its stop, and splices it in (rescan_scanned_folder).
Reply rescan_folder(const std::string& root, const std::vector<std::string>& names,
                    EventSink& events, std::uint64_t request = 0);

// Scan requests wait in a queue for their worker, and a stop may come first. Each request is
// noted when it is queued, in the order the page sent it, and numbered when its worker begins
// it (one worker, so in the same order); stop_scan also ends the requests queued before it, so
// that a stop sent right after a scan is never lost. A request begun without being noted counts
// as queued at that moment.
void note_scan_queued();
std::uint64_t begin_scan_request();

// The failure of a scan ended by stop_scan; the page knows it and shows no failure for it.
inline constexpr std::string_view kScanStopped = "扫描已停止";

// The stop_scan command: ends every scan running now or queued before it. Their walkers stop
// within one system call each, and once this has returned none of them sends another progress
// event. Answers true when a scan was running or queued, false otherwise. Safe from any thread.
Reply stop_scan();

// For tests: `observer` runs inside each stop_scan once the stop has been raised, before it waits
// for an event being sent; pass an empty function to remove it.
void observe_stops(std::function<void()> observer);

// Files counted by the running (or last) scan, process-wide.
std::uint64_t scanned_files();

}  // namespace kitbench
