/*
 * Routes a page call by name to its handler and returns the handler's Reply. dispatch finds the
 * name in a table built once, gathers the shared app, database, event and hotkey state into a
 * Context, numbers scan commands before their arguments are read, and then runs the handler with
 * arguments decoded on demand. Database work runs under the DbState lock through with_database.
 * Settings are changed under the settings lock and written to the config folder, either from a
 * copy taken out of the lock or, for close action, theme and language, while still holding it. Any
 * exception a handler throws becomes a failure Reply carrying its what() text.
 */
#include "core/dispatch/command_dispatcher.h"

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "core/clip_history/clip_history_commands.h"
#include "core/dispatch/argument_decoder.h"
#include "core/relocation/database_relocation.h"
#include "core/scanner/directory_scanner.h"
#include "core/scanner/scan_result.h"
#include "core/shortcut/shortcut_setting.h"

namespace kitbench {

namespace {

// Named once here so that the table and is_scan_command always agree on the scan names.
constexpr std::string_view kScanCommand = "scan_directory";
constexpr std::string_view kRescanCommand = "rescan_folder";

// Commands that walk folders: numbered in order so that a stop reaches them however early.
bool is_scan_command(std::string_view command) {
  return command == kScanCommand || command == kRescanCommand;
}

// References to state that outlives the call; a new Context is built for every dispatch.
struct Context {
  AppState& app;
  DbState& db;
  EventSink& events;
  HotkeyService& hotkeys;
  // Stays 0 for every command that is not a scan.
  std::uint64_t scan_request = 0;  // this call's number when it is a scan
};

using Command = std::function<Reply(Context&, const Arguments&)>;

// Runs `work` on the open connection under the DbState lock. A database failure is an ordinary
// answer, caught before the lock is released so that it does not count as an abnormal exit.
template <class Work>
Reply with_database(DbState& db, Work&& work) {
  // The guard holds the lock until work returns or throws.
  auto connection = db.connection.lock();
  try {
    return work(**connection);
  } catch (const DatabaseError& error) {
    return Reply::failure(error.what());
  }
}

Reply list_snippets_command(Context& context, const Arguments&) {
  return with_database(context.db, [](SqliteConnection& connection) {
    const std::vector<Snippet> snippets = list_snippets(connection);
    std::string body = "[";
    body.reserve(snippets.size() * 384);  // a typical snippet's JSON, so one allocation serves
    for (const Snippet& snippet : snippets) {
      // A comma goes before every snippet but the first, since the body holds more than "[" once
      // one has been appended. No snippets give "[]".
      if (body.size() > 1) body += ',';
      append_snippet_json(body, snippet);
    }
    body += ']';
    return Reply::success(std::move(body));
  });
}

Reply save_snippet_command(Context& context, const Arguments& args) {
  // The arguments are decoded before the lock is taken, so a malformed snippet fails without
  // waiting on the database.
  const Snippet snippet = args.snippet("snippet");
  return with_database(context.db, [&](SqliteConnection& connection) {
    return Reply::success(snippet_json(save_snippet(connection, snippet)));
  });
}

Reply delete_snippet_command(Context& context, const Arguments& args) {
  const std::int64_t id = args.integer("id");
  return with_database(context.db, [&](SqliteConnection& connection) {
    delete_snippet(connection, id);
    // The JSON text null, the answer of commands that return nothing.
    return Reply::success("null");
  });
}

Reply restore_snippet_command(Context& context, const Arguments& args) {
  const Snippet snippet = args.snippet("snippet");
  return with_database(context.db, [&](SqliteConnection& connection) {
    return Reply::success(snippet_json(restore_snippet(connection, snippet)));
  });
}

Reply snippet_used_command(Context& context, const Arguments& args) {
  const std::int64_t id = args.integer("id");
  return with_database(context.db, [&](SqliteConnection& connection) {
    mark_snippet_used(connection, id);
    return Reply::success("null");
  });
}

Reply scan_directory_command(Context& context, const Arguments& args) {
  const std::string path = args.string("path");
  ScanExclusions exclusions;
  // Left out, the walk may cross into other file systems.
  exclusions.one_file_system = args.optional_boolean("oneFileSystem", false);
  // The list is copied out and the guard dies at the end of this statement, so the lock is not
  // held during the walk.
  exclusions.folders = context.app.settings.lock()->excluded_folders;
  return scan_directory(path, context.events, context.scan_request, 0, exclusions);
}

Reply rescan_folder_command(Context& context, const Arguments& args) {
  // The rescan gets the request number taken in dispatch, so a queued stop reaches it as it
  // reaches a first scan.
  return rescan_folder(args.string("root"), args.string_list("names"), context.events,
                       context.scan_request);
}

Reply trash_item_command(Context&, const Arguments& args) {
  return trash_scanned_item(args.string("root"), args.string_list("names"));
}

Reply export_scan_command(Context&, const Arguments& args) {
  return export_scanned_folder(args.string("root"), args.string_list("names"),
                               args.string("format"), args.string("target"));
}

Reply get_excluded_folders_command(Context& context, const Arguments&) {
  // The replace handler keeps a folder name that is not valid UTF-8 from making dump throw.
  return Reply::success(nlohmann::json(context.app.settings.lock()->excluded_folders)
                            .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Keeps the list without blanks or repeats, in the order given.
Reply set_excluded_folders_command(Context& context, const Arguments& args) {
  std::vector<std::string> folders;
  for (std::string& folder : args.string_list("folders")) {
    // Empty names and repeats are dropped with the first occurrence kept: ["a", "", "a", "b"] is
    // stored as ["a", "b"].
    if (folder.empty() || std::find(folders.begin(), folders.end(), folder) != folders.end()) {
      continue;
    }
    folders.push_back(std::move(folder));
  }
  Settings copy;
  {
    auto settings = context.app.settings.lock();
    settings->excluded_folders = folders;
    copy = *settings;
  }
  if (MaybeError error = save_settings(context.app.config, copy)) return Reply::failure(*error);
  return Reply::success(
      nlohmann::json(folders).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

Reply stop_scan_command(Context&, const Arguments&) {
  return stop_scan();
}

Reply get_settings_command(Context& context, const Arguments&) {
  // The guard is held while the JSON is built, so the settings and database_in_use see one
  // consistent state.
  auto settings = context.app.settings.lock();
  return Reply::success(
      settings_info_json(context.app.config, *settings, context.app.database_in_use(*settings)));
}

Reply set_shortcut_command(Context& context, const Arguments& args) {
  return set_shortcut(context.app, context.hotkeys, args.string("shortcut"));
}

Reply set_tool_order_command(Context& context, const Arguments& args) {
  // Stored exactly as given, with no removal of blanks or repeats.
  std::vector<std::string> order = args.string_list("order");
  Settings copy;
  {
    auto settings = context.app.settings.lock();
    settings->tool_order = std::move(order);
    copy = *settings;
  }
  if (MaybeError error = save_settings(context.app.config, copy)) return Reply::failure(*error);
  return Reply::success("null");
}

Reply set_close_action_command(Context& context, const Arguments& args) {
  const std::string name = args.string("action");
  const std::optional<CloseAction> action = close_action_named(name);
  // An unknown name fails before the lock is taken, and the message ends with the rejected name.
  if (!action) return Reply::failure("未知的关闭方式：" + name);
  // Held only once written, so that the answer, the window's behaviour and the file agree.
  auto settings = context.app.settings.lock();
  Settings changed = *settings;
  changed.close_action = *action;
  // The lock stays held through the write, and the change is applied only after a successful save,
  // so a failed save leaves the settings untouched.
  if (MaybeError error = save_settings(context.app.config, changed)) return Reply::failure(*error);
  *settings = std::move(changed);
  return Reply::success("null");
}

Reply set_theme_command(Context& context, const Arguments& args) {
  const std::string name = args.string("theme");
  const std::optional<Theme> theme = theme_named(name);
  if (!theme) return Reply::failure("未知的主题：" + name);
  auto settings = context.app.settings.lock();
  Settings changed = *settings;
  changed.theme = *theme;
  // Same pattern as the close action: the theme is changed in memory only once the file has been
  // written.
  if (MaybeError error = save_settings(context.app.config, changed)) return Reply::failure(*error);
  *settings = std::move(changed);
  return Reply::success("null");
}

Reply set_language_command(Context& context, const Arguments& args) {
  const std::string name = args.string("language");
  const std::optional<Language> language = language_named(name);
  if (!language) return Reply::failure("未知的语言：" + name);
  auto settings = context.app.settings.lock();
  Settings changed = *settings;
  changed.language = *language;
  // Same pattern: a failed write leaves the language as it was.
  if (MaybeError error = save_settings(context.app.config, changed)) return Reply::failure(*error);
  *settings = std::move(changed);
  return Reply::success("null");
}

Reply migrate_db_command(Context& context, const Arguments& args) {
  // The new folder is passed as the UTF-8 text the page sent; migrate_db alone decides what
  // happens with it.
  return migrate_db(context.app, context.db, args.string("newDir"));
}

Reply clip_history_load_command(Context& context, const Arguments&) {
  return clip_history_load(context.app, context.db);
}

Reply clip_history_store_command(Context& context, const Arguments& args) {
  return clip_history_store(context.app, context.db, args);
}

Reply clip_history_pin_command(Context& context, const Arguments& args) {
  return clip_history_pin(context.app, context.db, args);
}

Reply clip_history_delete_command(Context& context, const Arguments& args) {
  return clip_history_delete(context.app, context.db, args);
}

Reply clip_history_clear_command(Context& context, const Arguments&) {
  return clip_history_clear(context.db);
}

Reply set_clip_history_command(Context& context, const Arguments& args) {
  return set_clip_history(context.app, context.db, args);
}

Reply set_clipboard_paused_command(Context& context, const Arguments& args) {
  return clipboard_pause_command(context.app, context.events, args);
}

const std::unordered_map<std::string_view, Command>& command_table() {
  // A function-local static, built once on first use. The keys view string literals, which live
  // for the whole program.
  static const std::unordered_map<std::string_view, Command> table = {
      {"list_snippets", list_snippets_command},
      {"save_snippet", save_snippet_command},
      {"delete_snippet", delete_snippet_command},
      {"snippet_used", snippet_used_command},
      {"restore_snippet", restore_snippet_command},
      {kScanCommand, scan_directory_command},
      {"get_settings", get_settings_command},
      {"set_shortcut", set_shortcut_command},
      {"set_tool_order", set_tool_order_command},
      {"set_close_action", set_close_action_command},
      {"set_theme", set_theme_command},
      {"set_language", set_language_command},
      {"migrate_db", migrate_db_command},
      {"stop_scan", stop_scan_command},
      {"clip_history_load", clip_history_load_command},
      {"clip_history_store", clip_history_store_command},
      {"clip_history_pin", clip_history_pin_command},
      {"clip_history_delete", clip_history_delete_command},
      {"clip_history_clear", clip_history_clear_command},
      {"set_clip_history", set_clip_history_command},
      {"set_clipboard_paused", set_clipboard_paused_command},
      {kRescanCommand, rescan_folder_command},
      {"trash_item", trash_item_command},
      {"export_scan", export_scan_command},
      {"get_excluded_folders", get_excluded_folders_command},
      {"set_excluded_folders", set_excluded_folders_command},
  };
  return table;
}

}  // namespace

std::vector<std::string_view> CommandDispatcher::command_names() {
  std::vector<std::string_view> names;
  // The order is whatever the unordered_map's iteration gives.
  for (const auto& [name, command] : command_table()) names.push_back(name);
  return names;
}

void note_queued_command(std::string_view command) {
  // Every other command is ignored here; only scans are counted as queued.
  if (is_scan_command(command)) note_scan_queued();
}

std::optional<Reply> CommandDispatcher::dispatch(std::string_view command,
                                                 std::string_view args_json) {
  const auto& table = command_table();
  const auto found = table.find(command);
  // An unknown name answers nullopt rather than a failure Reply, so the caller can tell it apart
  // from a command that failed.
  if (found == table.end()) return std::nullopt;
  Context context{app_, db_, events_, hotkeys_};
  // Numbered before its arguments are read, so that every queued scan is counted as begun.
  if (is_scan_command(command)) context.scan_request = begin_scan_request();
  try {
    // Constructing Arguments does not throw on bad JSON. Its errors appear only when the handler
    // reads a key, so commands that take no arguments ignore the text.
    const Arguments args(command, args_json);
    return found->second(context, args);
  } catch (const std::exception& error) {
    // Decoding, database and poisoned-lock failures all carry their message in what().
    return Reply::failure(error.what());
  }
}

}  // namespace kitbench
