#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scanner/scan_json.h"
#include "core/scanner/scan_tree.h"

namespace kitbench::scan {

// Told how many files have been counted, in batches, from whichever thread counted them.
class FileCounter {
 public:
  virtual ~FileCounter() = default;
  virtual void add(std::uint64_t files) = 0;
};

// Takes the entries of the folder being listed, in listing order, into the walker thread's arena
// and keeps that folder's own totals. Everything here is inline, so the lister's loop over a
// folder's entries makes no call through an interface per entry.
class ListingSink {
 public:
  // `stop`, when given, is raised by whoever wants the walk to end early.
  ListingSink(Arena& arena, FileCounter& counter, const std::atomic<bool>* stop = nullptr)
      : arena_(arena), counter_(counter), stop_(stop) {}

  // True once the walk has been asked to stop. A lister checks it between entries and ends the
  // listing there, so a stop takes effect within one entry's system call even in a folder of
  // millions of entries.
  bool stopped() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }

  // A file: any entry that is neither a folder nor a link. `name` is the system's name as it
  // comes (bytes on Linux, converted to UTF-8 where the system's names are UTF-16); the size is
  // the logical length, `allocated` the bytes the file system gave it, the time whole
  // milliseconds since 1970 when it is not earlier. `link` identifies a file that has more than
  // one name, and is given only then: its space is counted once, whatever its names.
  void add_file(std::string_view name, std::uint64_t size, std::uint64_t allocated,
                std::optional<std::uint64_t> mtime_ms, const FileId* link = nullptr) {
    Entry& entry = add(name);
    entry.is_folder = false;
    entry.size = size;
    entry.allocated = allocated;
    entry.has_mtime = mtime_ms.has_value();
    entry.mtime_ms = mtime_ms.value_or(0);
    if (link != nullptr) {
      entry.linked = true;
      arena_.linked.push_back({&entry, folder_, *link});
    }
    folder_->size += size;
    folder_->disk += allocated;
    folder_->json_bytes += file_json_size(entry);
    ++folder_->files;
    ++uncounted_;
  }

  // A sub-folder, queued to be listed once this folder is done.
  void add_folder(std::string_view name) {
    Entry& entry = add(name);
    entry.is_folder = true;
    entry.folder = nullptr;  // linked once the folder is queued
    subfolders_.push_back(arena_.entries.size() - 1);
  }

  // Hands the files added since the last call to the counter. A lister calls it after each batch
  // of entries it reads from the system, so progress moves during one long listing too.
  void report_files() {
    if (uncounted_ == 0) return;
    counter_.add(uncounted_);
    uncounted_ = 0;
  }

  // For the walker: the folder whose entries follow, and the arena positions of its sub-folders.
  void start(Folder& folder) {
    folder_ = &folder;
    subfolders_.clear();
  }
  const std::vector<std::size_t>& subfolders() const { return subfolders_; }

 private:
  Entry& add(std::string_view name) {
    Entry& entry = arena_.entries.emplace_back();
    entry.name = arena_.names.store(name);
    entry.name_size = static_cast<std::uint32_t>(name.size());
    return entry;
  }

  Arena& arena_;
  FileCounter& counter_;
  const std::atomic<bool>* stop_;
  Folder* folder_ = nullptr;
  std::vector<std::size_t> subfolders_;
  std::uint64_t uncounted_ = 0;
};

// Lists folders for one walker thread with the system's own calls. One implementation per
// system, chosen when building (src/platform/<system>/os/directory_lister.cpp); the walk
// calls it once per folder, never per entry.
class DirectoryLister {
 public:
  // How many folder handles one walk keeps open so that sub-folders can be opened relative to
  // them: `requested`, or the system's default for SIZE_MAX. Always 0 where the system opens
  // every folder by its path.
  static std::size_t handle_budget(std::size_t requested);
  // Closes a handle that open answered.
  static void close(FolderHandle handle);
  // The file system an open folder lies on, to tell mount points apart; nullopt where the
  // system cannot say (or need not: on Windows no walk reaches another volume).
  static std::optional<std::uint64_t> file_system_of(FolderHandle handle);
  // Has the calling thread give way to the app's other threads (the window, the page, the other
  // commands) whenever they want the processor: a scan is background work.
  static void lower_thread_priority();
  // How many reads from the disk the calling thread has waited for so far, to tell a walk over
  // cached folders from one that waits for the disk; nullopt where the system does not say.
  static std::optional<std::uint64_t> disk_reads_of_thread();

  // `root` is the path of the walk's root folder as the caller gave it (UTF-8).
  explicit DirectoryLister(const std::string& root);
  ~DirectoryLister();
  DirectoryLister(const DirectoryLister&) = delete;
  DirectoryLister& operator=(const DirectoryLister&) = delete;

  // Opens `folder` for listing: the root by its path, a link there being followed; any other
  // folder relative to `parent` when that is a handle, else by its path from the root, never
  // through a link. kNoFolderHandle when it cannot be opened (no access, vanished).
  FolderHandle open(const Folder& folder, FolderHandle parent);

  // Lists the folder that open just answered on this lister, whole, into `sink` in the system's
  // listing order: "." and ".." never appear; links (symbolic links, junctions) are skipped,
  // neither followed nor counted; entries whose attributes cannot be read are left out. A
  // listing that fails part way ends there, and so does one whose sink says it has stopped.
  void list(FolderHandle handle, ListingSink& sink);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kitbench::scan
