#include "core/scanner/scan_tree.h"

#include <algorithm>
#include <cstring>

namespace kitbench::scan {

const char* NamePool::store(std::string_view name) {
  const std::size_t needed = name.size() + 1;
  if (blocks_.empty() || capacity_ - used_ < needed) {
    capacity_ = std::max(kBlock, needed);
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(capacity_));
    used_ = 0;
  }
  char* at = blocks_.back().get() + used_;
  if (!name.empty()) std::memcpy(at, name.data(), name.size());
  at[name.size()] = '\0';
  used_ += needed;
  return at;
}

void ScanTree::add_up_totals() {
  // A folder is always stored after its parent, so walking backwards finishes every folder's
  // totals before they are added to its parent.
  for (std::size_t i = folders.size(); i-- > 1;) {
    const Folder& folder = folders[i];
    folder.parent->size += folder.size;
    folder.parent->files += folder.files;
  }
}

}  // namespace kitbench::scan
