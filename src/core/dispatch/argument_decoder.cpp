/*
 * Decodes the named arguments of one command call from JSON text into typed values, one key at a
 * time as a command asks for them. The constructor parses once and never throws: a parse failure,
 * or text that is not an object, is stored and reported by whichever accessor runs first. A parser
 * callback records names given twice, both at the top level and inside a top-level member. Each
 * accessor reads through value(), which raises ArgumentError itself, while the shape helpers here
 * raise DecodeError, which every accessor catches and passes to fail so that the message names the
 * key and the command.
 */
#include "core/dispatch/argument_decoder.h"

#include <limits>

#include "core/text/json_text.h"

namespace kitbench {

namespace {

using json = nlohmann::json;

// Used only inside this file: every accessor catches it and rethrows it as ArgumentError through
// fail, so callers see only ArgumentError.
class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a value that is not of the expected shape is described, in the decoder's usual words.
std::string unexpected(const json& value, const char* expected) {
  std::string found;
  // Builds the found half of the message from the JSON kind. For example, 3.5 where "i64" is
  // expected gives "invalid type: floating point `3.5`, expected i64".
  switch (value.type()) {
    case json::value_t::null:
      found = "null";
      break;
    case json::value_t::boolean:
      found = "boolean `" + value.dump() + "`";
      break;
    case json::value_t::string:
      // The replace handler puts U+FFFD in place of invalid UTF-8, so describing a bad string
      // cannot itself throw from dump.
      found = "string " + value.dump(-1, ' ', false, json::error_handler_t::replace);
      break;
    case json::value_t::number_float:
      found = "floating point `" + value.dump() + "`";
      break;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      found = "integer `" + value.dump() + "`";
      break;
    case json::value_t::array:
      found = "sequence";
      break;
    case json::value_t::object:
      found = "map";
      break;
    // Reached only by the kinds not listed above, such as binary or discarded values.
    default:
      found = "value";
      break;
  }
  return "invalid type: " + found + ", expected " + expected;
}

std::int64_t as_integer(const json& value) {
  // The library reports non-negative integers as unsigned but counts them as integers too, so the
  // unsigned case has to be excluded here and range-checked below.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    // 9223372036854775807 fits, while 9223372036854775808 fails with "invalid value: integer
    // `9223372036854775808`, expected i64". A float such as 1.0 is never accepted as an integer.
    if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(n);
    }
    throw DecodeError("invalid value: integer `" + value.dump() + "`, expected i64");
  }
  throw DecodeError(unexpected(value, "i64"));
}

std::string as_string(const json& value) {
  if (!value.is_string()) throw DecodeError(unexpected(value, "a string"));
  return value.get<std::string>();
}

bool as_bool(const json& value) {
  if (!value.is_boolean()) throw DecodeError(unexpected(value, "a boolean"));
  return value.get<bool>();
}

// The failure is "missing field `title`" for a member called title; when several are missing, only
// the first one read is reported.
const json& required_member(const json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end()) throw DecodeError(std::string("missing field `") + name + "`");
  return *found;
}

std::optional<std::int64_t> optional_integer_member(const json& object, const char* name) {
  const auto found = object.find(name);
  // An absent member and an explicit null both mean no value; any other kind must be an integer
  // within i64.
  if (found == object.end() || found->is_null()) return std::nullopt;
  return as_integer(*found);
}

}  // namespace

Arguments::Arguments(std::string_view command, std::string_view json_text) : command_(command) {
  // Tracks the member names of the objects being read so that a name given twice is caught
  // (the parsed value itself would silently keep the last one).
  std::vector<std::set<std::string>> open_objects;
  // Holds the path of keys down to the current key, so a repeat one level down can be filed under
  // its top-level key.
  std::vector<std::string> keys;
  // Always returns true, so no value is dropped from the parsed result; the callback only records.
  const json::parser_callback_t track_duplicates = [&](int depth, json::parse_event_t event,
                                                       json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        open_objects.emplace_back();
        break;
      case json::parse_event_t::object_end:
        open_objects.pop_back();
        break;
      case json::parse_event_t::key: {
        const auto& key = parsed.get_ref<const std::string&>();
        // Depth 1 is a key of the top-level object and depth 2 a key inside one of its members.
        // For {"snippet":{"id":1,"id":2}}, the second "id" is seen at depth 2 with keys[0]
        // "snippet", which records ("snippet", "id").
        keys.resize(static_cast<std::size_t>(depth - 1));  // keys[d - 1]: the key at depth d
        keys.push_back(key);
        // Each object has its own set of names, pushed at object_start and popped at object_end,
        // so equal names in sibling objects are not counted as repeats.
        const bool repeated = !open_objects.back().insert(key).second;
        if (repeated && depth == 1) duplicate_keys_.insert(key);
        // emplace keeps the first repeated name for a top-level key, so that is the one snippet()
        // reports.
        if (repeated && depth == 2) duplicate_members_.emplace(keys[0], key);
        break;
      }
      default:
        break;
    }
    return true;
  };
  // When raw_nul_error answers a message, that message becomes the stored error and the text is
  // never handed to the parser.
  if (auto nul = raw_nul_error(json_text)) {
    parse_error_ = std::move(nul);
    return;
  }
  try {
    object_ = json::parse(json_text.begin(), json_text.end(), track_duplicates);
    // Valid JSON that is not an object is stored as an error too; [1] gives "invalid type:
    // sequence, expected a map of arguments".
    if (!object_.is_object()) parse_error_ = unexpected(object_, "a map of arguments");
  } catch (const json::exception& error) {
    parse_error_ = error.what();
  }
}

void Arguments::fail(const std::string& key, const std::string& reason) const {
  // Marked noreturn, which is why the catch blocks of the accessors need no return after calling
  // it.
  throw ArgumentError("invalid args `" + key + "` for command `" + command_ + "`: " + reason);
}

const json& Arguments::value(const std::string& key) const {
  // The stored parse error comes first, so on bad text every key fails with that same reason.
  if (parse_error_) fail(key, *parse_error_);
  const auto found = object_.find(key);
  if (found == object_.end()) fail(key, "command " + command_ + " missing required key " + key);
  // Repeats are checked only after the key is found. The parsed object keeps one of the values,
  // but the call fails rather than use it.
  if (duplicate_keys_.contains(key)) fail(key, "duplicate field `" + key + "`");
  return *found;
}

std::int64_t Arguments::integer(const std::string& key) const {
  // The ArgumentError thrown by value() is not a DecodeError, so it passes through this catch
  // untouched; only shape errors get wrapped here.
  try {
    return as_integer(value(key));
  } catch (const DecodeError& error) {
    fail(key, error.what());
  }
}

bool Arguments::boolean(const std::string& key) const {
  try {
    return as_bool(value(key));
  } catch (const DecodeError& error) {
    fail(key, error.what());
  }
}

std::string Arguments::string(const std::string& key) const {
  try {
    return as_string(value(key));
  } catch (const DecodeError& error) {
    fail(key, error.what());
  }
}

std::vector<std::string> Arguments::string_list(const std::string& key) const {
  try {
    const json& list = value(key);
    // A single item that is not a string fails the whole list with that item's description.
    if (!list.is_array()) throw DecodeError(unexpected(list, "a sequence"));
    std::vector<std::string> texts;
    texts.reserve(list.size());
    for (const json& item : list) texts.push_back(as_string(item));
    return texts;
  } catch (const DecodeError& error) {
    fail(key, error.what());
  }
}

bool Arguments::optional_boolean(const std::string& key, bool absent) const {
  // An absent key is only accepted when the text parsed, so a stored parse error is still
  // reported. A key present with null fails as "invalid type: null, expected a boolean" rather
  // than taking `absent`.
  if (!parse_error_ && !object_.contains(key)) return absent;
  try {
    return as_bool(value(key));
  } catch (const DecodeError& error) {
    fail(key, error.what());
  }
}

Snippet Arguments::snippet(const std::string& key) const {
  try {
    const json& object = value(key);
    if (!object.is_object()) throw DecodeError(unexpected(object, "struct Snippet"));
    const auto duplicate = duplicate_members_.find(key);
    // Repeats inside the member are checked before any field is read, so a repeated field fails
    // even when every value is valid.
    if (duplicate != duplicate_members_.end()) {
      throw DecodeError("duplicate field `" + duplicate->second + "`");
    }
    Snippet snippet;
    // Fields are read in this order and the first one that fails is the one reported; only
    // lastUsed and updated may be null or absent.
    snippet.id = as_integer(required_member(object, "id"));
    snippet.title = as_string(required_member(object, "title"));
    snippet.sql = as_string(required_member(object, "sql"));
    snippet.note = as_string(required_member(object, "note"));
    snippet.tags = as_string(required_member(object, "tags"));
    snippet.pinned = as_bool(required_member(object, "pinned"));
    snippet.use_count = as_integer(required_member(object, "useCount"));
    snippet.last_used = optional_integer_member(object, "lastUsed");
    snippet.created = as_integer(required_member(object, "created"));
    snippet.updated = optional_integer_member(object, "updated");
    return snippet;
  } catch (const DecodeError& error) {
    fail(key, error.what());
  }
}

std::vector<ClipEntry> Arguments::clip_entries(const std::string& key) const {
  try {
    const json& list = value(key);
    if (!list.is_array()) throw DecodeError(unexpected(list, "a sequence"));
    std::vector<ClipEntry> entries;
    entries.reserve(list.size());
    for (const json& object : list) {
      if (!object.is_object()) throw DecodeError(unexpected(object, "struct ClipEntry"));
      ClipEntry entry;
      entry.id = as_integer(required_member(object, "id"));
      entry.time = as_integer(required_member(object, "time"));
      entry.text = as_string(required_member(object, "text"));
      entry.kind = as_string(required_member(object, "kind"));
      entry.label = as_string(required_member(object, "label"));
      entry.pinned = as_bool(required_member(object, "pinned"));
      // These checks run after every member has been read, so a missing or ill-typed member is
      // reported before a non-positive id or an unknown kind.
      if (entry.id <= 0) throw DecodeError("invalid value: id " + std::to_string(entry.id));
      if (!is_clip_kind(entry.kind)) throw DecodeError("unknown kind `" + entry.kind + "`");
      entries.push_back(std::move(entry));
    }
    return entries;
  } catch (const DecodeError& error) {
    fail(key, error.what());
  }
}

}  // namespace kitbench
