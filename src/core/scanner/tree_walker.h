#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/os/directory_lister.h"
#include "core/scanner/scan_tree.h"

namespace kitbench::scan {

// The excluded folders that lie inside a walk's root, as a tree of their names below the root.
struct ExclusionNode {
  bool excluded = false;  // this folder itself is excluded
  std::map<std::string, ExclusionNode, std::less<>> below;

  // The node of sub-folder `name`, or nullptr when no excluded folder lies at or under it.
  const ExclusionNode* find(std::string_view name) const;
};

// The excluded folders (UTF-8 paths) that lie below `root`, compared component by component
// after the paths' "." and ".." parts are resolved as text (on Windows without regard to
// letter case). The root itself is never excluded: a folder picked for a scan is scanned.
ExclusionNode exclusions_below(const std::string& root, const std::vector<std::string>& excluded);

struct WalkOptions {
  // Threads that list folders; 0 means walker_threads().
  unsigned threads = 0;
  // Folder descriptors kept open so that sub-folders can be opened relative to them. Past this
  // many, a sub-folder is reopened one component at a time from the root. SIZE_MAX: derived
  // from the process's descriptor limit. Where the system opens every folder by its path
  // (Windows), none are kept whatever this says.
  std::size_t descriptor_budget = SIZE_MAX;
  // When given and raised (from any thread), the walkers stop within one system call each and
  // the walk answers what it has so far: an incomplete tree whose totals are not added up, for
  // the caller to drop.
  const std::atomic<bool>* stop = nullptr;
  // Folders on another file system than the root's (another device on Linux; on Windows a
  // volume is mounted only through a junction, which the walk never follows anyway) are left
  // out, not walked.
  bool one_file_system = false;
  // Folders (UTF-8 paths) that are left out, not walked.
  std::vector<std::string> excluded;
};

// One per core, at most four: for work bound by the processor, such as writing the answer.
unsigned default_threads();

// Threads that list folders: eight per core, at least sixteen and at most thirty-two. A walk
// over a disk whose metadata is not cached waits on one read per folder and per file; only many
// reads in flight keep the disk busy, and a thread waiting for the disk costs no processor.
unsigned walker_threads();

// How many of them list at once while the listings come from the cache: two per core, at least
// four and at most sixteen. There the extra threads would only take turns on the cores; the
// walk lets them all list from its first listing that waited for the disk.
unsigned cached_walker_threads();

// The name of a scan's root: the last component of `path`, or all of `path` when it has none
// ("/", ".", ".."; on Windows also a drive, "C:\" or "C:"). Components are split by '/', and on
// Windows by a backslash too.
std::string root_name(std::string_view path);

// Walks the folder at `path` (already known to be a folder; a link to one is followed) and
// answers its tree with totals added up. Nothing fails: links inside the tree are skipped
// without being followed, folders that cannot be opened are empty, entries that cannot be
// read are left out. Each folder's entries keep the system's listing order, so the answer does
// not depend on how the folders were shared out between threads.
ScanTree walk_tree(const std::string& path, FileCounter& counter, WalkOptions options = {});

}  // namespace kitbench::scan
