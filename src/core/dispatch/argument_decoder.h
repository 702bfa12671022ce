#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/clip_history/clip_history_store.h"
#include "core/snippets/snippet_store.h"

namespace kitbench {

// A decoding failure; what() is the whole message,
// "invalid args `key` for command `name`: reason".
class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The named arguments of one call, decoded on demand by key. Every accessor throws ArgumentError.
// Text that is not a JSON object only fails when a command asks for an argument, so commands
// without arguments ignore it.
class Arguments {
 public:
  Arguments(std::string_view command, std::string_view json_text);

  std::int64_t integer(const std::string& key) const;
  bool boolean(const std::string& key) const;
  std::string string(const std::string& key) const;
  std::vector<std::string> string_list(const std::string& key) const;
  // A true or false that may be left out, then `absent`.
  bool optional_boolean(const std::string& key, bool absent) const;
  Snippet snippet(const std::string& key) const;
  // A list of clipboard entries: id, time, text, kind (one of the five keys), label, pinned.
  std::vector<ClipEntry> clip_entries(const std::string& key) const;

 private:
  const nlohmann::json& value(const std::string& key) const;
  [[noreturn]] void fail(const std::string& key, const std::string& reason) const;

  std::string command_;
  nlohmann::json object_;
  std::optional<std::string> parse_error_;
  // Keys given twice at the top level, and member names given twice inside a top-level member.
  std::set<std::string> duplicate_keys_;
  std::map<std::string, std::string> duplicate_members_;
};

}  // namespace kitbench
