#include "core/settings/settings_store.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "core/os/settings_file.h"
#include "core/text/json_text.h"
#include "core/text/utf8.h"

namespace kitbench {

namespace {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// A settings file this large is not one we wrote; reading it whole would only waste memory.
constexpr std::uintmax_t kMaxSettingsBytes = 16 * 1024 * 1024;

constexpr std::string_view kQuitName = "quit";
constexpr std::string_view kHideToTrayName = "tray";
constexpr std::string_view kSystemThemeName = "system";
constexpr std::string_view kLightThemeName = "light";
constexpr std::string_view kDarkThemeName = "dark";
constexpr std::string_view kChineseName = "zh";
constexpr std::string_view kEnglishName = "en";

// Reads a settings file's text event by event and keeps only the known members. Other
// members are skipped without being built, so no depth of nesting in them can exhaust the stack
// or the memory. A handler answering false stops the parse: the file is not a settings file.
class SettingsReader final : public nlohmann::json_sax<json> {
 public:
  Settings settings;

  bool null() override { return value(Kind::null); }
  bool boolean(bool flag) override {
    if (in_clip_history() && clip_key_ == "keep") settings.clip_history.keep = flag;
    return value(Kind::other);
  }
  bool number_integer(number_integer_t n) override {
    clip_number(n);
    return value(Kind::other);
  }
  bool number_unsigned(number_unsigned_t n) override {
    clip_number(n > 1'000'000 ? 1'000'000 : static_cast<std::int64_t>(n));
    return value(Kind::other);
  }
  bool number_float(number_float_t, const string_t&) override { return value(Kind::other); }
  bool string(string_t& text) override { return value(Kind::string, &text); }
  bool binary(binary_t&) override { return value(Kind::other); }
  bool start_object(std::size_t) override { return open(Kind::object); }
  bool key(string_t& name) override;
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Kind::array); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  enum class Kind { null, string, array, object, other };
  enum class Member {
    other,
    shortcut,
    db_path,
    tool_order,
    close_action,
    theme,
    language,
    clip_history,
    excluded_folders
  };

  // The clipboard history's members are read leniently: a value of another type keeps the
  // default, a number out of range is brought into it.
  bool in_clip_history() const { return depth_ == 2 && member_ == Member::clip_history; }
  void clip_number(std::int64_t n) {
    if (!in_clip_history()) return;
    if (clip_key_ == "limit") settings.clip_history.limit = n;
    if (clip_key_ == "expiryDays") settings.clip_history.expiry_days = n;
  }

  bool open(Kind kind) {
    if (!value(kind)) return false;
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }
  bool value(Kind kind, std::string* text = nullptr);
  bool member_value(Kind kind, std::string* text);

  std::size_t depth_ = 0;          // containers open around the next value
  Member member_ = Member::other;  // the top-level member being read
  std::string clip_key_;           // the clipboard history member being read
  std::set<Member> seen_;
};

bool SettingsReader::key(string_t& name) {
  if (depth_ == 2 && member_ == Member::clip_history) clip_key_ = name;
  if (depth_ != 1) return true;
  member_ = name == "shortcut"          ? Member::shortcut
            : name == "dbPath"          ? Member::db_path
            : name == "toolOrder"       ? Member::tool_order
            : name == "closeAction"     ? Member::close_action
            : name == "theme"           ? Member::theme
            : name == "language"        ? Member::language
            : name == "clipHistory"     ? Member::clip_history
            : name == "excludedFolders" ? Member::excluded_folders
                                        : Member::other;
  // A known member given twice would otherwise be settled silently by whichever came last.
  return member_ == Member::other || seen_.insert(member_).second;
}

bool SettingsReader::value(Kind kind, std::string* text) {
  if (depth_ == 0) return kind == Kind::object;
  if (depth_ == 1) return member_value(kind, text);
  if (depth_ == 2 && member_ == Member::tool_order) {
    if (kind != Kind::string) return false;
    settings.tool_order->push_back(std::move(*text));
  }
  if (depth_ == 2 && member_ == Member::excluded_folders) {
    if (kind != Kind::string) return false;
    settings.excluded_folders.push_back(std::move(*text));
  }
  return true;
}

bool SettingsReader::member_value(Kind kind, std::string* text) {
  switch (member_) {
    case Member::shortcut:
      if (kind == Kind::string) settings.shortcut = std::move(*text);
      return kind == Kind::string;
    case Member::db_path:
      if (kind == Kind::string) settings.db_path = std::move(*text);
      return kind == Kind::string || kind == Kind::null;
    case Member::tool_order:
      if (kind == Kind::array) settings.tool_order.emplace();
      return kind == Kind::array || kind == Kind::null;
    case Member::close_action:
      // A name this version does not know (a later one's choice) leaves the default.
      if (kind == Kind::string) {
        settings.close_action = close_action_named(*text).value_or(CloseAction::kQuit);
      }
      return kind == Kind::string;
    case Member::theme:
      if (kind == Kind::string) settings.theme = theme_named(*text).value_or(Theme::kSystem);
      return kind == Kind::string;
    case Member::language:
      // Likewise a language this version does not have leaves Chinese.
      if (kind == Kind::string) {
        settings.language = language_named(*text).value_or(Language::kChinese);
      }
      return kind == Kind::string;
    case Member::clip_history:
      return kind == Kind::object || kind == Kind::null;
    case Member::excluded_folders:
      return kind == Kind::array;
    case Member::other:
      break;
  }
  return true;
}

}  // namespace

std::string_view close_action_name(CloseAction action) {
  return action == CloseAction::kHideToTray ? kHideToTrayName : kQuitName;
}

std::optional<CloseAction> close_action_named(std::string_view name) {
  if (name == kQuitName) return CloseAction::kQuit;
  if (name == kHideToTrayName) return CloseAction::kHideToTray;
  return std::nullopt;
}

std::string_view theme_name(Theme theme) {
  switch (theme) {
    case Theme::kLight:
      return kLightThemeName;
    case Theme::kDark:
      return kDarkThemeName;
    case Theme::kSystem:
      break;
  }
  return kSystemThemeName;
}

std::optional<Theme> theme_named(std::string_view name) {
  if (name == kSystemThemeName) return Theme::kSystem;
  if (name == kLightThemeName) return Theme::kLight;
  if (name == kDarkThemeName) return Theme::kDark;
  return std::nullopt;
}

std::string_view language_name(Language language) {
  return language == Language::kEnglish ? kEnglishName : kChineseName;
}

std::optional<Language> language_named(std::string_view name) {
  if (name == kChineseName) return Language::kChinese;
  if (name == kEnglishName) return Language::kEnglish;
  return std::nullopt;
}

ClipHistorySetting ClipHistorySetting::clamped() const {
  ClipHistorySetting copy = *this;
  copy.limit = std::clamp(limit, kMinLimit, kMaxLimit);
  copy.expiry_days = std::clamp(expiry_days, std::int64_t{0}, kMaxExpiryDays);
  return copy;
}

std::filesystem::path ConfigFolder::settings_path() const {
  return folder ? *folder / kSettingsFileName : std::filesystem::path(kSettingsFileName);
}

std::filesystem::path ConfigFolder::db_path(const Settings& settings) const {
  if (settings.db_path) return path_from_utf8(*settings.db_path);
  return folder ? *folder / kDatabaseFileName : std::filesystem::path(kDatabaseFileName);
}

namespace {

ordered_json clip_json(const Settings& settings) {
  ordered_json clip;
  clip["keep"] = settings.clip_history.keep;
  clip["limit"] = settings.clip_history.limit;
  clip["expiryDays"] = settings.clip_history.expiry_days;
  return clip;
}

}  // namespace

std::string serialize_settings(const Settings& settings) {
  ordered_json object;
  object["shortcut"] = settings.shortcut;
  object["dbPath"] = settings.db_path ? ordered_json(*settings.db_path) : ordered_json(nullptr);
  object["toolOrder"] =
      settings.tool_order ? ordered_json(*settings.tool_order) : ordered_json(nullptr);
  // Written only when chosen, so the file of a user who never chose stays as it always was.
  if (settings.close_action != CloseAction::kQuit) {
    object["closeAction"] = close_action_name(settings.close_action);
  }
  if (settings.theme != Theme::kSystem) object["theme"] = theme_name(settings.theme);
  if (settings.language != Language::kChinese)
    object["language"] = language_name(settings.language);
  // Written only once the user has changed it, so a file of someone who never did stays as it was.
  if (settings.clip_history != ClipHistorySetting{}) object["clipHistory"] = clip_json(settings);
  if (!settings.excluded_folders.empty()) object["excludedFolders"] = settings.excluded_folders;
  return object.dump(2, ' ', false, ordered_json::error_handler_t::replace);
}

std::optional<Settings> parse_settings(std::string_view bytes) {
  // A byte-order mark is not JSON; the parser would skip it silently. A raw NUL would end the
  // parser's input early and hide whatever follows it.
  if (bytes.starts_with("\xEF\xBB\xBF") || !is_valid_utf8(bytes) || raw_nul_error(bytes)) {
    return std::nullopt;
  }
  SettingsReader reader;
  try {
    // Strict: only white space may follow the object.
    if (!json::sax_parse(bytes.begin(), bytes.end(), &reader)) return std::nullopt;
  } catch (const json::exception&) {
    return std::nullopt;
  }
  reader.settings.clip_history = reader.settings.clip_history.clamped();
  return std::move(reader.settings);
}

Settings load_settings(const ConfigFolder& config) {
  const auto bytes = read_regular_file(config.settings_path(), kMaxSettingsBytes);
  if (!bytes) return Settings{};
  return parse_settings(*bytes).value_or(Settings{});
}

MaybeError save_settings(const ConfigFolder& config, const Settings& settings) {
  const std::filesystem::path path = config.settings_path();
  if (path.has_parent_path()) {
    if (MaybeError error = create_folders(path.parent_path())) return error;
  }
  return replace_file(path, serialize_settings(settings));
}

std::string settings_info_json(const ConfigFolder& config, const Settings& settings,
                               const std::filesystem::path& db) {
  std::error_code error;
  std::uintmax_t size = std::filesystem::file_size(db, error);
  if (error) size = 0;
  ordered_json info;
  info["shortcut"] = settings.shortcut;
  info["dbPath"] = path_to_utf8(db);
  info["dbSize"] = size;
  info["configPath"] = path_to_utf8(config.settings_path());
  info["toolOrder"] = settings.tool_order.value_or(std::vector<std::string>{});
  info["closeAction"] = close_action_name(settings.close_action);
  info["theme"] = theme_name(settings.theme);
  info["language"] = language_name(settings.language);
  info["clipHistory"] = clip_json(settings);
  return info.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace kitbench
