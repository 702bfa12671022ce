/*
 * Stores names in pooled blocks, adds folder totals up the flat tree, and decides which names of a
 * many-named file carry its space. count_links_once and counted_links share one depth-first walk,
 * for_each_file, and an id map built from every arena's linked list. counted_links gathers the ids
 * already counted outside a sub-tree, so that count_links_once can then mark repeats inside it.
 */
#include "core/scanner/scan_tree.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kitbench::scan {

const char* NamePool::store(std::string_view name) {
  const std::size_t needed = name.size() + 1;
  // A name and its terminating zero that do not fit start a new block; a name longer than kBlock
  // gets a block of exactly its size. Earlier blocks are kept, so pointers already handed out stay
  // valid.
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
    folder.parent->disk += folder.disk;
    folder.parent->files += folder.files;
  }
}

bool ScanTree::has_linked_files() const {
  return std::any_of(arenas.begin(), arenas.end(),
                     [](const std::unique_ptr<Arena>& arena) { return !arena->linked.empty(); });
}

namespace {

std::unordered_map<const Entry*, FileId> linked_file_ids(const ScanTree& tree) {
  std::unordered_map<const Entry*, FileId> ids;
  for (const std::unique_ptr<Arena>& arena : tree.arenas) {
    for (const LinkedFile& file : arena->linked) ids.emplace(file.entry, file.id);
  }
  return ids;
}

// Calls visit(entry) for every present file at and below `from`, depth first in listing order
// (a sub-folder's files before the files listed after it), leaving out the sub-tree `skip`.
template <typename TreeT, typename FolderT, typename Visit>
void for_each_file(TreeT& tree, FolderT& from, const Folder* skip, Visit visit) {
  struct Open {
    FolderT* folder;
    std::size_t next;
  };
  std::vector<Open> stack{{&from, 0}};
  while (!stack.empty()) {
    Open& top = stack.back();
    if (top.next == top.folder->entry_count) {
      stack.pop_back();
      continue;
    }
    auto& entry = tree.arenas[top.folder->arena]->entries[top.folder->first_entry + top.next++];
    if (!is_present(entry)) continue;
    if (!entry.is_folder) {
      visit(entry);
    } else if (entry.folder != skip) {
      stack.push_back({entry.folder, 0});  // invalidates `top`
    }
  }
}

}  // namespace

void count_links_once(ScanTree& tree, Folder& from, FileIdSet& counted) {
  if (!tree.has_linked_files()) return;
  const std::unordered_map<const Entry*, FileId> ids = linked_file_ids(tree);
  for_each_file(tree, from, nullptr, [&](Entry& file) {
    if (!file.linked) return;
    const auto id = ids.find(&file);
    // The first name met of an id inserts it and carries the space; later names of that id, or any
    // already in `counted`, are marked counted elsewhere. A linked entry with no id is counted.
    file.counted_elsewhere = id != ids.end() && !counted.insert(id->second).second;
  });
}

FileIdSet counted_links(const ScanTree& tree, const Folder* outside) {
  FileIdSet counted;
  if (!tree.has_linked_files()) return counted;
  const std::unordered_map<const Entry*, FileId> ids = linked_file_ids(tree);
  for_each_file(tree, tree.root(), outside, [&](const Entry& file) {
    // A name marked counted elsewhere is skipped: its id counts through the name that carries it.
    if (!file.linked || file.counted_elsewhere) return;
    if (const auto id = ids.find(&file); id != ids.end()) counted.insert(id->second);
  });
  return counted;
}

}  // namespace kitbench::scan
