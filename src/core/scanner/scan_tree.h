#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kitbench::scan {

// Append-only storage whose elements never move, so pointers into it stay valid while it grows
// and a growing array never needs a second copy of itself in memory. A chunk's elements are
// made only as they are added, so the memory of its unused end is never touched: a walk has a
// part-filled chunk per thread.
template <typename T, std::size_t kChunk = 8192>
class ChunkedArray {
  static_assert(std::is_trivially_destructible_v<T>, "elements are never destroyed one by one");

 public:
  T& emplace_back() {
    if (size_ == chunks_.size() * kChunk)
      chunks_.push_back(std::make_unique_for_overwrite<Slot[]>(kChunk));
    T& item = *std::construct_at(reinterpret_cast<T*>(&chunks_[size_ / kChunk][size_ % kChunk]));
    ++size_;
    return item;
  }
  T& operator[](std::size_t i) { return *item(i); }
  const T& operator[](std::size_t i) const { return *item(i); }
  std::size_t size() const { return size_; }

 private:
  struct Slot {
    alignas(T) std::byte bytes[sizeof(T)];
  };
  T* item(std::size_t i) const {
    return std::launder(reinterpret_cast<T*>(&chunks_[i / kChunk][i % kChunk]));
  }

  std::vector<std::unique_ptr<Slot[]>> chunks_;
  std::size_t size_ = 0;
};

// Bytes of names, kept in large blocks; a stored name never moves.
class NamePool {
 public:
  // A copy of `name` followed by a NUL, so it can be handed to the system as it is.
  const char* store(std::string_view name);

 private:
  static constexpr std::size_t kBlock = 256 * 1024;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
};

struct Folder;
struct ExclusionNode;

// Why a folder was not walked.
enum class Skipped : std::uint8_t { kNo, kExcluded, kOtherFileSystem };

// A folder held open by the directory lister: a descriptor, or whatever the system lists by.
using FolderHandle = std::intptr_t;
inline constexpr FolderHandle kNoFolderHandle = -1;

// One entry of a folder's listing: a file with its size and time, or a sub-folder. Names are the
// bytes the system gave, not necessarily UTF-8 (on Windows, its UTF-16 names converted).
struct Entry {
  const char* name = nullptr;
  std::uint32_t name_size = 0;
  bool is_folder = false;
  bool has_mtime = false;
  // Moved away (to the trash) after the scan; left out of answers and totals.
  bool removed = false;
  // A file with more than one name (a hard link): its space on disk is counted with the first of
  // its names in the tree's listing order and is 0 at every other.
  bool linked = false;
  bool counted_elsewhere = false;
  union {
    std::uint64_t size = 0;  // files
    Folder* folder;          // folders
  };
  std::uint64_t mtime_ms = 0;
  // Files: bytes the file system allocated for it (blocks on Linux, clusters on Windows); less
  // than the size for a sparse or compressed file, more for most small ones.
  std::uint64_t allocated = 0;

  std::string_view name_view() const { return {name, name_size}; }
  // The space on disk this entry counts for: its allocation, unless another name of the same
  // file counts it.
  std::uint64_t disk() const { return counted_elsewhere ? 0 : allocated; }
};

// Which file a name leads to, for files of several names: the device and the inode.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  bool operator==(const FileId&) const = default;
};

struct FileIdHash {
  std::size_t operator()(const FileId& id) const {
    return std::hash<std::uint64_t>()(id.inode * 0x9E3779B97F4A7C15ULL ^ id.device);
  }
};

using FileIdSet = std::unordered_set<FileId, FileIdHash>;

// A file of several names met in the listing: its entry, the folder listing it, which file it is.
struct LinkedFile {
  Entry* entry;
  Folder* folder;
  FileId id;
};

// The entries one walker thread listed, folder after folder; a folder's entries are contiguous.
// Files with more than one name are also noted in `linked`, so that only they are ever looked up
// by their inode.
struct Arena {
  ChunkedArray<Entry, 16384> entries;
  NamePool names;
  std::vector<LinkedFile> linked;
};

// One folder of the tree. Its entries are `entry_count` entries of arena `arena` starting at
// `first_entry`, in listing order. `size` and `files` count its own files during the walk and
// everything below it once totals have been added up.
struct Folder {
  Folder* parent = nullptr;
  const char* name = nullptr;
  std::uint32_t name_size = 0;
  std::uint32_t arena = 0;
  std::size_t first_entry = 0;
  std::size_t entry_count = 0;
  std::uint64_t size = 0;
  std::uint64_t disk = 0;  // space on disk, as the entries' disk() add up
  std::uint64_t files = 0;
  // Bytes of JSON: of its own files' objects during the walk, of its whole object once measured.
  std::uint64_t json_bytes = 0;
  // Not walked: an excluded folder, or one on another file system. Its entry is left out of
  // answers and totals, as if the parent did not hold it.
  Skipped left_out = Skipped::kNo;
  // Where this folder stands among the excluded folders during the walk: nullptr when none of
  // them lies below it.
  const ExclusionNode* exclusions = nullptr;

  // Walk bookkeeping: the folder's open handle, kept while sub-folders still have to be opened
  // relative to it (where the system opens folders that way), and how many of them have not
  // been opened yet.
  FolderHandle handle = kNoFolderHandle;
  std::atomic<std::uint32_t> unopened_children{0};

  std::string_view name_view() const { return {name, name_size}; }
};

// Whether an entry still counts: neither moved away nor a folder that was left out.
inline bool is_present(const Entry& entry) {
  return !entry.removed && !(entry.is_folder && entry.folder->left_out != Skipped::kNo);
}

// What a walk did not look into, for the summary.
struct LeftOut {
  std::uint64_t excluded_folders = 0;    // on the list of excluded folders
  std::uint64_t other_file_systems = 0;  // mount points of other file systems

  bool operator==(const LeftOut&) const = default;
};

// A scanned folder tree held flat: every folder in the order it was found (a folder always
// comes after its parent), the entries in per-thread arenas. Sub-trees walked again later are
// spliced in: their folders are kept in `grafts`, their arenas join `arenas`.
struct ScanTree {
  std::string root_name;
  ChunkedArray<Folder> folders;
  std::vector<std::unique_ptr<Arena>> arenas;
  std::vector<std::unique_ptr<ChunkedArray<Folder>>> grafts;
  LeftOut left_out;

  Folder& root() { return folders[0]; }
  const Folder& root() const { return folders[0]; }
  const Entry& entry(const Folder& folder, std::size_t i) const {
    return arenas[folder.arena]->entries[folder.first_entry + i];
  }

  // Adds every folder's totals into its parent, deepest folders first. Runs once, after the walk.
  void add_up_totals();

  // Whether any file met has more than one name.
  bool has_linked_files() const;
};

// Marks which names of linked files count their space: depth first from `from` in listing order,
// the first name of each file not already in `counted`, every other name counted elsewhere. The
// files it counts join `counted`. Totals are left as they were.
void count_links_once(ScanTree& tree, Folder& from, FileIdSet& counted);

// The linked files whose space is counted in the tree, except below `outside` (nullptr: none).
FileIdSet counted_links(const ScanTree& tree, const Folder* outside);

}  // namespace kitbench::scan
