#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/scanner/scan_tree.h"

namespace kitbench::scan {

// Told how many files have been counted, in batches, from whichever thread counted them.
class FileCounter {
 public:
  virtual ~FileCounter() = default;
  virtual void add(std::uint64_t files) = 0;
};

struct WalkOptions {
  // Threads that list folders; 0 means one per core, at most four.
  unsigned threads = 0;
  // Folder descriptors kept open so that sub-folders can be opened relative to them. Past this
  // many, a sub-folder is reopened one component at a time from the root. SIZE_MAX: derived
  // from the process's descriptor limit.
  std::size_t descriptor_budget = SIZE_MAX;
};

// One per core, at most four: the walk is bound by system calls, which scale that far.
unsigned default_threads();

// The name of a scan's root: the last component of `path`, or all of `path` when it has none
// ("/", ".", "..").
std::string root_name(std::string_view path);

// Walks the folder at `path` (already known to be a folder; a link to one is followed) and
// answers its tree with totals added up. Nothing fails: symbolic links inside the tree are
// skipped without being followed, folders that cannot be opened are empty, entries that cannot be
// read are left out. Each folder's entries keep the system's listing order, so the answer does
// not depend on how the folders were shared out between threads.
ScanTree walk_tree(const std::string& path, FileCounter& counter, WalkOptions options = {});

}  // namespace kitbench::scan
