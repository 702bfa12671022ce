#include "core/scanner/scan_result.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <variant>

#include "core/files/utf8_path.h"
#include "core/os/os_error.h"
#include "core/os/trash.h"
#include "core/scanner/directory_scanner.h"
#include "core/scanner/scan_json.h"

namespace kitbench {
namespace {

constexpr bool kWindowsPaths = std::filesystem::path::preferred_separator == '\\';
constexpr char kSeparator = kWindowsPaths ? '\\' : '/';

struct KeptScan {
  std::string root;
  scan::ScanTree tree;
  scan::WalkOptions options;
};

std::mutex g_kept_mutex;
std::shared_ptr<KeptScan> g_kept;  // under g_kept_mutex; also while it is changed

// An entry found by its names: the folder holding it, its place there, and its path on disk.
struct Found {
  scan::Folder* folder = nullptr;  // nullptr for the root itself
  std::size_t index = 0;
  std::string path;
};

std::string join(std::string path, std::string_view name) {
  if (path.empty() || (path.back() != '/' && path.back() != kSeparator)) path += kSeparator;
  path.append(name);
  return path;
}

// The entry of `folder` the page calls `name`: the same bytes, or else the one name whose
// JSON text (where bytes that are not UTF-8 became U+FFFD) reads the same.
std::optional<std::size_t> find_name(const scan::ScanTree& tree, const scan::Folder& folder,
                                     const std::string& name) {
  std::optional<std::size_t> shown;
  bool ambiguous = false;
  const std::string wanted = scan::json_string(name);
  for (std::size_t i = 0; i < folder.entry_count; ++i) {
    const scan::Entry& entry = tree.entry(folder, i);
    if (!scan::is_present(entry)) continue;
    if (entry.name_view() == name) return i;
    if (scan::json_string(entry.name_view()) == wanted) {
      ambiguous = shown.has_value();
      shown = i;
    }
  }
  if (ambiguous) return std::nullopt;
  return shown;
}

std::optional<Found> find_entry(KeptScan& kept, const std::vector<std::string>& names) {
  Found found;
  found.path = kept.root;
  scan::Folder* folder = &kept.tree.root();
  for (std::size_t depth = 0; depth < names.size(); ++depth) {
    if (folder == nullptr) return std::nullopt;  // a file has nothing inside
    const std::optional<std::size_t> index = find_name(kept.tree, *folder, names[depth]);
    if (!index) return std::nullopt;
    const scan::Entry& entry = kept.tree.entry(*folder, *index);
    found.folder = folder;
    found.index = *index;
    found.path = join(std::move(found.path), entry.name_view());
    folder = entry.is_folder ? entry.folder : nullptr;
  }
  return found;
}

// The kept scan when it is the one of `root`; else the failure to answer.
std::variant<std::shared_ptr<KeptScan>, Reply> kept_scan_of(const std::string& root) {
  if (!g_kept || g_kept->root != root) return Reply::failure(kNoScanKept);
  return g_kept;
}

// Whether the item is still what the scan saw, asked just before acting on it.
bool unchanged_since_scan(const std::string& path, const scan::Entry& entry) {
  std::error_code error;
  const std::filesystem::path at = path_from_utf8(path);
  const std::filesystem::file_status status = std::filesystem::symlink_status(at, error);
  if (error || std::filesystem::is_symlink(status) || !std::filesystem::exists(status))
    return false;
  if (entry.is_folder) return std::filesystem::is_directory(status);
  if (std::filesystem::is_directory(status)) return false;
  if (!std::filesystem::is_regular_file(status)) return true;  // a pipe or device keeps no size
  const std::uintmax_t size = std::filesystem::file_size(at, error);
  return !error && size == entry.size;
}

std::string removed_json(std::uint64_t size, std::uint64_t disk, std::uint64_t files) {
  return "{\"size\":" + std::to_string(size) + ",\"disk\":" + std::to_string(disk) +
         ",\"files\":" + std::to_string(files) + "}";
}

// Which sub-folders below `folder` were left out, counted per reason.
scan::LeftOut left_out_below(const scan::ScanTree& tree, const scan::Folder& folder) {
  scan::LeftOut counted;
  std::vector<const scan::Folder*> stack{&folder};
  while (!stack.empty()) {
    const scan::Folder* f = stack.back();
    stack.pop_back();
    for (std::size_t i = 0; i < f->entry_count; ++i) {
      const scan::Entry& entry = tree.entry(*f, i);
      if (!entry.is_folder || entry.removed) continue;
      if (entry.folder->left_out == scan::Skipped::kExcluded) ++counted.excluded_folders;
      if (entry.folder->left_out == scan::Skipped::kOtherFileSystem) ++counted.other_file_systems;
      if (entry.folder->left_out == scan::Skipped::kNo) stack.push_back(entry.folder);
    }
  }
  return counted;
}

// Days since 1970-01-01 as a civil date (proleptic Gregorian calendar).
void civil_from_days(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

// Milliseconds since 1970 as an ISO 8601 UTC time, "2024-03-01T12:00:00.250Z".
std::string iso_time(std::uint64_t ms) {
  const auto seconds = static_cast<std::int64_t>(ms / 1000);
  std::int64_t year;
  unsigned month;
  unsigned day;
  civil_from_days(seconds / 86400, year, month, day);
  const std::int64_t in_day = seconds % 86400;
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03uZ",
                static_cast<long long>(year), month, day, static_cast<long long>(in_day / 3600),
                static_cast<long long>(in_day / 60 % 60), static_cast<long long>(in_day % 60),
                static_cast<unsigned>(ms % 1000));
  return text;
}

// Whether a spreadsheet would read a cell starting like this as a formula, not as text.
bool reads_as_formula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// A CSV field of text already made valid UTF-8: quoted when it holds a comma, a quote or a line
// break, a quote doubled. A name can start a path (a relative root), so a field that a
// spreadsheet would run as a formula starts with an apostrophe, which makes it plain text there.
void put_csv_text(std::string& out, std::string_view text) {
  const bool formula = reads_as_formula(text);
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    if (formula) out += '\'';
    out.append(text);
    return;
  }
  out += '"';
  if (formula) out += '\'';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void put_number(std::string& out, std::uint64_t value) {
  char digits[20];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

}  // namespace

void keep_scan(const std::string& root, scan::ScanTree tree, const scan::WalkOptions& options) {
  auto kept = std::make_shared<KeptScan>(KeptScan{root, std::move(tree), options});
  kept->options.stop = nullptr;
  std::lock_guard lock(g_kept_mutex);
  g_kept = std::move(kept);
}

void forget_scan() {
  std::lock_guard lock(g_kept_mutex);
  g_kept.reset();
}

Reply trash_scanned_item(const std::string& root, const std::vector<std::string>& names) {
  std::lock_guard lock(g_kept_mutex);
  auto kept_or_failure = kept_scan_of(root);
  if (Reply* failure = std::get_if<Reply>(&kept_or_failure)) return *failure;
  KeptScan& kept = *std::get<std::shared_ptr<KeptScan>>(kept_or_failure);
  if (names.empty()) return Reply::failure(kRootRefused);
  const std::optional<Found> found = find_entry(kept, names);
  if (!found) return Reply::failure(kNotInScan);
  scan::Entry& entry =
      kept.tree.arenas[found->folder->arena]->entries[found->folder->first_entry + found->index];
  if (!unchanged_since_scan(found->path, entry)) return Reply::failure(kChangedSinceScan);
  if (MaybeError error = move_to_trash(found->path)) return Reply::failure(*error);

  const std::uint64_t size = entry.is_folder ? entry.folder->size : entry.size;
  const std::uint64_t disk = entry.is_folder ? entry.folder->disk : entry.disk();
  const std::uint64_t files = entry.is_folder ? entry.folder->files : 1;
  if (entry.is_folder) {
    scan::LeftOut left_out = kept.tree.left_out;
    const scan::LeftOut below = left_out_below(kept.tree, *entry.folder);
    left_out.excluded_folders -= below.excluded_folders;
    left_out.other_file_systems -= below.other_file_systems;
    entry.removed = true;
    scan::recount(kept.tree, *found->folder);
    scan::set_left_out(kept.tree, left_out);
  } else {
    entry.removed = true;
    scan::recount(kept.tree, *found->folder);
  }
  return Reply::success(removed_json(size, disk, files));
}

Reply rescan_scanned_folder(const std::string& root, const std::vector<std::string>& names,
                            scan::FileCounter& counter, const std::atomic<bool>& stop) {
  std::shared_ptr<KeptScan> kept;
  std::string path;
  {
    std::lock_guard lock(g_kept_mutex);
    auto kept_or_failure = kept_scan_of(root);
    if (Reply* failure = std::get_if<Reply>(&kept_or_failure)) return *failure;
    kept = std::get<std::shared_ptr<KeptScan>>(kept_or_failure);
    const std::optional<Found> found = find_entry(*kept, names);
    if (!found) return Reply::failure(kNotInScan);
    if (!names.empty()) {
      const scan::Entry& entry = kept->tree.entry(*found->folder, found->index);
      if (!entry.is_folder) return Reply::failure(kNotInScan);
    }
    path = found->path;
  }
  // The walk runs without the lock: other items can be moved meanwhile.
  scan::WalkOptions options = kept->options;
  options.stop = &stop;
  scan::ScanTree walked = scan::walk_tree(path, counter, options);
  if (stop.load(std::memory_order_relaxed)) return Reply::failure(std::string(kScanStopped));

  std::lock_guard lock(g_kept_mutex);
  if (g_kept != kept) return Reply::failure(kNoScanKept);  // a new scan replaced it meanwhile
  scan::ScanTree& tree = kept->tree;
  if (names.empty()) {
    walked.root_name = tree.root_name;
    scan::recount(walked, walked.root());  // its JSON size, under the kept name
    tree = std::move(walked);
    return Reply::success(scan::write_folder_json(tree, tree.root()));
  }
  const std::optional<Found> found = find_entry(*kept, names);
  if (!found || !tree.entry(*found->folder, found->index).is_folder) {
    return Reply::failure(kNotInScan);  // moved to the trash meanwhile
  }
  scan::Entry& entry =
      tree.arenas[found->folder->arena]->entries[found->folder->first_entry + found->index];
  scan::Folder& old_folder = *entry.folder;

  scan::LeftOut left_out = tree.left_out;
  const scan::LeftOut old_below = left_out_below(tree, old_folder);
  left_out.excluded_folders += walked.left_out.excluded_folders - old_below.excluded_folders;
  left_out.other_file_systems += walked.left_out.other_file_systems - old_below.other_file_systems;

  // The new sub-tree's entries join the kept arenas; its folders stay where they are.
  const auto arena_base = static_cast<std::uint32_t>(tree.arenas.size());
  for (std::size_t i = 0; i < walked.folders.size(); ++i) walked.folders[i].arena += arena_base;
  for (auto& arena : walked.arenas) tree.arenas.push_back(std::move(arena));
  auto folders = std::make_unique<scan::ChunkedArray<scan::Folder>>(std::move(walked.folders));
  scan::Folder& new_folder = (*folders)[0];
  new_folder.parent = old_folder.parent;
  new_folder.name = old_folder.name;
  new_folder.name_size = old_folder.name_size;
  // Totals as the old sub-tree had them, so that the recount corrects the folders above by
  // the difference.
  new_folder.size = old_folder.size;
  new_folder.disk = old_folder.disk;
  new_folder.files = old_folder.files;
  new_folder.json_bytes = old_folder.json_bytes;
  entry.folder = &new_folder;
  tree.grafts.push_back(std::move(folders));
  // A file of several names counts its space once in the whole tree: names in the new sub-tree
  // of files already counted elsewhere count nothing. The folders outside keep their figures.
  if (tree.has_linked_files()) {
    scan::FileIdSet counted = scan::counted_links(tree, &new_folder);
    scan::count_links_once(tree, new_folder, counted);
  }
  scan::recount(tree, new_folder);
  scan::set_left_out(tree, left_out);
  return Reply::success(scan::write_folder_json(tree, new_folder));
}

std::string scan_csv(const scan::ScanTree& tree, const scan::Folder& folder,
                     const std::string& path) {
  // Sub-folder counts first, deepest folders first, so that each row can be written in order.
  std::unordered_map<const scan::Folder*, std::uint64_t> folder_counts;
  {
    struct Open {
      const scan::Folder* folder;
      std::size_t next;
    };
    std::vector<Open> stack{{&folder, 0}};
    folder_counts[&folder] = 0;
    while (!stack.empty()) {
      Open& top = stack.back();
      if (top.next == top.folder->entry_count) {
        const scan::Folder* done = top.folder;
        stack.pop_back();
        if (!stack.empty()) folder_counts[stack.back().folder] += folder_counts[done] + 1;
        continue;
      }
      const scan::Entry& entry = tree.entry(*top.folder, top.next++);
      if (!entry.is_folder || !scan::is_present(entry)) continue;
      folder_counts[entry.folder] = 0;
      stack.push_back({entry.folder, 0});  // invalidates `top`
    }
  }

  std::string out = "path,size,disk,files,folders,modified\n";
  // The path of the row being written, its names made valid UTF-8 once each.
  std::string at;
  scan::append_valid_utf8(at, path);
  auto folder_row = [&](const scan::Folder& f) {
    put_csv_text(out, at);
    out += ',';
    put_number(out, f.size);
    out += ',';
    put_number(out, f.disk);
    out += ',';
    put_number(out, f.files);
    out += ',';
    put_number(out, folder_counts[&f]);
    out += ",\n";
  };
  // Appends a name below the path so far.
  auto enter = [&](std::string_view name) {
    if (at.empty() || (at.back() != '/' && at.back() != kSeparator)) at += kSeparator;
    scan::append_valid_utf8(at, name);
  };
  struct Open {
    const scan::Folder* folder;
    std::size_t path_size;  // of the folder's own path
    std::size_t next;
  };
  folder_row(folder);
  std::vector<Open> stack{{&folder, at.size(), 0}};
  while (!stack.empty()) {
    Open& top = stack.back();
    if (top.next == top.folder->entry_count) {
      stack.pop_back();
      continue;
    }
    const scan::Entry& entry = tree.entry(*top.folder, top.next++);
    if (!scan::is_present(entry)) continue;
    at.resize(top.path_size);
    enter(entry.name_view());
    if (entry.is_folder) {
      folder_row(*entry.folder);
      stack.push_back({entry.folder, at.size(), 0});  // invalidates `top`
      continue;
    }
    put_csv_text(out, at);
    out += ',';
    put_number(out, entry.size);
    out += ',';
    put_number(out, entry.disk());
    out += ",,,";
    if (entry.has_mtime) out += iso_time(entry.mtime_ms);
    out += '\n';
  }
  return out;
}

Reply export_scanned_folder(const std::string& root, const std::vector<std::string>& names,
                            const std::string& format, const std::string& target) {
  if (format != "csv" && format != "json") return Reply::failure("不支持的导出格式：" + format);
  std::string text;
  {
    std::lock_guard lock(g_kept_mutex);
    auto kept_or_failure = kept_scan_of(root);
    if (Reply* failure = std::get_if<Reply>(&kept_or_failure)) return *failure;
    KeptScan& kept = *std::get<std::shared_ptr<KeptScan>>(kept_or_failure);
    const std::optional<Found> found = find_entry(kept, names);
    if (!found) return Reply::failure(kNotInScan);
    const scan::Folder* folder = &kept.tree.root();
    if (!names.empty()) {
      const scan::Entry& entry = kept.tree.entry(*found->folder, found->index);
      if (!entry.is_folder) return Reply::failure(kNotInScan);
      folder = entry.folder;
    }
    text = format == "csv" ? scan_csv(kept.tree, *folder, found->path)
                           : scan::write_folder_json(kept.tree, *folder);
  }
  std::ofstream file(path_from_utf8(target), std::ios::binary | std::ios::trunc);
  if (!file) return Reply::failure(os_error_text(std::error_code(errno, std::generic_category())));
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  file.close();
  if (!file) return Reply::failure(os_error_text(std::error_code(errno, std::generic_category())));
  return Reply::success("null");
}

}  // namespace kitbench
