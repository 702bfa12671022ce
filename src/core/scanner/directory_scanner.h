#pragma once

#include <cstdint>
#include <string>

#include "core/dispatch/reply.h"
#include "core/shell/shell_services.h"

namespace kitbench {

// The scan_directory command: checks that `path` is a folder (following links), walks the tree
// and answers the root node as compact JSON, or "不是有效目录：" + path. Emits "scan-progress"
// with 0 at the start and every 5000 files.
Reply scan_directory(const std::string& path, EventSink& events);

// Files counted by the running (or last) scan, process-wide.
std::uint64_t scanned_files();

}  // namespace kitbench
