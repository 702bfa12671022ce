#include "core/scanner/scan_json.h"

#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace kitbench::scan {
namespace {

// Counts the bytes a write would produce.
class Measure {
 public:
  void put(char) { ++size_; }
  void put(const char*, std::size_t n) { size_ += n; }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_ = 0;
};

// Writes into a buffer that Measure has sized exactly.
class Fill {
 public:
  explicit Fill(char* at) : at_(at) {}
  void put(char c) { *at_++ = c; }
  void put(const char* s, std::size_t n) {
    std::memcpy(at_, s, n);
    at_ += n;
  }
  void skip(std::uint64_t n) { at_ += n; }
  char* at() const { return at_; }

 private:
  char* at_;
};

template <typename Out, std::size_t N>
void put_literal(Out& out, const char (&text)[N]) {
  out.put(text, N - 1);
}

template <typename Out>
void put_number(Out& out, std::uint64_t value) {
  char digits[20];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.put(digits, static_cast<std::size_t>(end - digits));
}

// Length of the well-formed UTF-8 sequence starting at s[0] (0 when s[0] starts none), or, when
// the sequence breaks off, the number of bytes of its maximal ill-formed prefix as a negative
// value (those bytes together become one U+FFFD).
int utf8_sequence(const unsigned char* s, std::size_t avail) {
  const unsigned char lead = s[0];
  int length;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) lo = 0xA0;  // overlong
    if (lead == 0xED) hi = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) lo = 0x90;  // overlong
    if (lead == 0xF4) hi = 0x8F;  // beyond U+10FFFF
  } else {
    return -1;
  }
  for (int i = 1; i < length; ++i) {
    if (static_cast<std::size_t>(i) >= avail) return -i;
    const unsigned char c = s[i];
    if (i == 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF)) return -i;
  }
  return length;
}

template <typename Out>
void put_escaped_control(Out& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (c) {
    case '\b':
      put_literal(out, "\\b");
      return;
    case '\f':
      put_literal(out, "\\f");
      return;
    case '\n':
      put_literal(out, "\\n");
      return;
    case '\r':
      put_literal(out, "\\r");
      return;
    case '\t':
      put_literal(out, "\\t");
      return;
    default: {
      const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
      out.put(escape, sizeof escape);
    }
  }
}

template <typename Out>
void put_string(Out& out, std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  out.put('"');
  std::size_t i = 0;
  while (i < n) {
    // Plain runs are copied in one piece.
    std::size_t run = i;
    while (run < n && s[run] >= 0x20 && s[run] < 0x80 && s[run] != '"' && s[run] != '\\') ++run;
    if (run > i) {
      out.put(text.data() + i, run - i);
      i = run;
      continue;
    }
    const unsigned char c = s[i];
    if (c == '"' || c == '\\') {
      out.put('\\');
      out.put(static_cast<char>(c));
      ++i;
    } else if (c < 0x20) {
      put_escaped_control(out, c);
      ++i;
    } else {
      const int length = utf8_sequence(s + i, n - i);
      if (length > 0) {
        out.put(text.data() + i, static_cast<std::size_t>(length));
        i += static_cast<std::size_t>(length);
      } else {
        put_literal(out, "\xEF\xBF\xBD");
        i += static_cast<std::size_t>(-length);
      }
    }
  }
  out.put('"');
}

template <typename Out>
void put_file(Out& out, const Entry& file) {
  put_literal(out, "{\"name\":");
  put_string(out, file.name_view());
  put_literal(out, ",\"isFile\":true,\"size\":");
  put_number(out, file.size);
  put_literal(out, ",\"disk\":");
  put_number(out, file.disk());
  put_literal(out, ",\"files\":0");
  if (file.has_mtime) {
    put_literal(out, ",\"mtime\":");
    put_number(out, file.mtime_ms);
  }
  put_literal(out, ",\"children\":[]}");
}

// The root of a walk that left something out says how much, before its children.
template <typename Out>
void put_folder_head(Out& out, std::string_view name, const Folder& folder,
                     const LeftOut* left_out = nullptr) {
  put_literal(out, "{\"name\":");
  put_string(out, name);
  put_literal(out, ",\"isFile\":false,\"size\":");
  put_number(out, folder.size);
  put_literal(out, ",\"disk\":");
  put_number(out, folder.disk);
  put_literal(out, ",\"files\":");
  put_number(out, folder.files);
  if (left_out != nullptr && *left_out != LeftOut{}) {
    put_literal(out, ",\"leftOut\":{\"excludedFolders\":");
    put_number(out, left_out->excluded_folders);
    put_literal(out, ",\"otherFileSystems\":");
    put_number(out, left_out->other_file_systems);
    put_literal(out, "}");
  }
  put_literal(out, ",\"children\":[");
}

const LeftOut* left_out_of(const ScanTree& tree, const Folder& folder) {
  return folder.parent == nullptr ? &tree.left_out : nullptr;
}

std::uint64_t head_size(const ScanTree& tree, std::string_view name, const Folder& folder) {
  Measure head;
  put_folder_head(head, name, folder, left_out_of(tree, folder));
  return head.size();
}

std::string_view name_of(const ScanTree& tree, const Folder& folder) {
  return folder.parent == nullptr ? std::string_view(tree.root_name) : folder.name_view();
}

// A sub-folder left as a gap of its exact size, to be written by another thread.
struct Job {
  const Folder* folder;
  std::string_view name;
  char* at;
};

// Writes `folder` and everything below it, depth first with an explicit stack, so a tree of any
// depth is written without deep recursion. With `jobs`, sub-folders of at most `split` bytes are
// skipped over and listed there instead.
void put_subtree(Fill& out, const ScanTree& tree, const Folder& folder, std::string_view name,
                 std::uint64_t split, std::vector<Job>* jobs) {
  struct Open {
    const Folder* folder;
    std::size_t next;
    bool written;  // an entry has been written, so the next one needs a comma
  };
  std::vector<Open> stack;
  put_folder_head(out, name, folder, left_out_of(tree, folder));
  stack.push_back({&folder, 0, false});
  while (!stack.empty()) {
    Open& top = stack.back();
    if (top.next == top.folder->entry_count) {
      put_literal(out, "]}");
      stack.pop_back();
      continue;
    }
    const Entry& entry = tree.entry(*top.folder, top.next++);
    if (!is_present(entry)) continue;
    if (top.written) out.put(',');
    top.written = true;
    if (!entry.is_folder) {
      put_file(out, entry);
    } else if (jobs != nullptr && entry.folder->json_bytes <= split) {
      jobs->push_back({entry.folder, entry.name_view(), out.at()});
      out.skip(entry.folder->json_bytes);
    } else {
      put_folder_head(out, entry.name_view(), *entry.folder);
      stack.push_back({entry.folder, 0, false});  // invalidates `top`
    }
  }
}

void check_end(const Fill& out, const char* expected) {
  if (out.at() != expected) throw std::logic_error("scan JSON size mismatch");
}

}  // namespace

std::string json_string(std::string_view bytes) {
  Measure measure;
  put_string(measure, bytes);
  std::string text(measure.size(), '\0');
  Fill fill(text.data());
  put_string(fill, bytes);
  return text;
}

void append_valid_utf8(std::string& out, std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    std::size_t run = i;
    while (run < n && s[run] < 0x80) ++run;
    out.append(bytes.data() + i, run - i);
    i = run;
    if (i == n) break;
    const int length = utf8_sequence(s + i, n - i);
    if (length > 0) {
      out.append(bytes.data() + i, static_cast<std::size_t>(length));
      i += static_cast<std::size_t>(length);
    } else {
      out.append("\xEF\xBF\xBD");
      i += static_cast<std::size_t>(-length);
    }
  }
}

std::uint64_t file_json_size(const Entry& file) {
  Measure measure;
  put_file(measure, file);
  return measure.size();
}

void measure_folders(ScanTree& tree) {
  // Children come after their parent, so walking backwards completes each folder's size before
  // it is added to its parent's.
  for (std::size_t i = tree.folders.size(); i-- > 0;) {
    Folder& folder = tree.folders[i];
    std::size_t present = folder.entry_count;
    // Folders left out during the walk are known only now; files are all present.
    for (std::size_t e = 0; e < folder.entry_count; ++e) {
      if (!is_present(tree.entry(folder, e))) --present;
    }
    const std::size_t commas = present > 0 ? present - 1 : 0;
    folder.json_bytes += head_size(tree, name_of(tree, folder), folder) + commas + 2;
    if (folder.parent != nullptr && folder.left_out == Skipped::kNo) {
      folder.parent->json_bytes += folder.json_bytes;
    }
  }
}

void recount(ScanTree& tree, Folder& folder) {
  const std::uint64_t old_size = folder.size;
  const std::uint64_t old_disk = folder.disk;
  const std::uint64_t old_files = folder.files;
  const std::uint64_t old_json = folder.json_bytes;

  // Depth first with an explicit stack; a folder is finished once all its sub-folders are.
  struct Open {
    Folder* folder;
    std::size_t next;
    std::size_t present;
  };
  std::vector<Open> stack;
  auto open = [&](Folder& f) {
    f.size = 0;
    f.disk = 0;
    f.files = 0;
    f.json_bytes = 0;
    stack.push_back({&f, 0, 0});
  };
  open(folder);
  while (!stack.empty()) {
    Open& top = stack.back();
    Folder& f = *top.folder;
    if (top.next == f.entry_count) {
      const std::size_t commas = top.present > 0 ? top.present - 1 : 0;
      f.json_bytes += head_size(tree, name_of(tree, f), f) + commas + 2;
      stack.pop_back();
      if (!stack.empty()) {
        Folder& parent = *stack.back().folder;
        parent.size += f.size;
        parent.disk += f.disk;
        parent.files += f.files;
        parent.json_bytes += f.json_bytes;
      }
      continue;
    }
    const Entry& entry = tree.entry(f, top.next++);
    if (!is_present(entry)) continue;
    ++top.present;
    if (entry.is_folder) {
      open(*entry.folder);  // invalidates `top`
    } else {
      f.size += entry.size;
      f.disk += entry.disk();
      f.files += 1;
      f.json_bytes += file_json_size(entry);
    }
  }

  // Every folder above changes by the same amounts, and its head by its new figures' digits.
  // Unsigned arithmetic wraps, so a total that shrank is corrected by adding the difference.
  const std::uint64_t size_change = folder.size - old_size;
  const std::uint64_t disk_change = folder.disk - old_disk;
  const std::uint64_t files_change = folder.files - old_files;
  std::uint64_t json_change = folder.json_bytes - old_json;
  for (Folder* above = folder.parent; above != nullptr; above = above->parent) {
    const std::uint64_t old_head = head_size(tree, name_of(tree, *above), *above);
    above->size += size_change;
    above->disk += disk_change;
    above->files += files_change;
    const std::uint64_t new_head = head_size(tree, name_of(tree, *above), *above);
    json_change += new_head - old_head;
    above->json_bytes += json_change;
  }
}

void set_left_out(ScanTree& tree, const LeftOut& left_out) {
  Folder& root = tree.root();
  const std::uint64_t old_head = head_size(tree, tree.root_name, root);
  tree.left_out = left_out;
  root.json_bytes += head_size(tree, tree.root_name, root) - old_head;
}

std::string write_folder_json(const ScanTree& tree, const Folder& folder) {
  std::string text(folder.json_bytes, '\0');
  Fill out(text.data());
  put_subtree(out, tree, folder, name_of(tree, folder), 0, nullptr);
  check_end(out, text.data() + text.size());
  return text;
}

namespace {

// Writes the whole tree into `text`, which has room for exactly its JSON: with `threads`
// threads when it is large, each filling its own sub-trees' exact places.
void fill_scan_json(const ScanTree& tree, char* text, std::size_t size, unsigned threads,
                    std::size_t parallel_from) {
  const Folder& root = tree.root();
  char* const end = text + size;
  Fill planner(text);
  if (threads <= 1 || size < parallel_from) {
    put_subtree(planner, tree, root, tree.root_name, 0, nullptr);
    check_end(planner, end);
    return;
  }

  // The big folders are written here; sub-trees small enough to balance the threads become jobs.
  std::vector<Job> jobs;
  put_subtree(planner, tree, root, tree.root_name, size / (threads * 16), &jobs);
  check_end(planner, end);

  std::atomic<std::size_t> next{0};
  std::atomic<bool> mismatch{false};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < jobs.size();) {
      Fill out(jobs[i].at);
      put_subtree(out, tree, *jobs[i].folder, jobs[i].name, 0, nullptr);
      if (out.at() != jobs[i].at + jobs[i].folder->json_bytes) mismatch = true;
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned i = 1; i < threads; ++i) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the jobs left over are done by this thread
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  if (mismatch) throw std::logic_error("scan JSON size mismatch");
}

}  // namespace

std::string write_scan_json(const ScanTree& tree, unsigned threads, std::size_t parallel_from) {
  const std::size_t size = tree.root().json_bytes;
  std::string text;
#if defined(__cpp_lib_string_resize_and_overwrite)
  // Written in place, never cleared first: for an answer of tens of megabytes, clearing alone
  // took as long as writing, and on one thread. Nothing may leave the writing by an exception.
  std::exception_ptr failure;
  text.resize_and_overwrite(size, [&](char* data, std::size_t) {
    try {
      fill_scan_json(tree, data, size, threads, parallel_from);
      return size;
    } catch (...) {
      failure = std::current_exception();
      return std::size_t{0};
    }
  });
  if (failure) std::rethrow_exception(failure);
#else
  text.resize(size);
  fill_scan_json(tree, text.data(), size, threads, parallel_from);
#endif
  return text;
}

}  // namespace kitbench::scan
