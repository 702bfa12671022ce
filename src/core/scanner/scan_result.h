#pragma once

#include <string>
#include <vector>

#include "core/dispatch/reply.h"
#include "core/ports/host_ports.h"
#include "core/scanner/scan_tree.h"
#include "core/scanner/tree_walker.h"

namespace kitbench {

// The last complete scan, kept after its answer so that the page can act on what it shows:
// move an item to the trash, walk one folder again, export. Items are named by the scanned
// folder's path as the page gave it (`root`) and the names leading from it (`names`), so
// nothing outside the scanned folder can be reached. Safe from any thread.

// Keeps `tree`, walked from `root` with `options`, in place of the last scan.
void keep_scan(const std::string& root, scan::ScanTree tree, const scan::WalkOptions& options);

// Forgets the last scan.
void forget_scan();

// Moves the item to the trash after checking that it is inside the scanned folder and not that
// folder itself, and that it is still there as the scan saw it (a folder still a folder, a file
// still a file of the same size, neither replaced by a link). Answers {"size","files"} of what
// left the totals, which drop by that much up to the root; a refusal or failure changes nothing.
Reply trash_scanned_item(const std::string& root, const std::vector<std::string>& names);

// Walks the folder again and splices it into the kept tree, correcting the totals above it, and
// answers its JSON. A stop (through `stop`) leaves the old sub-tree in place and answers
// kScanStopped.
Reply rescan_scanned_folder(const std::string& root, const std::vector<std::string>& names,
                            scan::FileCounter& counter, const std::atomic<bool>& stop);

// Writes the folder (the whole tree for no names) to `target`: as CSV with one row per file and
// folder below it (path, size, space on disk, files, folders, modified), or as JSON of the scan
// answer's shape.
Reply export_scanned_folder(const std::string& root, const std::vector<std::string>& names,
                            const std::string& format, const std::string& target);

// The CSV text of a folder of `tree` whose full path is `path`; for the export and its tests.
std::string scan_csv(const scan::ScanTree& tree, const scan::Folder& folder,
                     const std::string& path);

// The failures the page may see.
inline constexpr const char* kNoScanKept = "没有可操作的扫描结果，请重新扫描";
inline constexpr const char* kNotInScan = "扫描结果中没有这一项，请重新扫描";
inline constexpr const char* kRootRefused = "不能移动扫描的根目录本身";
inline constexpr const char* kChangedSinceScan = "此项在扫描后已被改动或移走，请重新扫描后再试";

}  // namespace kitbench
