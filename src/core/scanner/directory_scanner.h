#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/dispatch/reply.h"
#include "core/shell/shell_services.h"

namespace kitbench {

// The scan_directory command: checks that `path` is a folder (following links), walks the tree
// and answers the root node as compact JSON, or "不是有效目录：" + path. Emits "scan-progress"
// with 0 at the start and every 5000 files. A scan that stop_scan ends fails with
// kScanStopped and sends no event after the stop.
// `walker_threads`, when not 0, sets how many threads list folders (for measurements).
Reply scan_directory(const std::string& path, EventSink& events, unsigned walker_threads = 0);

// The failure of a scan ended by stop_scan; the page knows it and shows no failure for it.
inline constexpr std::string_view kScanStopped = "扫描已停止";

// The stop_scan command: ends every scan running now. Their walkers stop within one system call
// each, and once this has returned none of them sends another progress event. Answers true
// when a scan was running, false otherwise. Safe from any thread.
Reply stop_scan();

// Files counted by the running (or last) scan, process-wide.
std::uint64_t scanned_files();

}  // namespace kitbench
