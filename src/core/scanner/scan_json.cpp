#include "core/scanner/scan_json.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <stdexcept>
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
  put_literal(out, ",\"files\":0");
  if (file.has_mtime) {
    put_literal(out, ",\"mtime\":");
    put_number(out, file.mtime_ms);
  }
  put_literal(out, ",\"children\":[]}");
}

template <typename Out>
void put_folder_head(Out& out, std::string_view name, const Folder& folder) {
  put_literal(out, "{\"name\":");
  put_string(out, name);
  put_literal(out, ",\"isFile\":false,\"size\":");
  put_number(out, folder.size);
  put_literal(out, ",\"files\":");
  put_number(out, folder.files);
  put_literal(out, ",\"children\":[");
}

// Depth first with an explicit stack, so a tree of any depth is written without deep recursion.
template <typename Out>
void put_tree(Out& out, const ScanTree& tree) {
  struct Open {
    const Folder* folder;
    std::size_t next;
  };
  std::vector<Open> stack;
  put_folder_head(out, tree.root_name, tree.root());
  stack.push_back({&tree.root(), 0});
  while (!stack.empty()) {
    Open& top = stack.back();
    if (top.next == top.folder->entry_count) {
      put_literal(out, "]}");
      stack.pop_back();
      continue;
    }
    if (top.next > 0) out.put(',');
    const Entry& entry = tree.entry(*top.folder, top.next++);
    if (entry.is_folder) {
      put_folder_head(out, entry.name_view(), *entry.folder);
      stack.push_back({entry.folder, 0});  // invalidates `top`
    } else {
      put_file(out, entry);
    }
  }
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

std::string write_scan_json(const ScanTree& tree) {
  Measure measure;
  put_tree(measure, tree);
  std::string text(measure.size(), '\0');
  Fill fill(text.data());
  put_tree(fill, tree);
  if (fill.at() != text.data() + text.size()) throw std::logic_error("scan JSON size mismatch");
  return text;
}

}  // namespace kitbench::scan
