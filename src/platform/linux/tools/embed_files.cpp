// Build-time generator: writes a C++ source holding every file under a folder as a
// (path, bytes) table, each entry optionally Brotli-compressed. The file list is taken when the
// generator runs, so the table always matches what the page build left behind.
//
// Usage: embed_files <output.cpp> <function-name> <folder> [--brotli]
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Entry {
  std::string path;
  std::string original;
  std::string stored;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) throw std::runtime_error("cannot read " + path.string());
  return text.str();
}

std::string brotli_compress(const std::string& data) {
  size_t size = BrotliEncoderMaxCompressedSize(data.size());
  if (size == 0) size = data.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             data.size(), reinterpret_cast<const uint8_t*>(data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

// Paths in the table use forward slashes and start with "/"; files are sorted for a stable output.
std::vector<Entry> collect(const fs::path& root, bool compress) {
  std::vector<Entry> entries;
  if (!fs::is_directory(root)) return entries;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    Entry entry;
    entry.path = "/" + fs::relative(item.path(), root).generic_string();
    entry.original = read_file(item.path());
    entry.stored = compress ? brotli_compress(entry.original) : entry.original;
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.path < b.path; });
  return entries;
}

std::string cxx_string_literal(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\%03o", c);
      out += buffer;
    }
  }
  return out + "\"";
}

void write_bytes(std::ostream& out, const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    line += "0x";
    line += digits[b >> 4];
    line += digits[b & 15];
    line += ',';
    if (line.size() > 90) {
      out << line << '\n';
      line.clear();
    }
  }
  out << line << "0x00\n";  // keeps empty files valid arrays
}

void write_source(std::ostream& out, const std::string& function, const std::vector<Entry>& entries,
                  bool compressed) {
  out << "// Generated at build time; do not edit.\n"
         "#include <span>\n\n"
         "#include \"bridge/embedded_files.h\"\n\n"
         "namespace {\n";
  for (size_t i = 0; i < entries.size(); ++i) {
    out << "const unsigned char data_" << i << "[] = {\n";
    write_bytes(out, entries[i].stored);
    out << "};\n";
  }
  out << "const kitbench::bridge::EmbeddedFile files[] = {\n";
  for (size_t i = 0; i < entries.size(); ++i) {
    out << "  {" << cxx_string_literal(entries[i].path) << ", data_" << i << ", "
        << entries[i].stored.size() << "u, " << entries[i].original.size() << "u, "
        << (compressed ? "true" : "false") << "},\n";
  }
  if (entries.empty()) out << "  {\"\", nullptr, 0u, 0u, false},\n";
  out << "};\n}  // namespace\n\n"
         "namespace kitbench {\n\n"
         "std::span<const bridge::EmbeddedFile> "
      << function << "() {\n  return std::span<const bridge::EmbeddedFile>(files, "
      << entries.size() << "u);\n}\n\n}  // namespace kitbench\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::cerr << "usage: embed_files <output.cpp> <function-name> <folder> [--brotli]\n";
    return 2;
  }
  const bool compress = argc == 5 && std::string(argv[4]) == "--brotli";
  try {
    const auto entries = collect(argv[3], compress);
    std::ostringstream source;
    write_source(source, argv[2], entries, compress);
    // Rewrite only on change so an unchanged page does not recompile the table.
    const fs::path output = argv[1];
    if (fs::exists(output) && read_file(output) == source.str()) return 0;
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << source.str();
    if (!out) throw std::runtime_error("cannot write " + output.string());
  } catch (const std::exception& error) {
    std::cerr << "embed_files: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
